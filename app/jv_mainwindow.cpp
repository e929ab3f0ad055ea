/*
 * Ties a waveform plot to the instrument link, the waveform set, the measuring cursors, the zoom
 * and two scroll bars, largely by signal connections made in the constructor. Data from the link
 * goes to the set, which puts traces on the plot and calls back for the title, the visibility
 * boxes and a full-size view. Cursor, velocity and unit changes end in updateDistance, which works
 * out the distance shown. Scroll bars and axis ranges drive each other, so each handler blocks the
 * other side's signals while it writes.
 */
#include "jv_mainwindow.h"
#include "ui_jv_mainwindow.h"

#include "customzoom.h"
#include "jv_comm.h"
#include "jv_cursors.h"
#include "jv_data.h"
#include "jvdataset.h"
#include "manuallocation.h"
#include "manualopener.h"
#include "measurement.h"
#include "pageprinter.h"
#include "portmenu.h"
#include "rangeselect.h"
#include "unsavedquestion.h"
#include "velocitymark.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// These names form the path under which the unit is stored. restoreUnit and storeUnit must use the
// same ones, and changing any of them makes a unit stored earlier unreachable.
const char settingsOrganization[] = "ZEV";
const char settingsApplication[] = "Jorvel";
const char settingsGroup[] = "MainWindow";
const char unitKey[] = "Unit";
// Length of the x axis the horizontal bar covers, starting at 0. It equals the x range set by
// standardView(), which is why the bar has no travel in that view; change the two together.
constexpr int scrollableWidth = 500;

// Zoomed far out, an axis range can pass what a scroll bar's int holds; the
// bar then simply stands at its limits.
double withinScrollBar(double value)
{
    // An int reaches about 2.1e9, so 1e9 also leaves room for the subtraction scrollableWidth -
    // page in xAxisChanged.
    constexpr double limit = 1e9;
    return qBound(-limit, value, limit);
}

// An arrow of a scroll bar moves the view by a twentieth of what it shows.
void setPage(QScrollBar *bar, int page)
{
    // The page step is more than a scrolling distance: the scroll handlers read it back as the
    // width or height of the view. A page of 500 gives arrow steps of 25 and one of 60000 steps of
    // 3000; below 20 the division yields 0, so the step is held at 1.
    bar->setPageStep(page);
    bar->setSingleStep(qMax(1, page / 20));
}
}

// The icon resource sits in a static library; this keeps it linked in.
static void initResources()
{
    // The macro declares a function of the global namespace, so this helper has to stay outside
    // the unnamed namespace above.
    Q_INIT_RESOURCE(resources);
}

