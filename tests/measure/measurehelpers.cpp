/*
 * Gives tests a shown plot, records fed in as instrument replies or files, and mouse input at plot
 * pixels. Records are built by the fixtures and handed to the window's data set, so they take the
 * set's own path for new data. The mouse helpers put the real pointer at the position before they
 * send their event, and a click is a press and a release at one pixel. The window has to be shown
 * and laid out before pixels are converted to plot coordinates.
 */
#include "measurehelpers.h"

#include "jv_cursors.h"
#include "jv_data.h"
#include "jv_mainwindow.h"
#include "jvdataset.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QMouseEvent>
#include <QTest>

#include <qcustomplot.h>

namespace measure {

bool showLaidOut(QWidget *window, QCustomPlot *plot)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    // The replot gives the axis rectangle its size, and conversions between pixels and coordinates
    // depend on that size.
    plot->replot();
    return true;
}

fixtures::Record flatRecord(quint16 level, quint16 velocity)
{
    fixtures::Record record;
    record.velocity = velocity;
    record.sample = [level](int) { return level; };
    return record;
}

jv_data *addReply(JV_MainWindow *window, const fixtures::Record &record, const QString &name)
{
    QByteArray reply = fixtures::instrumentReply(record);
    QString dataName = name;
    jvDataSet *set = window->getDataSet();
    const int before = set->records().size();
    set->handleNewData(&reply, &dataName);
    // If the set does not take the reply, its count stays the same and the result is null, not the
    // record that was last before.
    return set->records().size() > before ? set->records().constLast() : nullptr;
}

QByteArray replyRecordText(const fixtures::Record &record)
{
    const QByteArray reply = fixtures::instrumentReply(record);
    // Dropping one byte at each end leaves size - 2 bytes: a reply of 10 bytes yields the middle
    // 8.
    QByteArray text = reply.mid(1, reply.size() - 2);
    text.replace(' ', '\n');
    return text;
}

QString writeRecordFile(const QString &folder, const QString &fileName,
                        const fixtures::Record &record, const QString &title)
{
    const QString path = QDir(folder).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(fixtures::recordText(record) + "\n<Title>" + title.toUtf8());
    return path;
}

void pointAt(QCustomPlot *plot, QPoint pos)
{
    QCursor::setPos(plot->mapToGlobal(pos));
    // Setting the pointer queues a move on some platforms; deliver it now so
    // it cannot land in the middle of a later step.
    QCoreApplication::processEvents();
}

void press(QCustomPlot *plot, Qt::MouseButton button, QPoint pos)
{
    pointAt(plot, pos);
    QTest::mousePress(plot, button, Qt::NoModifier, pos);
}

void move(QCustomPlot *plot, QPoint pos, Qt::MouseButtons held)
{
    pointAt(plot, pos);
    QMouseEvent event(QEvent::MouseMove, pos, plot->mapToGlobal(pos), Qt::NoButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(plot, &event);
}

void release(QCustomPlot *plot, Qt::MouseButton button, QPoint pos)
{
    pointAt(plot, pos);
    QTest::mouseRelease(plot, button, Qt::NoModifier, pos);
}

void click(QCustomPlot *plot, Qt::MouseButton button, QPoint pos)
{
    press(plot, button, pos);
    release(plot, button, pos);
}

QPoint pointOnTrace(QCustomPlot *plot, const jv_data *record, int key)
{
    // The key is used as an offset into the samples, so it must lie between 0 and the sample count
    // minus one; nothing here checks it.
    const double value = (record->trace()->data()->constBegin() + key)->value;
    return QPoint(qRound(plot->xAxis->coordToPixel(key)), qRound(plot->yAxis->coordToPixel(value)));
}

QPoint emptySpot(QCustomPlot *plot)
{
    return plot->axisRect()->rect().center();
}

double xAt(QCustomPlot *plot, double px)
{
    return plot->xAxis->pixelToCoord(px);
}

double cursorX(const JV_Cursors *cursors, int index)
{
    return cursors->cursorLine(index)->point1->key();
}

QLayout *layoutHolding(QWidget *window, QWidget *widget)
{
    const QList<QLayout *> layouts = window->findChildren<QLayout *>();
    for (QLayout *layout : layouts) {
        // indexOf gives -1 for a widget the layout does not hold directly, so a layout that only
        // contains the right one is passed over.
        if (layout->indexOf(widget) >= 0)
            return layout;
    }
    return nullptr;
}

} // namespace measure
