/*
 * Runs the jvd program's compare command on pairs of waveform files and checks its exit code,
 * text, JSON and error output. initTestCase first has the simulator export its waveforms for three
 * seeds into a temporary folder, which the comparisons then read from. A row of compare_data
 * describes two Traces; write() turns each into a file through changed(), so the places of the
 * reflections are known beforehand. compare() checks the text listing against the row, then uses
 * that parsed listing to check the JSON. The exit codes expected are 0 for unchanged, 3 for
 * changed, 1 for an unreadable file and 2 for wrong usage.
 */
#include "jvdtesthelpers.h"
#include "recordfixtures.h"
#include "testfiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr double pi = 3.14159265358979323846;
/// The simulator's noise, one standard deviation in counts.
constexpr double simulatorNoise = 110.0;

/// A trace for a comparison: a cable as the simulator records it with one
/// seed, then changed as a test needs it.
struct Trace
{
    QString cable;              ///< the simulator's export file: "nv004-good-1450m.jvd"
    int seed = 1;               ///< another seed: the same cable with other noise and resting level
    int delay = 0;              ///< the whole record this many samples later
    double gain = 1.0;          ///< scaled about its resting level, as a weaker battery does
    // Compared with the sample number in the finished trace, not in the recording, so a delay does
    // not shift this boundary. A negative value moves nothing.
    int movedFrom = -1;         ///< everything from this sample on ...
    int movedBy = 0;            ///< ... this many samples later
    /// Reflections added: where each starts, and how many noise deviations
    /// its peak stands off (negative: down).
    QVector<QPair<int, double>> added;
};

/// A reflection as a test expects it: "new down 200", "moved up 112 120".
struct Expected
{
    QString change;
    QString polarity;
    // -1 marks a side the reflection is absent from: a new one has no baseline sample, a gone one
    // no current sample.
    int baseline = -1;
    int current = -1;
};

// Splits at single spaces into change, polarity and one or two samples. "moved up 112 120" gives
// baseline 112 and current 120, "new down 200" gives -1 and 200, "gone down 150" gives 150 and -1.
Expected expected(const QString &text)
{
    const QStringList words = text.split(QLatin1Char(' '));
    Expected e{words.value(0), words.value(1)};
    const int first = words.value(2).toInt();
    // With one number given, both sides start from it; the tests below then leave the absent side
    // at -1.
    const int second = words.size() > 3 ? words.value(3).toInt() : first;
    if (e.change != QLatin1String("new"))
        e.baseline = first;
    if (e.change == QLatin1String("new"))
        e.current = first;
    else if (e.change != QLatin1String("gone"))
        e.current = second;
    return e;
}

/// The listing's lines of the text output as "change polarity samples",
/// samples as "b", "c" or "b c".
struct Listed
{
    QString change;
    QString polarity;
    int baseline = -1;
    int current = -1;
    QString metres;
};

QVector<Listed> textListing(const QString &out)
{
    // The second sample is optional because new and gone reflections have only one. Lines of the
    // output that do not fit, such as the result line, are skipped by the caller's loop.
    static const QRegularExpression line(QString::fromUtf8(
        "^(unchanged|moved|new|gone) +(up|down) +sample (\\d+)(?: \u2192 (\\d+))? +(.*) m, "));
    QVector<Listed> listed;
    for (const QString &text : out.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        Listed l;
        l.change = m.captured(1);
        l.polarity = m.captured(2);
        const int first = m.captured(3).toInt();
        // A missing arrow part leaves the capture empty. For a gone reflection this becomes
        // current = -1, in step with expected().
        const int second = m.captured(4).isEmpty() ? -1 : m.captured(4).toInt();
        if (l.change == QLatin1String("new")) {
            l.current = first;
        } else {
            l.baseline = first;
            l.current = second;
        }
        l.metres = m.captured(5);
        listed.append(l);
    }
    return listed;
}

/// Onsets found on two recordings with different noise may differ by a sample.
bool near(int found, int wanted)
{
    // A side that should be absent must really be absent; the one-sample allowance holds only for
    // real positions. Wanted 374 accepts 373 to 375, wanted -1 accepts only a negative number.
    return wanted < 0 ? found < 0 : std::abs(found - wanted) <= 1;
}