JV_MainWindow::JV_MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::JV_MainWindow)
{
    initResources();
    // Created without a parent, so only the destructor's delete frees it.
    comm = new jv_Comm;
    version = QStringLiteral(JORVEL_VERSION);

    titlePalette = QPalette();
    titlePalette.setBrush(QPalette::All, QPalette::Base, QBrush(Qt::transparent, Qt::SolidPattern));

    // An action group is exclusive by default: checking one port unchecks the one checked before.
    portGroup = new QActionGroup(this);
    setWindowIcon(QIcon(QStringLiteral(":/icons/ZEV.png")));

    // Has to run before anything reads a widget through ui. The jvDataSet constructor, for one,
    // calls getPlot() straight away.
    ui->setupUi(this);
    connect(ui->actionExit, &QAction::triggered, this, &QWidget::close);
    velocityMark = std::make_unique<VelocityMark>(ui->velocityBox);

    ui->plotTitle->setAlignment(Qt::AlignCenter);
    ui->plotTitle->setText(jvdfile::startTitle());
    ui->plotTitle->setPalette(titlePalette);
    ui->plotTitle->setFont(QFont(QStringLiteral("Times"), 14));

    QCustomPlot *plot = ui->JVPlot;
    plot->setInteractions(QCP::iRangeZoom | QCP::iSelectItems);
    // With no vertical axis given, the mouse wheel zooms along x only.
    plot->axisRect()->setRangeZoomAxes(plot->xAxis, nullptr);
    plot->setContextMenuPolicy(Qt::CustomContextMenu);

    // The order matters: a press reaches the set, then the cursors, then the zoom.
    dataSet = new jvDataSet(this);
    zoom = new customZoom(plot);
    cursors = new JV_Cursors(plot);

    connect(cursors, &JV_Cursors::cursorChanged, this,
            QOverload<double>::of(&JV_MainWindow::updateDistance));
    // Connected before the updatePortList() call further down, so that the first port list already
    // fills the menu.
    connect(comm, &jv_Comm::portsChanged, this, &JV_MainWindow::updatePorts);
    connect(ui->actionOpen_Waveform_from_File, &QAction::triggered, dataSet, &jvDataSet::openFile);
    connect(ui->actionRetrieve_Waveform_from_JV, &QAction::triggered, this, &JV_MainWindow::getJVData);
    connect(ui->actionClear_JV_Memory, &QAction::triggered, this, &JV_MainWindow::clearInstrument);
    connect(ui->actionZoom_In, &QAction::triggered, this, &JV_MainWindow::zoomArea);
    connect(comm, &jv_Comm::newData, dataSet, &jvDataSet::handleNewData);
    connect(ui->dimensionBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { unitChanged(ui->dimensionBox->itemText(index)); });
    connect(ui->actionSave_Waveform_to_Data_File, &QAction::triggered, this, &JV_MainWindow::saveFile);
    connect(ui->velocityBox, &QLineEdit::textChanged, this,
            QOverload<>::of(&JV_MainWindow::updateDistance));
    connect(ui->velocityBox, &QLineEdit::returnPressed, this,
            QOverload<>::of(&JV_MainWindow::updateDistance));
    connect(ui->actionFull_Size, &QAction::triggered, this, &JV_MainWindow::resetZoom);
    connect(ui->actionPrint, &QAction::triggered, this, &JV_MainWindow::printDialog);
    connect(ui->actionRefresh_Comm_Ports, &QAction::triggered, comm, &jv_Comm::updatePortList);
    // The group's triggered signal comes from a user's pick, not from setChecked(). Code that
    // checks an entry itself therefore has to name the port in the link as well, as fillPortMenu
    // and usePort do.
    connect(portGroup, &QActionGroup::triggered, comm, &jv_Comm::setPortName);
    connect(ui->actionAbout_Jorvel_Software, &QAction::triggered, this, &JV_MainWindow::aboutJV);
    connect(ui->actionStandard_View, &QAction::triggered, this, &JV_MainWindow::standardView);
    // Waveforms that exist nowhere else are not cleared without a question.
    connect(ui->actionClear_Plot, &QAction::triggered, this, &JV_MainWindow::clearPlot);
    connect(ui->plotTitle, &QLineEdit::textChanged, this, &JV_MainWindow::setTitle);
    connect(ui->actionSave_All_Waveforms, &QAction::triggered, dataSet, &jvDataSet::bulkSave);
    connect(ui->actionReset_Vp, &QAction::triggered, this, &JV_MainWindow::resetVelocity);
    connect(ui->actionSoftware_Manual, &QAction::triggered, this, &JV_MainWindow::openManual);
    // A retrieval of eight waveforms takes half a minute; the busy pointer
    // still lets the plot be used meanwhile.
    connect(comm, &jv_Comm::busyChanged, this, [this](bool busy) {
        if (busy)
            setCursor(Qt::BusyCursor);
        else
            unsetCursor();
    });
    // Once the link is at rest, and after it has finished its own step.
    connect(
        comm, &jv_Comm::busyChanged, dataSet,
        [this](bool busy) {
            if (!busy)
                dataSet->reportNotAdded();
        },
        Qt::QueuedConnection);

    // The axis signals are not yet connected to the scroll bars here, so this first view does not
    // reach them; their matching start values are written by hand below.
    standardView();
    comm->updatePortList();
    // Must exist before the y axis is connected to yAxisChanged, which writes to it without a
    // check.
    vertScrollBar = new QScrollBar(Qt::Vertical, this);
    updateDistance(cursors->cursorDistance());

    connect(plot, &QCustomPlot::mousePress, zoom, &customZoom::mousePressEvent);
    connect(plot, &QCustomPlot::mouseMove, zoom, &customZoom::mouseMoveEvent);
    connect(plot, &QCustomPlot::mouseRelease, zoom, &customZoom::mouseReleaseEvent);
    // Only a press selects or deselects a waveform; after the set has done so,
    // the mark follows. Cursor moves change neither the text nor the selection.
    connect(plot, &QCustomPlot::mousePress, this, &JV_MainWindow::updateVelocityMark);
    connect(dataSet, &jvDataSet::cursorWaveformChanged, this, &JV_MainWindow::updateVelocityMark);
    manualOpener = new ManualOpener(this);
    connect(manualOpener, &ManualOpener::failed, this, &JV_MainWindow::manualNotOpened);

    // The stretches above and below dataBoxLayout keep the waveform boxes centred vertically
    // beside the plot, however many there are.
    auto *columnLayout = new QVBoxLayout;
    auto *scrollBarLayout = new QVBoxLayout;
    dataBoxLayout = new QVBoxLayout;
    ui->gridLayout_2->addLayout(scrollBarLayout, 1, 1);
    scrollBarLayout->addWidget(vertScrollBar, 0);
    ui->gridLayout_2->addLayout(columnLayout, 1, 2);
    columnLayout->addStretch(0);
    columnLayout->addLayout(dataBoxLayout, 0);
    columnLayout->addStretch(0);

    ui->gridLayout_2->setRowMinimumHeight(1, 200);
    ui->gridLayout_2->setColumnMinimumWidth(0, 500);

    // These are the values xAxisChanged and yAxisChanged would compute for the standard view: 500
    // - 500 = 0 across and 60000 - 60000 = 0 up, so both bars start with nothing to scroll.
    ui->horizontalScrollBar->setRange(0, 0);
    setPage(ui->horizontalScrollBar, scrollableWidth);
    ui->horizontalScrollBar->setFocusPolicy(Qt::StrongFocus);
    ui->horizontalScrollBar->setSliderPosition(0);
    vertScrollBar->setRange(0, 0);
    setPage(vertScrollBar, 60000);
    vertScrollBar->setFocusPolicy(Qt::StrongFocus);
    vertScrollBar->setSliderPosition(0);

    connect(ui->horizontalScrollBar, &QScrollBar::valueChanged, this,
            &JV_MainWindow::horzScrollBarChanged);
    connect(plot->xAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), this,
            &JV_MainWindow::xAxisChanged);
    connect(vertScrollBar, &QScrollBar::valueChanged, this, &JV_MainWindow::vertScrollBarChanged);
    connect(plot->yAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), this,
            &JV_MainWindow::yAxisChanged);

    // Comes last because a changed index fires unitChanged, which goes through updateDistance to
    // the cursors, the waveform set and the velocity mark.
    restoreUnit();
}

