// The reflection finder as it was before each reflection's rho was fitted,
// kept whole under its own namespace so bench_faultsize times today's finder
// against it in the same run.
#ifndef ORIGINALFINDER_H
#define ORIGINALFINDER_H

#include <QVector>

/// Finding the launch pulse and the reflections in a trace without anyone's
/// cursors: the baseline and the noise are taken from the trace itself, and a
/// pulse counts when it stands well out of that noise.
namespace originalfinder {

enum class Polarity {
    Up,     ///< rises above the baseline, as an open end does
    Down    ///< falls below it, as a short does
};

struct Event
{
    int sample = 0;       ///< where the pulse starts: its first sample off the level it rises from
    int peakSample = 0;   ///< its extreme
    Polarity polarity = Polarity::Up;
    double amplitude = 0; ///< counts from the level it rises from to its extreme, always positive
    double size = 0;      ///< amplitude relative to the launch pulse's
    int echoOf = -1;      ///< index of the earlier event this one echoes, -1 when it is a reflection of its own
};

/// Standard deviation of the noise: the spread (median absolute deviation) of
/// the quiet samples around the baseline, so neither slow wander nor pulses
/// count. Never below one count.
double estimateNoise(const QVector<double> &trace);

/// The level the trace rests at, sample by sample: a straight line fitted to
/// the quiet samples around each point, pulses and their tails left out.
QVector<double> estimateBaseline(const QVector<double> &trace, double noise);

/// The launch pulse (the first upward pulse at least half as high as the
/// highest, size 1) followed by every later reflection in the order of their
/// samples.
/// Empty when the trace has no launch pulse, as a flat record has none.
///
/// Reflections are found twice over: those that stand well out of the noise
/// on their own, and weaker ones in the trace correlated with its own launch
/// pulse, of which every reflection is a smaller, wider copy; there the
/// correlation must stand out of its own noise. Onsets, amplitudes and sizes
/// are read off the trace itself, on the leading edge. A single-sample spike
/// is never a reflection, nor are a pulse's own decay and ringing; two
/// reflections a few samples apart are two. A weaker event at twice the delay
/// of a strong reflection is that reflection's echo from the instrument end,
/// and says so in `echoOf`.
QVector<Event> findEvents(const QVector<quint16> &samples);

/// The events of findEvents() that are reflections of their own: past the
/// launch pulse, echoes left out.
QVector<Event> ownReflections(const QVector<Event> &events);

} // namespace originalfinder

#endif
