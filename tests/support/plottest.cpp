/*
 * Drives a plot window for tests: shows it, feeds it records and plays mouse input on the plot.
 * Presses, moves and releases go through one sender, which places the real pointer first and then
 * delivers the event straight to the plot. The pixel helpers read the current axes and layout, so
 * call them after showLaidOut() has succeeded and again once the axes or the layout have changed.
 */
#include "plottest.h"

#include "colormenu.h"
#include "jv_cursors.h"
#include "jv_data.h"
#include "jv_mainwindow.h"
#include "jvdataset.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QSpontaneKeyEvent>
#include <QTest>

#include <qcustomplot.h>

namespace plottest {

namespace {

// `button` is the one that changed and `held` the state after the event: a plain left press
// carries LeftButton in both, its release LeftButton and none.
void send(QCustomPlot *plot, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint pos)
{
    pointAt(plot, pos);
    QMouseEvent event(type, pos, plot->mapToGlobal(pos), button, held, Qt::NoModifier);
    // Delivered as coming from the platform, as QTest delivers a press, so
    // the application knows which buttons are down: the move a later
    // pointAt() has the platform send carries them too, and is not taken for
    // a move with every button up.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(plot, &event);
}

} // namespace

bool showLaidOut(QWidget *window, QCustomPlot *plot)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    // Runs the plot's own layout, so the axis rectangle measured next has its current size.
    plot->replot();
    return plot->axisRect()->width() > 100 && plot->axisRect()->height() > 100;
}

jv_data *addReply(JV_MainWindow *window, const fixtures::Record &record, const QString &name)
{
    QByteArray reply = fixtures::instrumentReply(record);
    QString dataName = name;
    jvDataSet *set = window->getDataSet();
    // Whether the set took the reply is judged by its record count; a new record is expected at
    // the end.
    const int before = set->records().size();
    set->handleNewData(&reply, &dataName);
    return set->records().size() > before ? set->records().constLast() : nullptr;
}

// Looks at the menu's top level only and matches the whole text, any mnemonic ampersand included.
QAction *menuEntry(jv_data *record, const QString &text)
{
    const QList<QAction *> actions = record->menu()->popupMenu()->actions();
    for (QAction *action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

bool chooseFromMenu(jv_data *record, const QString &text)
{
    QAction *action = menuEntry(record, text);
    if (!action)
        return false;
    action->trigger();
    return true;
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
    press(plot, button, pos, button);
}

void press(QCustomPlot *plot, Qt::MouseButton button, QPoint pos, Qt::MouseButtons held)
{
    send(plot, QEvent::MouseButtonPress, button, held, pos);
}

void move(QCustomPlot *plot, QPoint pos, Qt::MouseButtons held)
{
    send(plot, QEvent::MouseMove, Qt::NoButton, held, pos);
}

void release(QCustomPlot *plot, Qt::MouseButton button, QPoint pos, Qt::MouseButtons held)
{
    send(plot, QEvent::MouseButtonRelease, button, held, pos);
}

void click(QCustomPlot *plot, Qt::MouseButton button, QPoint pos)
{
    press(plot, button, pos);
    release(plot, button, pos);
}

QPoint pixelOf(QCustomPlot *plot, double x, double y)
{
    return QPoint(qRound(plot->xAxis->coordToPixel(x)), qRound(plot->yAxis->coordToPixel(y)));
}

// `key` is both the x coordinate and the index into the data, so the trace needs one point per
// whole x from 0, and `key` must be below their number.
QPoint pointOnTrace(QCustomPlot *plot, const jv_data *record, int key)
{
    return pixelOf(plot, key, (record->trace()->data()->constBegin() + key)->value);
}

// With left 50 and width 400, fx 0.25 gives x 150; fx 1 gives 450, one past the last column. fy
// grows downwards.
QPoint inAxisRect(QCustomPlot *plot, double fx, double fy)
{
    const QRect r = plot->axisRect()->rect();
    return QPoint(r.left() + qRound(fx * r.width()), r.top() + qRound(fy * r.height()));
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

// indexOf() sees a layout's direct items only, so an outer layout that merely nests the right one
// does not match.
QLayout *layoutHolding(QWidget *window, QWidget *widget)
{
    const QList<QLayout *> layouts = window->findChildren<QLayout *>();
    for (QLayout *layout : layouts) {
        if (layout->indexOf(widget) >= 0)
            return layout;
    }
    return nullptr;
}

} // namespace plottest