JV_MainWindow::~JV_MainWindow()
{
    // Reads the unit box through ui, so it has to precede the deletes below.
    storeUnit();
    // The zoom's rubber band and the records' traces live on the plot, so
    // they go first, while the plot still stands; the link goes last.
    delete zoom;
    delete cursors;
    // The set is also a child of the window. Deleting it here takes it off the list of children,
    // so the base class does not delete it a second time.
    delete dataSet;
    delete comm;
    delete ui;
}

void JV_MainWindow::closeEvent(QCloseEvent *event)
{
    // The Exit action calls close(), so it arrives here just as the window's close button does.
    if (mayQuit())
        event->accept();
    else
        event->ignore();
}

bool JV_MainWindow::mayQuit()
{
    const int unsaved = dataSet->unsavedCount();
    if (unsaved == 0)
        return true;
    const QString text =
        unsaved == 1 ? tr("Quit without saving the 1 waveform retrieved from the instrument?")
                     : tr("Quit without saving the %1 waveforms retrieved from the instrument?").arg(unsaved);
    // The callback's result decides whether saving counts as done: saveAllChosen returns false
    // when the folder choice or the replacing of files is cancelled, or when a file fails, and the
    // window then stays open. It writes the whole set, not only the unsaved waveforms.
    return unsavedquestion::mayGoOn(this, text, tr("Save All…"), tr("Quit"),
                                    [this] { return dataSet->saveAllChosen(); });
}

