#include "jv_data.h"

#include "colormenu.h"
#include "jvdfile.h"
#include "recordcodec.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QMouseEvent>

namespace {
constexpr double hitPixels = 3.0;
}

jv_data::jv_data(QByteArray *data, QCustomPlot *plot, QString *name)
    : QObject(nullptr),
      dataMap(new QCPGraphDataContainer),
      rawText(new QByteArray),
      header(new QByteArray),
      plot(plot)
{
    *data = recordcodec::normaliseReply(*data);
    rawText->append(*data);
    decodeRecord();

    visibleBox = new QCheckBox(*name);
    visibleBox->setChecked(true);
    connect(visibleBox.data(), &QCheckBox::clicked, this, &jv_data::dataVisible);

    dataMenu = new colorMenu(this);
    makeTrace();
}

jv_data::jv_data(QFile *file, QCustomPlot *plot)
    : QObject(nullptr),
      dataMap(new QCPGraphDataContainer),
      rawText(new QByteArray),
      header(new QByteArray),
      plot(plot)
{
    loaded = jvdfile::load(*file);
    inFile = true;
    *rawText = std::move(loaded.contents.rawText);
    title = std::move(loaded.contents.title);
    loaded.contents = jvdfile::Contents();
    decodeRecord();

    dataMenu = new colorMenu(this);

    const QString fileName = file->fileName();
    visibleBox = new QCheckBox(fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1));
    visibleBox->setChecked(true);

    makeTrace();
    connect(visibleBox.data(), &QCheckBox::clicked, this, &jv_data::dataVisible);
}

jv_data::~jv_data()
{
    delete dataMenu;
    if (graph && plot)
        plot->removeGraph(graph);
    // The window hides and unlays a removed record's box; it goes with the record.
    delete visibleBox.data();
}

void jv_data::decodeRecord()
{
    const recordcodec::DecodedRecord record = recordcodec::decodeRecord(*rawText);
    *header = record.header;
    cursor1 = record.cursor1;
    cursor2 = record.cursor2;
    faultType = record.faultType;
    QVector<QCPGraphData> points;
    points.reserve(record.samples.size());
    for (int k = 0; k < record.samples.size(); ++k)
        points.append(QCPGraphData(k, record.samples.at(k)));
    dataMap->set(points, true);
}

void jv_data::makeTrace()
{
    graph = plot->addGraph();
    graph->setPen(QPen(QBrush(Qt::white), 1, Qt::SolidLine));
    graph->data()->set(*dataMap);
    graph->setSelectable(QCP::stWhole);
    graph->rescaleAxes(false);
    graph->setAntialiased(true);
}

quint16 jv_data::getVelocity() const
{
    return recordcodec::velocity(*header);
}

void jv_data::emitTitle()
{
    emit newTitle(title);
}

void jv_data::emitErrorType()
{
    emit errorType(faultType);
}

bool jv_data::isSelected() const
{
    return graph && graph->selected();
}

void jv_data::deselect()
{
    if (graph)
        graph->setSelection(QCPDataSelection());
}

QColor jv_data::penColor() const
{
    return graph ? graph->pen().color() : QColor();
}

void jv_data::contextMenu(QMouseEvent *event)
{
    if (!graph)
        return;
    const double d = graph->selectTest(event->pos(), false);
    // -1 means the library could not measure (outside the axis rectangle, no
    // data); a hidden trace cannot be picked either.
    const bool hit = graph->visible() && d >= 0.0 && d < hitPixels;
    if (!hit) {
        deselect();
        return;
    }
    switch (event->button()) {
    case Qt::RightButton:
        graph->setSelection(QCPDataSelection(graph->data()->dataRange()));
        // The menu's commands work on this waveform: the panel shows its fault.
        emit errorType(faultType);
        dataMenu->showMenu(plot->mapToGlobal(event->pos()));
        break;
    case Qt::LeftButton:
        graph->setSelection(QCPDataSelection(graph->data()->dataRange()));
        emit newTitle(title);
        emit errorType(faultType);
        break;
    default:
        break;
    }
}

void jv_data::setColor(Qt::GlobalColor c)
{
    if (!graph)
        return;
    graph->setPen(QPen(QBrush(c), 1, Qt::SolidLine));
    graph->selectionDecorator()->setPen(QPen(QBrush(c), 2, Qt::SolidLine));
    if (visibleBox) {
        // Inactive too: a printout is taken while the print dialog is the
        // active window, and the names must still tell the traces apart.
        QPalette palette = visibleBox->palette();
        palette.setBrush(QPalette::Active, QPalette::WindowText, QBrush(c));
        palette.setBrush(QPalette::Inactive, QPalette::WindowText, QBrush(c));
        visibleBox->setPalette(palette);
    }
    plot->replot(QCustomPlot::rpQueuedRefresh);
}

void jv_data::removeGraph()
{
    if (!graph)
        return;
    graph->data()->clear();
    plot->removeGraph(graph);
    graph = nullptr;
    plot->replot(QCustomPlot::rpQueuedRefresh);
    emit dataRemoved(this);
}

void jv_data::saveData()
{
    QString path;
    {
        // The suffix is added before the dialog asks about replacing a file,
        // so the question names the file that is really written. The dialog
        // is gone before a failed write's message shows.
        QFileDialog dialog(plot, tr("Save Jorvel Data"), QString(), tr("Jorvel File(*.jvd)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("jvd"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
    }
    saveData(path);
}

void jv_data::saveData(QString path)
{
    // An empty path is a cancelled dialog: nothing to do, nothing to say.
    if (path.isEmpty())
        return;
    QString reason;
    if (writeFile(path, &reason))
        return;
    QMessageBox box(plot);
    box.setText(tr("Could not save %1: %2").arg(QDir::toNativeSeparators(path), reason));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool jv_data::writeFile(const QString &path, QString *reason)
{
    if (!jvdfile::write(path, *rawText, title, reason))
        return false;
    inFile = true;
    return true;
}

void jv_data::resetCursors()
{
    emit setCursors(double(cursor1), double(cursor2));
}

void jv_data::dataVisible(bool v)
{
    if (!graph)
        return;
    graph->setVisible(v);
    plot->replot(QCustomPlot::rpQueuedRefresh);
}

void jv_data::setTitle(QString t)
{
    title = t;
}
