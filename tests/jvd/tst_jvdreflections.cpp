/*
 * Runs the reflections command in-process through jvdtest::run and checks its exit code, standard
 * output and standard error. The text output goes through readBlocks and readLines, which turn it
 * into Block and Found records; the tests compare these with distances, errors and sizes worked
 * out here independently, and with the command's JSON output. Input comes from the sample files
 * and from records written into one temporary folder that the whole run shares. Three exit codes
 * are told apart: 0 for success, 1 when a file cannot be read, 2 for wrong usage.
 */
#include "commands.h"
#include "jvdtesthelpers.h"
#include "recordfixtures.h"
#include "samplefiles.h"
#include "testfiles.h"
#include "traceshape.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

using jvdtest::run;

namespace {

// One event line of the text output. Distances and errors stay as strings, so a test compares the
// printed digits themselves, rounding and trailing zero included. The order of the fields matters:
// readBlocks fills them by position.
struct Found
{
    QString kind;
    int sample = 0;
    QString metres;
    QString errorMetres;
    QString feet;
    QString errorFeet;
    QString polarity;
    double size = 0.0;
    // Index of the event this one repeats, counted with the launch pulse as 0; -1 when the line
    // carries no echo mark.
    int echoOf = -1;
};

// One file's part of the output. A file with no events is still a block, with its name and an
// empty list.
struct Block
{
    QString file;
    QVector<Found> events;
};

/// The blocks of the text output, one empty line apart: each a line naming
/// its file and the lines of its events, read field by field. Output of any
/// other form fails the test.
QVector<Block> readBlocks(const QString &out)
{
    static const QRegularExpression header(QStringLiteral("^file:      (.+)$"));
    // Nine groups capture, in the order readBlocks uses them: kind, sample, metres, their error,
    // feet, their error, polarity, size, echo. The rho, fault and resistance parts are optional
    // and non-capturing, so they are checked for form but not kept; a capturing group added among
    // them would shift the echo away from number 9.
    static const QRegularExpression form(QStringLiteral(
        "^(launch|reflection) +sample +(\\d+) +(-?\\d+\\.\\d) m \u00b1 +(\\d+\\.\\d) m +(-?\\d+\\.\\d) ft \u00b1 +(\\d+\\.\\d) ft  "
        "(up|down) +size (\\d+\\.\\d\\d)(?:  rho -?\\d+\\.\\d\\d \u00b1 \\d+\\.\\d\\d)?"
        "(?:  (?:dead short|short|resistive short|minor|partial open|open)(?:  .+ \u03a9(?: \\(.+ \u03a9\\))?)?)?"
        "(?:  echo of #(\\d+))?$"));
    QVector<Block> blocks;
    // No output means no blocks and is not a failure: severalFiles relies on it when none of its
    // files can be read. Without this exit the next check would fail on the absent line feed.
    if (out.isEmpty())
        return blocks;
    if (!out.endsWith(QLatin1Char('\n'))) {
        // QVERIFY and QCOMPARE expand to a bare return, which a function with a result cannot use.
        // So the failure is recorded by qFail and an empty result is returned by hand; the calling
        // test goes on until one of its own checks stops it.
        QTest::qFail("the output does not end in a line feed", __FILE__, __LINE__);
        return {};
    }
    // The final line feed is cut first, so that the last block does not end in an empty line of
    // its own. For example "A\n\nB\n" becomes "A\n\nB" and splits into "A" and "B".
    for (const QString &part : out.chopped(1).split(QStringLiteral("\n\n"))) {
        QStringList lines = part.split(QLatin1Char('\n'));
        // takeFirst also removes the file line, so the loop below sees event lines only.
        const QRegularExpressionMatch named = header.match(lines.takeFirst());
        if (!named.hasMatch()) {
            QTest::qFail(qPrintable(QStringLiteral("a block without its file line: '%1'").arg(part)), __FILE__,
                         __LINE__);
            return {};
        }
        Block block{named.captured(1), {}};
        for (const QString &line : qAsConst(lines)) {
            const QRegularExpressionMatch m = form.match(line);
            if (!m.hasMatch()) {
                QTest::qFail(qPrintable(QStringLiteral("line of the wrong form: '%1'").arg(line)), __FILE__, __LINE__);
                return {};
            }
            // Filled by position, so the captures must follow the order of Found's fields. An
            // absent echo part leaves group 9 empty, which becomes -1 here, since toInt would turn
            // it into 0, the launch pulse's index.
            block.events.append({m.captured(1), m.captured(2).toInt(), m.captured(3), m.captured(4), m.captured(5),
                                 m.captured(6), m.captured(7), m.captured(8).toDouble(),
                                 m.captured(9).isEmpty() ? -1 : m.captured(9).toInt()});
        }
        blocks.append(block);
    }
    return blocks;
}

/// The event lines of the text output for the one file at path.
QVector<Found> readLines(const QString &out, const QString &path)
{
    const QVector<Block> blocks = readBlocks(out);
    // The size is tested first, because first() must not be called on an empty list, which is what
    // readBlocks returns after a failure. The command prints paths with native separators, so the
    // expected one is converted too.
    if (blocks.size() != 1 || blocks.first().file != QDir::toNativeSeparators(path)) {
        QTest::qFail(qPrintable(QStringLiteral("not one block for %1: '%2'").arg(path, out)), __FILE__, __LINE__);
        return {};
    }
    return blocks.first().events;
}

/// Metres and feet for a gap in samples, worked out here as the panel does:
/// unit factor times twice the gap times Vp, one decimal.
QString metresFor(int gap, double vp) { return QString::number(3.0 * 2 * gap * vp, 'f', 1); }
// For a gap of 36 samples at Vp 0.5: 9.843 * 2 * 36 * 0.5 = 354.348, shown as "354.3".
QString feetFor(int gap, double vp) { return QString::number(9.843 * 2 * gap * vp, 'f', 1); }

/// The error of a distance from the launch pulse: one sample step, unit
/// factor times 2 times Vp, and vpError / Vp of the distance; rounded up.
QString errorMetresFor(int gap, double vp, double vpError = 0.0)
{
    // With Vp 0.62, a gap of 36 and a Vp error of 0.01: one step is 3.72 m, the Vp's share is 0.01
    // / 0.62 of 133.92 m, or 2.16 m, and the sum of 5.88 is shown as 5.9. Vp is a divisor and must
    // not be 0.
    return jvdtest::errorUp(3.0 * 2 * vp + vpError / vp * 3.0 * 2 * gap * vp);
}
QString errorFeetFor(int gap, double vp, double vpError = 0.0)
{
    // Worked out from the feet factor, not converted from the rounded metres. At Vp 0.62 one step
    // is 12.21 ft, shown as 12.3, while 3.8 m converted would give about 12.5.
    return jvdtest::errorUp(9.843 * 2 * vp + vpError / vp * 9.843 * 2 * gap * vp);
}

/// The size a reflection shows against the launch pulse, read off the samples
/// themselves: the furthest sample from the trace's median within `span` of
/// the reflection, against the highest sample's.
double sizeOnTrace(const QVector<int> &samples, int from, int span)
{
    // Sorted in a copy, because the loop below needs the samples in their order along the trace.
    QVector<int> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    // The median stands for the level of the quiet line, which the few samples of a pulse hardly
    // move. With an even count this takes the upper of the two middle values; an empty trace has
    // none and must not be passed.
    const double median = sorted[sorted.size() / 2];
    double furthest = 0.0;
    // The window is cut off at the end of the trace, so a reflection close to the last sample is
    // measured on what is left.
    for (int k = from; k < std::min(int(samples.size()), from + span); ++k)
        furthest = std::max(furthest, std::abs(samples[k] - median));
    // The distance from the median is taken without its sign, so a dip gives a positive size like
    // a peak. The highest sample must belong to the launch pulse and lie above the median; a flat
    // trace would divide by zero.
    return furthest / (sorted.last() - median);
}

} // namespace

