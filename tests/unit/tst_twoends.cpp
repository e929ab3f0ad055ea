// A fault located from both ends of a cable of known length, on traces made
// by the project's trace shapes: where the two ends agree, how close the
// distance comes, and each way they can disagree.
#include "twoendedcable.h"
#include "measurement.h"
#include "traceshape.h"
#include "twoends.h"

#include <QtTest>

#include <cmath>

namespace {

using cabletest::Cable;
using cabletest::traceOf;

twoends::Location locate(const Cable &cable, std::optional<int> atA = std::nullopt, double lengthFactor = 1.0)
{
    return twoends::locate(cable.trace(0), cable.trace(1), cable.length() * lengthFactor, atA);
}

/// The findings as "far end misfit A", "opposite polarity", in order.
QStringList troubles(const twoends::Location &location)
{
    const char *names[] = {"no launch", "no reflection", "no reflection at", "opposite polarity",
                           "vp out of range", "far end misfit"};
    QStringList list;
    for (const twoends::Finding &f : location.findings)
        list << QString::fromLatin1(names[int(f.trouble)]) + (f.side < 0 ? QString() : f.side == 0 ? " A" : " B");
    return list;
}

QString describe(const twoends::Location &location)
{
    return QStringLiteral("A: launch %1 fault %2 far end %3; B: launch %4 fault %5 far end %6; findings: %7")
        .arg(location.a.launch).arg(location.a.fault).arg(location.a.farEnd)
        .arg(location.b.launch).arg(location.b.fault).arg(location.b.farEnd)
        .arg(troubles(location).join(QStringLiteral(", ")));
}

} // namespace

class tst_TwoEnds : public QObject
{
    Q_OBJECT

private slots:
    void agreeingEnds_data();
    void agreeingEnds();
    void seededCables_data();
    void seededCables();
    void disagreeingEnds_data();
    void disagreeingEnds();
    void noLaunchPulse();
};

void tst_TwoEnds::agreeingEnds_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("delay");
    QTest::addColumn<double>("gamma");
    QTest::addColumn<bool>("farEndSeen");   // from both ends, and fitting

    QTest::newRow("short in the middle") << 300 << 150 << -0.9 << false;
    QTest::newRow("open a third of the way") << 300 << 100 << 0.9 << false;
    QTest::newRow("short near end A") << 300 << 15 << -0.9 << false;
    QTest::newRow("short near end B") << 300 << 285 << -0.9 << false;
    QTest::newRow("partial, far end seen from both") << 240 << 90 << -0.3 << true;
    QTest::newRow("long cable, near end B") << 470 << 450 << 0.9 << false;
    QTest::newRow("short cable") << 60 << 30 << -0.9 << false;
}

// Where the ends agree, the fault is where the two gaps put it, whatever Vp
// the files stored: within its worst-case error, the two distances adding up
// to the length and the implied Vp within its error of the true one.
void tst_TwoEnds::agreeingEnds()
{
    QFETCH(int, span);
    QFETCH(int, delay);
    QFETCH(double, gamma);
    QFETCH(bool, farEndSeen);
    Cable cable;
    cable.span = span;
    cable.delay = delay;
    cable.gammaA = cable.gammaB = gamma;

    const twoends::Location location = locate(cable);

    QVERIFY2(location.agree(), qPrintable(describe(location)));
    QCOMPARE(location.a.launch, traceshape::kLaunchSample);
    QCOMPARE(location.b.launch, traceshape::kLaunchSample);
    QCOMPARE(location.a.polarity, gamma > 0 ? reflections::Polarity::Up : reflections::Polarity::Down);
    if (farEndSeen)
        QVERIFY2(location.a.farEnd >= 0 && location.b.farEnd >= 0, qPrintable(describe(location)));
    const double fromB = cable.length() - cable.fault();
    QVERIFY2(std::abs(location.fromA - cable.fault()) <= location.error
                 && std::abs(location.fromB - fromB) <= location.error,
             qPrintable(QStringLiteral("%1 m from A, %2 m from B; the fault is %3 m from A, %4 m from B; error %5 m; %6")
                            .arg(location.fromA).arg(location.fromB).arg(cable.fault()).arg(fromB)
                            .arg(location.error).arg(describe(location))));
    QVERIFY2(std::abs(location.vp - cable.vp) <= location.vpError,
             qPrintable(QStringLiteral("Vp %1 ± %2, the cable's is %3").arg(location.vp).arg(location.vpError)
                            .arg(cable.vp)));
    // The error is one sample step of this cable, 6 × its Vp metres, as far
    // as the implied Vp tells it.
    QVERIFY2(std::abs(location.error - cable.step()) <= 6.0 * location.vpError,
             qPrintable(QStringLiteral("error %1 m, a step of the cable is %2 m").arg(location.error).arg(cable.step())));
}

void tst_TwoEnds::seededCables_data()
{
    QTest::addColumn<quint64>("seed");
    for (quint64 seed = 1; seed <= 150; ++seed)
        QTest::addRow("seed %llu", seed) << seed;
}

