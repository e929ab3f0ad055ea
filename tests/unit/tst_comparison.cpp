#include "comparison.h"
#include "traceshape.h"

#include <QtTest>

namespace {

/// A lossy cable with one shunt fault at `sample`, its noise drawn from `seed`.
QVector<quint16> faultAt(int sample, double gamma, quint64 seed)
{
    traceshape::Scene scene;
    scene.noise = 60;
    scene.skinLoss = 2.2e-3;
    scene.seed = seed;
    scene.discontinuities.push_back({(sample - traceshape::kLaunchSample) * 6.0 * scene.vp, gamma});
    const traceshape::Trace trace = traceshape::render(scene);
    return QVector<quint16>(trace.samples.begin(), trace.samples.end());
}

} // namespace

class tst_Comparison : public QObject
{
    Q_OBJECT

private slots:
    void rhoChange_data();
    void rhoChange();
    void movedCountsOnce();
};

void tst_Comparison::rhoChange_data()
{
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    QTest::addColumn<bool>("changed");

    // The same fault, another acquisition: its rho stays within its errors.
    QTest::newRow("the same short") << -0.6 << -0.6 << false;
    QTest::newRow("the same resistive short") << -0.15 << -0.15 << false;
    // Where it was, but worse or better: a change, though nothing moved.
    QTest::newRow("a resistive short became a short") << -0.15 << -0.6 << true;
    QTest::newRow("a short healed to a resistive short") << -0.6 << -0.2 << true;
}

void tst_Comparison::rhoChange()
{
    QFETCH(double, before);
    QFETCH(double, after);
    QFETCH(bool, changed);

    for (quint64 seed = 1; seed <= 4; ++seed) {
        const comparison::Result result =
            comparison::compare(faultAt(200, before, seed), faultAt(200, after, seed + 100));
        QVERIFY(result.aligned);
        QCOMPARE(result.reflections.size(), 1);
        const comparison::Reflection &r = result.reflections.first();
        const QString found = QStringLiteral("seed %1: %2 ± %3 then %4 ± %5, %6")
                                  .arg(seed)
                                  .arg(r.baselineRho).arg(r.baselineRhoError)
                                  .arg(r.currentRho).arg(r.currentRhoError)
                                  .arg(comparison::verdictText(result));
        QVERIFY2(r.change == comparison::Change::Unchanged, qPrintable(found));
        QVERIFY2(r.rhoChanged == changed, qPrintable(found));
        QVERIFY2(result.changed() == changed, qPrintable(found));
        QVERIFY2(comparison::verdictText(result)
                     == (changed ? QStringLiteral("changed: 0 moved, 0 new, 0 gone, 1 rho changed")
                                 : QStringLiteral("unchanged")),
                 qPrintable(found));
    }
}

// A fault that moved and grew is one change, a move: its rho is not
// weighed against a reflection of another place.
void tst_Comparison::movedCountsOnce()
{
    const comparison::Result result = comparison::compare(faultAt(150, -0.5, 1), faultAt(200, -0.75, 2));
    QVERIFY(result.aligned);
    QCOMPARE(result.reflections.size(), 1);
    const comparison::Reflection &r = result.reflections.first();
    QCOMPARE(int(r.change), int(comparison::Change::Moved));
    QVERIFY(!r.rhoChanged);
    QCOMPARE(comparison::verdictText(result), QStringLiteral("changed: 1 moved, 0 new, 0 gone"));
    QCOMPARE(comparison::rows(result, 0.66, 0.0).first().change, QStringLiteral("moved"));
}

QTEST_GUILESS_MAIN(tst_Comparison)
#include "tst_comparison.moc"