// Qt Test runs the private slots as tests, each once per row of the _data slot of the same name
// where there is one. init is the exception: it runs before each of those runs.
class tst_JvdReflections : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void samples_data();
    void samples();
    void json();
    void vpOption();
    void vpError_data();
    void vpError();
    void flatRecord();
    void echo();
    void badFile_data();
    void badFile();
    void severalFiles_data();
    void severalFiles();
    void wrongUsage_data();
    void wrongUsage();
    void help();

private:
    // Made once for the whole run, so files written by one test or row are still there for the
    // next. Tests must use names of their own, or remove what an earlier row left.
    QTemporaryDir dir;
};

void tst_JvdReflections::init()
{
    // A failure here makes Qt Test skip the test that was about to run, so the tests can use the
    // folder without checking it again.
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
}

void tst_JvdReflections::samples_data()
{
    // Where samples/README.md puts each fault: its sample and, for the
    // resistive short, the cable's open far end at 1200 m as well.
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("vp");
    QTest::addColumn<QVector<int>>("reflections");
    QTest::addColumn<QStringList>("polarities");
    for (const samplefiles::Sample &sample : samplefiles::all()) {
        QVector<int> at;
        QStringList polarities;
        for (const samplefiles::Reflection &reflection : sample.reflections) {
            at << reflection.sample;
            // The command prints polarity as a word, so the expected value is turned into the same
            // word.
            polarities << (reflection.polarity == reflections::Polarity::Up ? QStringLiteral("up")
                                                                            : QStringLiteral("down"));
        }
        QTest::newRow(qPrintable(sample.kind)) << sample.file << sample.vp << at << polarities;
    }
}