// For failure messages only; an absent side shows as -1, so a gone reflection reads "gone down 150
// -1".
QString describe(const QVector<Listed> &listed)
{
    QStringList parts;
    for (const Listed &l : listed)
        parts << QStringLiteral("%1 %2 %3 %4").arg(l.change, l.polarity).arg(l.baseline).arg(l.current);
    return parts.join(QStringLiteral("; "));
}

// Sorts its own copy, so the caller's samples keep their order. values must not be empty; with an
// even count the upper of the two middle values is returned.
double median(QVector<int> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// The raised-cosine edge and decay of a reflection that travelled some way.
double pulse(double t)
{
    if (t < 0.0)
        return 0.0;
    // The half-sample offset makes the edge visible at the onset itself: pulse(0) is about 0.15,
    // pulse(1) 0.85, pulse(2) 0.88, pulse(3) 0.69. The largest sample therefore lies two after the
    // onset and reaches 0.88 of the nominal height, not 1.
    const double u = t + 0.5;
    constexpr double rise = 2.0;
    if (u < rise)
        return 0.5 * (1.0 - std::cos(pi * u / rise));
    return std::exp(-(u - rise) / 4.0);
}

// Builds the finished trace sample by sample, asking for each which recorded sample belongs there.
// The length stays that of the recording, so whatever a delay or move pushes past the end is lost.
QVector<int> changed(const QVector<int> &recorded, const Trace &trace)
{
    const int n = recorded.size();
    const double rest = median(recorded);
    QVector<int> samples(n);
    for (int k = 0; k < n; ++k) {
        // The first samples of a delayed trace have no source and repeat recorded sample 0.
        int from = std::max(0, k - trace.delay);
        // With movedFrom 60 and movedBy 8, sample 60 reads recorded 52 and sample 120 reads 112.
        // Samples 52 to 59 thus appear twice, which fills the gap with more cable noise instead of
        // a step. A delay adds to this: with 3 more, recorded 112 lands at 123.
        if (trace.movedFrom >= 0 && k >= trace.movedFrom)
            from = std::max(0, from - trace.movedBy);
        // Scaling about the resting level keeps that level in place. The noise shrinks along with
        // the signal: at gain 0.8, 110 counts become 88.
        double value = rest + trace.gain * (recorded[from] - rest);
        // Added after shift and gain, so the positions are those of the finished trace and the
        // heights are not scaled. A height of -60 is 6600 counts down, about 5800 at the lowest
        // sample.
        for (const auto &[at, deviations] : trace.added)
            value += deviations * simulatorNoise * pulse(k - at);
        // Clamped while still a double, so the conversion to int stays in range and the result
        // fits an unsigned 16-bit sample.
        samples[k] = int(std::clamp(std::round(value), 0.0, 65535.0));
    }
    return samples;
}

} // namespace

// Lets Qt Test carry a Trace in a data column. The macro has to stand outside the unnamed
// namespace, after the complete type and before its first use in addColumn.
Q_DECLARE_METATYPE(Trace)

class tst_JvdCompare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void compare_data();
    void compare();
    void unreadable_data();
    void unreadable();
    void wrongUsage_data();
    void wrongUsage();
    void help();

private:
    QString recording(const QString &cable, int seed) const;
    QString write(const Trace &trace, const QString &name);

    // Owns the folder with the exported recordings and the files the tests write; QTemporaryDir
    // removes it when the test object is destroyed.
    std::unique_ptr<QTemporaryDir> dir;
};

// Qt Test calls this once before the other slots; if a check fails here, none of the test
// functions run.
void tst_JvdCompare::initTestCase()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY2(dir->isValid(), qPrintable(dir->errorString()));
    // Every stored waveform of the simulator, once for each seed.
    for (const int seed : {1, 2, 3}) {
        const QString folder = dir->filePath(QStringLiteral("seed%1").arg(seed));
        const jvdtest::Result r = jvdtest::runProgram(
            QStringLiteral(JVSIM_BINARY), {QStringLiteral("--seed"), QString::number(seed), QStringLiteral("--export"), folder});
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }
}

