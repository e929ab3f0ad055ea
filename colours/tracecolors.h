#ifndef TRACECOLORS_H
#define TRACECOLORS_H

#include <QColor>
#include <QVector>

/// The colours traces take, shared by the window and the printed report so a
/// waveform looks the same in both.
namespace tracecolors {

/// The colour for a new trace: the first of red, blue, green, black, cyan,
/// magenta and dark yellow that no trace in `taken` has, gray when all seven
/// are taken.
Qt::GlobalColor next(const QVector<QColor> &taken);

} // namespace tracecolors

#endif