// Checks each sample file's text output against the sample table and against the trace itself. The
// launch pulse is checked first, because the distances after it are counted from its sample.
void tst_JvdReflections::samples()
{
    QFETCH(QString, file);
    QFETCH(double, vp);
    QFETCH(QVector<int>, reflections);
    QFETCH(QStringList, polarities);

    const QString path = samplefiles::path(file);
    const jvdtest::Result r = run(cmdReflections, {QStringLiteral("reflections"), path});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    const QVector<Found> lines = readLines(r.out, path);
    // One line more than the reflections, for the launch pulse. The check also guards the indexing
    // below: on a mismatch the test returns before lines.first() or lines[i + 1] is reached.
    QCOMPARE(lines.size(), reflections.size() + 1);

    const Found &launch = lines.first();
    QCOMPARE(launch.kind, QStringLiteral("launch"));
    QCOMPARE(launch.sample, 8);
    QCOMPARE(launch.metres, QStringLiteral("0.0"));
    QCOMPARE(launch.feet, QStringLiteral("0.0"));
    QCOMPARE(launch.errorMetres, QStringLiteral("0.0"));
    QCOMPARE(launch.errorFeet, QStringLiteral("0.0"));
    QCOMPARE(launch.polarity, QStringLiteral("up"));
    QCOMPARE(launch.size, 1.0);

    const QVector<int> samples = jvdtest::plainSamples(path);
    for (int i = 0; i < reflections.size(); ++i) {
        const Found &line = lines[i + 1];
        QCOMPARE(line.kind, QStringLiteral("reflection"));
        QCOMPARE(line.sample, reflections[i]);
        // The gap counts from the launch pulse, not from sample 0. For the short at sample 44 with
        // Vp 0.62: 44 - 8 = 36 samples, and 3.0 * 2 * 36 * 0.62 = 133.92, shown as "133.9".
        QCOMPARE(line.metres, metresFor(line.sample - launch.sample, vp));
        QCOMPARE(line.feet, feetFor(line.sample - launch.sample, vp));
        QCOMPARE(line.errorMetres, errorMetresFor(line.sample - launch.sample, vp));
        QCOMPARE(line.errorFeet, errorFeetFor(line.sample - launch.sample, vp));
        QCOMPARE(line.polarity, polarities[i]);
        // The reported sample is where the reflection begins and its extreme comes later, so the
        // window runs forward from there over 8 samples. This is a plainer measurement than a
        // printed size has to match exactly, hence the tolerance of 0.05.
        const double size = sizeOnTrace(samples, line.sample, 8);
        QVERIFY2(std::abs(line.size - size) < 0.05,
                 qPrintable(QStringLiteral("size %1, the trace shows %2").arg(line.size).arg(size)));
    }
}