// Only builds the path, such as seed2/nv004-good-1450m.jvd in the temporary folder; it does not
// check that the file exists.
QString tst_JvdCompare::recording(const QString &cable, int seed) const
{
    return dir->filePath(QStringLiteral("seed%1/%2").arg(seed).arg(cable));
}

// Returns an empty string when the file could not be written, which the caller has to check. Both
// files of a comparison must exist at once, so they need different names.
QString tst_JvdCompare::write(const Trace &trace, const QString &name)
{
    const QString source = recording(trace.cable, trace.seed);
    const QString path = dir->filePath(name);
    if (!jvdtest::writeWithSamples(source, changed(jvdtest::plainSamples(source), trace), path))
        return QString();
    return path;
}

void tst_JvdCompare::compare_data()
{
    QTest::addColumn<Trace>("baseline");
    QTest::addColumn<Trace>("current");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("listing");
    QTest::addColumn<int>("largestNear");   // where the difference's largest deviation lies; -1: anywhere

    const QString good = QStringLiteral("nv004-good-1450m.jvd");     // its far end at sample 374
    const QString shortCable = QStringLiteral("nv002-short-135m.jvd"); // the short at 44
    const QString resistive = QStringLiteral("nv003-resistive-880m.jvd"); // 221 down, 298 up
    const QString open = QStringLiteral("nv001-open-420m.jvd");      // its open at 112
    const auto trace = [](const QString &cable, int seed) {
        Trace t;
        t.cable = cable;
        t.seed = seed;
        return t;
    };

    // The only row with the same seed on both sides. There the noise cancels in the difference,
    // and compare() leaves out its noise check.
    QTest::newRow("one recording against itself")
        << trace(good, 1) << trace(good, 1) << QStringList() << 0 << QStringList{"unchanged up 374 374"} << -1;
    QTest::newRow("noise only, good cable")
        << trace(good, 1) << trace(good, 2) << QStringList() << 0 << QStringList{"unchanged up 374 374"} << -1;
    QTest::newRow("noise only, two reflections")
        << trace(resistive, 3) << trace(resistive, 1) << QStringList() << 0
        << QStringList{"unchanged down 221 221", "unchanged up 298 298"} << -1;

    // Positions count from the launch pulse: 44 - 8 and 46 - 10 are both 36, so the reflection is
    // unchanged although its sample number differs.
    Trace later = trace(shortCable, 2);
    later.delay = 2;
    later.gain = 0.8;
    QTest::newRow("launch two samples later and weaker")
        << trace(shortCable, 1) << later << QStringList() << 0 << QStringList{"unchanged down 44 46"} << -1;

    Trace up = trace(good, 1);
    up.added = {{200, 5.0}};
    QTest::newRow("new, 5 deviations up")
        << trace(good, 2) << up << QStringList() << 3 << QStringList{"new up 200", "unchanged up 374 374"} << -1;
    Trace down = up;
    down.added = {{200, -5.0}};
    QTest::newRow("new, 5 deviations down")
        << trace(good, 3) << down << QStringList() << 3 << QStringList{"new down 200", "unchanged up 374 374"} << -1;
    // A strong short comes back once more from the instrument end at twice
    // its delay: its echo is no fault of its own.
    Trace shorted = trace(good, 1);
    // The launch pulse is at sample 8, so a short at 100 has a delay of 92 and its echo falls at 8
    // + 2 * 92 = 192. The listing must name the short alone.
    shorted.added = {{100, -60.0}, {192, -20.0}};
    QTest::newRow("new, with its echo")
        << trace(good, 2) << shorted << QStringList() << 3 << QStringList{"new down 100", "unchanged up 374 374"}
        << 101;
    Trace further = trace(good, 3);
    // Short and echo move together by the same rule: the delay is now 102, which puts the echo at
    // 8 + 2 * 102 = 212.
    further.added = {{110, -60.0}, {212, -20.0}};
    QTest::newRow("moved, with its echo") << shorted << further << QStringList() << 3
                                          << QStringList{"moved down 100 110", "unchanged up 374 374"} << -1;

    Trace was = trace(good, 2);
    was.added = {{150, -12.0}};
    QTest::newRow("gone") << was << trace(good, 1) << QStringList() << 3
                          << QStringList{"gone down 150", "unchanged up 374 374"} << 152;

    // The move starts at 60, between the launch pulse at 8 and the open at 112, so only the open
    // is displaced, to 120.
    Trace moved = trace(open, 2);
    moved.movedFrom = 60;
    moved.movedBy = 8;
    QTest::newRow("moved") << trace(open, 1) << moved << QStringList() << 3 << QStringList{"moved up 112 120"} << -1;
    // The tolerance is inclusive: a move of exactly 8 samples passes with a tolerance of 8.
    QTest::newRow("moved, within a wider tolerance")
        << trace(open, 1) << moved << QStringList{"--tolerance", "8"} << 0 << QStringList{"unchanged up 112 120"}
        << -1;
    // The open goes to 112 + 8 + 3 = 123. Measured from the launch pulses, at 8 and 11, it moves
    // from 104 to 112, so 8 samples remain, more than the tolerance of 2.
    QTest::newRow("moved, and launch later")
        << trace(open, 3) << [&] { Trace t = moved; t.delay = 3; return t; }() << QStringList{"--tolerance=2"} << 3
        << QStringList{"moved up 112 123"} << -1;
}

