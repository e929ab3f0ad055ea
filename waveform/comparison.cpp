/*
 * Compares a current trace with a stored baseline one and turns the outcome into table rows and
 * short texts. The first event of a trace counts as its launch pulse, and distances from it, not
 * raw sample numbers, decide which reflections belong together. Pairing runs in two passes, by
 * place and then by size; what neither takes is gone or new. The same launch alignment, with a
 * gain for the pulse height, lays the baseline over the current trace, and the difference gives a
 * noise figure and the largest deviation past the launch. The text functions read a finished
 * Result.
 */
#include "comparison.h"

#include "measurement.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace comparison {

namespace {

// A reflection that moved keeps roughly its size; beyond this factor either
// way the two are a gone one and a new one.
constexpr double movedSizeFactor = 2.0;
// The launch pulse has ended where it has fallen to this share of its height.
constexpr double launchEndShare = 0.1;

QString tr(const char *text)
{
    return QCoreApplication::translate("comparison", text);
}

const QString arrow = QStringLiteral(" \u2192 ");

QString sizeText(double size) { return QString::number(size, 'f', 2); }

QVector<double> toDouble(const QVector<quint16> &samples)
{
    QVector<double> values(samples.size());
    for (int k = 0; k < samples.size(); ++k)
        values[k] = samples[k];
    return values;
}

/// The trace's departure from its own resting level, sample by sample.
QVector<double> departure(const QVector<double> &trace)
{
    // The resting level has a value for each sample, so subtracting it can follow a level that
    // drifts along the trace.
    const QVector<double> rest = reflections::estimateBaseline(trace, reflections::estimateNoise(trace));
    QVector<double> result(trace.size());
    for (int k = 0; k < trace.size(); ++k)
        result[k] = trace[k] - rest[k];
    return result;
}

/// Width at half height of the pulse whose extreme is at `peak`, in samples.
int halfHeightWidth(const QVector<double> &departure, int peak)
{
    // The pulse must rise above rest, since the walk goes on while samples are at or above half.
    // Departures 2, 6, 10, 7, 4 around the peak 10 give half 5 and a width of 3; a lone sample
    // gives 1.
    const double half = departure[peak] / 2.0;
    int first = peak;
    while (first - 1 >= 0 && departure[first - 1] >= half)
        --first;
    int last = peak;
    while (last + 1 < departure.size() && departure[last + 1] >= half)
        ++last;
    return last - first + 1;
}

// Two indices into the event lists, and how far their distances from the launch differ, in
// samples.
struct Candidate
{
    int baseline;
    int current;
    int apart;
};

/// Pairs the reflections still free, the nearest first, of the pairs `fits`
/// allows; marks each pair with `change`.
template<typename Fits>
void pair(const QVector<reflections::Event> &baseline, const QVector<int> &baselineGaps,
          const QVector<reflections::Event> &current, const QVector<int> &currentGaps, QVector<int> *baselinePartner,
          QVector<int> *currentPartner, QVector<Change> *changes, Change change, Fits fits)
{
    QVector<Candidate> candidates;
    for (int i = 0; i < baseline.size(); ++i) {
        // Partners from an earlier pass stay taken, so the order of the passes decides which rule
        // wins.
        if ((*baselinePartner)[i] >= 0)
            continue;
        for (int j = 0; j < current.size(); ++j) {
            if ((*currentPartner)[j] >= 0 || baseline[i].polarity != current[j].polarity)
                continue;
            const int apart = std::abs(baselineGaps[i] - currentGaps[j]);
            if (fits(baseline[i], current[j], apart))
                candidates.append({i, j, apart});
        }
    }
    // The whole list is sorted before anything is paired, so a closer match wins whatever its
    // index. With baseline gaps 100 and 104 and a current gap of 103, the 104 takes it and the 100
    // stays free. Ties keep the order of the baseline, then of the current events.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.apart < b.apart; });
    // A nearer candidate may have claimed either side since the list was built, so both are
    // checked again.
    for (const Candidate &c : qAsConst(candidates)) {
        if ((*baselinePartner)[c.baseline] >= 0 || (*currentPartner)[c.current] >= 0)
            continue;
        (*baselinePartner)[c.baseline] = c.current;
        (*currentPartner)[c.current] = c.baseline;
        (*changes)[c.baseline] = change;
    }
}

} // namespace