// Runs the same file once as text and once with --json, then compares the two event by event, so
// the formats cannot drift apart.
void tst_JvdReflections::json()
{
    const QString path = samplefiles::path(QStringLiteral("resistive-880m.jvd"));
    const jvdtest::Result text = run(cmdReflections, {QStringLiteral("reflections"), path});
    const jvdtest::Result r = run(cmdReflections, {QStringLiteral("reflections"), QStringLiteral("--json"), path});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QVERIFY(document.isArray());
    QCOMPARE(document.array().size(), 1);
    const QJsonObject object = document.array().at(0).toObject();
    // QJsonObject returns its keys sorted, so the expected names stand in alphabetical order
    // whatever order the command writes them in. A new key in the output must be added here and in
    // the event list below.
    QCOMPARE(object.keys(), (QStringList{"events", "file", "vp"}));
    QCOMPARE(object.value(QStringLiteral("file")).toString(), QDir::toNativeSeparators(path));
    QCOMPARE(object.value(QStringLiteral("vp")).toDouble(), 0.69);

    // The same events as the text lines, with the sizes to three decimals.
    const QVector<Found> lines = readLines(text.out, path);
    const QJsonArray events = object.value(QStringLiteral("events")).toArray();
    QCOMPARE(events.size(), 3);
    QCOMPARE(lines.size(), 3);
    for (int i = 0; i < events.size(); ++i) {
        const QJsonObject event = events[i].toObject();
        QCOMPARE(event.keys(), (QStringList{"distance_error_ft", "distance_error_m", "distance_ft", "distance_m",
                                            "echo_of", "fault", "kind", "polarity", "resistance_high_ohm",
                                            "resistance_low_ohm", "resistance_ohm", "rho", "rho_error", "sample",
                                            "size"}));
        // The key has to be there and hold null: a missing key would read as undefined, for which
        // isNull is false.
        QVERIFY(event.value(QStringLiteral("echo_of")).isNull());
        QCOMPARE(lines[i].echoOf, -1);
        QCOMPARE(event.value(QStringLiteral("kind")).toString(), lines[i].kind);
        QCOMPARE(event.value(QStringLiteral("sample")).toInt(), lines[i].sample);
        // The text has one decimal, so equality here means the JSON number is rounded to one
        // decimal as well.
        QCOMPARE(event.value(QStringLiteral("distance_m")).toDouble(), lines[i].metres.toDouble());
        QCOMPARE(event.value(QStringLiteral("distance_ft")).toDouble(), lines[i].feet.toDouble());
        QCOMPARE(event.value(QStringLiteral("distance_error_m")).toDouble(), lines[i].errorMetres.toDouble());
        QCOMPARE(event.value(QStringLiteral("distance_error_ft")).toDouble(), lines[i].errorFeet.toDouble());
        QCOMPARE(event.value(QStringLiteral("polarity")).toString(), lines[i].polarity);
        const double size = event.value(QStringLiteral("size")).toDouble();
        QCOMPARE(QString::number(size, 'f', 2), QString::number(lines[i].size, 'f', 2));
        // Rounding to three decimals and reading back must give the same number, which fails if
        // the size carries more digits.
        QCOMPARE(QString::number(size, 'f', 3).toDouble(), size);
    }
    // The far end lies 290 samples after the launch pulse: 3.0 * 2 * 290 * 0.69 = 1200.6.
    QCOMPARE(events[2].toObject().value(QStringLiteral("distance_m")).toDouble(), 1200.6);
}