void tst_JvdCompare::compare()
{
    QFETCH(Trace, baseline);
    QFETCH(Trace, current);
    QFETCH(QStringList, options);
    QFETCH(int, code);
    QFETCH(QStringList, listing);
    QFETCH(int, largestNear);
    // Each row overwrites the two files of the row before.
    const QString before = write(baseline, QStringLiteral("baseline.jvd"));
    const QString after = write(current, QStringLiteral("current.jvd"));
    QVERIFY(!before.isEmpty() && !after.isEmpty());

    const QStringList words = QStringList{QStringLiteral("compare"), before, after} + options;
    const jvdtest::Result text = jvdtest::runProgram(QStringLiteral(JVD_BINARY), words);
    // Checked before the exit code, so that a failing run shows the program's own message first.
    QCOMPARE(text.err, QString());
    QCOMPARE(text.code, code);
    const QVector<Listed> listed = textListing(text.out);
    // The sizes must agree before the loop indexes both lists; reflections are matched by their
    // order in the output.
    QVERIFY2(listed.size() == listing.size(), qPrintable(text.out));
    for (int i = 0; i < listing.size(); ++i) {
        const Expected e = expected(listing[i]);
        QVERIFY2(listed[i].change == e.change && listed[i].polarity == e.polarity && near(listed[i].baseline, e.baseline)
                     && near(listed[i].current, e.current),
                 qPrintable(QStringLiteral("wanted %1, found %2").arg(listing.join(QStringLiteral("; ")),
                                                                       describe(listed))));
    }
    // The output ends with a newline, so the last section is empty and the one before it is the
    // final line.
    const QString result = text.out.section(QLatin1Char('\n'), -2, -2);
    if (code == 0)
        QCOMPARE(result, QStringLiteral("result:     unchanged"));
    else
        QVERIFY2(result.startsWith(QStringLiteral("result:     changed: ")), qPrintable(text.out));

    // The same in JSON, with each distance from the file's own launch pulse
    // at the current file's Vp, and the error of one sample step.
    const jvdtest::Result json = jvdtest::runProgram(QStringLiteral(JVD_BINARY), words + QStringList{"--json"});
    QCOMPARE(json.code, code);
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8(), &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QCOMPARE(object.value("changed").toBool(), code == 3);
    const double vp = object.value("vp").toDouble();
    QVERIFY(vp >= 0.3 && vp <= 1.0);
    const int launches[] = {object.value("baseline").toObject().value("launch").toInt(),
                            object.value("current").toObject().value("launch").toInt()};
    // This fixes the baseline launch at sample 8, so a row may give a delay to its current trace
    // only.
    QCOMPARE(launches[0], 8);
    QCOMPARE(launches[1], 8 + current.delay);
    const QJsonArray reflections = object.value("reflections").toArray();
    QCOMPARE(reflections.size(), listed.size());
    for (int i = 0; i < reflections.size(); ++i) {
        const QJsonObject r = reflections[i].toObject();
        QCOMPARE(r.value("change").toString(), listed[i].change);
        QCOMPARE(r.value("polarity").toString(), listed[i].polarity);
        const QString sides[] = {QStringLiteral("baseline_"), QStringLiteral("current_")};
        const int samples[] = {listed[i].baseline, listed[i].current};
        for (int side = 0; side < 2; ++side) {
            // An absent side must have no sample key at all, rather than a key holding -1.
            if (samples[side] < 0) {
                QVERIFY(!r.contains(sides[side] + "sample"));
                continue;
            }
            const int gap = samples[side] - launches[side];
            QCOMPARE(r.value(sides[side] + "sample").toInt(), samples[side]);
            // The expected value goes through text with one decimal, because the program's figure
            // is rounded and an unrounded product would not compare equal. For a reflection at 374
            // with launch 8 the gap is 366; a vp of 0.5 would give 1098.0.
            QCOMPARE(r.value(sides[side] + "distance_m").toDouble(),
                     QString::number(3.0 * 2 * gap * vp, 'f', 1).toDouble());
            // No gap enters here: the error depends on vp alone and is the same for near and far
            // reflections and for both sides.
            QCOMPARE(r.value(sides[side] + "distance_error_m").toDouble(), jvdtest::errorUp(3.0 * 2 * vp).toDouble());
            QCOMPARE(r.value(sides[side] + "distance_error_ft").toDouble(),
                     jvdtest::errorUp(9.843 * 2 * vp).toDouble());
        }
    }
    const QJsonObject difference = object.value("difference").toObject();
    // Two recordings of 110 counts of noise each, the baseline scaled to the
    // current one's size: their difference's noise is about 155 counts times that.
    const double noise = difference.value("noise").toDouble();
    // Independent noise adds in squares, hence the root of two. With a current gain of 0.8 this is
    // about 124 counts, and the check below accepts roughly 93 to 162.
    const double wanted = std::sqrt(2.0) * simulatorNoise * current.gain / baseline.gain;
    if (baseline.seed != current.seed)
        QVERIFY2(noise > 0.75 * wanted && noise < 1.3 * wanted, qPrintable(QString::number(noise)));
    // Only a reflection well above the difference's noise can be checked this way. A height of 12
    // peaks at 12 * 0.88 single-trace deviations, about 7.5 of the difference's; a height of 5
    // gives only about 3.1.
    if (largestNear >= 0) {
        const int at = difference.value("sample").toInt();
        QVERIFY2(std::abs(at - largestNear) <= 3, qPrintable(QString::number(at)));
        QVERIFY2(difference.value("deviations").toDouble() > 5.0, qPrintable(json.out));
    }
}

