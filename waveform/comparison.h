#ifndef COMPARISON_H
#define COMPARISON_H

#include "reflections.h"

#include <QString>
#include <QVector>

/// Comparing today's trace of a cable with one stored when it was good. The
/// two are aligned on their launch pulses, in time and in size, so a launch a
/// sample or two later or a weaker battery is no change; then the reflections
/// of both are matched, and the difference of the aligned traces is searched
/// for its largest deviation.
namespace comparison {

enum class Change {
    Unchanged,   ///< on both, within the tolerance of each other
    Moved,       ///< on both, further apart than the tolerance
    New,         ///< only on the current trace
    Gone         ///< only on the baseline
};

/// One reflection of either trace, and what became of it.
struct Reflection
{
    Change change = Change::Unchanged;
    reflections::Polarity polarity = reflections::Polarity::Up;
    int baselineSample = -1;    ///< where it starts on the baseline, in its samples; -1 when new
    int currentSample = -1;     ///< where it starts on the current trace, in its samples; -1 when gone
    double baselineSize = 0.0;  ///< against the baseline's launch pulse; 0 when new
    double currentSize = 0.0;   ///< against the current launch pulse; 0 when gone
    double baselineRho = 0.0;   ///< reflections::Event::rho on the baseline; 0 when new
    double baselineRhoError = 0.0;
    double currentRho = 0.0;    ///< on the current trace; 0 when gone
    double currentRhoError = 0.0;
    /// Unchanged in place, but its rho changed by more than the errors of
    /// the two allow: the fault grew or healed where it is.
    bool rhoChanged = false;
};

/// The sample of the difference that lies furthest from zero.
struct Deviation
{
    int sample = -1;            ///< in the current trace's samples; -1 when there was nothing to search
    double counts = 0.0;        ///< current minus aligned baseline there, signed
    double deviations = 0.0;    ///< |counts| in standard deviations of the difference's noise
};

struct Result
{
    /// False when either trace has no launch pulse to align on; then
    /// nothing but the launch pulses is filled in.
    bool aligned = false;
    int baselineLaunch = -1;    ///< where each launch pulse starts, in its own samples; -1 without one
    int currentLaunch = -1;
    double gain = 1.0;          ///< the current launch pulse's height over the baseline's
    int tolerance = 0;          ///< in samples, as used

    /// Every reflection of either trace beyond its launch pulse, in the order
    /// they lie along the cable; echoes (reflections::Event::echoOf) go with
    /// the reflection they repeat and are not listed.
    QVector<Reflection> reflections;

    /// The baseline moved and scaled onto the current trace: sample k is the
    /// baseline's sample k - (currentLaunch - baselineLaunch), its departure
    /// from its own resting level times the gain, standing on the current
    /// trace's resting level. NaN where the baseline has no such sample.
    QVector<double> alignedBaseline;
    /// Current minus aligned baseline, sample by sample; NaN where the
    /// aligned baseline is.
    QVector<double> difference;
    double noise = 0.0;         ///< standard deviation of the difference's noise, in counts
    Deviation largest;          ///< searched from the end of the launch pulse on

    /// Whether any reflection moved, is new or is gone, or its rho changed.
    bool changed() const;
};

/// The tolerance a trace's launch pulse suggests: its width at half its
/// height, in samples, at least 1. 0 when the trace has no launch pulse.
int defaultTolerance(const QVector<quint16> &samples);

/// Compares `current` with `baseline`. A negative tolerance takes
/// defaultTolerance(baseline).
Result compare(const QVector<quint16> &baseline, const QVector<quint16> &current, int tolerance = -1);

/// compare() for a caller that already has each trace's events from
/// reflections::findEvents() (their rho fitted), so they are not found again.
Result compare(const QVector<quint16> &baseline, const QVector<quint16> &current,
               const QVector<reflections::Event> &baselineEvents, const QVector<reflections::Event> &currentEvents,
               int tolerance = -1);

/// "unchanged", "moved", "new" or "gone".
QString changeName(Change change);

/// One reflection of a comparison in words, as jvd compare prints it and the
/// report's table shows it. Distances are from each trace's own launch pulse,
/// with their worst-case error.
struct Row
{
    QString change;     ///< changeName(), or "rho changed" for one unchanged in place whose rho changed
    QString polarity;   ///< "up" or "down"
    QString samples;    ///< "112 → 120" when on both traces, else the one sample
    QString metres;     ///< "418.1 m ± 4.0 m → 450.2 m ± 4.0 m" when moved, else where it is (or was)
    QString feet;       ///< likewise, in feet
    QString size;       ///< against the launch pulse: "0.74 → 0.70", or the one size
};

/// The rows of every reflection of the result, in its order, with the
/// distances at a Vp known to within vpError.
QVector<Row> rows(const Result &result, double vp, double vpError);

/// The difference's largest deviation in words: "largest at sample 203, -612
/// counts, 5.6 noise deviations (noise 152.0 counts)".
QString differenceText(const Result &result);

/// "unchanged", or "changed: 1 moved, 0 new, 1 gone", with ", 1 rho
/// changed" when a rho changed.
QString verdictText(const Result &result);

} // namespace comparison

#endif
