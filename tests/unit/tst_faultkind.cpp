// The fault's kind read from its reflection coefficient, and the resistance
// of a shunt fault on a line of known characteristic impedance.
#include "faultkind.h"

#include <QtTest>

#include <cmath>

// QTest calls the slot ending in _data first and then runs the slot of the same name once per row,
// so the columns added in one must match the QFETCH lines of the other in name and type.
class tst_FaultKind : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
    void resistance_data();
    void resistance();
    void noResistance_data();
    void noResistance();
};

// The expected kinds fit a rho rounded to two decimals before it meets a bound: -0.884 becomes
// -0.88 and misses the dead short bound of -0.89, while 0.4996 becomes 0.50 and counts as open.
// The bounds themselves belong to the stronger kind, except that ±0.03 is still minor.
void tst_FaultKind::kinds_data()
{
    QTest::addColumn<double>("rho");
    QTest::addColumn<QString>("kind");
    QTest::newRow("below -1") << -1.2 << "dead short";
    QTest::newRow("dead short") << -1.0 << "dead short";
    QTest::newRow("dead short bound") << -0.89 << "dead short";
    QTest::newRow("printed as the dead short bound") << -0.8904 << "dead short";
    QTest::newRow("just above the dead short bound") << -0.884 << "short";
    QTest::newRow("short bound") << -0.3 << "short";
    QTest::newRow("printed as the short bound") << -0.2951 << "short";
    QTest::newRow("just above the short bound") << -0.294 << "resistive short";
    QTest::newRow("weak resistive short") << -0.035 << "resistive short";
    QTest::newRow("minor, low bound") << -0.03 << "minor";
    QTest::newRow("no change") << 0.0 << "minor";
    QTest::newRow("minor, high bound") << 0.03 << "minor";
    QTest::newRow("printed as the minor bound") << 0.0304 << "minor";
    QTest::newRow("partial open") << 0.035 << "partial open";
    QTest::newRow("just below the open bound") << 0.494 << "partial open";
    QTest::newRow("printed as the open bound") << 0.4996 << "open";
    QTest::newRow("open bound") << 0.5 << "open";
    QTest::newRow("open") << 1.0 << "open";
    QTest::newRow("above 1") << 1.4 << "open";
}

void tst_FaultKind::kinds()
{
    QFETCH(double, rho);
    QFETCH(QString, kind);
    // Comparing names rather than enum values checks the wording too, and a failure prints both
    // words.
    QCOMPARE(faultkind::name(faultkind::classify(rho)), kind);
}

// Solved for R, the formula below reads R = Z0 (1/|rho| - 1) / 2. A larger |rho| means a smaller
// R, so `lowest` comes from |rho| + rhoError and `highest` from |rho| - rhoError.
void tst_FaultKind::resistance_data()
{
    QTest::addColumn<double>("rho");
    QTest::addColumn<double>("rhoError");
    QTest::addColumn<double>("z0");
    QTest::addColumn<double>("ohms");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest"); // -1: no upper bound
    // rho = −Z0 / (Z0 + 2R): each row's R worked out by hand from that.
    QTest::newRow("dead short") << -1.0 << 0.0 << 100.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("rho below -1 counts as -1") << -1.1 << 0.05 << 100.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("50 ohm shunt on 100 ohm") << -0.5 << 0.0 << 100.0 << 50.0 << 50.0 << 50.0;
    // |rho| runs from 0.4 to 0.6: 100 (1/0.6 - 1) / 2 is about 33.3 ohms and 100 (1/0.4 - 1) / 2
    // is 75.
    QTest::newRow("with error") << -0.5 << 0.1 << 100.0 << 50.0 << (100.0 * (1 / 0.6 - 1) / 2) << 75.0;
    QTest::newRow("300 ohm leak on 120 ohm") << -(120.0 / 720.0) << 0.0 << 120.0 << 300.0 << 300.0 << 300.0;
    // At the weak end |rho| is 0, which no finite resistance gives, so there is no upper bound;
    // the strong end, 0.2, gives 100 ohms.
    QTest::newRow("error reaching 0") << -0.1 << 0.1 << 50.0 << 225.0 << (50.0 * (1 / 0.2 - 1) / 2) << -1.0;
    // 0.95 + 0.1 passes 1 and is held there, so the lowest value is 0 and not negative.
    QTest::newRow("error past -1") << -0.95 << 0.1 << 50.0 << (50.0 * (1 / 0.95 - 1) / 2) << 0.0
                                   << (50.0 * (1 / 0.85 - 1) / 2);
}

void tst_FaultKind::resistance()
{
    QFETCH(double, rho);
    QFETCH(double, rhoError);
    QFETCH(double, z0);
    QFETCH(double, ohms);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    const std::optional<faultkind::Resistance> r = faultkind::shuntResistance(rho, rhoError, z0);
    QVERIFY(r.has_value());
    QVERIFY2(std::abs(r->ohms - ohms) < 1e-9, qPrintable(QString::number(r->ohms)));
    QVERIFY2(std::abs(r->lowest - lowest) < 1e-9, qPrintable(QString::number(r->lowest)));
    // The -1 in the table stands for an absent bound, so presence is checked before the value is
    // read.
    QCOMPARE(r->highest.has_value(), highest >= 0);
    if (highest >= 0)
        QVERIFY2(std::abs(*r->highest - highest) < 1e-9, qPrintable(QString::number(*r->highest)));
    QVERIFY(r->lowest <= r->ohms);
}

// A shunt can only lower the impedance, so a positive rho has no answer, nor has a negative one
// within the minor band.
void tst_FaultKind::noResistance_data()
{
    QTest::addColumn<double>("rho");
    QTest::addColumn<double>("z0");
    QTest::newRow("minor") << -0.02 << 100.0;
    QTest::newRow("partial open") << 0.2 << 100.0;
    QTest::newRow("open") << 0.9 << 100.0;
    QTest::newRow("no Z0") << -0.5 << 0.0;
    QTest::newRow("negative Z0") << -0.5 << -50.0;
    QTest::newRow("Z0 not a number") << -0.5 << std::nan("");
    QTest::newRow("rho not a number") << std::nan("") << 100.0;
}

void tst_FaultKind::noResistance()
{
    QFETCH(double, rho);
    QFETCH(double, z0);
    QVERIFY(!faultkind::shuntResistance(rho, 0.01, z0).has_value());
}

QTEST_APPLESS_MAIN(tst_FaultKind)
#include "tst_faultkind.moc"