// An empty list counts as unchanged, also when compare() returned early for want of a launch
// pulse; it sets aligned only past that return.
bool Result::changed() const
{
    return std::any_of(reflections.begin(), reflections.end(),
                       [](const Reflection &r) { return r.change != Change::Unchanged || r.rhoChanged; });
}

// The width of the launch pulse at half height, the same measure compare() takes from the baseline
// when its tolerance is negative. Reflection coefficients are skipped because only the place of
// the pulse is needed.
int defaultTolerance(const QVector<quint16> &samples)
{
    const QVector<reflections::Event> events = reflections::findEvents(samples, reflections::Coefficients::Skipped);
    if (events.isEmpty())
        return 0;
    return std::max(1, halfHeightWidth(departure(toDouble(samples)), events.first().peakSample));
}

Result compare(const QVector<quint16> &baseline, const QVector<quint16> &current, int tolerance)
{
    return compare(baseline, current, reflections::findEvents(baseline), reflections::findEvents(current), tolerance);
}

// The event lists must come from these same two traces with the launch pulse first, as their
// sample numbers index into them. A tolerance of 0 is kept as given; a negative one asks for the
// baseline's launch width.
Result compare(const QVector<quint16> &baseline, const QVector<quint16> &current,
               const QVector<reflections::Event> &baselineEvents, const QVector<reflections::Event> &currentEvents,
               int tolerance)
{
    Result result;
    if (!baselineEvents.isEmpty())
        result.baselineLaunch = baselineEvents.first().sample;
    if (!currentEvents.isEmpty())
        result.currentLaunch = currentEvents.first().sample;
    // A launch found in just one trace has already been recorded by now, but without both there is
    // nothing to align.
    if (baselineEvents.isEmpty() || currentEvents.isEmpty())
        return result;
    const reflections::Event &baselineLaunch = baselineEvents.first();
    const reflections::Event &currentLaunch = currentEvents.first();
    const QVector<double> baselineDeparture = departure(toDouble(baseline));
    result.aligned = true;
    // A current launch of 21000 against a baseline one of 28000 gives 0.75, so a baseline
    // reflection of 4000 counts is expected at 3000.
    result.gain = currentLaunch.amplitude / baselineLaunch.amplitude;
    result.tolerance = tolerance >= 0
                           ? tolerance
                           : std::max(1, halfHeightWidth(baselineDeparture, baselineLaunch.peakSample));

    // Reflections are matched on their distance from their own launch pulse.
    // An echo comes and goes with the reflection it repeats, so it is no
    // change of its own.
    const QVector<reflections::Event> before = reflections::ownReflections(baselineEvents);
    const QVector<reflections::Event> after = reflections::ownReflections(currentEvents);
    // With launches at 8 and 10, reflections at 108 and 110 both have a gap of 100 and count as
    // being in the same place.
    QVector<int> beforeGaps, afterGaps;
    for (const reflections::Event &e : before)
        beforeGaps.append(e.sample - result.baselineLaunch);
    for (const reflections::Event &e : after)
        afterGaps.append(e.sample - result.currentLaunch);
    QVector<int> beforePartner(before.size(), -1);
    QVector<int> afterPartner(after.size(), -1);
    // Each baseline reflection starts as gone, and pair() overwrites that when it finds a partner.
    QVector<Change> beforeChange(before.size(), Change::Gone);
    const int allowed = result.tolerance;
    // This pass must run first, or a reflection that stayed put could be used up as the partner of
    // one that moved.
    pair(before, beforeGaps, after, afterGaps, &beforePartner, &afterPartner, &beforeChange, Change::Unchanged,
         [allowed](const reflections::Event &, const reflections::Event &, int apart) { return apart <= allowed; });
    // The first pass leaves no free pair of equal polarity within the tolerance, so what is joined
    // here lies further apart. There is no upper limit on the distance. Sizes 0.10 and 0.19 may
    // pair, 0.10 and 0.25 may not.
    pair(before, beforeGaps, after, afterGaps, &beforePartner, &afterPartner, &beforeChange, Change::Moved,
         [](const reflections::Event &b, const reflections::Event &c, int) {
             return c.size <= b.size * movedSizeFactor && b.size <= c.size * movedSizeFactor;
         });

    struct Placed
    {
        // The sort key, in samples from the launch: the current trace's where the reflection
        // appears there, else the baseline's.
        int gap;
        Reflection reflection;
    };
    QVector<Placed> placed;
    for (int i = 0; i < before.size(); ++i) {
        Reflection r;
        r.change = beforeChange[i];
        r.polarity = before[i].polarity;
        r.baselineSample = before[i].sample;
        r.baselineSize = before[i].size;
        r.baselineRho = before[i].rho;
        // The test below adds both errors: 0.30 ± 0.03 against 0.38 ± 0.04 differs by 0.08, more
        // than 0.07, and counts as changed.
        r.baselineRhoError = before[i].rhoError;
        int gap = beforeGaps[i];
        if (beforePartner[i] >= 0) {
            const reflections::Event &partner = after[beforePartner[i]];
            r.currentSample = partner.sample;
            r.currentSize = partner.size;
            r.currentRho = partner.rho;
            r.currentRhoError = partner.rhoError;
            // Either reading may be off by its error; beyond both, the fault
            // where it was grew or healed. One that moved counts as moved.
            r.rhoChanged = r.change == Change::Unchanged
                           && std::abs(r.currentRho - r.baselineRho) > r.baselineRhoError + r.currentRhoError;
            gap = afterGaps[beforePartner[i]];
        }
        placed.append({gap, r});
    }
    for (int j = 0; j < after.size(); ++j) {
        if (afterPartner[j] >= 0)
            continue;
        Reflection r;
        r.change = Change::New;
        r.polarity = after[j].polarity;
        r.currentSample = after[j].sample;
        r.currentSize = after[j].size;
        r.currentRho = after[j].rho;
        r.currentRhoError = after[j].rhoError;
        placed.append({afterGaps[j], r});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) { return a.gap < b.gap; });
    for (const Placed &p : qAsConst(placed))
        result.reflections.append(p.reflection);

    // The difference, where the baseline reaches.
    const QVector<double> currentTrace = toDouble(current);
    const QVector<double> currentDeparture = departure(currentTrace);
    // Sample k of the current trace matches k − shift of the baseline. Launches at 10 and 8 give a
    // shift of 2, so current samples 0 and 1 have no counterpart and stay NaN.
    const int shift = result.currentLaunch - result.baselineLaunch;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    result.alignedBaseline = QVector<double>(current.size(), nan);
    result.difference = QVector<double>(current.size(), nan);
    // Holds just the samples both traces cover, which keeps the NaN gaps out of the noise
    // estimate.
    QVector<double> overlap;
    for (int k = 0; k < current.size(); ++k) {
        const int j = k - shift;
        if (j < 0 || j >= baseline.size())
            continue;
        // The baseline's scaled departure is set on the current trace's resting level, so a
        // different offset does not show as a difference. Rest 30000, gain 0.75 and departure 4000
        // give 33000; a current sample of 33200 then differs by 200.
        const double restLevel = currentTrace[k] - currentDeparture[k];
        result.alignedBaseline[k] = restLevel + result.gain * baselineDeparture[j];
        result.difference[k] = currentTrace[k] - result.alignedBaseline[k];
        overlap.append(result.difference[k]);
    }
    // Taken from the difference, so it carries the noise of both traces, the baseline's scaled by
    // the gain.
    result.noise = reflections::estimateNoise(overlap);

    // Starting at the peak skips the rising edge, where samples are also low. For a height of
    // 28000 the walk stops at the first sample of 2800 or less; if there is none, the search below
    // has nothing to scan.
    int launchEnd = currentLaunch.peakSample;
    const double launchHeight = currentDeparture[currentLaunch.peakSample];
    while (launchEnd < current.size() && currentDeparture[launchEnd] > launchEndShare * launchHeight)
        ++launchEnd;
    for (int k = launchEnd; k < current.size(); ++k) {
        const double d = result.difference[k];
        // A negative sample means nothing has been found yet, so the first number is accepted even
        // when it is 0. Of equal deviations the earliest stays.
        if (std::isnan(d) || (result.largest.sample >= 0 && std::abs(d) <= std::abs(result.largest.counts)))
            continue;
        result.largest.sample = k;
        result.largest.counts = d;
    }
    if (result.largest.sample >= 0)
        result.largest.deviations = std::abs(result.largest.counts) / result.noise;
    return result;
}