void tst_JvdReflections::vpOption()
{
    // The Vp given replaces the stored one in every distance; the samples stay.
    const QString path = samplefiles::path(QStringLiteral("short-135m.jvd"));
    const jvdtest::Result r = run(cmdReflections, {QStringLiteral("reflections"), QStringLiteral("--vp"),
                                                   QStringLiteral("0.5"), path});
    QCOMPARE(r.code, 0);
    const QVector<Found> lines = readLines(r.out, path);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[1].sample, 44);
    // The same 36 samples as with the stored Vp, now 3.0 * 2 * 36 * 0.5 = 108.
    QCOMPARE(lines[1].metres, QStringLiteral("108.0"));
    QCOMPARE(lines[1].feet, QStringLiteral("354.3"));
    // One sample step, 3 m and 9.843 ft, the feet rounded up.
    QCOMPARE(lines[1].errorMetres, QStringLiteral("3.0"));
    QCOMPARE(lines[1].errorFeet, QStringLiteral("9.9"));
}

void tst_JvdReflections::vpError_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<double>("vp");
    QTest::addColumn<double>("vpError");
    // The rows give the options both as separate words and joined by an equals sign, and cover an
    // error applied to the stored Vp as well as to a given one.
    QTest::newRow("stored Vp, a hundredth off") << "resistive-880m.jvd" << QStringList{"--vp-error", "0.01"} << 0.69
                                                << 0.01;
    QTest::newRow("given Vp, two hundredths off") << "open-420m.jvd" << QStringList{"--vp=0.7", "--vp-error=0.02"}
                                                  << 0.7 << 0.02;
    // An error of 0 is accepted and leaves just the one sample step.
    QTest::newRow("none") << "good-1450m.jvd" << QStringList{"--vp-error", "0"} << 0.66 << 0.0;
}

// Each reflection's error grows with its distance; the launch pulse's stays 0.
void tst_JvdReflections::vpError()
{
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QFETCH(double, vp);
    QFETCH(double, vpError);
    const QString path = samplefiles::path(file);
    const jvdtest::Result r = run(cmdReflections, QStringList{QStringLiteral("reflections"), path} + options);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    const QVector<Found> lines = readLines(r.out, path);
    // Without at least one reflection the loop below would check nothing and the test would still
    // pass.
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines[0].errorMetres, QStringLiteral("0.0"));
    QCOMPARE(lines[0].errorFeet, QStringLiteral("0.0"));
    for (const Found &line : lines.mid(1)) {
        const int gap = line.sample - lines[0].sample;
        QCOMPARE(line.metres, metresFor(gap, vp));
        // For the far end of resistive-880m.jvd, 290 samples out, with an error of 0.01: 4.14 m
        // for the step plus 0.01 / 0.69 of 1200.6 m, or 17.4 m, gives 21.54, shown as 21.6.
        QCOMPARE(line.errorMetres, errorMetresFor(gap, vp, vpError));
        QCOMPARE(line.errorFeet, errorFeetFor(gap, vp, vpError));
    }
}

// A trace without a launch pulse is readable but has no events. That counts as success: the text
// is the file line alone, and the JSON entry is there with an empty events array.
void tst_JvdReflections::flatRecord()
{
    fixtures::Record record;
    // The same value at each index, so nothing rises from the level.
    record.sample = [](int) { return quint16(30000); };
    const QString path = dir.filePath(QStringLiteral("flat.jvd"));
    QVERIFY(testfiles::writeBytes(path, fixtures::recordText(record) + "\n<Title>flat"));
    const jvdtest::Result text = run(cmdReflections, {QStringLiteral("reflections"), path});
    QCOMPARE(text.code, 0);
    QCOMPARE(text.out, QStringLiteral("file:      %1\n").arg(QDir::toNativeSeparators(path)));
    QCOMPARE(text.err, QString());
    const jvdtest::Result json = run(cmdReflections, {QStringLiteral("reflections"), QStringLiteral("--json"), path});
    QCOMPARE(json.code, 0);
    const QJsonArray files = QJsonDocument::fromJson(json.out.toUtf8()).array();
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.at(0).toObject().value(QStringLiteral("file")).toString(), QDir::toNativeSeparators(path));
    QCOMPARE(files.at(0).toObject().value(QStringLiteral("events")).toArray().size(), 0);
}

