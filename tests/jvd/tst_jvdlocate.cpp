// jvd locate and jvd report --two-ends on traces of one cable taken from its
// two ends, made by the project's trace shapes: where the ends agree, each
// way they disagree, the samples named for the fault, saving the Vp they
// imply, and wrong usage.
#include "cablestore.h"
#include "commands.h"
#include "guicommands.h"
#include "guicommands.h"
#include "jvdtesthelpers.h"
#include "pdfpage.h"
#include "recordfixtures.h"
#include "testfiles.h"
#include "twoendedcable.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using cabletest::Cable;
using jvdtest::run;

namespace {

/// The stored Vp of both files: a catalogue 0.62 for a cable whose own is 0.66.
constexpr quint16 storedVp = 620;

/// A label's value in the text output ("from A:       135.0 m ± ...").
QString valueOf(const QString &out, const QString &label)
{
    // The label has to open the line and be followed directly by its colon, so "A" finds the line
    // "A: ..." and passes over "from A: ...", which begins with another word.
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(label + QLatin1Char(':')))
            return line.mid(label.size() + 1).trimmed();
    }
    // A label that is not in the output gives a null string. firstNumber() turns that into 0.0, so
    // an absent line shows up in a test as a wrong figure.
    return QString();
}

/// The first number of a text, "135.0" of "135.0 m ± 4.0 m".
double firstNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("-?[0-9]+(\\.[0-9]+)?"));
    return number.match(text).captured(0).toDouble();
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row. The tests mostly go the same way: set up a Cable,
// write its two traces, run the command in this process, and compare its exit code, standard
// output and standard error with what the cable's own geometry predicts.
class tst_JvdLocate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void agreeingEnds_data();
    void agreeingEnds();
    void json();
    void jsonWithoutFault();
    void disagreeingEnds_data();
    void disagreeingEnds();
    void samplesNamed_data();
    void samplesNamed();
    void saveImpliedVp();
    void nothingKept_data();
    void nothingKept();
    void wrongUsage_data();
    void wrongUsage();
    void reportTwoEnds();
    void reportRefusesDisagreement_data();
    void reportRefusesDisagreement();

private:
    /// Writes the cable's two traces as a.jvd and b.jvd into a folder of the test's own.
    bool writeEnds(const Cable &cable, QString *a, QString *b);
    /// jvd locate A B --length <the cable's length> and the words given.
    jvdtest::Result locate(const Cable &cable, const QStringList &words = {}, double lengthFactor = 1.0);

    // Shared by all tests and removed with the test object, so files of earlier tests remain while
    // later ones run. The numbered folders keep them apart.
    QTemporaryDir dir;
    // Held by pointer so that init() can swap in a new folder; the old one is deleted from disk
    // when its object is destroyed.
    std::unique_ptr<QTemporaryDir> config;
    // The number of the last folder made. It is raised before use, so after a single writeEnds()
    // it names the folder just written, which disagreeingEnds() relies on to rebuild the paths.
    int written = 0;
};

// Runs once before the tests; if it fails, Qt Test runs none of them. provide() is called here so
// that it comes ahead of the first command a test runs.
void tst_JvdLocate::initTestCase()
{
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    guicommands::provide();
}

// Every test saves into a configuration folder of its own.
void tst_JvdLocate::init()
{
    // Qt Test calls init() before each row of a table as well, so a cable saved in one row cannot
    // be found by the next. The assignment destroys the previous folder.
    config = std::make_unique<QTemporaryDir>();
    QVERIFY2(config->isValid(), qPrintable(config->errorString()));
    // The variable has to be set before a command or cablestore::find() looks for saved cables.
    // encodeName() gives the path in the bytes the file system uses.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
}

bool tst_JvdLocate::writeEnds(const Cable &cable, QString *a, QString *b)
{
    // A new folder per call lets one test write several cables, all with the names a.jvd and
    // b.jvd, without one overwriting another.
    const QString folder = dir.filePath(QString::number(++written));
    if (!QDir().mkpath(folder))
        return false;
    *a = cable.writeFile(0, folder, QStringLiteral("a.jvd"), storedVp, QStringLiteral("Feeder 3 from the substation"));
    *b = cable.writeFile(1, folder, QStringLiteral("b.jvd"), storedVp, QStringLiteral("Feeder 3 from the pole"));
    // writeFile() hands back the path it wrote, and an empty one counts as failure. Both must be
    // there, since the tests need the pair.
    return !a->isEmpty() && !b->isEmpty();
}

jvdtest::Result tst_JvdLocate::locate(const Cable &cable, const QStringList &words, double lengthFactor)
{
    QString a;
    QString b;
    // If the files could not be written the command is not run, and the caller's checks meet a
    // default-made Result.
    if (!writeEnds(cable, &a, &b))
        return {};
    // The factor changes the length stated on the command line and leaves the traces as they are.
    // With a cable of 1188 m, a factor of 0.5 passes "594.0m" for traces that still span 300
    // samples.
    return run(cmdLocate, QStringList{QStringLiteral("locate"), a, b, QStringLiteral("--length"),
                                      QString::number(cable.length() * lengthFactor, 'f', 1) + QStringLiteral("m")}
                              + words);
}