void JV_MainWindow::clearPlot()
{
    // With nothing unsaved, the plot is cleared without a question.
    const int unsaved = dataSet->unsavedCount();
    if (unsaved > 0) {
        const QString text =
            unsaved == 1
                ? tr("Clear the plot without saving the 1 waveform retrieved from the instrument?")
                : tr("Clear the plot without saving the %1 waveforms retrieved from the instrument?").arg(unsaved);
        if (!unsavedquestion::mayGoOn(this, text, tr("Save All…"), tr("Clear"),
                                      [this] { return dataSet->saveAllChosen(); }))
            return;
    }
    // clearData removes each waveform through removeGraph directly, past the question the set asks
    // for a single removal, so the user is asked once at most.
    dataSet->clearData();
}

void JV_MainWindow::restoreUnit()
{
    QSettings settings{QLatin1String(settingsOrganization), QLatin1String(settingsApplication)};
    settings.beginGroup(QLatin1String(settingsGroup));
    // Without a stored value the box keeps its initial entry. The mask limits the index to 0 to
    // 255, so a stored 258 would select entry 2, and text that is no number reads as 0, the first
    // entry.
    if (settings.contains(QLatin1String(unitKey)))
        ui->dimensionBox->setCurrentIndex(int(settings.value(QLatin1String(unitKey)).toUInt() & 0xFFu));
    settings.endGroup();
}

void JV_MainWindow::storeUnit()
{
    QSettings settings{QLatin1String(settingsOrganization), QLatin1String(settingsApplication)};
    settings.beginGroup(QLatin1String(settingsGroup));
    // The position is stored, not the unit's text, so reordering the entries of the box would
    // change what an existing setting selects.
    settings.setValue(QLatin1String(unitKey), ui->dimensionBox->currentIndex());
    settings.endGroup();
}

QCustomPlot *JV_MainWindow::getPlot() const
{
    return ui->JVPlot;
}

QString JV_MainWindow::getTitle() const
{
    // The set uses this text in two ways: as the title of a newly retrieved waveform and, turned
    // into a file name, as the base of the names when all are saved.
    return ui->plotTitle->text();
}

void JV_MainWindow::addDataBox(QWidget *box)
{
    dataBoxLayout->addWidget(box, 0, Qt::AlignLeft | Qt::AlignVCenter);
}

