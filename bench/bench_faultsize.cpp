// What a fault is and how bad: each reflection's rho as the finder fits it,
// against the height-ratio reading (the size, signed by the polarity), on
// seeded traces of lossy cables with faults of known kind and Γ, and on
// pairs of discontinuities a few samples apart.
#include "benchsupport.h"

#include "faultkind.h"
#include "originalfinder/originalfinder.h"
#include "reflections.h"
#include "traceshape.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// Three measurements run one after another in main and end in printed verdicts against these
// goals: single faults on lossy traces, close pairs, and CPU time. Seeded scenes are rendered with
// their true reflections, the finder runs on the samples, and pairUp ties its events to the truth
// before anything is counted. The traces of the first part are kept and reused for the timing. The
// goals for kinds, pairs and coverage are least fractions, judged by atLeast; those for median,
// p90 and cost are upper limits, judged by bench::verdict.
constexpr double kindsGoal = 0.95;
constexpr double medianGoal = 0.02;
constexpr double p90Goal = 0.05;
constexpr double pairsGoal = 0.95;
constexpr double costGoal = 2.0;
constexpr double coverageGoal = 0.9; // of the faults found, |rho − Γ| within rho_error
constexpr double clearSigmas = 6.0; // the kinds goal counts faults this many noise deviations tall
// A found event is the true reflection whose onset lies within this many samples.
constexpr int matchSamples = 3;
// In a pair, each onset within this many samples of its own.
constexpr int pairSamples = 2;
// Both ends are included, so there are 12 distances; with three shapes and the default 40 pairs of
// each that makes 1440 pairs.
constexpr int closest = 3;
constexpr int furthest = 14;

QVector<reflections::Event> find(const traceshape::Trace &trace, reflections::Coefficients coefficients)
{
    // The samples are copied into the vector type the finder takes. The timing loop for
    // originalfinder makes the same copy, so its cost falls on both sides of the ratio.
    return reflections::findEvents(QVector<quint16>(trace.samples.begin(), trace.samples.end()), coefficients);
}

double heightRho(const reflections::Event &e)
{
    // Every polarity other than Up gives a negative value: a size of 0.3 reads as 0.3 when Up and
    // as -0.3 otherwise.
    return e.polarity == reflections::Polarity::Up ? e.size : -e.size;
}

/// For each true reflection of its own, the found event that is it (nearest
/// onset first, one to one, within `within`), or -1.
QVector<int> pairUp(const traceshape::Trace &trace, const QVector<reflections::Event> &events, int within)
{
    // The truth includes echoes, so an echo can claim its own event and keep it from being
    // credited to a fault nearby.
    const auto &truth = trace.reflections;
    QVector<int> found(int(truth.size()), -1);
    QVector<bool> taken(events.size(), false);
    // Widening the gap outside the other loops lets the closest match win wherever it stands in
    // the lists. With truths at 100 and 103 and one event at 102, gap 1 gives the event to 103,
    // and 100 stays at -1 although it is only 2 away. At equal gaps the earlier truth, then the
    // earlier event, goes first.
    for (int gap = 0; gap <= within; ++gap) {
        for (int t = 0; t < int(truth.size()); ++t) {
            // Event 0 is never a candidate, so an index in the result is either -1 or at least 1.
            for (int e = 1; e < events.size() && found[t] < 0; ++e) {
                if (!taken[e] && std::abs(events[e].sample - truth[size_t(t)].sample) == gap) {
                    found[t] = e;
                    taken[e] = true;
                }
            }
        }
    }
    return found;
}

// The counts tie together: each clear fault ends either in clearMissed or in errors, so clear is
// clearMissed plus the size of errors. errors and heightErrors grow together, and allErrors has
// one entry for each fault in found, clear or not.
struct Figures
{
    int faults = 0;
    int clear = 0;          ///< standing clearSigmas or more
    int found = 0;
    int kindsRight = 0;     ///< of the clear ones found
    int heightKindsRight = 0;
    int clearMissed = 0;
    int covered = 0;        ///< |rho − Γ| within rhoError
    QVector<double> errors; ///< |rho − Γ| of the clear ones found
    QVector<double> heightErrors;
    QVector<double> allErrors;
};

QString share(int part, int whole)
{
    // The factor 100.0 makes the division floating point, and the divisor of at least 1 lets an
    // empty count print as 0/0 (0.0 %). 3 of 4 prints as 3/4 (75.0 %).
    return QStringLiteral("%1/%2 (%3 %)").arg(part).arg(whole).arg(100.0 * part / std::max(1, whole), 0, 'f', 1);
}