void tst_JvdLocate::agreeingEnds_data()
{
    // span is the cable's length and delay the fault's distance from end A, both in samples, so
    // end B sees the fault after span - delay samples: 16 from A and 284 from B in the second row.
    // The sign of gamma gives the direction, positive for a rise (open) and negative for a fall
    // (short).
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("delay");
    QTest::addColumn<double>("gamma");

    QTest::newRow("short in the middle") << 300 << 150 << -0.9;
    QTest::newRow("open near end A") << 300 << 16 << 0.9;
    QTest::newRow("short near end B") << 300 << 284 << -0.9;
    // A weak reflection lets part of the pulse travel on, so the far end shows on the traces too
    // and must not be taken for the fault. This row also uses another span, 240 samples or 950.4
    // m.
    QTest::newRow("partial fault, far end seen past it") << 240 << 90 << -0.3;
}

// The fault's distance from each end, the two adding up to the length, within
// their error of the truth though both files store a Vp 6 % off; the implied
// Vp beside the stored one, and the single-ended readings at the stored Vp.
void tst_JvdLocate::agreeingEnds()
{
    QFETCH(int, span);
    QFETCH(int, delay);
    QFETCH(double, gamma);
    Cable cable;
    cable.span = span;
    cable.delay = delay;
    // One fault looks alike from both sides, so both ends get the same reflection; unequal signs
    // are what disagreeingEnds() tests.
    cable.gammaA = cable.gammaB = gamma;

    const jvdtest::Result r = locate(cable);

    // Compared ahead of the exit code, so that a failing run shows its error message in the test
    // log.
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    const double fromA = firstNumber(valueOf(r.out, QStringLiteral("from A")));
    const double fromB = firstNumber(valueOf(r.out, QStringLiteral("from B")));
    // The output gives the length to one decimal, so the expected value is rounded the same way:
    // 300 samples of 3.96 m give 1188.0.
    QCOMPARE(firstNumber(valueOf(r.out, QStringLiteral("length"))), std::round(cable.length() * 10.0) / 10.0);
    // The part after the plus-minus sign holds the error. Without the cut, firstNumber() would
    // return the distance again.
    const double error = firstNumber(valueOf(r.out, QStringLiteral("from A")).section(QStringLiteral("\u00b1"), 1));
    // Each as shown, to a tenth of a metre.
    QVERIFY2(std::abs(fromA - cable.fault()) <= error + 0.05
                 && std::abs(fromB - (cable.length() - cable.fault())) <= error + 0.05,
             qPrintable(QStringLiteral("%1 m from A, %2 m from B; the fault is %3 m from A, %4 m from B\n%5")
                            .arg(fromA).arg(fromB).arg(cable.fault()).arg(cable.length() - cable.fault()).arg(r.out)));
    // One sample step at the true Vp: 6 × 0.66 m, near enough at the implied one.
    QVERIFY2(std::abs(error - cable.step()) < 0.1, qPrintable(r.out));
    const QString vp = valueOf(r.out, QStringLiteral("vp"));
    // The tolerance is smaller than the 0.04 between the stored 0.62 and the true 0.66, so a
    // command that just repeated the stored Vp would fail here.
    QVERIFY2(std::abs(firstNumber(vp) - cable.vp) < 0.01, qPrintable(vp));
    QVERIFY2(vp.endsWith(QStringLiteral("stored: A 0.62, B 0.62")), qPrintable(vp));
    // At the catalogue Vp, one end alone puts the fault 6 % short.
    const QString single = valueOf(r.out, QStringLiteral("single-ended"));
    // The first number on this line is the reading from end A. For a fault 150 samples away, at
    // 594 m, the stored Vp gives 594 × 0.62 / 0.66 = 558 m, and one sample step of 3.96 m either
    // way is accepted.
    const double singleA = firstNumber(single);
    QVERIFY2(std::abs(singleA - cable.fault() * 0.62 / 0.66) <= cable.step(), qPrintable(single));
    QVERIFY2(single.contains(QStringLiteral("at Vp 0.62")), qPrintable(single));
    // The launch pulse starts at sample 8, so onsets count from there: a delay of 150 is reported
    // as sample 158.
    QVERIFY2(valueOf(r.out, QStringLiteral("A")).contains(
                 QStringLiteral("fault at sample %1 (%2)").arg(8 + delay).arg(gamma > 0 ? "up" : "down")),
             qPrintable(r.out));
}

