// Reflection finding: the program's finder and the detector an engineer
// would script in twenty lines, on the same seeded realistic traces in one
// run, scored against the traces' true reflections.
#include "benchsupport.h"

#include "reflections.h"
#include "traceshape.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// Runs two reflection detectors over the same seeded traces and tallies how well each agrees with
// the reflections those traces were rendered with. finderFind and referenceFind both return Found
// records without the launch pulse, so score() can treat them alike. It adds to one Score per
// detector that lives for the whole run, which makes the printed recall, precision and F1 pooled
// figures, not averages over traces. The exit code stays 0 when a goal is missed; the verdict is
// only in the text.
constexpr double f1Goal = 0.97;
constexpr double ratioGoal = 1.12;
// This goal and the next are ceilings, judged by bench::verdict; the two above are floors, judged
// by atLeast. The figure is a fraction, printed as 2 %.
constexpr double spikeGoal = 0.02;
constexpr double onsetGoal = 2.0;
// A found event is the true reflection whose onset lies within this many samples.
constexpr int matchSamples = 3;

struct Found
{
    // Index of the onset, which score() pairs on; there the peak serves only the spike check.
    int sample = 0;
    int peak = 0;
    bool echo = false;
};

// Works on its own copy because nth_element reorders it. For an even count the result is the upper
// middle value, {1, 2, 3, 4} giving 3. The vector must not be empty.
double median(std::vector<double> values)
{
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

/// The textbook detector: a running median for the baseline, the noise from
/// the median absolute deviation, every excursion beyond 5 deviations one
/// pulse at its extreme, its onset walked back to 20 % of its peak. The
/// highest upward pulse is the launch; what comes before it is dropped, and
/// so is a bump of its ringing whose onset walks back into it.
QVector<Found> referenceFind(const std::vector<uint16_t> &samples)
{
    const int n = int(samples.size());
    std::vector<double> residual(samples.size());
    for (int k = 0; k < n; ++k) {
        // The window reaches 40 samples to either side and is cut short at the ends of the trace:
        // at k = 0 it holds samples 0 to 40.
        const int from = std::max(0, k - 40);
        const int to = std::min(n, k + 41);
        residual[size_t(k)] = samples[size_t(k)] - median(std::vector<double>(samples.begin() + from, samples.begin() + to));
    }
    std::vector<double> spread(residual.size());
    const double centre = median(residual);
    for (int k = 0; k < n; ++k)
        spread[size_t(k)] = std::abs(residual[size_t(k)] - centre);
    // The factor 1.4826 turns a median absolute deviation into the standard deviation of Gaussian
    // noise. With a median spread of 10 the threshold is 5 * 14.826, about 74.
    const double level = 5.0 * 1.4826 * median(spread);

    QVector<Found> found;
    int launch = -1;
    // The loop head has no step: a quiet sample advances k by one, a pulse by its whole length.
    for (int k = 0; k < n;) {
        const double sign = residual[size_t(k)] >= 0 ? 1.0 : -1.0;
        // Multiplying by the sign folds downward pulses upward, so the same comparisons serve
        // both. With <= a flat stretch stays quiet even when the threshold is 0.
        if (sign * residual[size_t(k)] <= level) {
            ++k;
            continue;
        }
        int peak = k;
        // The sign is fixed for the run, so an upward pulse directly followed by a downward one
        // ends here and the next turn opens a second pulse. Of equal extremes the first is kept.
        for (; k < n && sign * residual[size_t(k)] > level; ++k) {
            if (sign * residual[size_t(k)] > sign * residual[size_t(peak)])
                peak = k;
        }
        int onset = peak;
        // The limit follows the pulse's own height, not the noise: a peak of 1000 walks back while
        // the sample before is at least 200. That may stop inside the excursion or carry on below
        // the threshold.
        while (onset > 0 && sign * residual[size_t(onset - 1)] >= 0.2 * sign * residual[size_t(peak)])
            --onset;
        // found.size() is the index this pulse gets from the append below. Testing launch < 0
        // first keeps found[-1] from being read, and equal heights keep the earlier pulse.
        if (sign > 0 && (launch < 0 || residual[size_t(peak)] > residual[size_t(found[launch].peak)]))
            launch = found.size();
        found.append({onset, peak, false});
    }
    QVector<Found> reflections;
    // Without an upward pulse launch stays -1 and the result is empty.
    for (int i = launch + 1; launch >= 0 && i < found.size(); ++i) {
        if (found[i].sample > found[launch].peak)
            reflections.append(found[i]);
    }
    return reflections;
}

// Brings the program's events into the form score() takes. Event 0 is left out as the launch, so
// the loop starts at 1 and an empty list gives an empty result.
QVector<Found> finderFind(const std::vector<uint16_t> &samples)
{
    const QVector<reflections::Event> events =
        reflections::findEvents(QVector<quint16>(samples.begin(), samples.end()));
    QVector<Found> found;
    for (int i = 1; i < events.size(); ++i)
        found.append({events[i].sample, events[i].peakSample, events[i].echoOf >= 0});
    return found;
}

struct Score
{
    int truePositives = 0;
    int falsePositives = 0;
    int falseNegatives = 0;
    // Reflections of discontinuities under 7 deviations tall, found or not.
    int weak = 0;
    int weakFound = 0;
    int echoes = 0;          ///< true echoes standing 4 deviations or more
    int echoesAsEchoes = 0;
    // Counts echoes of any height, unlike the two fields above.
    int echoesAsFaults = 0;
    int spikes = 0;
    int spikesReported = 0;
    // Filled for true positives alone, so no entry exceeds matchSamples; a missed reflection
    // lowers recall and leaves no trace here.
    QVector<double> onsetErrors;

    // The max(1, ...) makes an empty tally 0 instead of a division by zero.
    double recall() const { return double(truePositives) / std::max(1, truePositives + falseNegatives); }
    double precision() const { return double(truePositives) / std::max(1, truePositives + falsePositives); }
    // With 90 hits, 10 misses and 5 false reports, recall is 0.900, precision 0.947 and F1 0.923.
    double f1() const
    {
        const double p = precision();
        const double r = recall();
        return p + r > 0 ? 2 * p * r / (p + r) : 0.0;
    }
    double spikeShare() const { return double(spikesReported) / std::max(1, spikes); }
};

/// Pairs found events with true reflections, nearest first, one to one,
/// within `matchSamples`. A discontinuity's reflection found as a reflection
/// of its own is a hit; found as an echo, or not found, a miss. Every event
/// left unpaired, and every echo listed as a reflection of its own, is a
/// false report; an echo listed as an echo is neither.
void score(const traceshape::Trace &trace, const QVector<Found> &found, Score &s)
{
    const auto &truth = trace.reflections;
    QVector<int> pairedWith(found.size(), -1);
    QVector<bool> truthPaired(int(truth.size()), false);
    // Widening the gap step by step is what makes the nearest pair win: with events at 100 and 102
    // and a reflection at 102, gap 0 takes the event at 102 before the one at 100 is considered.
    // At equal gaps the earlier event goes first.
    for (int gap = 0; gap <= matchSamples; ++gap) {
        for (int f = 0; f < found.size(); ++f) {
            for (int t = 0; t < int(truth.size()) && pairedWith[f] < 0; ++t) {
                if (!truthPaired[t] && std::abs(found[f].sample - truth[size_t(t)].sample) == gap) {
                    pairedWith[f] = t;
                    truthPaired[t] = true;
                }
            }
        }
    }
    // The pairing turned round, from reflection to event; -1 means nothing was paired with it.
    QVector<int> foundFor(int(truth.size()), -1);
    for (int f = 0; f < found.size(); ++f) {
        if (pairedWith[f] >= 0)
            foundFor[pairedWith[f]] = f;
    }
    for (int t = 0; t < int(truth.size()); ++t) {
        const traceshape::TrueReflection &reflection = truth[size_t(t)];
        const int f = foundFor[t];
        // Echoes take part in the pairing whatever their height, so finding a small one is not an
        // unpaired false report. One that was not found costs nothing.
        if (reflection.echoOf >= 0) {
            if (reflection.sigmas >= 4.0)
                ++s.echoes;
            if (f >= 0 && found[f].echo && reflection.sigmas >= 4.0)
                ++s.echoesAsEchoes;
            if (f >= 0 && !found[f].echo) {
                ++s.falsePositives;
                ++s.echoesAsFaults;
            }
            continue;
        }
        const bool weak = reflection.sigmas < 7.0;
        s.weak += weak ? 1 : 0;
        // An event flagged as an echo falls to the miss below, but being paired it is not also a
        // false report.
        if (f >= 0 && !found[f].echo) {
            ++s.truePositives;
            s.weakFound += weak ? 1 : 0;
            s.onsetErrors.append(std::abs(found[f].sample - reflection.sample));
        } else {
            ++s.falseNegatives;
        }
    }
    for (int f = 0; f < found.size(); ++f) {
        if (pairedWith[f] < 0)
            ++s.falsePositives;
    }
    for (const int spike : trace.spikes) {
        ++s.spikes;
        for (int f = 0; f < found.size(); ++f) {
            // Only unpaired events qualify, and these were already counted as false reports above.
            // The peak is tested as well because the onset may have walked back further than
            // matchSamples from the spike.
            if (pairedWith[f] < 0
                && (std::abs(found[f].sample - spike) <= matchSamples || std::abs(found[f].peak - spike) <= matchSamples)) {
                ++s.spikesReported;
                // Counts a spike once, however many events lie near it.
                break;
            }
        }
    }
}

QString line(const QString &name, const Score &s)
{
    return QStringLiteral("%1 recall %2, precision %3, F1 %4, onset error p50 %5 p95 %6 samples; "
                          "weak reflections found %7/%8; spikes reported %9/%10 (%11 %); "
                          "echoes listed as echoes %12/%13, as faults %14")
        .arg(name)
        .arg(s.recall(), 0, 'f', 3)
        .arg(s.precision(), 0, 'f', 3)
        .arg(s.f1(), 0, 'f', 3)
        .arg(bench::percentile(s.onsetErrors, 0.5), 0, 'f', 0)
        .arg(bench::percentile(s.onsetErrors, 0.95), 0, 'f', 0)
        .arg(s.weakFound)
        .arg(s.weak)
        .arg(s.spikesReported)
        .arg(s.spikes)
        .arg(100.0 * s.spikeShare(), 0, 'f', 1)
        .arg(s.echoesAsEchoes)
        .arg(s.echoes)
        .arg(s.echoesAsFaults);
}

// The counterpart of bench::verdict for figures where more is better; reaching the goal exactly
// counts as met.
QString atLeast(double figure, double goal) { return figure >= goal ? QStringLiteral("met") : QStringLiteral("MISSED"); }

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // intOption takes positive values only, so a seed of 0 falls back to 1.
    const int traces = bench::intOption(app.arguments(), QStringLiteral("--traces"), 600);
    const int firstSeed = bench::intOption(app.arguments(), QStringLiteral("--seed"), 1);

    Score finder;
    Score reference;
    int faults = 0;
    int spiky = 0;
    for (int i = 0; i < traces; ++i) {
        const traceshape::Trace trace = traceshape::render(traceshape::realisticScene(quint64(firstSeed + i)));
        for (const traceshape::TrueReflection &reflection : trace.reflections)
            faults += reflection.echoOf < 0 ? 1 : 0;
        spiky += trace.spikes.empty() ? 0 : 1;
        score(trace, finderFind(trace.samples), finder);
        score(trace, referenceFind(trace.samples), reference);
    }

    // The weak and spike totals depend on the traces alone, so the finder's tally stands for both
    // detectors.
    bench::say(QStringLiteral("reflections: %1 seeded realistic traces (seeds %2 to %3), %4 reflections of "
                              "discontinuities (%5 of them under 7 noise deviations tall), %6 spikes in %7 traces")
                   .arg(traces).arg(firstSeed).arg(firstSeed + traces - 1).arg(faults).arg(finder.weak)
                   .arg(finder.spikes).arg(spiky));
    bench::say(QStringLiteral("reflections: a found event is the true reflection whose onset lies within %1 "
                              "samples of its own, nearest first, one to one; the launch pulse is not counted. "
                              "An echo listed as an echo is neither a hit nor a false report; listed as a "
                              "reflection of its own it is a false report. A spike counts as reported when an "
                              "event paired with no true reflection starts or peaks within %1 samples of it.")
                   .arg(matchSamples));
    bench::say(line(QStringLiteral("reflections: finder:   "), finder));
    bench::say(line(QStringLiteral("reflections: reference:"), reference));
    // A reference that found nothing right gives a ratio of 0, which reads as a missed goal.
    const double ratio = reference.f1() > 0 ? finder.f1() / reference.f1() : 0.0;
    const double p95 = bench::percentile(finder.onsetErrors, 0.95);
    bench::say(QStringLiteral("reflections: F1 %1 (goal >= %2: %3); F1 ratio finder/reference %4 (goal >= %5: %6); "
                              "spikes reported %7 % (goal <= %8 %: %9); onset error p95 %10 samples (goal <= %11: %12)")
                   .arg(finder.f1(), 0, 'f', 3).arg(f1Goal).arg(atLeast(finder.f1(), f1Goal))
                   .arg(ratio, 0, 'f', 3).arg(ratioGoal).arg(atLeast(ratio, ratioGoal))
                   .arg(100.0 * finder.spikeShare(), 0, 'f', 1).arg(100.0 * spikeGoal)
                   .arg(bench::verdict(finder.spikeShare(), spikeGoal))
                   .arg(p95, 0, 'f', 0).arg(onsetGoal).arg(bench::verdict(p95, onsetGoal)));
    // One line of key=value pairs; here the spike share is the bare fraction, not the percentage
    // printed above.
    bench::say(QStringLiteral("RESULT reflections traces=%1 f1=%2 recall=%3 precision=%4 reference_f1=%5 ratio=%6 "
                              "spikes=%7 onset_p50=%8 onset_p95=%9")
                   .arg(traces)
                   .arg(finder.f1(), 0, 'f', 4)
                   .arg(finder.recall(), 0, 'f', 4)
                   .arg(finder.precision(), 0, 'f', 4)
                   .arg(reference.f1(), 0, 'f', 4)
                   .arg(ratio, 0, 'f', 4)
                   .arg(finder.spikeShare(), 0, 'f', 4)
                   .arg(bench::percentile(finder.onsetErrors, 0.5), 0, 'f', 0)
                   .arg(p95, 0, 'f', 0));
    return 0;
}