void tst_JvdCompare::unreadable_data()
{
    // "flat" is a record without a launch pulse, "notes" not a waveform file.
    QTest::addColumn<QString>("baseline");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("named");
    // "good" stands for a simulator recording; the other words are file names in the temporary
    // folder. No test writes missing.jvd, so it stays absent.
    QTest::newRow("baseline missing") << "missing.jvd" << "good" << QStringList{"missing.jvd"};
    QTest::newRow("current not a waveform") << "good" << "notes.jvd" << QStringList{"notes.jvd"};
    // Both files must be reported, the baseline first, and not just the first one that fails.
    QTest::newRow("both bad") << "notes.jvd" << "missing.jvd" << QStringList{"notes.jvd", "missing.jvd"};
    QTest::newRow("current without launch pulse") << "good" << "flat.jvd" << QStringList{"flat.jvd"};
    QTest::newRow("baseline without launch pulse") << "flat.jvd" << "good" << QStringList{"flat.jvd"};
}

void tst_JvdCompare::unreadable()
{
    QFETCH(QString, baseline);
    QFETCH(QString, current);
    QFETCH(QStringList, named);
    QVERIFY(testfiles::writeBytes(dir->filePath(QStringLiteral("notes.jvd")), "a note, not a waveform\n"));
    QVERIFY(!fixtures::writeRecordFile(dir->path(), QStringLiteral("flat.jvd"), fixtures::flat(30000), "flat").isEmpty());
    // Used both for the arguments and for the paths looked for in the messages, so the two cannot
    // drift apart.
    const auto path = [this](const QString &name) {
        return name == QLatin1String("good") ? recording(QStringLiteral("nv004-good-1450m.jvd"), 1) : dir->filePath(name);
    };
    const jvdtest::Result r =
        jvdtest::runProgram(QStringLiteral(JVD_BINARY), {QStringLiteral("compare"), path(baseline), path(current)});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One error line for each bad file, in the order of named; a readable file must not add a
    // line.
    QCOMPARE(lines.size(), named.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(lines[i].startsWith(QStringLiteral("jvd: ")) && lines[i].contains(QDir::toNativeSeparators(path(named[i]))),
                 qPrintable(r.err));
}

void tst_JvdCompare::wrongUsage_data()
{
    QTest::addColumn<QStringList>("arguments");   // "A" and "B" stand for two readable files
    QTest::newRow("one file") << QStringList{"A"};
    QTest::newRow("three files") << QStringList{"A", "B", "A"};
    QTest::newRow("tolerance negative") << QStringList{"A", "B", "--tolerance", "-1"};
    QTest::newRow("tolerance fractional") << QStringList{"A", "B", "--tolerance=1.5"};
    QTest::newRow("tolerance past the record") << QStringList{"A", "B", "--tolerance", "508"};
    // The same value twice is still an error, so repetition itself is refused, not just
    // contradiction.
    QTest::newRow("tolerance twice") << QStringList{"A", "B", "--tolerance", "3", "--tolerance", "3"};
    QTest::newRow("vp 0") << QStringList{"A", "B", "--vp", "0"};
    QTest::newRow("vp error above 1") << QStringList{"A", "B", "--vp-error", "1.5"};
    QTest::newRow("unknown option") << QStringList{"A", "B", "--cursors", "8,44"};
}

void tst_JvdCompare::wrongUsage()
{
    QFETCH(QStringList, arguments);
    // Replaces the letters in place with real recordings of seeds 1 and 2, leaving options as they
    // are. As both files exist, the failure has to come from the usage and not from reading.
    for (QString &word : arguments) {
        if (word == QLatin1String("A") || word == QLatin1String("B"))
            word = recording(QStringLiteral("nv004-good-1450m.jvd"), word == QLatin1String("A") ? 1 : 2);
    }
    const jvdtest::Result r =
        jvdtest::runProgram(QStringLiteral(JVD_BINARY), QStringList{QStringLiteral("compare")} + arguments);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QString());
    const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly two lines: what was wrong, then the usage.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith(QStringLiteral("jvd: ")), qPrintable(r.err));
    QCOMPARE(lines[1], QStringLiteral("usage: jvd compare BASELINE CURRENT [--tolerance N] [--vp V | --cable NAME] [--vp-error E] [--json]"));
}