// The JSON holds what other tools read, as the text shows it.
void tst_JvdLocate::json()
{
    Cable cable;
    // The same cable is run twice, as text and as JSON, so that the two outputs can be compared
    // with each other as well as with the cable.
    const jvdtest::Result text = locate(cable);
    const jvdtest::Result r = locate(cable, {QStringLiteral("--json")});
    QCOMPARE(r.code, 0);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Presence is checked first because value() of an absent key converts to 0 without complaint,
    // which would make the later failures hard to read.
    for (const char *key : {"from_a_m", "from_b_m", "error_m", "vp", "vp_error", "onset_a", "onset_b"})
        QVERIFY2(o.contains(QLatin1String(key)), key);
    // The text figure has one decimal, so this equality also requires the JSON to carry the
    // distance rounded in the same way.
    QCOMPARE(o.value(QStringLiteral("from_a_m")).toDouble(), firstNumber(valueOf(text.out, QStringLiteral("from A"))));
    const double errorMetres = o.value(QStringLiteral("error_m")).toDouble();
    QVERIFY(errorMetres > 0.0);
    QVERIFY2(std::abs(o.value(QStringLiteral("from_b_m")).toDouble() - (cable.length() - cable.fault()))
                 <= errorMetres + 0.05,
             qPrintable(r.out));
    // Onsets are positions in the record, with the launch at sample 8 included; the distance from
    // an end is the onset less 8.
    QCOMPARE(o.value(QStringLiteral("onset_a")).toInt(), 8 + cable.delay);
    QCOMPARE(o.value(QStringLiteral("onset_b")).toInt(), 8 + cable.span - cable.delay);
    // toBool() gives false for an absent key, so the check fails if "agree" is left out.
    QCOMPARE(o.value(QStringLiteral("agree")).toBool(), true);
    QCOMPARE(o.value(QStringLiteral("problems")).toArray().size(), 0);
    QCOMPARE(o.value(QStringLiteral("a")).toObject().value(QStringLiteral("stored_vp")).toDouble(), 0.62);
    QCOMPARE(o.value(QStringLiteral("a")).toObject().value(QStringLiteral("polarity")).toString(), QStringLiteral("down"));
    // The error given with the Vp has to cover the cable's true value, so the stated uncertainty
    // is tested along with the figure.
    QVERIFY(std::abs(o.value(QStringLiteral("vp")).toDouble() - cable.vp) <= o.value(QStringLiteral("vp_error")).toDouble());
}

// Without a fault on both traces the JSON still answers, its figures null.
void tst_JvdLocate::jsonWithoutFault()
{
    Cable cable;
    cable.gammaA = 0.0;
    // The far end must be silenced along with the fault. Otherwise end A would still show a
    // reflection, the one from the end of the cable, and it could be taken for the fault.
    cable.farEnd = 0.0;
    const jvdtest::Result r = locate(cable, {QStringLiteral("--json")});
    QCOMPARE(r.code, int(ExitChanged));
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // The default is true here so that an absent key fails the test instead of passing for "no
    // agreement".
    QCOMPARE(o.value(QStringLiteral("agree")).toBool(true), false);
    // isNull() holds for a key that is present with the value null; an absent key gives an
    // undefined value and fails. Readers can therefore rely on the keys being there.
    QVERIFY(o.value(QStringLiteral("from_a_m")).isNull() && o.value(QStringLiteral("vp")).isNull());
    QVERIFY(o.value(QStringLiteral("a")).toObject().value(QStringLiteral("onset")).isNull());
    // What was found is still reported: A keeps its launch sample although it has no onset, and B,
    // which does see the fault, keeps both.
    QCOMPARE(o.value(QStringLiteral("a")).toObject().value(QStringLiteral("launch")).toInt(), 8);
    QCOMPARE(o.value(QStringLiteral("b")).toObject().value(QStringLiteral("onset")).toInt(), 8 + cable.span - cable.delay);
    const QJsonArray problems = o.value(QStringLiteral("problems")).toArray();
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.at(0).toString().contains(QStringLiteral("shows no reflection past its launch pulse")),
             qPrintable(problems.at(0).toString()));
}