void JV_MainWindow::message(const QString &text)
{
    // exec() runs an event loop of its own, so signals and timers are still handled while the
    // message is open.
    QMessageBox box(this);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

// Measurement panel

void JV_MainWindow::updateDistance(double distance)
{
    // The unit is looked up by the text shown in the box, so the wording of its entries has to
    // match what unitFactor knows.
    const double factor = measurement::unitFactor(ui->dimensionBox->currentText());
    const double velocity = measurement::typedVp(ui->velocityBox->text());
    ui->distanceBox->setText(measurement::distanceText(measurement::distance(factor, distance, velocity)));
}

void JV_MainWindow::updateVelocityMark()
{
    const QString typed = ui->velocityBox->text();
    // The selected waveform takes precedence over the one the cursors came from; with neither, the
    // typed text is judged on its own. The cast to qint16 reads the recorded velocity as a signed
    // 16-bit number, so 65535 would count as -1.
    if (jv_data *selected = dataSet->selectedData()) {
        velocityMark->show(measurement::velocityNote(typed, qint16(selected->getVelocity())));
    } else if (jv_data *measured = dataSet->cursorWaveform()) {
        // The distance is most likely read on the waveform the cursors came from.
        const QString name = measured->checkBox() ? measured->checkBox()->text() : QString();
        velocityMark->show(cursorWaveformNote(typed, qint16(measured->getVelocity()), name));
    } else {
        velocityMark->show(measurement::velocityNote(typed, std::nullopt));
    }
}

void JV_MainWindow::updateDistance()
{
    updateDistance(cursors->cursorDistance());
    // The velocity text changed (or the unit, which leaves the mark as it is).
    updateVelocityMark();
}

void JV_MainWindow::unitChanged(QString)
{
    // The argument is not needed: the box already holds the new entry when its signal arrives, and
    // updateDistance reads it from there.
    updateDistance();
}

void JV_MainWindow::updateVelocity(double velocity)
{
    // Setting a different text fires textChanged, which brings the distance and the mark up to
    // date. An equal text fires nothing, and nothing then needs to change.
    ui->velocityBox->setText(measurement::vpText(velocity));
}

void JV_MainWindow::resetVelocity()
{
    jv_data *selected = dataSet->selectedData();
    if (!selected) {
        message(tr("No Waveform Selected"));
        return;
    }
    // Puts back the velocity the selected waveform was recorded at, with the same signed reading
    // updateVelocityMark uses for its comparison.
    updateVelocity(qint16(selected->getVelocity()));
}

void JV_MainWindow::updateError(JV_FaultTypes type)
{
    // Besides the waveforms' own results, the set sends NoFault here when the waveform whose fault
    // is on show is removed.
    ui->errorTypteBox->setText(measurement::faultTypeText(type));
}

void JV_MainWindow::setTitle(QString title)
{
    // Waveforms retrieved from the instrument listen to this signal; those opened from a file are
    // not connected to it.
    emit titleChanged(title);
}

void JV_MainWindow::changeTitle(QString title)
{
    // A new text also passes through setTitle to the waveforms that follow the field. An equal
    // text emits nothing, so a title that comes back goes round no further.
    ui->plotTitle->setText(title);
}

void JV_MainWindow::dataRemoved(jv_data *data)
{
    // The set calls this after taking the record off its list but before deleting it, so its box
    // can still be reached while updateVelocityMark no longer finds the record.
    QCheckBox *box = data->checkBox();
    if (box) {
        // Taking a widget out of a layout leaves it visible where it stood, hence the hide().
        dataBoxLayout->removeWidget(box);
        box->hide();
    }
    updateVelocityMark();
    update();
}

// Instrument commands

void JV_MainWindow::updatePorts(QList<QSerialPortInfo> *portList)
{
    QStringList names;
    for (const QSerialPortInfo &port : qAsConst(*portList))
        names.append(port.portName());
    // A device given with usePort stays in the menu across refreshes. If the list already holds
    // it, extraPortEntry becomes the listed name and no second entry is added; otherwise the
    // device itself is appended. With /dev/pts/3 given and not listed, the entry reads /dev/pts/3.
    if (!extraPort.isEmpty()) {
        extraPortEntry = portmenu::listedAs(portmenu::fromInfos(*portList), extraPort);
        if (extraPortEntry.isEmpty()) {
            extraPortEntry = extraPort;
            names.append(extraPort);
        }
    }
    fillPortMenu(names);
}

void JV_MainWindow::usePort(const QString &device)
{
    extraPort = device;
    // The loop below relies on updatePorts having run by the time this returns, since that sets
    // extraPortEntry and rebuilds the menu. Checking the entry first would be lost in the rebuild.
    comm->updatePortList();
    // Naming a device is a choice, as picking it from the menu would be.
    for (QAction *entry : ui->menuCommunications_Port->actions()) {
        if (entry->text() == extraPortEntry) {
            entry->setChecked(true);
            comm->presetPortName(entry->text());
        }
    }
}

void JV_MainWindow::fillPortMenu(const QStringList &portNames)
{
    // The menu owns the actions made by addAction, so clearing it deletes them, and a deleted
    // action leaves portGroup by itself. The rebuilt entries start unchecked.
    ui->menuCommunications_Port->clear();
    QAction *last = nullptr;
    for (const QString &name : portNames) {
        last = ui->menuCommunications_Port->addAction(name);
        last->setCheckable(true);
        portGroup->addAction(last);
    }
    // With a single port there is nothing to choose: it is checked and named
    // in the link, which opens it with the first command.
    if (portNames.size() == 1) {
        // A list of exactly one name means the loop ran once, so last is not null here.
        last->setChecked(true);
        comm->presetPortName(last->text());
    }
}

void JV_MainWindow::getJVData()
{
    rangeSelect selection(this);
    const std::optional<commandframing::Memory> memory = selection.memory();
    // Without a chosen memory, or with a length of 0, nothing is sent to the instrument. The test
    // also has to come before *memory is read.
    if (!memory || selection.getLength() == 0)
        return;
    if (*memory == commandframing::Memory::NonVolatile)
        comm->getNVdata(selection.getRegister(), selection.getLength());
    else
        comm->getVolData(selection.getRegister(), selection.getLength());
}

// One stray click must not wipe the instrument: it asks, and Cancel is the
// default and the Escape answer.
void JV_MainWindow::clearInstrument()
{
    QMessageBox question(this);
    question.setIcon(QMessageBox::Warning);
    question.setText(tr("Clear all waveforms stored in the instrument?"));
    question.setInformativeText(tr("This cannot be undone. Waveforms on the plot that you have "
                                   "not saved will then exist nowhere else."));
    QPushButton *clear = question.addButton(tr("Clear"), QMessageBox::DestructiveRole);
    QPushButton *cancel = question.addButton(QMessageBox::Cancel);
    question.setDefaultButton(cancel);
    question.setEscapeButton(cancel);
    question.exec();
    // The clicked button is compared by pointer because Clear is a custom button, for which exec()
    // returns no standard button code.
    if (question.clickedButton() == clear)
        comm->clearJVData();
}

void JV_MainWindow::saveFile()
{
    // Saves the one selected waveform; saving the whole set is a separate action that goes
    // straight to jvDataSet::bulkSave.
    jv_data *selected = dataSet->selectedData();
    if (selected)
        selected->saveData();
    else
        message(tr("No File Selected"));
}

void JV_MainWindow::clickSetCursor(QMouseEvent *event)
{
    // Reached through the set's noDataSelected signal, for a press that hit no trace while the
    // zoom was not armed. While a waveform or a cursor line is selected, the press places nothing.
    if (dataSet->selectedData() || cursors->isLineSelected())
        return;
    if (event->button() == Qt::LeftButton)
        cursors->placeCursor(0);
    else if (event->button() == Qt::RightButton)
        cursors->placeCursor(1);
}

// Printing, About box and manual

void JV_MainWindow::printDialog()
{
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("Print Document"));
    dialog.setOption(QAbstractPrintDialog::PrintSelection);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Always landscape, whatever the dialog chose.
    printer.setPageOrientation(QPageLayout::Landscape);
    // The orientation is set before this call because a printer takes it over only before painting
    // begins.
    printWidgetPage(&printer, ui->centralWidget);
}