// jvd lists the command, and the command its exit codes, 3 among them.
void tst_JvdCompare::help()
{
    const jvdtest::Result all = jvdtest::runProgram(QStringLiteral(JVD_BINARY), {QStringLiteral("--help")});
    QCOMPARE(all.code, 0);
    // The leading newline ties the text to the start of a line, so a mention elsewhere in the help
    // does not count.
    QVERIFY2(all.out.contains(QStringLiteral("\n  compare      what changed on a cable since a baseline trace")),
             qPrintable(all.out));
    QVERIFY2(all.out.contains(QStringLiteral("fetch, compare and locate have codes of their own")), qPrintable(all.out));
    const jvdtest::Result one =
        jvdtest::runProgram(QStringLiteral(JVD_BINARY), {QStringLiteral("compare"), QStringLiteral("--help")});
    QCOMPARE(one.code, 0);
    QVERIFY2(one.out.startsWith(QStringLiteral("usage: jvd compare BASELINE CURRENT ")), qPrintable(one.out));
    // The text looked for is also the failure message, so a failing run names what the help lacks.
    for (const char *line : {"\n  0  nothing changed\n", "\n  3  something changed: a reflection moved, is new or is gone, or its rho\n",
                             "--tolerance N", "--vp-error E", "--json"})
        QVERIFY2(one.out.contains(QLatin1String(line)), line);
}

// Makes a main() with a QCoreApplication, so the tests need no display. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_JvdCompare)
#include "tst_jvdcompare.moc"