void tst_JvdLocate::disagreeingEnds_data()
{
    QTest::addColumn<double>("gammaA");
    QTest::addColumn<double>("gammaB");
    // Distances from end A in samples, like the fault's delay, so a splice at 40 starts at sample
    // 48 of A's trace.
    QTest::addColumn<QVector<int>>("splices");
    QTest::addColumn<double>("farEnd");
    QTest::addColumn<double>("lengthFactor");
    QTest::addColumn<QString>("message");   // the start of what follows "the two ends disagree: "
    QTest::addColumn<bool>("figures");      // the distances are still printed

    const QVector<int> none;
    // With the fault 112 samples from A on a cable of 300, A shows it at 8 + 112 = 120 and B at 8
    // + 188 = 196.
    QTest::newRow("an open from A, a short from B")
        << 0.9 << -0.9 << none << 1.0 << 1.0 << "on %A the reflection at sample 120 rises (an open), on %B the one at sample 196 falls (a short)" << true;
    // The implied Vp grows with the stated length: half the length gives 0.66 × 0.5 = 0.33, and
    // the next row's factor of 1.6 gives 1.056, shown as 1.06. Both lie outside the range of 0.4
    // to 1 the command accepts.
    QTest::newRow("a length far too short") << -0.9 << -0.9 << none << 1.0 << 0.5 << "594.0 m over 300 samples means Vp 0.33" << true;
    QTest::newRow("a length far too long") << -0.9 << -0.9 << none << 1.0 << 1.6 << "1900.8 m over 300 samples means Vp 1.06" << true;
    QTest::newRow("nothing past the launch pulse from A")
        << 0.0 << -0.9 << none << 0.0 << 1.0 << "" << false;
    // From A the splice comes first, 40 samples out against 112 for the fault. From B the order is
    // reversed, 188 for the fault against 260. The two first reflections then add up to 228
    // samples, where the cable has 300.
    QTest::newRow("a splice taken for the fault from A")
        << -0.3 << -0.3 << QVector<int>{40} << 1.0 << 1.0 << "" << true;
}

// The two ends that do not describe one fault say why, and exit 3.
void tst_JvdLocate::disagreeingEnds()
{
    QFETCH(double, gammaA);
    QFETCH(double, gammaB);
    QFETCH(QVector<int>, splices);
    QFETCH(double, farEnd);
    QFETCH(double, lengthFactor);
    QFETCH(QString, message);
    QFETCH(bool, figures);
    Cable cable;
    cable.delay = 112;
    cable.gammaA = gammaA;
    cable.gammaB = gammaB;
    cable.splices = splices;
    cable.farEnd = farEnd;

    const jvdtest::Result r = locate(cable, {}, lengthFactor);

    QCOMPARE(r.code, int(ExitChanged));
    // locate() has written just one folder, so the counter still names it. The expected message
    // needs the full paths, which locate() does not return.
    const QString folder = QDir::toNativeSeparators(dir.filePath(QString::number(written)));
    message.replace(QStringLiteral("%A"), folder + QStringLiteral("/a.jvd"))
        .replace(QStringLiteral("%B"), folder + QStringLiteral("/b.jvd"));
    // An empty message column leaves just the common opening to check here; the rows concerned are
    // tested further by the two conditions below.
    QVERIFY2(r.err.startsWith(QStringLiteral("jvd: the two ends disagree: ") + message), qPrintable(r.err));
    // Disagreeing is not the same as finding nothing: with a reflection on both traces the
    // distances are still printed beside the complaint.
    QCOMPARE(r.out.contains(QStringLiteral("from A:")), figures);
    if (gammaA == 0.0)
        QVERIFY2(r.err.contains(QStringLiteral("a.jvd shows no reflection past its launch pulse at sample 8")),
                 qPrintable(r.err));
    // The message must also point to the way out, naming the fault's sample with --at-a, which
    // samplesNamed() tries on the same cable.
    if (!splices.isEmpty())
        QVERIFY2(r.err.contains(QStringLiteral("shows the far end at sample")) && r.err.contains(QStringLiteral("--at-a")),
                 qPrintable(r.err));
}

void tst_JvdLocate::samplesNamed_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");   // the start of what it says; empty: nothing

    QTest::newRow("the fault past the splice") << QStringList{"--at-a", "120"} << 0 << "";
    // The true onsets are 120 and 196, so these are 2 and 1 samples off, within the 3 that the
    // command allows.
    QTest::newRow("a sample off its onset") << QStringList{"--at-a", "122", "--at-b", "197"} << 0 << "";
    // Sample 80 is 32 past the splice's onset and 40 short of the fault's, so neither is near
    // enough, and the message lists both for the user to choose from.
    QTest::newRow("where nothing starts")
        << QStringList{"--at-a", "80"} << int(ExitUsage)
        << "jvd: %1: no reflection starts within 3 samples of the sample named; its reflections start at samples 48, 120";
    // The first number refused: samples count from 0, so the last one in the record is 507.
    QTest::newRow("past the record") << QStringList{"--at-b", "508"} << int(ExitUsage)
                                     << "jvd: --at-b: a sample must be a whole number from 0 to 507, not '508'";
}