// The mirror of bench::verdict for figures that should be high; reaching the goal exactly counts
// as met.
QString atLeast(double figure, double goal) { return figure >= goal ? QStringLiteral("met") : QStringLiteral("MISSED"); }

// std::clock counts the processor time of this process, so time spent waiting while other programs
// run does not enter the figures. Only differences between two readings are used.
double cpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

} // namespace

// The exit code is 0 even when a goal is missed; the verdicts are in the printed lines alone.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int traces = bench::intOption(app.arguments(), QStringLiteral("--traces"), 500);
    const int pairsEach = bench::intOption(app.arguments(), QStringLiteral("--pairs"), 40);
    const int firstSeed = bench::intOption(app.arguments(), QStringLiteral("--seed"), 1);

    Figures f;
    QVector<traceshape::Trace> rendered;
    for (int i = 0; i < traces; ++i) {
        const traceshape::Trace trace = traceshape::render(traceshape::faultScene(quint64(firstSeed + i)));
        // Kept so that the timing further down runs every finder on the same traces, with the
        // rendering left out of the clock.
        rendered.append(trace);
        const QVector<reflections::Event> events = find(trace, reflections::Coefficients::Fitted);
        const QVector<int> found = pairUp(trace, events, matchSamples);
        for (int t = 0; t < int(trace.reflections.size()); ++t) {
            const traceshape::TrueReflection &truth = trace.reflections[size_t(t)];
            // Echoes took part in the pairing but are not faults, so they enter none of the
            // figures.
            if (truth.echoOf >= 0)
                continue;
            ++f.faults;
            // Whether a fault is clear depends on the truth alone, so the finder cannot change
            // which faults the kinds goal is about.
            const bool clear = truth.sigmas >= clearSigmas;
            f.clear += clear;
            // A fault also counts as missed when its event was found in the right place but marked
            // as an echo. The test for -1 has to come first, since it guards the index into
            // events.
            if (found[t] < 0 || events[found[t]].echoOf >= 0) {
                f.clearMissed += clear;
                continue;
            }
            const reflections::Event &e = events[found[t]];
            ++f.found;
            const double error = std::abs(e.rho - truth.gamma);
            f.allErrors.append(error);
            // Coverage is counted before the faint faults are dropped, so it is a share of all
            // faults found; an error equal to rhoError is still covered.
            f.covered += error <= e.rhoError;
            if (!clear)
                continue;
            // The expected kind comes from the same classify as the readings, applied to the true
            // gamma, so a wrong kind can only come from a wrong coefficient.
            const faultkind::Kind kind = faultkind::classify(truth.gamma);
            f.kindsRight += faultkind::classify(e.rho) == kind;
            f.heightKindsRight += faultkind::classify(heightRho(e)) == kind;
            f.errors.append(error);
            f.heightErrors.append(std::abs(heightRho(e) - truth.gamma));
        }
    }

    // Pairs, by their distance apart, and with the three shapes.
    QVector<int> pairsTold(furthest + 1, 0);
    QVector<int> pairsAll(furthest + 1, 0);
    QVector<double> pairErrors;
    QVector<double> pairHeightErrors;
    int shapeTold[3] = {0, 0, 0};
    int shapeAll[3] = {0, 0, 0};
    for (int gap = closest; gap <= furthest; ++gap) {
        for (int shape = 0; shape < 3; ++shape) {
            for (int i = 0; i < pairsEach; ++i) {
                // The same seeds come back at every distance, while each shape has its own
                // thousand: with first seed 1, shape 1 and i = 5 the seed is 1006. The shapes
                // share no seeds as long as --pairs is at most 1000.
                const traceshape::Trace trace = traceshape::render(
                    traceshape::pairScene(quint64(firstSeed + i + 1000 * shape), gap, shape));
                const QVector<reflections::Event> events = find(trace, reflections::Coefficients::Fitted);
                const QVector<int> found = pairUp(trace, events, pairSamples);
                // A pair is told only if the scene holds exactly two reflections and both pass;
                // the loop stops at the first that fails. The errors are collected per reflection,
                // so a first one that passed keeps its entry even when the second does not.
                bool told = trace.reflections.size() == 2;
                for (int t = 0; t < int(trace.reflections.size()) && told; ++t) {
                    const traceshape::TrueReflection &truth = trace.reflections[size_t(t)];
                    // The two signs are compared as booleans, Up against a positive true peak. The
                    // height of the event plays no part in telling a pair.
                    told = found[t] >= 0 && (events[found[t]].polarity == reflections::Polarity::Up) == (truth.peak > 0);
                    if (told) {
                        pairErrors.append(std::abs(events[found[t]].rho - truth.gamma));
                        pairHeightErrors.append(std::abs(heightRho(events[found[t]]) - truth.gamma));
                    }
                }
                ++pairsAll[gap];
                ++shapeAll[shape];
                pairsTold[gap] += told;
                shapeTold[shape] += told;
            }
        }
    }

    // CPU time per trace, with the fit and without, and of the finder as it
    // was before the fit, on the same traces in the same run.
    double fitted = 0.0;
    double skipped = 0.0;
    double original = 0.0;
    // The three finders take turns within each round, so a slow spell of the machine is less
    // likely to fall on one of them alone. The events are thrown away; only the time matters here.
    for (int round = 0; round < 3; ++round) {
        double start = cpuSeconds();
        for (const traceshape::Trace &trace : qAsConst(rendered))
            originalfinder::findEvents(QVector<quint16>(trace.samples.begin(), trace.samples.end()));
        original += cpuSeconds() - start;
        start = cpuSeconds();
        for (const traceshape::Trace &trace : qAsConst(rendered))
            find(trace, reflections::Coefficients::Skipped);
        skipped += cpuSeconds() - start;
        start = cpuSeconds();
        for (const traceshape::Trace &trace : qAsConst(rendered))
            find(trace, reflections::Coefficients::Fitted);
        fitted += cpuSeconds() - start;
    }
    // Seconds summed over three rounds become milliseconds per trace: 3.0 s for 500 traces is 3000
    // / 1500 = 2 ms. The 3.0 must change together with the number of rounds above.
    const double perTrace = 1000.0 * fitted / (3.0 * std::max(1, traces));
    const double perTraceSkipped = 1000.0 * skipped / (3.0 * std::max(1, traces));
    const double perTraceOriginal = 1000.0 * original / (3.0 * std::max(1, traces));
    // With no time measured for the original finder the ratio is set to 0 instead of dividing by
    // zero.
    const double cost = original > 0.0 ? fitted / original : 0.0;

    // The divisor is the clear faults that were found. Missed ones do not lower this share; they
    // are reported separately as clearMissed.
    const double kinds = double(f.kindsRight) / std::max(1, int(f.errors.size()));
    const double heightKinds = double(f.heightKindsRight) / std::max(1, int(f.errors.size()));
    const double median = bench::percentile(f.errors, 0.5);
    const double p90 = bench::percentile(f.errors, 0.9);
    int told = 0, all = 0;
    QStringList byGap;
    for (int gap = closest; gap <= furthest; ++gap) {
        told += pairsTold[gap];
        all += pairsAll[gap];
        byGap << QStringLiteral("%1: %2/%3").arg(gap).arg(pairsTold[gap]).arg(pairsAll[gap]);
    }
    int toldClose = 0, allClose = 0;
    // The upper limit 5 is repeated as words in the printed line, "3 to 5 apart", and the two must
    // agree.
    for (int gap = closest; gap <= 5; ++gap) {
        toldClose += pairsTold[gap];
        allClose += pairsAll[gap];
    }
    const double pairs = double(told) / std::max(1, all);
    const double coverage = double(f.covered) / std::max(1, f.found);

    bench::say(QStringLiteral("faultsize: %1 seeded lossy traces (faultScene, seeds %2 to %3), %4 faults, %5 of them "
                              "%6 noise deviations tall or more, %7 of those missed by the finder; %8 pairs "
                              "(pairScene, %9 to %10 samples apart, %11 of each shape at each distance)")
                   .arg(traces).arg(firstSeed).arg(firstSeed + traces - 1).arg(f.faults).arg(f.clear)
                   .arg(clearSigmas).arg(f.clearMissed).arg(all).arg(closest).arg(furthest).arg(pairsEach));
    bench::say(QStringLiteral("faultsize: kinds right, of the clear faults found: fitted rho %1; height ratio %2")
                   .arg(share(f.kindsRight, f.errors.size()), share(f.heightKindsRight, f.errors.size())));
    bench::say(QStringLiteral("faultsize: |rho error| of the clear faults: fitted median %1, p90 %2; height ratio "
                              "median %3, p90 %4. Of every fault found (%5): fitted median %6, p90 %7; within its "
                              "rho_error %8")
                   .arg(median, 0, 'f', 4).arg(p90, 0, 'f', 4)
                   .arg(bench::percentile(f.heightErrors, 0.5), 0, 'f', 4)
                   .arg(bench::percentile(f.heightErrors, 0.9), 0, 'f', 4)
                   .arg(f.found)
                   .arg(bench::percentile(f.allErrors, 0.5), 0, 'f', 4)
                   .arg(bench::percentile(f.allErrors, 0.9), 0, 'f', 4)
                   .arg(share(f.covered, f.found)));
    bench::say(QStringLiteral("faultsize: pairs told apart (each onset within %1 samples, its polarity right), by "
                              "samples apart: %2; 3 to 5 apart %3; splice then fault %4, down then up %5, up then "
                              "down %6")
                   .arg(pairSamples).arg(byGap.join(QStringLiteral(", ")), share(toldClose, allClose),
                                         share(shapeTold[0], shapeAll[0]), share(shapeTold[1], shapeAll[1]),
                                         share(shapeTold[2], shapeAll[2])));
    bench::say(QStringLiteral("faultsize: |rho error| of the pairs' reflections told apart: fitted median %1, p90 %2; "
                              "height ratio median %3, p90 %4")
                   .arg(bench::percentile(pairErrors, 0.5), 0, 'f', 4)
                   .arg(bench::percentile(pairErrors, 0.9), 0, 'f', 4)
                   .arg(bench::percentile(pairHeightErrors, 0.5), 0, 'f', 4)
                   .arg(bench::percentile(pairHeightErrors, 0.9), 0, 'f', 4));
    bench::say(QStringLiteral("faultsize: CPU time per trace: finder with the fit %1 ms, without it %2 ms; the finder "
                              "as it was before the fit %3 ms; cost ratio (with the fit against before it) %4")
                   .arg(perTrace, 0, 'f', 3).arg(perTraceSkipped, 0, 'f', 3).arg(perTraceOriginal, 0, 'f', 3)
                   .arg(cost, 0, 'f', 2));
    // Each arg call fills the lowest placeholder number still left, so the calls must follow the
    // numbering: figure, goal, verdict for each goal in turn. Fractions and their goals are both
    // multiplied by 100 here.
    bench::say(QStringLiteral("faultsize: kinds right %1 (goal >= %2 %: %3); |rho error| median %4 (goal <= %5: %6), "
                              "p90 %7 (goal <= %8: %9); pairs told apart %10 (goal >= %11 %: %12); cost ratio %13 "
                              "(goal <= %14: %15); rho_error covers %16 (goal >= %17 %: %18)")
                   .arg(100.0 * kinds, 0, 'f', 1).arg(100.0 * kindsGoal).arg(atLeast(kinds, kindsGoal))
                   .arg(median, 0, 'f', 4).arg(medianGoal).arg(bench::verdict(median, medianGoal))
                   .arg(p90, 0, 'f', 4).arg(p90Goal).arg(bench::verdict(p90, p90Goal))
                   .arg(100.0 * pairs, 0, 'f', 1).arg(100.0 * pairsGoal).arg(atLeast(pairs, pairsGoal))
                   .arg(cost, 0, 'f', 2).arg(costGoal).arg(bench::verdict(cost, costGoal))
                   .arg(100.0 * coverage, 0, 'f', 1).arg(100.0 * coverageGoal).arg(atLeast(coverage, coverageGoal)));
    // One line of key=value fields for reading by machine. The shares are plain fractions here,
    // 0.95 and not 95 %, and ms_per_trace is the finder with the fit.
    bench::say(QStringLiteral("RESULT faultsize traces=%1 kinds=%2 height_kinds=%3 rho_p50=%4 rho_p90=%5 "
                              "height_p50=%6 height_p90=%7 pairs=%8 pairs_close=%9 ms_per_trace=%10 cost_ratio=%11 coverage=%12 "
                              "ms_original=%13")
                   .arg(traces).arg(kinds, 0, 'f', 4).arg(heightKinds, 0, 'f', 4)
                   .arg(median, 0, 'f', 4).arg(p90, 0, 'f', 4)
                   .arg(bench::percentile(f.heightErrors, 0.5), 0, 'f', 4)
                   .arg(bench::percentile(f.heightErrors, 0.9), 0, 'f', 4)
                   .arg(pairs, 0, 'f', 4).arg(double(toldClose) / std::max(1, allClose), 0, 'f', 4)
                   .arg(perTrace, 0, 'f', 3).arg(cost, 0, 'f', 3).arg(coverage, 0, 'f', 4)
                   .arg(perTraceOriginal, 0, 'f', 3));
    return 0;
}