void JV_MainWindow::aboutJV()
{
    QDialog about;
    about.setWindowTitle(tr("About Jorvel Software"));
    const QString texts[] = {
        tr("&copy; 2026 <a href=\"https://www.example.com/\">ZEV Instruments</a>"),
        tr("Software Version: ") + version,
        tr("User interface by <a href=\"https://ui.example.org/\">the ZEV software group</a>"),
        tr("The manual can be downloaded from "
           "<a href=\"https://www.example.com/downloads/Jorvel_Manual.doc\">the ZEV web site</a>"),
    };
    auto *layout = new QVBoxLayout(&about);
    for (const QString &text : texts) {
        auto *label = new QLabel(text, &about);
        label->setAlignment(Qt::AlignCenter);
        // Without this a click on a link would only emit linkActivated, and no browser would open.
        label->setOpenExternalLinks(true);
        layout->addWidget(label);
    }
    about.exec();
}

void JV_MainWindow::openManual()
{
    // The candidates are the working directory, the program's directory and a path fixed at build
    // time. A failure to open the result comes back through the failed signal to manualNotOpened.
    const QString manual = manuallocation::locate(QDir::currentPath(), QCoreApplication::applicationDirPath(),
                                                  QStringLiteral(JORVEL_SOURCE_MANUAL));
    manualOpener->open(manual);
}

