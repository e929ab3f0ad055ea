/*
 * Builds synthetic records, loads them into a window's data set and turns plot coordinates into
 * widget pixels, so tests can aim mouse events at what is drawn. Pixel helpers read the live axis
 * rectangle and ranges, so the window should have been through showLaidOut first, and be replotted
 * after a range change.
 */
#include "plothelpers.h"

#include "jv_data.h"
#include "jv_mainwindow.h"
#include "jvdataset.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

namespace plottest {

fixtures::Record ramp(int low, int high)
{
    fixtures::Record record;
    // Multiplying before the integer division keeps the end exact: ramp(1000, 3000) gives 1000 at
    // k = 0, 1003 at k = 1 and 3000 at k = 507.
    record.sample = [low, high](int k) { return quint16(low + (high - low) * k / 507); };
    return record;
}

fixtures::Record flat(int value)
{
    fixtures::Record record;
    record.sample = [value](int) { return quint16(value); };
    return record;
}

jv_data *loadWaveform(JV_MainWindow &window, const fixtures::Record &record, const QString &name)
{
    QByteArray reply = fixtures::instrumentReply(record);
    QString label = name;
    window.getDataSet()->handleNewData(&reply, &label);
    const QList<jv_data *> &records = window.getDataSet()->records();
    return records.isEmpty() ? nullptr : records.last();
}

bool showLaidOut(JV_MainWindow &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.getPlot()->replot();
    // An exposed window may still have a collapsed plot, where pixel positions would run together.
    return window.getPlot()->axisRect()->width() > 100 && window.getPlot()->axisRect()->height() > 100;
}

QScrollBar *horizontalScrollBar(JV_MainWindow &window)
{
    return window.findChild<QScrollBar *>(QStringLiteral("horizontalScrollBar"));
}

QPoint inAxisRect(QCustomPlot *plot, double fx, double fy)
{
    const QRect r = plot->axisRect()->rect();
    return QPoint(r.left() + qRound(fx * r.width()), r.top() + qRound(fy * r.height()));
}

QPoint pixelOf(QCustomPlot *plot, double x, double y)
{
    return QPoint(qRound(plot->xAxis->coordToPixel(x)), qRound(plot->yAxis->coordToPixel(y)));
}

double lineX(const QCPItemStraightLine *line)
{
    return line->point1->key();
}

void mouse(QCustomPlot *plot, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
           QPoint pos)
{
    const QPoint global = plot->mapToGlobal(pos);
    QCursor::setPos(global);
    QMouseEvent event(type, pos, global, button, held, Qt::NoModifier);
    // sendEvent delivers synchronously, so the event can live on the stack and its effects are
    // visible on return.
    QApplication::sendEvent(plot, &event);
}

} // namespace plottest
