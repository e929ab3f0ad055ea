// The sample pair of one cable seen from both of its ends, as the program
// jvd locates its fault: against the cable the pair was made from, and
// against what one end alone makes of it at the Vp the files store.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <cmath>

namespace {

// The cable the simulator made the pair from (samples/README.md): 1030 m
// long, Vp 0.66, a short 340 m from end A; both files store Vp 0.62.
constexpr double lengthMetres = 1030.0;
constexpr double faultFromA = 340.0;
constexpr double cableVp = 0.66;
constexpr double storedVp = 0.62;

} // namespace

class tst_JvdSamplePair : public QObject
{
    Q_OBJECT

private slots:
    void locatedFromBothEnds_data();
    void locatedFromBothEnds();
};

void tst_JvdSamplePair::locatedFromBothEnds_data()
{
    QTest::addColumn<QString>("length");
    QTest::newRow("in metres") << QStringLiteral("1030m");
    QTest::newRow("in feet") << QStringLiteral("3379.27ft");
}

// Within its stated error of the true fault from each end, with the cable's
// own Vp; one end alone at the stored Vp misses by more than that error.
void tst_JvdSamplePair::locatedFromBothEnds()
{
    QFETCH(QString, length);
    const QDir samples(QStringLiteral(JORVEL_SAMPLES_DIR));
    QProcess jvd;
    jvd.start(QStringLiteral(JVD_BINARY),
              {QStringLiteral("locate"), samples.filePath(QStringLiteral("pair-a-340m.jvd")),
               samples.filePath(QStringLiteral("pair-b-690m.jvd")), QStringLiteral("--length"), length,
               QStringLiteral("--json")});
    QVERIFY2(jvd.waitForFinished(60000), qPrintable(jvd.errorString()));
    QCOMPARE(jvd.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(jvd.readAllStandardError()), QString());
    QCOMPARE(jvd.exitCode(), 0);
    const QByteArray out = jvd.readAllStandardOutput();
    QJsonParseError parsed;
    const QJsonObject located = QJsonDocument::fromJson(out, &parsed).object();
    QCOMPARE(parsed.error, QJsonParseError::NoError);
    QVERIFY(located.value(QStringLiteral("agree")).toBool());

    const auto figure = [&located](const char *key) { return located.value(QLatin1String(key)).toDouble(); };
    const auto ofEnd = [&located](const char *end, const char *key) {
        return located.value(QLatin1String(end)).toObject().value(QLatin1String(key)).toDouble();
    };
    const double error = figure("error_m");
    const double offA = std::abs(figure("from_a_m") - faultFromA);
    const double offB = std::abs(figure("from_b_m") - (lengthMetres - faultFromA));
    QVERIFY2(error > 0.0 && offA <= error && offB <= error, out.constData());
    // One sample step of the real cable, as near as the implied Vp tells it.
    QVERIFY2(std::abs(error - 6.0 * cableVp) <= 6.0 * figure("vp_error") + 0.05, out.constData());
    QVERIFY2(std::abs(figure("vp") - cableVp) <= figure("vp_error"), out.constData());

    QCOMPARE(ofEnd("a", "stored_vp"), storedVp);
    QCOMPARE(ofEnd("b", "stored_vp"), storedVp);
    const double singleOffA = std::abs(ofEnd("a", "single_ended_m") - faultFromA);
    const double singleOffB = std::abs(ofEnd("b", "single_ended_m") - (lengthMetres - faultFromA));
    QVERIFY2(singleOffA > error && singleOffB > error, out.constData());
    // The stored Vp is 6 % low, so one end alone puts the fault that much short.
    QVERIFY2(std::abs(ofEnd("a", "single_ended_m") - faultFromA * storedVp / cableVp) <= 6.0 * storedVp,
             out.constData());
}

QTEST_GUILESS_MAIN(tst_JvdSamplePair)
#include "tst_jvdsamplepair.moc"