// No browser, or one that will not run (as root, say): the user can still
// open the file by hand.
void JV_MainWindow::manualNotOpened(const QString &manual)
{
    QMessageBox box(this);
    box.setIcon(QMessageBox::Warning);
    box.setText(tr("The manual could not be opened."));
    box.setInformativeText(
        tr("It is the file %1, which you can open yourself.").arg(QDir::toNativeSeparators(manual)));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

// Zoom and scrolling

void JV_MainWindow::zoomArea()
{
    // Only arms the zoom; the mouse handlers connected in the constructor do the rest. While the
    // plot shows a cross cursor, the set leaves a press on empty plot to the zoom.
    zoom->setZoomMode(true);
}

void JV_MainWindow::standardView()
{
    QCustomPlot *plot = ui->JVPlot;
    plot->xAxis->setRangeUpper(500);
    plot->xAxis->setRangeLower(0);
    plot->yAxis->setRangeUpper(60000);
    plot->yAxis->setRangeLower(0);
    // A queued replot waits for the event loop, so several requests in a row end in one redraw.
    plot->replot(QCustomPlot::rpQueuedRefresh);
}

void JV_MainWindow::resetZoom()
{
    QCustomPlot *plot = ui->JVPlot;
    // Passing false includes hidden traces, so the full view does not depend on which waveform
    // boxes are ticked.
    plot->rescaleAxes(false);
    // A copy is needed, because setRangeUpper changes the axis range before the lower end is
    // worked out. The margin is 5 percent at each end: data from 0 to 1000 is shown from -50 to
    // 1050.
    const QCPRange y = plot->yAxis->range();
    const double margin = 0.05 * (y.upper - y.lower);
    plot->yAxis->setRangeUpper(y.upper + margin);
    plot->yAxis->setRangeLower(y.lower - margin);
    plot->replot(QCustomPlot::rpQueuedRefresh);
    // The new limits are what the vertical bar may scroll within. The range signals fired above
    // still used the old ones, so yAxisChanged is called once more by hand.
    yFullLower = plot->yAxis->range().lower;
    yFullUpper = plot->yAxis->range().upper;
    yAxisChanged(plot->yAxis->range());
}

void JV_MainWindow::horzScrollBarChanged(int value)
{
    QCustomPlot *plot = ui->JVPlot;
    {
        // Blocking the axis keeps xAxisChanged from writing back to the bar being moved. The bar
        // counts in axis units: value 100 with a page of 50 shows 100 to 150.
        const QSignalBlocker blocker(plot->xAxis);
        plot->xAxis->setRange(value, value + ui->horizontalScrollBar->pageStep());
    }
    plot->replot(QCustomPlot::rpQueuedRefresh);
}

void JV_MainWindow::vertScrollBarChanged(int value)
{
    QCustomPlot *plot = ui->JVPlot;
    {
        const QSignalBlocker blocker(plot->yAxis);
        // The bar's values grow downwards while the axis grows upwards, so the sign is turned.
        // With a page of 10000, value -20000 shows 20000 to 30000, and value 0 shows 0 to 10000.
        plot->yAxis->setRange(-value, vertScrollBar->pageStep() - value);
    }
    plot->replot(QCustomPlot::rpQueuedRefresh);
}

void JV_MainWindow::xAxisChanged(QCPRange range)
{
    const int page = qRound(withinScrollBar(range.size()));
    // Written with its signals blocked so a narrowing range never moves the view.
    const QSignalBlocker blocker(ui->horizontalScrollBar);
    setPage(ui->horizontalScrollBar, page);
    // A view 100 wide gives the bar a range of 0 to 400. For a view wider than 500 the upper limit
    // would be negative; Qt then raises it to the minimum, so the bar stays at 0.
    ui->horizontalScrollBar->setRange(0, scrollableWidth - page);
    ui->horizontalScrollBar->setValue(qRound(withinScrollBar(range.lower)));
}

void JV_MainWindow::yAxisChanged(QCPRange range)
{
    const int page = qRound(withinScrollBar(range.size()));
    // setRange can move the value as well as setValue, and either would call vertScrollBarChanged,
    // which would replace the view with one rounded to whole units.
    const QSignalBlocker blocker(vertScrollBar);
    setPage(vertScrollBar, page);
    // The lowest value puts the top of the view at yFullUpper, the highest puts its bottom at
    // yFullLower. With limits 0 and 60000 and a view of 20000 to 30000, the page is 10000, the
    // range -50000 to 0 and the value -20000.
    vertScrollBar->setRange(int(withinScrollBar(page - yFullUpper)), int(withinScrollBar(-yFullLower)));
    vertScrollBar->setValue(-qRound(withinScrollBar(range.lower)));
}