// A splice before the fault is taken for it from end A, until the fault is
// named by its sample.
void tst_JvdLocate::samplesNamed()
{
    QFETCH(QStringList, words);
    QFETCH(int, code);
    QFETCH(QString, err);
    Cable cable;
    cable.delay = 112;
    cable.gammaA = cable.gammaB = -0.3;
    cable.splices = {40};
    QString a;
    QString b;
    // The files are written here instead of through locate() because the expected message contains
    // the path of A.
    QVERIFY(writeEnds(cable, &a, &b));

    // The length goes in without a unit, where locate() adds "m"; the result must be the same
    // metres.
    const jvdtest::Result r = run(cmdLocate, QStringList{QStringLiteral("locate"), a, b, QStringLiteral("--length"),
                                                         QString::number(cable.length(), 'f', 1)} + words);

    QCOMPARE(r.code, code);
    if (err.isEmpty()) {
        QCOMPARE(r.err, QString());
        // The fault lies 112 × 3.96 = 443.5 m from A and the splice 158.4 m, so a tolerance of one
        // step tells them apart clearly.
        QVERIFY2(std::abs(firstNumber(valueOf(r.out, QStringLiteral("from A"))) - cable.fault()) <= cable.step(),
                 qPrintable(r.out));
    } else {
        QVERIFY2(r.err.startsWith(err.replace(QStringLiteral("%1"), QDir::toNativeSeparators(a))), qPrintable(r.err));
    }
}

// Two ends on a known length are the best calibration: --save keeps the Vp
// they imply, with both files; ends that disagree keep nothing.
void tst_JvdLocate::saveImpliedVp()
{
    Cable cable;
    const jvdtest::Result saved = locate(cable, {QStringLiteral("--save"), QStringLiteral("Feeder 3")});
    QCOMPARE(saved.code, 0);
    // The confirmation goes to standard error, which leaves standard output to the location
    // itself.
    QVERIFY2(saved.err.startsWith(QStringLiteral("jvd: cable 'Feeder 3' saved: Vp ")), qPrintable(saved.err));
    cablestore::Calibration kept;
    QVERIFY(cablestore::find(QStringLiteral("Feeder 3"), &kept).ok());
    QVERIFY2(std::abs(kept.vp - cable.vp) <= kept.vpError, qPrintable(QString::number(kept.vp)));
    // The upper limit keeps the check before it meaningful, since a very wide error would cover
    // nearly any Vp. Zero is refused because a measured Vp always has some uncertainty.
    QVERIFY(kept.vpError > 0.0 && kept.vpError < 0.01);
    QCOMPARE(kept.files.size(), 2);
    QVERIFY(kept.files.at(0).endsWith(QStringLiteral("a.jvd")) && kept.files.at(1).endsWith(QStringLiteral("b.jvd")));
    // The length went through the command line with one decimal, so it is compared as text in that
    // form and not as an exact double.
    QCOMPARE(QString::number(kept.lengthMetres, 'f', 1), QString::number(cable.length(), 'f', 1));

    Cable opposite;
    // Changing end A alone turns its reflection into a rise while B still sees a fall, so no
    // single fault fits both.
    opposite.gammaA = 0.9;
    const jvdtest::Result refused = locate(opposite, {QStringLiteral("--save"), QStringLiteral("Feeder 4")});
    QCOMPARE(refused.code, int(ExitChanged));
    // Checked at the end of the output because the disagreement itself is explained first.
    QVERIFY2(refused.err.endsWith(QStringLiteral("jvd: cable 'Feeder 4' not saved: the two ends disagree\n")),
             qPrintable(refused.err));
    QCOMPARE(int(cablestore::find(QStringLiteral("Feeder 4"), &kept).status), int(cablestore::Status::Unknown));
    // A refused save must leave the cables already stored as they were.
    QCOMPARE(int(cablestore::find(QStringLiteral("Feeder 3"), &kept).status), int(cablestore::Status::Ok));
}

