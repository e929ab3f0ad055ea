#ifndef REFLECTIONS_H
#define REFLECTIONS_H

#include <QVector>

/// Finding the launch pulse and the reflections in a trace without anyone's
/// cursors: the baseline and the noise are taken from the trace itself, and a
/// pulse counts when it stands well out of that noise.
namespace reflections {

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
    /// The discontinuity's own reflection coefficient, signed: −1 a dead
    /// short, 0 no change, +1 an open; the line's loss and dispersion, and
    /// what the discontinuities before it let through, taken out (see
    /// findEvents). Within −1.5 to 1.5. The launch pulse has 0; an echo the
    /// share of the launch pulse's area it brings back.
    double rho = 0;
    double rhoError = 0;  ///< how far rho may lie from the truth, at worst; the launch pulse's is 0
};

/// Whether findEvents() works out each reflection's rho.
enum class Coefficients {
    Fitted,     ///< fitted, as described at findEvents()
    Skipped     ///< left at 0, for a caller that needs only where the pulses are; a
                ///< reflection hidden on another's tail (see findEvents) stays unseen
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
///
/// Each reflection's rho comes from its area, which the line keeps, not from
/// its height, which the line's loss takes: every reflection is fitted as a
/// copy of the trace's own launch pulse, modelled between its samples (a
/// raised-cosine edge fitted to them, then its own decay carried on, without
/// the front end's ringing; of the edges its samples cannot tell apart, the
/// one whose copies fit the strongest reflections best) sent through a
/// skin-effect line (skinline) whose dispersion grows with the reflection's
/// delay at one rate for the whole cable, fitted to all of its reflections
/// together. Each copy's arrival is then fitted between samples on its own,
/// the rate fitted again with those arrivals, and the arrivals once more;
/// then the rate on the whole record, every copy's tail and the level
/// included and its extreme held where the trace has it, and the arrivals
/// after it (for a trace of at most 16 reflections): a far reflection's rho
/// follows the rate nearly one for one.
/// The copies' heights are fitted jointly with the level the trace rests at
/// (a smooth spline over the whole record past the launch pulse), so
/// reflections that overlap share out what they overlap and a long low tail
/// is the copy's, never the level's; each copy's height is its area over the
/// launch pulse's, its tail past the end of the record included.
/// Where what the copies leave in one's window, against a looser level,
/// fits a further copy standing ten noise deviations out of it, a tenth of
/// that copy's height or more and two samples or more from its arrival, and
/// starting past its extreme, that
/// is a reflection of its own, which the finder took for the other's tail:
/// it is added, as the copy shows it, and every copy fitted again.
/// An area over the launch pulse's is rho times what the discontinuities
/// before it let through, there and back, 1 − rho² each; that is divided
/// out. rhoError adds three standard deviations of the noise's part to
/// shares of rho for the launch pulse's area and its model's edge (2 %), the
/// line's loss at DC and the model's shape (3.5 % for each unit of dispersion),
/// the tail beyond the record (a quarter of it), reflections that overlap
/// (50 %), and what the errors of the discontinuities before it make of
/// their transmission. It is at most 3.
QVector<Event> findEvents(const QVector<quint16> &samples, Coefficients coefficients = Coefficients::Fitted);

/// The events of findEvents() that are reflections of their own: past the
/// launch pulse, echoes left out.
QVector<Event> ownReflections(const QVector<Event> &events);

} // namespace reflections

#endif