void tst_JvdReflections::echo()
{
    // An open sent back out by the instrument end comes again at twice its
    // delay: listed, and marked as the open's echo.
    traceshape::Scene scene;
    // The negative coefficient turns the pulse over when the instrument end sends it back, which
    // is why the echo is expected as "down" although the open itself goes up.
    scene.sourceGamma = -0.35;
    // One sample is 6.0 * Vp metres, so this puts the open 100 samples after the launch pulse:
    // sample 8 + 100 = 108, and its echo at 8 + 200 = 208.
    scene.discontinuities.push_back({100 * 6.0 * scene.vp, 1.0});
    const traceshape::Trace trace = traceshape::render(scene);
    fixtures::Record record;
    // The trace is captured by reference and must outlive the call to recordText that reads it.
    record.sample = [&trace](int k) { return trace.samples[size_t(k)]; };
    const QString path = dir.filePath(QStringLiteral("echo.jvd"));
    QVERIFY(testfiles::writeBytes(path, fixtures::recordText(record) + "\n<Title>echo"));

    const jvdtest::Result text = run(cmdReflections, {QStringLiteral("reflections"), path});
    QCOMPARE(text.err, QString());
    QCOMPARE(text.code, 0);
    const QVector<Found> lines = readLines(text.out, path);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[1].sample, 108);
    QCOMPARE(lines[1].echoOf, -1);
    QCOMPARE(lines[2].kind, QStringLiteral("reflection"));
    QCOMPARE(lines[2].sample, 208);
    QCOMPARE(lines[2].polarity, QStringLiteral("down"));
    // The launch pulse is number 0, so the open, the first reflection, is number 1.
    QCOMPARE(lines[2].echoOf, 1);
    QVERIFY2(text.out.endsWith(QStringLiteral("  echo of #1\n")), qPrintable(text.out));

    const jvdtest::Result json = run(cmdReflections, {QStringLiteral("reflections"), QStringLiteral("--json"), path});
    QCOMPARE(json.code, 0);
    const QJsonArray events =
        QJsonDocument::fromJson(json.out.toUtf8()).array().at(0).toObject().value(QStringLiteral("events")).toArray();
    QCOMPARE(events.size(), 3);
    QVERIFY(events[0].toObject().value(QStringLiteral("echo_of")).isNull());
    QVERIFY(events[1].toObject().value(QStringLiteral("echo_of")).isNull());
    // The default of -1 makes a null or missing value fail, as it cannot be taken for an index.
    QCOMPARE(events[2].toObject().value(QStringLiteral("echo_of")).toInt(-1), 1);
}

void tst_JvdReflections::badFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A null byte array, as opposed to an empty one, tells badFile to write no file at all.
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a waveform") << QByteArray("# Sample waveforms\n\nFive files.\n");
    // The start of a well-formed record that ends too early, so the reader has to notice the
    // missing rest.
    QTest::newRow("cut short") << fixtures::recordText(fixtures::Record()).left(2000);
}

void tst_JvdReflections::badFile()
{
    QFETCH(QByteArray, bytes);
    const QString bad = dir.filePath(QStringLiteral("bad.jvd"));
    // Rows share the folder, so a file left by another row would otherwise still be there when
    // "missing" runs. The result is ignored, since there may be nothing to remove.
    QFile::remove(bad);
    if (!bytes.isNull())
        QVERIFY(testfiles::writeBytes(bad, bytes));
    const jvdtest::Result r = run(cmdReflections, {QStringLiteral("reflections"), bad});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    // One line feed means one message for the one file, with no usage line, which is kept for
    // wrong usage.
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("jvd: ")) && r.err.contains(QDir::toNativeSeparators(bad)),
             qPrintable(r.err));
}