void tst_JvdLocate::nothingKept_data()
{
    QTest::addColumn<double>("gammaA");
    QTest::addColumn<double>("gammaB");
    QTest::addColumn<QVector<int>>("splices");
    QTest::addColumn<double>("farEnd");
    QTest::addColumn<double>("lengthFactor");
    QTest::addColumn<QString>("fileB");    // b: the trace from end B; flat: one without a launch pulse;
                                           // copy: A's samples in another file; a: A itself; missing: no file
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");  // the start of a line of standard error; %A and %B the files
    QTest::addColumn<QString>("why");      // after "cable 'Feeder 9' not saved: "

    const QVector<int> none;
    const QVector<int> splice{40};
    // This and the rows without a readable file B end with ExitFileError, since there is nothing
    // to compare; ends that can be read but do not fit together end with ExitChanged.
    QTest::newRow("no launch pulse on B")
        << -0.9 << -0.9 << none << 1.0 << 1.0 << "flat" << QStringList() << int(ExitFileError)
        << "jvd: %B: no launch pulse, so nothing to measure from" << "%B has no launch pulse";
    QTest::newRow("nothing past the launch pulse from A")
        << 0.0 << -0.9 << none << 0.0 << 1.0 << "b" << QStringList() << int(ExitChanged)
        << "jvd: the two ends disagree: %A shows no reflection past its launch pulse at sample 8"
        << "%A shows no reflection past its launch pulse";
    QTest::newRow("no reflection near the sample named")
        << -0.3 << -0.3 << splice << 1.0 << 1.0 << "b" << QStringList{"--at-a", "80"} << int(ExitUsage)
        << "jvd: %A: no reflection starts within 3 samples of the sample named; its reflections start at samples 48, 120"
        << "no reflection starts near the sample named on %A";
    QTest::newRow("an open from A, a short from B")
        << 0.9 << -0.9 << none << 1.0 << 1.0 << "b" << QStringList() << int(ExitChanged)
        << "jvd: the two ends disagree: on %A the reflection at sample 120 rises (an open), on %B the one at sample "
           "196 falls (a short); one fault looks the same from both ends"
        << "the two ends disagree";
    QTest::newRow("a splice taken for the fault from A")
        << -0.3 << -0.3 << splice << 1.0 << 1.0 << "b" << QStringList() << int(ExitChanged)
        << "jvd: the two ends disagree: %A shows the far end at sample 308, 300 samples past its launch pulse"
        << "the two ends disagree";
    QTest::newRow("a length that makes Vp 0.33")
        << -0.9 << -0.9 << none << 1.0 << 0.5 << "b" << QStringList() << int(ExitChanged)
        << "jvd: the two ends disagree: 594.0 m over 300 samples means Vp 0.33, outside 0.4 to 1, what a real cable "
           "has; check the length and that both traces are of this cable"
        << "the two ends disagree";
    // The copy differs from A in its name, title and stored Vp, so the command has to recognise it
    // by its samples.
    QTest::newRow("A's samples in another file")
        << -0.9 << -0.9 << none << 1.0 << 1.0 << "copy" << QStringList() << int(ExitChanged)
        << "jvd: the two ends are the same trace: %A and %B hold the same samples, where B must be the trace taken "
           "at the cable's other end"
        << "the two ends are the same trace";
    QTest::newRow("A for both ends")
        << -0.9 << -0.9 << none << 1.0 << 1.0 << "a" << QStringList() << int(ExitChanged)
        << "jvd: the two ends are the same trace: %A and %A hold the same samples"
        << "the two ends are the same trace";
    // The empty message matches whatever line comes first, so this row rests on the exit code and
    // on the reason given in the last line.
    QTest::newRow("no file B") << -0.9 << -0.9 << none << 1.0 << 1.0 << "missing" << QStringList()
                               << int(ExitFileError) << "" << "a trace cannot be read";
}

// Whenever the two ends give no Vp, --save keeps nothing and says why, with
// every file named as it is, markers such as %1 in its path and all; the
// figures of a location are printed only when both faults were found.
void tst_JvdLocate::nothingKept()
{
    QFETCH(double, gammaA);
    QFETCH(double, gammaB);
    QFETCH(QVector<int>, splices);
    QFETCH(double, farEnd);
    QFETCH(double, lengthFactor);
    QFETCH(QString, fileB);
    QFETCH(QStringList, words);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, why);
    Cable cable;
    cable.delay = 112;
    cable.gammaA = gammaA;
    cable.gammaB = gammaB;
    cable.splices = splices;
    cable.farEnd = farEnd;
    // The percent signs test how messages are put together. Chained QString::arg() calls fill the
    // lowest marker found, including one that came in with an earlier path, so such a path would
    // come out garbled.
    const QString folder = dir.filePath(QString::number(++written) + QStringLiteral("/50%1x %2 %3"));
    QVERIFY(QDir().mkpath(folder));
    const QString a = cable.writeFile(0, folder, QStringLiteral("a%2.jvd"), storedVp, QStringLiteral("from A"));
    // Set before the choice below so that the "missing" row has a path to pass on, with no file
    // behind it.
    QString b = QDir(folder).filePath(QStringLiteral("b%1.jvd"));
    if (fileB == QLatin1String("b"))
        b = cable.writeFile(1, folder, QStringLiteral("b%1.jvd"), storedVp, QStringLiteral("from B"));
    else if (fileB == QLatin1String("flat"))
        QVERIFY(testfiles::writeBytes(b, fixtures::recordText(fixtures::flat(30000)) + "\n<Title>flat"));
    else if (fileB == QLatin1String("copy"))
        b = cable.writeFile(0, folder, QStringLiteral("b%1.jvd"), 660, QStringLiteral("another title"));
    else if (fileB == QLatin1String("a"))
        b = a;
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    // Guards the table itself: the file must exist in all rows but "missing", or a row could pass
    // for the wrong reason.
    QCOMPARE(QFileInfo::exists(b), fileB != QLatin1String("missing"));
    // Both texts are edited in place through pointers. replace() is used because arg() would trip
    // over the markers in the paths.
    for (QString *text : {&message, &why})
        text->replace(QStringLiteral("%A"), QDir::toNativeSeparators(a)).replace(QStringLiteral("%B"), QDir::toNativeSeparators(b));

    const jvdtest::Result r =
        run(cmdLocate, QStringList{QStringLiteral("locate"), a, b, QStringLiteral("--length"),
                                   QString::number(cable.length() * lengthFactor, 'f', 1), QStringLiteral("--save"),
                                   QStringLiteral("Feeder 9")}
                           + words);

    QCOMPARE(r.code, code);
    // Skipping empty parts drops the piece after the final line break, so last() is the last real
    // line.
    const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The explanation may stand on any line. With no output at all this check fails and ends the
    // test, so last() below is not called on an empty list.
    QVERIFY2(std::any_of(lines.begin(), lines.end(), [&message](const QString &line) { return line.startsWith(message); }),
             qPrintable(message + QStringLiteral("\nnot in:\n") + r.err));
    QCOMPARE(lines.last(), QStringLiteral("jvd: cable 'Feeder 9' not saved: ") + why);
    cablestore::Calibration kept;
    QCOMPARE(int(cablestore::find(QStringLiteral("Feeder 9"), &kept).status), int(cablestore::Status::Unknown));
    // Figures are expected when B is a real trace from the other end, A shows a reflection and no
    // sample was named; the one row with words names a sample where nothing starts.
    QCOMPARE(r.out.contains(QStringLiteral("from A:")), gammaA != 0.0 && (fileB == QLatin1String("b")) && words.isEmpty());
}