QString changeName(Change change)
{
    switch (change) {
    case Change::Unchanged:
        return QStringLiteral("unchanged");
    case Change::Moved:
        return QStringLiteral("moved");
    case Change::New:
        return QStringLiteral("new");
    case Change::Gone:
        return QStringLiteral("gone");
    }
    return QString();
}

QVector<Row> rows(const Result &result, double vp, double vpError)
{
    // Each sample is measured from the launch of its own trace, with one velocity and error for
    // both.
    const auto distance = [&](int launch, int sample) {
        return measurement::distanceWithError(measurement::cursorDistance(launch, sample), vp, vpError);
    };
    QVector<Row> list;
    for (const Reflection &r : result.reflections) {
        Row row;
        // A fault that grew or healed in place says so on its own line.
        row.change = r.rhoChanged ? QStringLiteral("rho changed") : changeName(r.change);
        row.polarity = r.polarity == reflections::Polarity::Up ? QStringLiteral("up") : QStringLiteral("down");
        const bool onBaseline = r.baselineSample >= 0;
        const bool onCurrent = r.currentSample >= 0;
        const measurement::DistanceWithError before =
            onBaseline ? distance(result.baselineLaunch, r.baselineSample) : measurement::DistanceWithError();
        const measurement::DistanceWithError after =
            onCurrent ? distance(result.currentLaunch, r.currentSample) : measurement::DistanceWithError();
        if (onBaseline && onCurrent) {
            row.samples = QString::number(r.baselineSample) + arrow + QString::number(r.currentSample);
            row.size = sizeText(r.baselineSize) + arrow + sizeText(r.currentSize);
            row.metres = after.metresText();
            row.feet = after.feetText();
            // A reflection within tolerance gets a single distance, the current one; only a moved
            // one shows both.
            if (r.change == Change::Moved) {
                row.metres = before.metresText() + arrow + row.metres;
                row.feet = before.feetText() + arrow + row.feet;
            }
        } else {
            const measurement::DistanceWithError &at = onCurrent ? after : before;
            row.samples = QString::number(onCurrent ? r.currentSample : r.baselineSample);
            row.size = sizeText(onCurrent ? r.currentSize : r.baselineSize);
            row.metres = at.metresText();
            row.feet = at.feetText();
        }
        list.append(row);
    }
    return list;
}

