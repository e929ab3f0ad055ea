// The sample pair of one cable seen from both of its ends, as the program
// jvd locates its fault: against the cable the pair was made from, and
// against what one end alone makes of it at the Vp the files store; and the
// simulator making it again as samples/README.md says.
#include "simulatorprocess.h"
#include "testfiles.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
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
    void simulatorMakesThePair();
    void cableVpRefused_data();
    void cableVpRefused();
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

// The store commands samples/README.md gives make the shipped files, byte
// for byte.
void tst_JvdSamplePair::simulatorMakesThePair()
{
    SimulatorProcess sim(QStringLiteral(JVSIM_BINARY));
    QVERIFY(sim.start());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString answer;
    for (const QString &command :
         {QStringLiteral("store nv 13 length=1030 vp=0.62 cablevp=0.66 fault=short at=340"),
          QStringLiteral("store nv 14 length=1030 vp=0.62 cablevp=0.66 fault=short at=690"),
          QStringLiteral("export ") + folder.path()})
        QVERIFY2(sim.control(command, &answer), qPrintable(command + QStringLiteral(": ") + answer));

    const QDir samples(QStringLiteral(JORVEL_SAMPLES_DIR));
    QCOMPARE(testfiles::readAll(folder.filePath(QStringLiteral("nv013-short-340m.jvd"))),
             testfiles::readAll(samples.filePath(QStringLiteral("pair-a-340m.jvd"))));
    QCOMPARE(testfiles::readAll(folder.filePath(QStringLiteral("nv014-short-690m.jvd"))),
             testfiles::readAll(samples.filePath(QStringLiteral("pair-b-690m.jvd"))));
}

void tst_JvdSamplePair::cableVpRefused_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("answer");

    QTest::newRow("no Vp") << "cablevp=0" << "ERR bad value for cablevp";
    QTest::newRow("not a number") << "cablevp=fast" << "ERR bad value for cablevp";
    QTest::newRow("below any cable's") << "cablevp=0.2" << "ERR cablevp must be 0.30..0.99";
    // At its own Vp the reflection comes back later than at the stored one.
    QTest::newRow("past the record at the cable's Vp")
        << "cablevp=0.4" << "ERR reflection beyond the record (max 1198 m at vp 0.40)";
}

// A cable's own Vp is checked as the stored one is, and places the reflection.
void tst_JvdSamplePair::cableVpRefused()
{
    QFETCH(QString, words);
    QFETCH(QString, answer);
    SimulatorProcess sim(QStringLiteral(JVSIM_BINARY));
    QVERIFY(sim.start());
    QString said;

    QVERIFY(!sim.control(QStringLiteral("store nv 13 length=1500 vp=0.62 fault=open at=1400 ") + words, &said));

    QCOMPARE(said, answer);
}

QTEST_GUILESS_MAIN(tst_JvdSamplePair)
#include "tst_jvdsamplepair.moc"