void tst_JvdLocate::wrongUsage_data()
{
    QTest::addColumn<QStringList>("words");   // %A and %B: the two files
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");         // the start of standard error

    // Two kinds of failure are told apart: words that make no sense give ExitUsage, and files that
    // cannot be used, absent or without a launch pulse, give ExitFileError.
    QTest::newRow("one file") << QStringList{"%A", "--length", "500m"} << int(ExitUsage)
                              << "jvd: give two waveform files: the traces from end A and from end B";
    QTest::newRow("no length") << QStringList{"%A", "%B"} << int(ExitUsage) << "jvd: no length given (--length)";
    QTest::newRow("a length of nothing") << QStringList{"%A", "%B", "--length", "0"} << int(ExitUsage)
                                         << "jvd: the length must be more than 0";
    QTest::newRow("a length in yards") << QStringList{"%A", "%B", "--length", "300yd"} << int(ExitUsage)
                                       << "jvd: '300yd' is not a length";
    // Just the prefix is checked, so the wording for a refused name is left open while the exit
    // code is fixed.
    QTest::newRow("a name with a line break") << QStringList{"%A", "%B", "--length", "500m", "--save", "a\nb"}
                                              << int(ExitUsage) << "jvd: ";
    QTest::newRow("a file not there") << QStringList{"%A", "nowhere.jvd", "--length", "500m"} << int(ExitFileError)
                                      << "jvd: Could not open nowhere.jvd";
    QTest::newRow("a trace without a launch pulse") << QStringList{"%A", "%flat", "--length", "500m"}
                                                    << int(ExitFileError) << "jvd: %flat: no launch pulse";
}

void tst_JvdLocate::wrongUsage()
{
    QFETCH(QStringList, words);
    QFETCH(int, code);
    QFETCH(QString, err);
    QString a;
    QString b;
    QVERIFY(writeEnds(Cable(), &a, &b));
    const QString flat = QDir(QFileInfo(a).path()).filePath(QStringLiteral("flat.jvd"));
    QVERIFY(testfiles::writeBytes(flat, fixtures::recordText(fixtures::flat(30000)) + "\n<Title>flat"));
    // Messages show paths with native separators, so the expected text is converted, while the
    // words passed to the command below keep Qt's forward slashes.
    err.replace(QStringLiteral("%flat"), QDir::toNativeSeparators(flat));
    for (QString &word : words)
        word.replace(QStringLiteral("%A"), a).replace(QStringLiteral("%B"), b).replace(QStringLiteral("%flat"), flat);

    const jvdtest::Result r = run(cmdLocate, QStringList{QStringLiteral("locate")} + words);

    QCOMPARE(r.code, code);
    QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
    // A refused command prints nothing on standard output, so a program reading it never gets half
    // a result.
    QCOMPARE(r.out, QString());
}

