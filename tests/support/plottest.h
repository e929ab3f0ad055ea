#ifndef PLOTTEST_H
#define PLOTTEST_H

#include "recordfixtures.h"

#include <QPoint>
#include <QString>

class JV_Cursors;
class QAction;
class JV_MainWindow;
class QCustomPlot;
class QLayout;
class QWidget;
class jv_data;

/// The plot as a user meets it: waveforms handed to the window as the link
/// hands them, the window shown and laid out, and the mouse on the plot with
/// the pointer kept where each event happens (the cursors read the pointer,
/// not the event).
namespace plottest {

/// Shows the window and replots, so pixel positions and hit tests are real;
/// false when the window is not exposed or the axis rectangle is too small to
/// aim at.
bool showLaidOut(QWidget *window, QCustomPlot *plot);

/// Hands the instrument reply of `record` to the window's set, as the link
/// does after a retrieval; the new record, or null when the set did not take it.
jv_data *addReply(JV_MainWindow *window, const fixtures::Record &record,
                  const QString &name = QStringLiteral("NV Slot: 1"));

/// The entry of a record's context menu with this text, or null.
QAction *menuEntry(jv_data *record, const QString &text);
/// Triggers the entry of a record's context menu with this text, as a click
/// would; false when there is none.
bool chooseFromMenu(jv_data *record, const QString &text);

/// Puts the pointer on plot pixel `pos` and lets the platform deliver what that causes.
void pointAt(QCustomPlot *plot, QPoint pos);

/// Mouse events on plot pixel `pos`, each after pointAt(). `held` is the
/// buttons down once the event has happened: for a press its own button
/// unless given, for a release none unless given. Moves are sent as events
/// too, which QTest's move does not do on every Qt version.
void press(QCustomPlot *plot, Qt::MouseButton button, QPoint pos);
void press(QCustomPlot *plot, Qt::MouseButton button, QPoint pos, Qt::MouseButtons held);
void move(QCustomPlot *plot, QPoint pos, Qt::MouseButtons held);
void release(QCustomPlot *plot, Qt::MouseButton button, QPoint pos, Qt::MouseButtons held = Qt::NoButton);
void click(QCustomPlot *plot, Qt::MouseButton button, QPoint pos);

/// The plot pixel nearest to plot coordinates (x, y).
QPoint pixelOf(QCustomPlot *plot, double x, double y);
/// The plot pixel of a record's trace at sample `key`.
QPoint pointOnTrace(QCustomPlot *plot, const jv_data *record, int key);
/// The plot pixel of a point given as fractions of the axis rectangle.
QPoint inAxisRect(QCustomPlot *plot, double fx, double fy);
/// The centre of the axis rectangle, away from the cursors' start positions.
QPoint emptySpot(QCustomPlot *plot);

/// Plot x of the pixel column `px`.
double xAt(QCustomPlot *plot, double px);
/// x of cursor 1 (index 0) or cursor 2 (index 1).
double cursorX(const JV_Cursors *cursors, int index);

/// The layout inside `window` that holds `widget`, or null.
QLayout *layoutHolding(QWidget *window, QWidget *widget);

} // namespace plottest

#endif
