#ifndef PLOTHELPERS_H
#define PLOTHELPERS_H

#include "recordfixtures.h"

#include <QEvent>
#include <QMetaType>
#include <QPoint>
#include <QString>

#include <qcustomplot.h>

class JV_MainWindow;
class QScrollBar;
class jv_data;

Q_DECLARE_METATYPE(QCPRange)

namespace plottest {

/// Record whose samples climb evenly from `low` (sample 0) to `high` (sample 507).
fixtures::Record ramp(int low, int high);
/// Record whose samples all have the same value.
fixtures::Record flat(int value);

/// Hands a waveform to the window's set as the link would after a retrieval
/// and returns the new record.
jv_data *loadWaveform(JV_MainWindow &window, const fixtures::Record &record,
                      const QString &name = QStringLiteral("NV Slot: 1"));

/// Shows the window and replots, so pixel positions and hit tests are real.
bool showLaidOut(JV_MainWindow &window);

QScrollBar *horizontalScrollBar(JV_MainWindow &window);

/// Pixel in the plot widget for a point given as fractions of the axis rectangle.
QPoint inAxisRect(QCustomPlot *plot, double fx, double fy);
/// Pixel in the plot widget nearest to plot coordinates (x, y).
QPoint pixelOf(QCustomPlot *plot, double x, double y);
/// X coordinate of a cursor line.
double lineX(const QCPItemStraightLine *line);

/// Puts the global pointer on `pos` in the plot (the cursors read it), then
/// delivers the mouse event there. Moves are sent directly: a test's
/// QTest::mouseMove after a press does not reach the widget.
void mouse(QCustomPlot *plot, QEvent::Type type, Qt::MouseButton button,
           Qt::MouseButtons held, QPoint pos);

} // namespace plottest

#endif