void tst_JvdReflections::severalFiles_data()
{
    // "missing" and "not a waveform" stand for files that cannot be read;
    // the other names are sample files.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("two") << QStringList() << QStringList{"short-135m.jvd", "resistive-880m.jvd"};
    // A repeated name is not merged: it has to give two equal blocks and two JSON entries.
    QTest::newRow("one file twice") << QStringList() << QStringList{"open-420m.jvd", "open-420m.jvd"};
    // severalFiles reads the expected Vp from the last option, so in rows with --vp its value must
    // come last.
    QTest::newRow("a Vp for all") << QStringList{"--vp", "0.5"}
                                  << QStringList{"good-1450m.jvd", "short-135m.jvd", "deadshort-610m.jvd"};
    QTest::newRow("unreadable ones between") << QStringList()
                                             << QStringList{"missing", "short-135m.jvd", "not a waveform",
                                                            "resistive-880m.jvd"};
    // Here the text output must be empty, while the JSON output must still be a valid, empty
    // array.
    QTest::newRow("none readable") << QStringList{"--vp", "0.7"} << QStringList{"not a waveform", "missing"};
}

// Each readable file gives what it gives alone, in the order given; each
// unreadable one is named on standard error, and the exit code says so.
void tst_JvdReflections::severalFiles()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, files);
    QStringList paths;
    QStringList readable;
    QStringList unreadable;
    for (const QString &file : qAsConst(files)) {
        if (file == QLatin1String("missing")) {
            // Relies on no test writing a file of this name into the shared folder.
            paths << dir.filePath(QStringLiteral("missing.jvd"));
            unreadable << paths.last();
        } else if (file == QLatin1String("not a waveform")) {
            paths << dir.filePath(QStringLiteral("notes.jvd"));
            QVERIFY(testfiles::writeBytes(paths.last(), "# Sample waveforms\n"));
            unreadable << paths.last();
        } else {
            paths << samplefiles::path(file);
            readable << paths.last();
        }
    }
    const QStringList command = QStringList{QStringLiteral("reflections")} + options;
    // A single unreadable file is enough for exit code 1, even though the others are still
    // printed.
    const int code = unreadable.isEmpty() ? 0 : 1;

    const jvdtest::Result text = run(cmdReflections, command + paths);
    QCOMPARE(text.code, code);
    QStringList alone;
    for (const QString &path : qAsConst(readable)) {
        const jvdtest::Result one = run(cmdReflections, command + QStringList{path});
        QCOMPARE(one.code, 0);
        alone << one.out;
    }
    // Each output ends in a line feed, so joining with one more leaves the empty line that
    // separates blocks. With no readable file both sides are empty.
    QCOMPARE(text.out, alone.join(QLatin1Char('\n')));
    const QVector<Block> blocks = readBlocks(text.out);
    QCOMPARE(blocks.size(), readable.size());
    for (int i = 0; i < blocks.size(); ++i) {
        QCOMPARE(blocks[i].file, QDir::toNativeSeparators(readable[i]));
        QVERIFY(!blocks[i].events.isEmpty());
    }
    const QStringList messages = text.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Compared before the loop, so that messages[i] and unreadable[i] pair up one to one, in the
    // order the files were given.
    QCOMPARE(messages.size(), unreadable.size());
    for (int i = 0; i < messages.size(); ++i)
        QVERIFY2(messages[i].startsWith(QStringLiteral("jvd: "))
                     && messages[i].contains(QDir::toNativeSeparators(unreadable[i])),
                 qPrintable(text.err));

    const jvdtest::Result json = run(cmdReflections, command + QStringList{QStringLiteral("--json")} + paths);
    QCOMPARE(json.code, code);
    // The messages must not depend on the output format.
    QCOMPARE(json.err, text.err);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QVERIFY(document.isArray());
    const QJsonArray entries = document.array();
    QCOMPARE(entries.size(), readable.size());
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries[i].toObject();
        QCOMPARE(entry.value(QStringLiteral("file")).toString(), QDir::toNativeSeparators(readable[i]));
        const jvdtest::Result one = run(cmdReflections, command + QStringList{QStringLiteral("--json"), readable[i]});
        // Whole objects are compared, so any field that changed through the company of other files
        // would show up here.
        QCOMPARE(entry, QJsonDocument::fromJson(one.out.toUtf8()).array().at(0).toObject());
        if (options.contains(QLatin1String("--vp")))
            QCOMPARE(entry.value(QStringLiteral("vp")).toDouble(), options.last().toDouble());
    }
}

