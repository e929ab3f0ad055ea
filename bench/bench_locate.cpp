// Locating a fault from both ends against reading it from one: seeded cables
// with one fault, each seen from its two ends, with a true Vp up to 6 % off
// the Vp stored with the traces (a catalogue figure against the real cable).
// The two-ended distance needs no Vp; the single-ended one is the stored
// Vp times the same gap the two-ended one reads from end A.
#include "benchsupport.h"

#include "measurement.h"
#include "rng.h"
#include "traceshape.h"
#include "twoends.h"

#include <QCoreApplication>

#include <cmath>

namespace {

constexpr double medianGoal = 1.0;   // sample steps
constexpr double p95RatioGoal = 3.0; // single-ended p95 over two-ended p95, at least
constexpr double vpSpread = 0.06;    // the stored Vp is the true one times 1 ± this, at most

QVector<quint16> samplesOf(const traceshape::Scene &scene)
{
    const traceshape::Trace trace = traceshape::render(scene);
    return QVector<quint16>(trace.samples.begin(), trace.samples.end());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int cables = bench::intOption(app.arguments(), QStringLiteral("--cables"), 1000);
    const int firstSeed = bench::intOption(app.arguments(), QStringLiteral("--seed"), 1);

    QVector<double> twoEnded;
    QVector<double> singleEnded;
    int disagreed = 0;
    QStringList disagreements;
    for (int i = 0; i < cables; ++i) {
        const quint64 seed = quint64(firstSeed + i);
        const traceshape::TwoEndedCable cable = traceshape::twoEndedCable(seed);
        traceshape::Rng rng(traceshape::mixSeed(seed, 0x57D));
        const double vp = cable.fromA.vp;
        const double storedVp = vp * (1.0 + vpSpread * (2.0 * rng.uniform() - 1.0));
        // The stored Vp as a trace holds it: whole thousandths.
        const double stored = std::round(storedVp * 1000.0) / 1000.0;
        const double step = measurement::distance(measurement::metresFactor, measurement::cursorDistance(0, 1), vp);

        const twoends::Location location =
            twoends::locate(samplesOf(cable.fromA), samplesOf(cable.fromB), cable.lengthMetres);
        if (!location.agree()) {
            ++disagreed;
            if (disagreements.size() < 5)
                disagreements << QStringLiteral("seed %1 (%2 findings)").arg(seed).arg(location.findings.size());
            if (!location.located())
                continue;
        }
        twoEnded.append(std::abs(location.fromA - cable.faultMetres) / step);
        const double single = measurement::distance(measurement::metresFactor,
                                                    measurement::cursorDistance(0, location.a.gap()), stored);
        singleEnded.append(std::abs(single - cable.faultMetres) / step);
    }

    const double twoMedian = bench::percentile(twoEnded, 0.5);
    const double twoP95 = bench::percentile(twoEnded, 0.95);
    const double singleMedian = bench::percentile(singleEnded, 0.5);
    const double singleP95 = bench::percentile(singleEnded, 0.95);
    const double ratio = twoP95 > 0 ? singleP95 / twoP95 : 0.0;
    bench::say(QStringLiteral("locate: %1 seeded cables (seeds %2 to %3), one fault each, seen from both ends; "
                              "stored Vp within %4 % of the true one")
                   .arg(cables).arg(firstSeed).arg(firstSeed + cables - 1).arg(100.0 * vpSpread));
    bench::say(QStringLiteral("locate: the two ends disagreed on %1 cables%2")
                   .arg(disagreed)
                   .arg(disagreements.isEmpty() ? QString() : QStringLiteral(": ") + disagreements.join(", ")));
    bench::say(QStringLiteral("locate: two-ended error median %1, p95 %2 sample steps (n = %3)")
                   .arg(twoMedian, 0, 'f', 2).arg(twoP95, 0, 'f', 2).arg(twoEnded.size()));
    bench::say(QStringLiteral("locate: single-ended error at the stored Vp median %1, p95 %2 sample steps")
                   .arg(singleMedian, 0, 'f', 2).arg(singleP95, 0, 'f', 2));
    bench::say(QStringLiteral("locate: two-ended median %1 (goal <= %2: %3); p95 %4 times smaller than "
                              "single-ended (goal >= %5: %6)")
                   .arg(twoMedian, 0, 'f', 2).arg(medianGoal).arg(bench::verdict(twoMedian, medianGoal))
                   .arg(ratio, 0, 'f', 2).arg(p95RatioGoal)
                   .arg(ratio >= p95RatioGoal ? QStringLiteral("met") : QStringLiteral("MISSED")));
    bench::say(QStringLiteral("RESULT locate cables=%1 disagreed=%2 two_median=%3 two_p95=%4 single_median=%5 "
                              "single_p95=%6 ratio=%7")
                   .arg(cables).arg(disagreed)
                   .arg(twoMedian, 0, 'f', 3).arg(twoP95, 0, 'f', 3)
                   .arg(singleMedian, 0, 'f', 3).arg(singleP95, 0, 'f', 3).arg(ratio, 0, 'f', 3));
    return 0;
}