// On seeded cables with everything a real trace carries, the ends agree and
// each distance lies within the error the location states of the true one.
void tst_TwoEnds::seededCables()
{
    QFETCH(quint64, seed);
    const traceshape::TwoEndedCable cable = traceshape::twoEndedCable(seed);

    const twoends::Location location =
        twoends::locate(traceOf(cable.fromA), traceOf(cable.fromB), cable.lengthMetres);

    QVERIFY2(location.agree(), qPrintable(describe(location)));
    const double fromB = cable.lengthMetres - cable.faultMetres;
    QVERIFY2(std::abs(location.fromA - cable.faultMetres) <= location.error
                 && std::abs(location.fromB - fromB) <= location.error,
             qPrintable(QStringLiteral("%1 m from A and %2 m from B ± %3 m; the fault is %4 m from A and %5 m from B, "
                                       "%6 samples from A on a cable of %7 (Vp %8); %9")
                            .arg(location.fromA).arg(location.fromB).arg(location.error).arg(cable.faultMetres)
                            .arg(fromB).arg(cable.faultMetres / (6.0 * cable.fromA.vp))
                            .arg(cable.lengthMetres / (6.0 * cable.fromA.vp)).arg(cable.fromA.vp)
                            .arg(describe(location))));
}

void tst_TwoEnds::disagreeingEnds_data()
{
    QTest::addColumn<double>("gammaA");
    QTest::addColumn<double>("gammaB");
    QTest::addColumn<QVector<int>>("splices");
    QTest::addColumn<double>("farEnd");
    QTest::addColumn<double>("lengthFactor");   // the length given, against the true one
    QTest::addColumn<int>("atA");                // samples past the launch; -1: the first reflection
    QTest::addColumn<QStringList>("expected");   // the findings; none: the ends agree

    const QVector<int> none;
    const QStringList agree;
    QTest::newRow("an open from A, a short from B")
        << 0.9 << -0.9 << none << 1.0 << 1.0 << -1 << QStringList{"opposite polarity"};
    QTest::newRow("a length far too short: Vp below 0.4")
        << -0.9 << -0.9 << none << 1.0 << 0.5 << -1 << QStringList{"vp out of range"};
    QTest::newRow("a length far too long: Vp above 1")
        << -0.9 << -0.9 << none << 1.0 << 1.6 << -1 << QStringList{"vp out of range"};
    QTest::newRow("nothing past the launch pulse from A")
        << 0.0 << -0.9 << none << 0.0 << 1.0 << -1 << QStringList{"no reflection A"};
    QTest::newRow("a splice before the fault, taken for it from A")
        << -0.3 << -0.3 << QVector<int>{40} << 1.0 << 1.0 << -1
        << QStringList{"far end misfit A", "far end misfit B"};
    QTest::newRow("the fault named past the splice") << -0.3 << -0.3 << QVector<int>{40} << 1.0 << 1.0 << 112
                                                     << agree;
    QTest::newRow("the fault named a sample off its onset") << -0.9 << -0.9 << none << 1.0 << 1.0 << 113 << agree;
    QTest::newRow("a sample named where nothing starts")
        << -0.9 << -0.9 << none << 1.0 << 1.0 << 52 << QStringList{"no reflection at A"};
}

// When the two ends do not describe one fault on this cable, the location
// says why.
void tst_TwoEnds::disagreeingEnds()
{
    QFETCH(double, gammaA);
    QFETCH(double, gammaB);
    QFETCH(QVector<int>, splices);
    QFETCH(double, farEnd);
    QFETCH(double, lengthFactor);
    QFETCH(int, atA);
    QFETCH(QStringList, expected);
    Cable cable;
    cable.span = 300;
    cable.delay = 112;
    cable.gammaA = gammaA;
    cable.gammaB = gammaB;
    cable.splices = splices;
    cable.farEnd = farEnd;

    const twoends::Location location =
        locate(cable, atA < 0 ? std::nullopt : std::optional<int>(traceshape::kLaunchSample + atA), lengthFactor);

    QCOMPARE(troubles(location), expected);
    QCOMPARE(location.agree(), expected.isEmpty());
    if (location.located()) {
        QVERIFY(std::isfinite(location.fromA) && std::isfinite(location.vp));
        if (!splices.isEmpty() && atA < 0) {
            // What end A took for the fault is the splice.
            QCOMPARE(location.a.fault, traceshape::kLaunchSample + splices.first());
        } else {
            // The fault keeps its share of whatever length was given.
            const double fromA = cable.fault() * lengthFactor;
            const double fromB = (cable.length() - cable.fault()) * lengthFactor;
            QVERIFY2(std::abs(location.fromA - fromA) <= location.error
                         && std::abs(location.fromB - fromB) <= location.error,
                     qPrintable(QStringLiteral("%1 m from A, %2 m from B, ± %3 m; the fault's share is %4 m and %5 m; %6")
                                    .arg(location.fromA).arg(location.fromB).arg(location.error).arg(fromA)
                                    .arg(fromB).arg(describe(location))));
        }
    }
}

void tst_TwoEnds::noLaunchPulse()
{
    Cable cable;
    const QVector<quint16> flat(traceshape::kRecordSamples, quint16(30000));

    const twoends::Location location = twoends::locate(cable.trace(0), flat, cable.length());

    QVERIFY(!location.located());
    QCOMPARE(troubles(location), QStringList{"no launch B"});
    QCOMPARE(location.a.fault, traceshape::kLaunchSample + cable.delay);
}

QTEST_GUILESS_MAIN(tst_TwoEnds)
#include "tst_twoends.moc"