// The page of a fault located from both ends: the two traces along the cable,
// the fault marked, the two-ended readouts.
void tst_JvdLocate::reportTwoEnds()
{
    Cable cable;
    QString a;
    QString b;
    QVERIFY(writeEnds(cable, &a, &b));
    const QString page = dir.filePath(QStringLiteral("two-ends.pdf"));
    const QString length = QString::number(cable.length(), 'f', 1);
    // The location is run first because the page must show the same figures; they are taken from
    // the command and not worked out again here.
    const jvdtest::Result located =
        run(cmdLocate, {QStringLiteral("locate"), a, b, QStringLiteral("--length"), length});

    const jvdtest::Result r = run(cmdReport, {QStringLiteral("report"), a, QStringLiteral("-o"), page,
                                              QStringLiteral("--two-ends"), b, QStringLiteral("--length"), length});

    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QVERIFY(QFile::exists(page));
    // pdftotext's ligatures as plain letters, its line breaks as spaces.
    const QString text = pdfpage::text(page).normalized(QString::NormalizationForm_KC).simplified();
    QVERIFY2(text.contains(QStringLiteral("Feeder 3 from the substation")), qPrintable(text));
    const QString fromA = valueOf(located.out, QStringLiteral("from A"));
    // The part before the first comma, compared with the page exactly as the text output words it.
    const QString metresA = fromA.section(QLatin1Char(','), 0, 0);
    const QJsonObject json = QJsonDocument::fromJson(
        run(cmdLocate, {QStringLiteral("locate"), a, b, QStringLiteral("--length"), length, QStringLiteral("--json")})
            .out.toUtf8()).object();
    // The page shows one decimal, so the JSON numbers are formatted that way before they are put
    // into the expected label.
    const auto figure = [&json](const char *key) { return QString::number(json.value(QLatin1String(key)).toDouble(), 'f', 1); };
    const QString mark = QStringLiteral("fault: %1 m (%2 ft) from A, %3 m (%4 ft) from B")
                             .arg(figure("from_a_m"), figure("from_a_ft"), figure("from_b_m"), figure("from_b_ft"));
    // Matching the whole label ties each figure to its end and unit; separate searches would also
    // pass with A and B swapped.
    QVERIFY2(text.contains(mark), qPrintable(mark + "\n" + text));
    QVERIFY2(text.contains(metresA), qPrintable(metresA + "\n" + text));
    QVERIFY2(text.contains(QStringLiteral("a.jvd, from end A")) && text.contains(QStringLiteral("b.jvd, from end B")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Vp of both ends")), qPrintable(text));
}

void tst_JvdLocate::reportRefusesDisagreement_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");

    // %O is end B of another cable whose fault rises from that side, while the A given to the
    // command falls.
    QTest::newRow("ends that disagree") << QStringList{"--two-ends", "%O"} << int(ExitChanged)
                                        << "jvd: the two ends disagree: ";
    QTest::newRow("one trace for both ends") << QStringList{"--two-ends", "%A"} << int(ExitChanged)
                                             << "jvd: the two ends are the same trace: ";
    QTest::newRow("with a baseline") << QStringList{"--two-ends", "%B", "--reference", "%B"} << int(ExitUsage)
                                     << "jvd: --reference does not go with --two-ends";
    QTest::newRow("with a Vp") << QStringList{"--two-ends", "%B", "--vp", "0.6"} << int(ExitUsage)
                               << "jvd: --vp does not go with --two-ends";
    // The test passes --length in every row, so no further words are needed to get a length
    // without --two-ends.
    QTest::newRow("a length alone") << QStringList{} << int(ExitUsage)
                                    << "jvd: --length, --at-a and --at-b go with --two-ends";
    // The first %B stands as a second waveform file next to A, which --two-ends does not allow.
    QTest::newRow("two files and the other end") << QStringList{"%B", "--two-ends", "%B"} << int(ExitUsage)
                                                 << "jvd: give one waveform file, A, with --two-ends B";
}

// No page is written when the two ends do not give one fault, nor for words
// that do not go together.
void tst_JvdLocate::reportRefusesDisagreement()
{
    QFETCH(QStringList, words);
    QFETCH(int, code);
    QFETCH(QString, err);
    Cable cable;
    QString a;
    QString b;
    QVERIFY(writeEnds(cable, &a, &b));
    Cable opposite;
    opposite.gammaB = 0.9;
    QString otherA;
    QString otherB;
    // writeEnds() puts this pair into a folder of its own, so a and b stay as written. Just its
    // end B is used.
    QVERIFY(writeEnds(opposite, &otherA, &otherB));
    for (QString &word : words)
        word.replace(QStringLiteral("%A"), a).replace(QStringLiteral("%B"), b).replace(QStringLiteral("%O"), otherB);
    // One path serves all rows, and it must still be free after each of them.
    const QString page = dir.filePath(QStringLiteral("refused.png"));

    const jvdtest::Result r =
        run(cmdReport, QStringList{QStringLiteral("report"), a, QStringLiteral("-o"), page, QStringLiteral("--length"),
                                   QString::number(cable.length(), 'f', 1)}
                           + words);

    QCOMPARE(r.code, code);
    QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
    // The exit code alone is not enough: a command could write its page first and complain
    // afterwards.
    QVERIFY2(!QFile::exists(page), "a page was written");
}

// Supplies main() and runs the slots. The moc file is included below because a class with Q_OBJECT
// defined in a .cpp file needs its generated code in the same translation unit.
QTEST_MAIN(tst_JvdLocate)
#include "tst_jvdlocate.moc"
