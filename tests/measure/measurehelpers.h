#ifndef MEASUREHELPERS_H
#define MEASUREHELPERS_H

#include "recordfixtures.h"

#include <QPoint>
#include <QString>

class JV_Cursors;
class JV_MainWindow;
class QCustomPlot;
class QLayout;
class QWidget;
class jv_data;

/// Helpers shared by the measuring tests: records on the plot, and the mouse
/// on the plot with the pointer kept where the event happens (the cursors
/// read the pointer, not the event).
namespace measure {

/// Shows the window and lays the plot out, so hit tests measure real pixels.
bool showLaidOut(QWidget *window, QCustomPlot *plot);

/// A record whose 508 samples all read `level`: a flat trace.
fixtures::Record flatRecord(quint16 level, quint16 velocity = 550);

/// Hands the instrument reply of `record` to the window's set, as the link does.
jv_data *addReply(JV_MainWindow *window, const fixtures::Record &record,
                  const QString &name = QStringLiteral("NV Slot: 1"));

/// The record text the set keeps for the reply of `record`: the reply without
/// its framing bytes, one number per line.
QByteArray replyRecordText(const fixtures::Record &record);

/// Writes a waveform file (record text, line feed, marker, title) and returns its path.
QString writeRecordFile(const QString &folder, const QString &fileName,
                        const fixtures::Record &record, const QString &title);

/// Puts the pointer on plot pixel `pos` and lets the platform deliver what that causes.
void pointAt(QCustomPlot *plot, QPoint pos);
void press(QCustomPlot *plot, Qt::MouseButton button, QPoint pos);
/// A move with `held` buttons down, sent as an event (QTest's widget move sends none).
void move(QCustomPlot *plot, QPoint pos, Qt::MouseButtons held);
void release(QCustomPlot *plot, Qt::MouseButton button, QPoint pos);
void click(QCustomPlot *plot, Qt::MouseButton button, QPoint pos);

/// The plot pixel of a record's trace at sample `key`.
QPoint pointOnTrace(QCustomPlot *plot, const jv_data *record, int key);

/// The centre of the plot's axis rectangle, away from the cursors' start positions.
QPoint emptySpot(QCustomPlot *plot);

/// Plot x of the pixel column `px`.
double xAt(QCustomPlot *plot, double px);
/// x of cursor 1 (index 0) or cursor 2 (index 1).
double cursorX(const JV_Cursors *cursors, int index);

/// The layout inside `window` that holds `widget`, or null.
QLayout *layoutHolding(QWidget *window, QWidget *widget);

} // namespace measure

#endif