QString differenceText(const Result &result)
{
    if (result.largest.sample < 0)
        return tr("none past the launch pulse");
    const QString counts = QString::number(result.largest.counts, 'f', 0);
    // The singular is chosen on the rounded text, so 0.6 and 1.4 both read as 1 count, while -1
    // takes the plural.
    return (counts == QLatin1String("1") ? tr("largest at sample %1, %2 count, %3 noise deviations (noise %4 counts)")
                                         : tr("largest at sample %1, %2 counts, %3 noise deviations (noise %4 counts)"))
        .arg(QString::number(result.largest.sample), counts, QString::number(result.largest.deviations, 'f', 1),
             QString::number(result.noise, 'f', 1));
}

QString verdictText(const Result &result)
{
    if (!result.changed())
        return tr("unchanged");
    int moved = 0, added = 0, gone = 0, rho = 0;
    for (const Reflection &r : result.reflections) {
        moved += r.change == Change::Moved;
        added += r.change == Change::New;
        gone += r.change == Change::Gone;
        // Counted apart from the other kinds without overlap, because compare() sets this only on
        // unchanged reflections.
        rho += r.rhoChanged;
    }
    const QString text = tr("changed: %1 moved, %2 new, %3 gone")
                             .arg(QString::number(moved), QString::number(added), QString::number(gone));
    return rho > 0 ? text + tr(", %1 rho changed").arg(rho) : text;
}

} // namespace comparison
