#include "jvdataset.h"

#include "colormenu.h"
#include "jv_cursors.h"
#include "jv_data.h"
#include "jv_mainwindow.h"
#include "jvdfile.h"
#include "tracecolors.h"
#include "unsavedquestion.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <utility>

jvDataSet::jvDataSet(JV_MainWindow *mainWindow)
    : QObject(mainWindow), plot(mainWindow->getPlot()), mainWindow(mainWindow)
{
    connect(this, &jvDataSet::noDataSelected, mainWindow, &JV_MainWindow::clickSetCursor);
    connect(plot, &QCustomPlot::mousePress, this, &jvDataSet::selectData);
}

jvDataSet::~jvDataSet()
{
    qDeleteAll(dataList);
}

void jvDataSet::connectRemoval(jv_data *record)
{
    connect(record, &jv_data::dataRemoved, this, &jvDataSet::dataRemoved);
    // "Remove from Plot" comes here first, to ask before a waveform that
    // exists nowhere else goes.
    disconnect(record->menu(), &colorMenu::deleteGraph, record, &jv_data::removeGraph);
    connect(record->menu(), &colorMenu::deleteGraph, record, [this, record] { removeAsked(record); });
}

void jvDataSet::removeAsked(jv_data *record)
{
    if (!record->isInFile()) {
        const QString text =
            tr("Remove %1 from the plot without saving it?").arg(record->checkBox()->text());
        // A cancelled dialog or a failed write (which says so) keeps it.
        const auto save = [record] {
            record->saveData();
            return record->isInFile();
        };
        if (!unsavedquestion::mayGoOn(mainWindow, text, tr("Save…"), tr("Remove"), save))
            return;
    }
    record->removeGraph();
}

void jvDataSet::connectFollowers(jv_data *record, bool followsTitleField)
{
    connect(record, &jv_data::setCursors, mainWindow->getCursors(),
            &JV_Cursors::setCursorPositions);
    connect(record, &jv_data::setCursors, this, [this, record] {
        cursorsFrom = record;
        emit cursorWaveformChanged();
    });
    // Only waveforms from the instrument take the title typed in the window;
    // a file keeps its own.
    if (followsTitleField)
        connect(mainWindow, &JV_MainWindow::titleChanged, record, &jv_data::setTitle);
    connect(record, &jv_data::newTitle, mainWindow, &JV_MainWindow::changeTitle);
    connect(record, &jv_data::errorType, this, [this, record] { faultShown = record; });
    connect(record, &jv_data::errorType, mainWindow, &JV_MainWindow::updateError);
}

void jvDataSet::handleNewData(QByteArray *newData, QString *dataName)
{
    if (dataList.size() > maxData - 1) {
        // Said once the batch is over, so the message does not hold up the
        // replies still coming.
        notAdded.append(*dataName);
        return;
    }
    auto *record = new jv_data(newData, plot, dataName);
    dataList.append(record);
    record->setColor(nextColor());
    connectRemoval(record);
    connectFollowers(record, true);
    record->setTitle(mainWindow->getTitle());
    mainWindow->addDataBox(record->checkBox());
    record->resetCursors();
    record->emitErrorType();
    mainWindow->resetZoom();
}