void tst_JvdReflections::wrongUsage_data()
{
    const QString sample = samplefiles::path(QStringLiteral("open-420m.jvd"));
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no file") << QStringList{};
    QTest::newRow("no file, a Vp") << QStringList{QStringLiteral("--vp"), QStringLiteral("0.6")};
    // The wrong Vp has to be refused once for the command line, not once per file: wrongUsage
    // expects exactly two lines.
    QTest::newRow("vp 0, two files") << QStringList{QStringLiteral("--vp"), QStringLiteral("0"), sample, sample};
    QTest::newRow("vp 0") << QStringList{QStringLiteral("--vp"), QStringLiteral("0"), sample};
    QTest::newRow("vp above 1") << QStringList{QStringLiteral("--vp"), QStringLiteral("1.2"), sample};
    // Numbers take a decimal point whatever the locale; a comma must not be read as 0 or cut the
    // number short.
    QTest::newRow("vp with a comma") << QStringList{QStringLiteral("--vp"), QStringLiteral("0,62"), sample};
    // The option is the last word, so it has no value to take.
    QTest::newRow("vp missing") << QStringList{sample, QStringLiteral("--vp")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--cursors"), QStringLiteral("1,2"), sample};
    QTest::newRow("vp error above 1") << QStringList{QStringLiteral("--vp-error"), QStringLiteral("2"), sample};
    QTest::newRow("vp error with a comma") << QStringList{QStringLiteral("--vp-error"), QStringLiteral("0,01"), sample};
    QTest::newRow("vp error missing") << QStringList{sample, QStringLiteral("--vp-error")};
}

// Wrong usage is refused before anything is printed: standard output stays empty, and standard
// error holds the reason followed by the usage line.
void tst_JvdReflections::wrongUsage()
{
    QFETCH(QStringList, arguments);
    const jvdtest::Result r = run(cmdReflections, QStringList{QStringLiteral("reflections")} + arguments);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QString());
    const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith(QStringLiteral("jvd: ")), qPrintable(r.err));
    // Compared in full, so a change to the command's options has to be made here and in help as
    // well.
    QCOMPARE(lines[1], QStringLiteral("usage: jvd reflections FILE... [--vp V | --cable NAME] [--vp-error E] [--z0 OHMS] [--json]"));
}

// Help that was asked for is a success: the usage goes to standard output with code 0, unlike
// after wrong usage.
void tst_JvdReflections::help()
{
    const jvdtest::Result r = run(cmdReflections, {QStringLiteral("reflections"), QStringLiteral("--help")});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    QVERIFY(r.out.startsWith(QStringLiteral("usage: jvd reflections FILE... [--vp V | --cable NAME] [--vp-error E] [--z0 OHMS] [--json]\n")));
    for (const char *option : {"--vp V", "--vp-error E", "--z0 OHMS", "--json", "-h, --help"})
        QVERIFY2(r.out.contains(QLatin1String(option)), option);
}

// Starts a QCoreApplication without the GUI, so these tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_JvdReflections)
#include "tst_jvdreflections.moc"