void jvDataSet::openFile()
{
    QFileDialog dialog(mainWindow);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(tr("Jorvel File(*.jvd)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    openPath(dialog.selectedFiles().constFirst());
}

void jvDataSet::openPath(const QString &path)
{
    openPaths({path});
}

void jvDataSet::openPaths(const QStringList &paths)
{
    QStringList notOpened;
    for (const QString &path : paths) {
        if (!openOne(path))
            notOpened.append(QDir::toNativeSeparators(path));
    }
    if (notOpened.size() == 1)
        showMessage(tr("The plot holds eight waveforms, so %1 was not opened. Remove a waveform from the plot "
                       "and open it again.")
                        .arg(notOpened.constFirst()));
    else if (!notOpened.isEmpty())
        showMessage(tr("The plot holds eight waveforms, so these files were not opened:\n%1\nRemove waveforms "
                       "from the plot and open them again.")
                        .arg(notOpened.join(QLatin1Char('\n'))));
}

void jvDataSet::reportNotAdded()
{
    // A message's own event loop would take the release of the press.
    if (pressing) {
        reportWaiting = true;
        return;
    }
    const QStringList names = std::exchange(notAdded, QStringList());
    if (names.size() == 1)
        showMessage(tr("The plot holds eight waveforms, so %1 was not added. Remove a waveform from the plot "
                       "and retrieve it again.")
                        .arg(names.constFirst()));
    else if (!names.isEmpty())
        showMessage(tr("The plot holds eight waveforms, so these were not added: %1. Remove waveforms from the "
                       "plot and retrieve them again.")
                        .arg(names.join(QStringLiteral(", "))));
}

bool jvDataSet::openOne(const QString &path)
{
    QFile file(path);
    const bool fits = dataList.size() < maxData;
    if (fits) {
        // Making a record fits the axes to its trace; a refused file's trace
        // must not move the view.
        const QCPRange xShown = plot->xAxis->range();
        const QCPRange yShown = plot->yAxis->range();
        auto *record = new jv_data(&file, plot);
        if (record->fileLoad().error != jvdfile::LoadError::None) {
            // A file that holds no waveform would only give a meaningless trace.
            const QString text = jvdfile::loadErrorMessage(path, record->fileLoad());
            delete record;
            plot->xAxis->setRange(xShown);
            plot->yAxis->setRange(yShown);
            plot->replot(QCustomPlot::rpQueuedRefresh);
            showMessage(text);
            return true;
        }
        dataList.append(record);
        mainWindow->addDataBox(record->checkBox());
        connectRemoval(record);
        record->setColor(nextColor());
        connectFollowers(record, false);
        record->resetCursors();
        record->emitTitle();
        record->emitErrorType();
    }
    plot->replot(QCustomPlot::rpQueuedRefresh);
    mainWindow->resetZoom();
    return fits;
}

void jvDataSet::selectData(QMouseEvent *event)
{
    // A line still held from a press whose release never came is let go
    // before this press decides anything.
    mainWindow->getCursors()->dropHeldLine();
    // Pending work runs first, but not later input: a quick click's release,
    // queued with its press, would otherwise reach the cursors before this
    // press has, and leave a line taken with no button down.
    pressing = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    pressing = false;
    if (std::exchange(reportWaiting, false))
        QTimer::singleShot(0, this, &jvDataSet::reportNotAdded);
    bool hit = false;
    bool selectionChanged = false;
    for (jv_data *record : qAsConst(dataList)) {
        const bool wasSelected = record->isSelected();
        if (hit) {
            record->deselect();
        } else {
            record->contextMenu(event);
            hit = record->isSelected();
        }
        selectionChanged = selectionChanged || record->isSelected() != wasSelected;
    }
    // The trace selected before is drawn thin again, whichever button pressed.
    if (selectionChanged)
        plot->replot(QCustomPlot::rpQueuedRefresh);
    if (hit)
        return;
    // A cross cursor means the rubber-band zoom is armed: the press is its.
    if (plot->cursor().shape() == Qt::CrossCursor)
        return;
    emit noDataSelected(event);
}

jv_data *jvDataSet::selectedData()
{
    jv_data *selected = nullptr;
    for (jv_data *record : qAsConst(dataList)) {
        if (selected)
            record->deselect();
        else if (record->isSelected())
            selected = record;
    }
    return selected;
}

Qt::GlobalColor jvDataSet::nextColor() const
{
    QVector<QColor> taken;
    for (const jv_data *record : qAsConst(dataList))
        taken.append(record->penColor());
    return tracecolors::next(taken);
}

void jvDataSet::dataRemoved(jv_data *oldData)
{
    const bool ours = dataList.removeOne(oldData);
    if (oldData == cursorsFrom)
        cursorsFrom = nullptr;
    if (oldData == faultShown) {
        faultShown = nullptr;
        mainWindow->updateError(NoFault);
    }
    mainWindow->dataRemoved(oldData);
    if (ours) {
        // The record may be in the middle of delivering its menu's signal, so
        // it goes later; the set holds it until then so nothing is left over.
        oldData->setParent(this);
        oldData->deleteLater();
    }
}

void jvDataSet::clearData()
{
    while (!dataList.isEmpty())
        dataList.first()->removeGraph();
}

void jvDataSet::bulkSave()
{
    saveAllChosen();
}

bool jvDataSet::saveAllChosen()
{
    if (dataList.isEmpty())
        return true;
    const QString folder = QFileDialog::getExistingDirectory(
        mainWindow, tr("Select Save Location"), QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return false;
    if (!replaceAllowed(savePaths(folder)))
        return false;
    const QStringList failures = saveAll(folder);
    if (failures.isEmpty())
        return true;
    showMessage(tr("These waveforms could not be saved:\n%1").arg(failures.join(QLatin1Char('\n'))));
    return false;
}

int jvDataSet::unsavedCount() const
{
    int unsaved = 0;
    for (const jv_data *record : qAsConst(dataList)) {
        if (!record->isInFile())
            ++unsaved;
    }
    return unsaved;
}

QStringList jvDataSet::savePaths(const QString &folder) const
{
    const QString base = folder + QLatin1Char('/') + jvdfile::safeFileName(mainWindow->getTitle());
    QStringList paths;
    for (int i = 0; i < dataList.size(); ++i)
        paths.append(base + QLatin1Char('-') + QString::number(i + 1) + QStringLiteral(".jvd"));
    return paths;
}

bool jvDataSet::replaceAllowed(const QStringList &paths)
{
    QStringList existing;
    for (const QString &path : paths) {
        // A folder of that name is not replaced; its save fails and is reported.
        const QFileInfo info(path);
        if (info.exists() && !info.isDir())
            existing.append(QDir::toNativeSeparators(path));
    }
    if (existing.isEmpty())
        return true;
    QMessageBox box(mainWindow);
    box.setIcon(QMessageBox::Question);
    if (existing.size() == 1)
        box.setText(tr("%1 already exists. Replace it?").arg(existing.constFirst()));
    else
        box.setText(tr("%1 of the files to be saved already exist, the first of them %2. Replace them?")
                        .arg(QString::number(existing.size()), existing.constFirst()));
    QPushButton *replace = box.addButton(tr("Replace"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == replace;
}

QStringList jvDataSet::saveAll(const QString &folder)
{
    const QStringList paths = savePaths(folder);
    QStringList failures;
    for (int i = 0; i < paths.size(); ++i) {
        QString reason;
        if (!dataList.at(i)->writeFile(paths.at(i), &reason))
            failures.append(QDir::toNativeSeparators(paths.at(i)) + QStringLiteral(": ") + reason);
    }
    return failures;
}

void jvDataSet::showMessage(const QString &text)
{
    QMessageBox box(mainWindow);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}
