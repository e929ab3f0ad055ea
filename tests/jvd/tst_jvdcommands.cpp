/*
 * Tests the jvd commands by calling their functions with a word list and comparing exit code,
 * standard output and standard error with expected text. Expected values come from the sample
 * table, from helpers that work them out separately, or from figures written into the data rows.
 * Exit code 0 means success, 1 that a file or its content could not be handled, and 2 wrong usage.
 * Setup fills the command table and redirects the configuration folder before any command runs.
 * One temporary folder then serves nearly all tests, so files written by one test are still there
 * for the next.
 */
#include "commands.h"
#include "commandtable.h"
#include "filesizelimit.h"
#include "guicommands.h"
#include "jvdtesthelpers.h"
#include "recordfixtures.h"
#include "samplefiles.h"
#include "testfiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using jvdtest::run;

namespace {

// Lets one test body serve rows for different commands: the first word of the row picks the
// function. An unknown name gives a null pointer, so rows must use names that the table holds.
jvdtest::Command commandNamed(const QString &name)
{
    const commandtable::Command *command = commandtable::find(name);
    return command ? command->run : nullptr;
}

/// One sample step at a Vp, worked out here: unit factor times 2 times Vp,
/// one decimal, rounded up as an error is.
QString stepMetres(double vp) { return jvdtest::errorUp(3.0 * 2 * vp); }
// Worked from its own factor, not converted from the metres already rounded up. At Vp 0.62 the
// step is 12.205 ft, shown as 12.3; converting the rounded 3.8 m would give 12.5.
QString stepFeet(double vp) { return jvdtest::errorUp(9.843 * 2 * vp); }

/// The info block the command must print for a sample file at `path`.
QString infoBlock(const QString &path, const samplefiles::Sample &sample)
{
    // The two results of minmax_element are iterators into this vector, so it has to stay alive
    // and unchanged until they are read in the last two arg() calls.
    const QVector<int> samples = jvdtest::plainSamples(path);
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    // Each arg() call fills the lowest numbers still open, so the calls must follow the numbering:
    // four strings at once, the two cursors, the four distance strings, then the lowest and
    // highest amplitude. A new line in the middle means renumbering the rest.
    return QStringLiteral("file:      %1\n"
                          "title:     %2\n"
                          "vp:        %3\n"
                          "fault:     %4\n"
                          "cursor 1:  %5\n"
                          "cursor 2:  %6\n"
                          "distance:  %7 m \u00b1 %8 m, %9 ft \u00b1 %10 ft\n"
                          "samples:   508\n"
                          "amplitude: %11 to %12\n")
        .arg(QDir::toNativeSeparators(path), sample.title, QString::number(sample.vp, 'f', 2), sample.fault)
        .arg(sample.cursor1)
        .arg(sample.cursor2)
        .arg(sample.metres, stepMetres(sample.vp), sample.feet, stepFeet(sample.vp))
        .arg(*low)
        .arg(*high);
}

// Appends the title after the record, on a line of its own. The title is encoded as UTF-8, so
// other encodings have to be written as raw bytes by the test itself.
QByteArray fileText(const fixtures::Record &record, const QString &title)
{
    return fixtures::recordText(record) + "\n<Title>" + title.toUtf8();
}

/// A good file to stand beside a bad one.
const char goodSample[] = "short-135m.jvd";

} // namespace

// Qt Test runs the slots in the order declared here. A slot named X_data fills the table for X,
// which then runs once for each row. A failed QCOMPARE or QVERIFY returns from the current
// function, so later lines may rely on what earlier checks established.
class tst_JvdCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test function and again before each data row, unlike initTestCase, which
    // runs once.
    void init();

    void info_data();
    void info();
    void infoSeveralFiles();
    void infoJson();
    void infoTitleOfSeveralLines();
    void infoVpError_data();
    void infoVpError();
    void badFile_data();
    void badFile();
    void vp_data();
    void vp();
    void vpRefused_data();
    void vpRefused();
    void vpCursorsInEitherOrder();
    void csv();
    void csvWithVp();
    void csvToFile();
    void csvUnwritable();
    void csvCutShortKeepsOldFile();
    void wrongUsage_data();
    void wrongUsage();
    void help_data();
    void help();
    void optionGivenTwice_data();
    void optionGivenTwice();
    void everyCommandHelp_data();
    void everyCommandHelp();
    void numbersIgnoreLocale();

private:
    // Lives as long as the test object and is deleted with it. It is not emptied between tests or
    // rows, so a test that needs a file to be absent must use a fresh name or remove the file
    // first.
    QTemporaryDir dir;
};

// The table reaches report and fetch as the module gives them to it.
void tst_JvdCommands::initTestCase()
{
    // Has to come before the data functions: everyCommandHelp_data lists the table, and other rows
    // look up report and fetch by name.
    guicommands::provide();
    // The options tried on every command include --save and --remove, which
    // reach the saved cables: never the user's own.
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    // Qt takes the user's configuration folder from this variable on Linux, so it is set before
    // the first command can look for saved settings. The folder itself is not created here.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
}

void tst_JvdCommands::init()
{
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
}

void tst_JvdCommands::info_data()
{
    // The figures of samples/README.md; the distances at the panel's one decimal.
    QTest::addColumn<QString>("kind");
    // One row per sample, named after its kind, so a sample added to the table is tested without a
    // change here.
    for (const samplefiles::Sample &sample : samplefiles::all())
        QTest::newRow(qPrintable(sample.kind)) << sample.kind;
}

void tst_JvdCommands::info()
{
    QFETCH(QString, kind);
    // Looked up again by kind because the row carries only that string, not the sample.
    const samplefiles::Sample &sample = samplefiles::ofKind(kind);
    const QString path = samplefiles::path(sample.file);
    const jvdtest::Result r = run(cmdInfo, {QStringLiteral("info"), path});
    // Standard error is compared before the exit code, so that a failing run shows its message
    // rather than just a number.
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, infoBlock(path, sample));
}

void tst_JvdCommands::infoSeveralFiles()
{
    const samplefiles::Sample &open = samplefiles::ofKind(QStringLiteral("open"));
    const samplefiles::Sample &good = samplefiles::ofKind(QStringLiteral("good"));
    const QString first = samplefiles::path(open.file);
    const QString second = samplefiles::path(good.file);
    const jvdtest::Result r = run(cmdInfo, {QStringLiteral("info"), first, second});
    QCOMPARE(r.code, 0);
    // Each block already ends in a line feed, so the extra one makes a blank line between the two.
    // None follows the last block, and the blocks keep the order of the arguments.
    QCOMPARE(r.out, infoBlock(first, open) + QLatin1Char('\n') + infoBlock(second, good));
}

void tst_JvdCommands::infoJson()
{
    // The order matters: the checks below find each object by its position, 0 for open, 1 for good
    // and 2 for dead short.
    const QVector<samplefiles::Sample> files = {samplefiles::ofKind(QStringLiteral("open")),
                                                samplefiles::ofKind(QStringLiteral("good")),
                                                samplefiles::ofKind(QStringLiteral("dead short"))};
    QStringList arguments = {QStringLiteral("info"), QStringLiteral("--json")};
    for (const samplefiles::Sample &file : files)
        arguments << samplefiles::path(file.file);
    const jvdtest::Result r = run(cmdInfo, arguments);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    // The top level is an array with one object per file, and badFile relies on the same shape
    // when a file is left out.
    QVERIFY(document.isArray());
    const QJsonArray array = document.array();
    QCOMPARE(array.size(), 3);

    const QJsonObject open = array.at(0).toObject();
    const samplefiles::Sample &openFile = files.at(0);
    // The count catches a key that is added or dropped. Fourteen keys are compared by value below,
    // so for the other two this is the only check.
    QCOMPARE(open.keys().size(), 16);
    QCOMPARE(open.value("file").toString(), QDir::toNativeSeparators(samplefiles::path(openFile.file)));
    QCOMPARE(open.value("title").toString(), openFile.title);
    QCOMPARE(open.value("vp").toDouble(), openFile.vp);
    QCOMPARE(open.value("fault").toString(), openFile.fault);
    // The default of -1 keeps a missing or non-numeric key apart from a real code 0, which plain
    // toInt() would return for both.
    QCOMPARE(open.value("fault_code").toInt(-1), openFile.faultCode);
    QCOMPARE(open.value("cursor1").toInt(), openFile.cursor1);
    QCOMPARE(open.value("cursor2").toInt(), openFile.cursor2);
    // The table holds distances as text with one decimal. Turning that into a double gives the
    // same value as the JSON number only if the command writes the rounded figure, not the full
    // product.
    QCOMPARE(open.value("distance_m").toDouble(), openFile.metres.toDouble());
    QCOMPARE(open.value("distance_ft").toDouble(), openFile.feet.toDouble());
    QCOMPARE(open.value("distance_error_m").toDouble(), stepMetres(openFile.vp).toDouble());
    QCOMPARE(open.value("distance_error_ft").toDouble(), stepFeet(openFile.vp).toDouble());
    QCOMPARE(open.value("samples").toInt(), 508);
    const QVector<int> samples = jvdtest::plainSamples(samplefiles::path(openFile.file));
    QCOMPARE(open.value("amplitude_min").toInt(), *std::min_element(samples.begin(), samples.end()));
    QCOMPARE(open.value("amplitude_max").toInt(), *std::max_element(samples.begin(), samples.end()));

    // The other two objects are checked only where they differ in kind: fault text and code, and
    // one number each.
    const QJsonObject good = array.at(1).toObject();
    QCOMPARE(good.value("fault").toString(), files.at(1).fault);
    QCOMPARE(good.value("fault_code").toInt(-1), files.at(1).faultCode);
    QCOMPARE(good.value("distance_m").toDouble(), files.at(1).metres.toDouble());
    const QJsonObject dead = array.at(2).toObject();
    QCOMPARE(dead.value("fault").toString(), files.at(2).fault);
    QCOMPARE(dead.value("fault_code").toInt(-1), files.at(2).faultCode);
    QCOMPARE(dead.value("vp").toDouble(), files.at(2).vp);
}

// A title line followed by more lines keeps its line feed; info shows the
// title on one line, the JSON as it is.
void tst_JvdCommands::infoTitleOfSeveralLines()
{
    fixtures::Record record;
    const QString path = dir.filePath(QStringLiteral("lines.jvd"));
    // Two title lines are written and the last one counts, so the first, in UTF-8 and ending in a
    // carriage return and line feed, must not show. The literal is split before the d because d is
    // a hex digit and would otherwise be read as part of the \xbc escape.
    QVERIFY(testfiles::writeBytes(path, fixtures::recordText(record)
                                         + "<Title>Kabel S\xc3\xbc" "d\r\n<Title>North\nEast\n"));
    const jvdtest::Result text = run(cmdInfo, {QStringLiteral("info"), path});
    QCOMPARE(text.code, 0);
    // Looking for the vp line straight after North proves both that the kept line feed is not
    // printed and that East does not appear between them.
    QVERIFY2(text.out.contains(QStringLiteral("\ntitle:     North\nvp:")), qPrintable(text.out));
    const jvdtest::Result json = run(cmdInfo, {QStringLiteral("info"), QStringLiteral("--json"), path});
    QCOMPARE(json.code, 0);
    QCOMPARE(QJsonDocument::fromJson(json.out.toUtf8()).array().at(0).toObject().value("title").toString(),
             QStringLiteral("North\n"));
}

void tst_JvdCommands::infoVpError_data()
{
    // The short sample: cursors 36 samples apart at Vp 0.62, so 133.9 m with
    // one sample step of 3.72 m (12.205 ft); a Vp error E adds E / 0.62 of it.
    // Errors are rounded up: 3.72 m is shown 3.8 m.
    QTest::addColumn<QStringList>("options");
    // Both units stand in one string because the text output is matched as a whole line, while the
    // two error columns serve the JSON numbers.
    QTest::addColumn<QString>("distance");
    QTest::addColumn<double>("errorMetres");
    QTest::addColumn<double>("errorFeet");
    QTest::newRow("without") << QStringList() << QString::fromUtf8("133.9 m \u00b1 3.8 m, 439.4 ft \u00b1 12.3 ft")
                             << 3.8 << 12.3;
    // An error of 0 is accepted and must give the same figures as no option at all.
    QTest::newRow("0") << QStringList{"--vp-error", "0"}
                       << QString::fromUtf8("133.9 m \u00b1 3.8 m, 439.4 ft \u00b1 12.3 ft") << 3.8 << 12.3;
    // 133.92 m times 0.01 / 0.62 is 2.16 m; with the step of 3.72 m that makes 5.88, shown as 5.9.
    // In feet 7.09 and 12.205 make 19.29, shown as 19.3.
    QTest::newRow("a hundredth") << QStringList{"--vp-error", "0.01"}
                                 << QString::fromUtf8("133.9 m \u00b1 5.9 m, 439.4 ft \u00b1 19.3 ft") << 5.9 << 19.3;
    // Also covers the form with an equals sign and a number without a leading zero. 10.8 m and
    // 3.72 m make 14.52, rounded up to 14.6, where ordinary rounding would give 14.5.
    QTest::newRow("five hundredths") << QStringList{"--vp-error=.05"}
                                     << QString::fromUtf8("133.9 m \u00b1 14.6 m, 439.4 ft \u00b1 47.7 ft") << 14.6
                                     << 47.7;
}

void tst_JvdCommands::infoVpError()
{
    QFETCH(QStringList, options);
    QFETCH(QString, distance);
    QFETCH(double, errorMetres);
    QFETCH(double, errorFeet);
    const QString path = samplefiles::path(QLatin1String(goodSample));
    // The options are put after the file, so this also shows that a command takes them in that
    // place.
    const jvdtest::Result text = run(cmdInfo, QStringList{QStringLiteral("info"), path} + options);
    QCOMPARE(text.code, 0);
    QCOMPARE(text.err, QString());
    QVERIFY2(text.out.contains(QStringLiteral("\ndistance:  ") + distance + QLatin1Char('\n')), qPrintable(text.out));
    const jvdtest::Result json = run(cmdInfo, QStringList{QStringLiteral("info"), QStringLiteral("--json"), path} + options);
    QCOMPARE(json.code, 0);
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).array().at(0).toObject();
    // The distance stays the same in every row: a Vp error widens only the margin.
    QCOMPARE(object.value("distance_m").toDouble(), 133.9);
    QCOMPARE(object.value("distance_error_m").toDouble(), errorMetres);
    QCOMPARE(object.value("distance_error_ft").toDouble(), errorFeet);
}

void tst_JvdCommands::badFile_data()
{
    QTest::addColumn<QByteArray>("bytes");        // written to the bad file; null: no file at all
    // A part of the message, enough to tell one cause from another without fixing the whole
    // wording.
    QTest::addColumn<QString>("reason");

    // The null array here and the empty one in the next row both have size 0, but only this one
    // answers true to isNull(). The test uses that to choose between no file and a file of no
    // bytes.
    QTest::newRow("missing") << QByteArray() << "Could not open";
    QTest::newRow("empty") << QByteArray("") << "is not a Jorvel waveform file";
    QTest::newRow("picture") << testfiles::readAll(QStringLiteral(JORVEL_SAMPLES_DIR "/../docs/measure.png"))
                             << "is not a Jorvel waveform file";
    QByteArray noise(4096, '\0');
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(20261216);
    for (char &c : noise)
        c = char(random.bounded(256));
    QTest::newRow("random bytes") << noise << "is not a Jorvel waveform file";
    const QByteArray sample = testfiles::readAll(samplefiles::path(QLatin1String(goodSample)));
    QByteArray cut;
    // The first 700 lines of a real file: the start is genuine and only the end of the record is
    // lacking, so a check of the opening lines alone would not find it.
    for (const QByteArray &line : sample.split('\n').mid(0, 700))
        cut += line + '\n';
    QTest::newRow("record cut short") << cut << "is not a Jorvel waveform file";
    // Whole copies of the sample are added until the size passes 1 MiB. The content starts like a
    // good file, so the refusal must come from the size.
    QByteArray large;
    while (large.size() <= 1024 * 1024)
        large += sample;
    QTest::newRow("too large") << large << "too large";
}

// A bad file is named on standard error with what is wrong; the good file
// after it is still handled, and the exit code says a file failed.
void tst_JvdCommands::badFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Reports an absent sample by name here, before it could look like a fault in how the good
    // file is handled.
    QVERIFY2(!testfiles::readAll(samplefiles::path(QLatin1String(goodSample))).isEmpty(), "sample missing");
    const QString bad = dir.filePath(QStringLiteral("bad.jvd"));
    // The folder is shared by all rows, so a bad.jvd left by the row before would spoil the
    // missing-file case.
    QFile::remove(bad);
    if (!bytes.isNull())
        QVERIFY(testfiles::writeBytes(bad, bytes));
    const QString good = samplefiles::path(QLatin1String(goodSample));
    const QString badName = QDir::toNativeSeparators(bad);

    const jvdtest::Result info = run(cmdInfo, {QStringLiteral("info"), bad, good});
    QCOMPARE(info.code, 1);
    // Exactly one line for one bad file, and so nothing about the good one.
    QCOMPARE(info.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(info.err.startsWith(QStringLiteral("jvd: ")) && info.err.contains(badName)
                 && info.err.contains(reason),
             qPrintable(info.err));
    // The output must begin with the good file's block: no heading or blank line is left behind
    // for the file that failed before it.
    QVERIFY2(info.out.startsWith(QStringLiteral("file:      ") + QDir::toNativeSeparators(good) + '\n'),
             qPrintable(info.out));
    QVERIFY(info.out.contains(QStringLiteral("distance:  133.9 m \u00b1 3.8 m, 439.4 ft \u00b1 12.3 ft\n")));

    // Here the bad file comes last, the reverse of the run above. The array must still be
    // complete, valid JSON with the one good entry.
    const jvdtest::Result json = run(cmdInfo, {QStringLiteral("info"), QStringLiteral("--json"), good, bad});
    QCOMPARE(json.code, 1);
    QVERIFY(json.err.contains(reason));
    QCOMPARE(QJsonDocument::fromJson(json.out.toUtf8()).array().size(), 1);

    // csv and vp get only the bad file, so standard output must stay empty; not even the CSV
    // header may appear.
    const jvdtest::Result csv = run(cmdCsv, {QStringLiteral("csv"), bad});
    QCOMPARE(csv.code, 1);
    QVERIFY(csv.err.contains(badName) && csv.err.contains(reason));
    QCOMPARE(csv.out, QString());

    const jvdtest::Result vp = run(cmdVp, {QStringLiteral("vp"), bad, QStringLiteral("--length"), QStringLiteral("100m")});
    QCOMPARE(vp.code, 1);
    QVERIFY(vp.err.contains(badName) && vp.err.contains(reason));
    QCOMPARE(vp.out, QString());
}

void tst_JvdCommands::vp_data()
{
    // The cursors of the short sample are 36 steps apart, which is 216 m at Vp 1, so the answer is
    // the length divided by 216. For example, 133.9 m gives 0.6199, printed as 0.62, and 136 m
    // gives 0.6296, printed as 0.63.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("vp");
    QTest::newRow("short, panel distance") << "short-135m.jvd" << "133.9m" << "0.62";
    QTest::newRow("short, panel feet") << "short-135m.jvd" << "439.4ft" << "0.62";
    QTest::newRow("short, true length") << "short-135m.jvd" << "136m" << "0.63";
    QTest::newRow("open, bare metres") << "open-420m.jvd" << "420" << "0.67";
    // This row has a space before the unit, the next one has the unit in capitals, and the one
    // before has no unit and counts as metres.
    QTest::newRow("resistive") << "resistive-880m.jvd" << "880 m" << "0.69";
    QTest::newRow("good, feet") << "good-1450m.jvd" << "4757FT" << "0.66";
    QTest::newRow("dead short") << "deadshort-610m.jvd" << "610m" << "0.56";
    // 216 m and 2.16 m hit the two ends of the range exactly, and both ends are allowed. vpRefused
    // has the lengths just beyond.
    QTest::newRow("highest") << "short-135m.jvd" << "216m" << "1.00";
    QTest::newRow("lowest") << "short-135m.jvd" << "2.16m" << "0.01";
}

void tst_JvdCommands::vp()
{
    QFETCH(QString, file);
    QFETCH(QString, length);
    QFETCH(QString, vp);
    const jvdtest::Result r = run(cmdVp, {QStringLiteral("vp"), samplefiles::path(file), QStringLiteral("--length"), length});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    // The output is the bare number with two decimals and a line feed, without label or unit.
    QCOMPARE(r.out, vp + QLatin1Char('\n'));
}

void tst_JvdCommands::vpRefused_data()
{
    QTest::addColumn<int>("cursor1");
    QTest::addColumn<int>("cursor2");
    QTest::addColumn<QString>("length");
    // Code 1 is for a well-formed request that this file cannot satisfy, 2 for a length that is
    // wrong whatever the file holds.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Fixture cursors 8 and 44, as in the short sample: 216 m at Vp 1.
    QTest::newRow("cursors coincide") << 30 << 30 << "100m" << 1 << "both cursors stand at sample 30";
    // 218 / 216 is 1.009, still above 1 when rounded to two decimals. In the next row 1 / 216 is
    // 0.0046, which would round to 0.00.
    QTest::newRow("Vp above 1") << 8 << 44 << "218m" << 1 << "outside 0.01 to 1";
    QTest::newRow("Vp below 0.01") << 8 << 44 << "1m" << 1 << "outside 0.01 to 1";
    QTest::newRow("zero length") << 8 << 44 << "0m" << 2 << "more than 0";
    // The value starts with a dash but must still be read as the length and refused for its sign,
    // not taken for an option.
    QTest::newRow("negative length") << 8 << 44 << "-133.9m" << 2 << "more than 0";
    QTest::newRow("unknown unit") << 8 << 44 << "133.9yd" << 2 << "not a length";
}

void tst_JvdCommands::vpRefused()
{
    QFETCH(int, cursor1);
    QFETCH(int, cursor2);
    QFETCH(QString, length);
    QFETCH(int, code);
    QFETCH(QString, message);
    fixtures::Record record;
    record.cursor1 = cursor1;
    record.cursor2 = cursor2;
    const QString path = dir.filePath(QStringLiteral("cursors.jvd"));
    QVERIFY(testfiles::writeBytes(path, fileText(record, QStringLiteral("fixture"))));
    const jvdtest::Result r = run(cmdVp, {QStringLiteral("vp"), path, QStringLiteral("--length"), length});
    QCOMPARE(r.code, code);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.startsWith(QStringLiteral("jvd: ")) && r.err.contains(message), qPrintable(r.err));
}

void tst_JvdCommands::vpCursorsInEitherOrder()
{
    // Only the distance between the cursors counts, not which one comes first; a signed difference
    // would give a negative Vp for the second pair.
    for (const auto &[cursor1, cursor2] : {std::pair(8, 44), std::pair(44, 8)}) {
        fixtures::Record record;
        record.cursor1 = cursor1;
        record.cursor2 = cursor2;
        const QString path = dir.filePath(QStringLiteral("order.jvd"));
        QVERIFY(testfiles::writeBytes(path, fileText(record, QStringLiteral("fixture"))));
        const jvdtest::Result r = run(cmdVp, {QStringLiteral("vp"), path, QStringLiteral("--length"),
                                              QStringLiteral("133.9m")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("0.62\n"));
    }
}

void tst_JvdCommands::csv()
{
    const QString path = samplefiles::path(QStringLiteral("short-135m.jvd"));
    const jvdtest::Result r = run(cmdCsv, {QStringLiteral("csv"), path});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    // Checked before the split, because SkipEmptyParts would hide a missing line feed at the end.
    QVERIFY(r.out.endsWith(QLatin1Char('\n')));
    const QStringList rows = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One header row and 508 samples, so sample k stands in row k + 1.
    QCOMPARE(rows.size(), 509);
    QCOMPARE(rows.first(), QStringLiteral("sample,amplitude,distance_m,distance_ft"));
    const QVector<int> samples = jvdtest::plainSamples(path);
    // Cursor 1 at sample 8 is the zero point; one sample step is 3.72 m (12.2 ft) at Vp 0.62.
    QCOMPARE(rows.at(1), QStringLiteral("0,%1,-29.8,-97.6").arg(samples.first()));
    // Distances are counted from cursor 1, so samples before it are negative: sample 0 lies 8
    // steps back, -8 times 3.72 is -29.76, shown as -29.8. The last sample is 499 steps on,
    // 1856.28 m, shown as 1856.3.
    QCOMPARE(rows.at(9), QStringLiteral("8,%1,0.0,0.0").arg(samples.at(8)));
    QCOMPARE(rows.at(45), QStringLiteral("44,%1,133.9,439.4").arg(samples.at(44)));
    QCOMPARE(rows.last(), QStringLiteral("507,%1,1856.3,6090.5").arg(samples.last()));
    for (int k = 0; k < samples.size(); ++k)
        QCOMPARE(rows.at(k + 1).section(QLatin1Char(','), 1, 1).toInt(), samples.at(k));
}

void tst_JvdCommands::csvWithVp()
{
    const jvdtest::Result r = run(cmdCsv, {QStringLiteral("csv"), QStringLiteral("--vp"), QStringLiteral("0.5"),
                                           samplefiles::path(QStringLiteral("short-135m.jvd"))});
    QCOMPARE(r.code, 0);
    const QStringList rows = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 509);
    // The given Vp replaces the one in the file. At 0.5 a step is 3 m or 9.843 ft, so 8 steps back
    // are -24.0 m and -78.7 ft, and 499 steps on are 1497.0 m and 4911.7 ft.
    QVERIFY(rows.at(1).endsWith(QStringLiteral(",-24.0,-78.7")));
    QVERIFY(rows.last().endsWith(QStringLiteral(",1497.0,4911.7")));
}

void tst_JvdCommands::csvToFile()
{
    const QString sample = samplefiles::path(QStringLiteral("open-420m.jvd"));
    const jvdtest::Result shown = run(cmdCsv, {QStringLiteral("csv"), sample});
    QCOMPARE(shown.code, 0);
    const QString out = dir.filePath(QStringLiteral("open.csv"));
    // An existing file must be replaced without a question, and none of its text may remain before
    // or after the new rows.
    QVERIFY(testfiles::writeBytes(out, QByteArray("an older file, longer than nothing\n")));
    const jvdtest::Result written = run(cmdCsv, {QStringLiteral("csv"), sample, QStringLiteral("-o"), out});
    QCOMPARE(written.code, 0);
    QCOMPARE(written.out, QString());
    QCOMPARE(written.err, QString());
    // The file must hold the same bytes as the command shows on standard output, and nothing goes
    // to the screen when it is written.
    QCOMPARE(testfiles::readAll(out), shown.out.toUtf8());
}

void tst_JvdCommands::csvUnwritable()
{
    // The parent folder does not exist, and the command must report that rather than create it.
    const QString out = dir.filePath(QStringLiteral("no such folder/out.csv"));
    const jvdtest::Result r = run(cmdCsv, {QStringLiteral("csv"), samplefiles::path(QLatin1String(goodSample)),
                                           QStringLiteral("--output"), out});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("jvd: could not write ") + QDir::toNativeSeparators(out) + ": "),
             qPrintable(r.err));
    QVERIFY(!QFile::exists(out));
}

// A file-size limit cuts the write short: the old file stays as it was.
void tst_JvdCommands::csvCutShortKeepsOldFile()
{
    // A folder of its own, because the listing at the end must show this test's files and no
    // others.
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString out = own.filePath(QStringLiteral("kept.csv"));
    const QByteArray old = "sample,amplitude,distance_m,distance_ft\n0,1,2.0,3.0\n";
    QVERIFY(testfiles::writeBytes(out, old));
    jvdtest::Result r;
    {
        // The CSV has 508 rows of at least 12 bytes each, over 6000 bytes in all, so it cannot fit
        // in 4096. The block ends the limit's life before the checks go on, and the result is
        // declared outside it to survive.
        FileSizeLimit limit(4096);
        QVERIFY2(limit.isActive(), qPrintable(limit.errorString()));
        r = run(cmdCsv, {QStringLiteral("csv"), samplefiles::path(QLatin1String(goodSample)), QStringLiteral("-o"), out});
    }
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("jvd: could not write ")), qPrintable(r.err));
    QCOMPARE(testfiles::readAll(out), old);
    // Hidden files are listed too, so a partly written temporary file left beside the old one
    // would be found, even under a name starting with a dot.
    QCOMPARE(QDir(own.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("kept.csv")});
}

void tst_JvdCommands::wrongUsage_data()
{
    const QString good = samplefiles::path(QLatin1String(goodSample));
    // The whole word list, with the command's name first; wrongUsage uses that word both to find
    // the function and to check the usage line.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("info without file") << QStringList{"info"};
    QTest::newRow("info unknown option") << QStringList{"info", "--csv", good};
    QTest::newRow("info json with value") << QStringList{"info", "--json=yes", good};
    QTest::newRow("info vp error above 1") << QStringList{"info", "--vp-error", "1.5", good};
    // The equals sign ties the negative number to its option, so the refusal concerns the value
    // itself.
    QTest::newRow("info vp error negative") << QStringList{"info", "--vp-error=-0.01", good};
    QTest::newRow("info vp error in percent") << QStringList{"info", good, "--vp-error", "1%"};
    QTest::newRow("info vp error without value") << QStringList{"info", good, "--vp-error"};
    QTest::newRow("csv without file") << QStringList{"csv"};
    QTest::newRow("csv two files") << QStringList{"csv", good, good};
    QTest::newRow("csv vp not a number") << QStringList{"csv", good, "--vp", "fast"};
    // A decimal comma is refused, not read as 0 or 62; numbersIgnoreLocale covers the same rule
    // for a locale that writes commas.
    QTest::newRow("csv vp with comma") << QStringList{"csv", good, "--vp", "0,62"};
    QTest::newRow("csv vp 0") << QStringList{"csv", good, "--vp", "0"};
    QTest::newRow("csv vp above 1") << QStringList{"csv", good, "--vp", "1.5"};
    QTest::newRow("csv output without name") << QStringList{"csv", good, "-o"};
    QTest::newRow("vp without length") << QStringList{"vp", good};
    QTest::newRow("vp without file") << QStringList{"vp", "--length", "100m"};
    QTest::newRow("vp length not a length") << QStringList{"vp", good, "--length", "far"};
    QTest::newRow("vp length zero") << QStringList{"vp", good, "--length", "0"};
    QTest::newRow("vp two files") << QStringList{"vp", good, good, "--length", "100m"};
}

void tst_JvdCommands::wrongUsage()
{
    QFETCH(QStringList, arguments);
    const jvdtest::Result r = run(commandNamed(arguments.first()), arguments);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QString());
    const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line says what is wrong and one shows the usage. This check also guards the two at()
    // calls below against a shorter list.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("jvd: ")), qPrintable(r.err));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("usage: jvd ") + arguments.first() + ' '), qPrintable(r.err));
}

void tst_JvdCommands::help_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("info") << QStringList{"info", "--help"} << "--json";
    // The named file does not exist, yet the exit code must be 0: help is answered before any file
    // is opened.
    QTest::newRow("info -h with file") << QStringList{"info", "-h", "x.jvd"} << "--json";
    QTest::newRow("csv") << QStringList{"csv", "--help"} << "--vp V";
    QTest::newRow("vp") << QStringList{"vp", "--help"} << "--length L";
    // The line feeds and leading spaces are part of the match, so this row also fixes the layout
    // of the exit code list.
    QTest::newRow("fetch exit codes") << QStringList{"fetch", "--help"}
                                      << "\n  2    a wrong option or value, such as a bad range\n"
                                         "  3    some registers failed, or the run stopped early";
}

void tst_JvdCommands::help()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, mentions);
    // Help was asked for, so it goes to standard output with code 0, while wrongUsage expects its
    // usage line on standard error with code 2.
    const jvdtest::Result r = run(commandNamed(arguments.first()), arguments);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    QVERIFY2(r.out.startsWith(QStringLiteral("usage: jvd ") + arguments.first() + ' '), qPrintable(r.out));
    QVERIFY2(r.out.contains(mentions), qPrintable(r.out));
}

void tst_JvdCommands::optionGivenTwice_data()
{
    const QString good = samplefiles::path(QLatin1String(goodSample));
    const QString out = dir.filePath(QStringLiteral("twice.out"));
    QTest::addColumn<QStringList>("arguments");
    // The spelling expected in the message is the one that repeats the option, so -o followed by
    // --output names --output, and the other order names -o.
    QTest::addColumn<QString>("named");

    QTest::newRow("csv --vp") << QStringList{"csv", good, "--vp", "0.5", "--vp", "0.7"} << "--vp";
    QTest::newRow("csv -o and --output") << QStringList{"csv", good, "-o", out, "--output", out} << "--output";
    // Repeating the same value is refused as well; the values are not compared.
    QTest::newRow("vp --length, same value") << QStringList{"vp", good, "--length=100m", "--length=100m"}
                                             << "--length";
    QTest::newRow("reflections --vp") << QStringList{"reflections", "--vp", "0.6", good, "--vp", "0.6"} << "--vp";
    QTest::newRow("report --title") << QStringList{"report", good, "-o", out + ".pdf", "--title", "a", "--title", "b"}
                                    << "--title";
    QTest::newRow("report --output and -o") << QStringList{"report", good, "--output", out + ".pdf", "-o", out}
                                            << "-o";
    QTest::newRow("fetch -p and --port") << QStringList{"fetch", "-p", "/nonexistent/a", "--nv", "1", "-o", out,
                                                        "--port", "/nonexistent/b"}
                                         << "--port";
}

// Which value counts is not for the tool to guess: nothing is read or written.
void tst_JvdCommands::optionGivenTwice()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    const jvdtest::Result r = run(commandNamed(arguments.first()), arguments);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QString());
    const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QStringLiteral("jvd: option %1 given more than once").arg(named));
    // The whole usage line is compared with the table's own text, where wrongUsage checks only its
    // beginning.
    QCOMPARE(lines.at(1), QStringLiteral("usage: ") + commandtable::find(arguments.first())->help().usage);
    // The rows' output paths all come down to these two names, so neither may exist after a
    // refused run.
    for (const char *written : {"twice.out", "twice.out.pdf"})
        QVERIFY2(!QFileInfo::exists(dir.filePath(QLatin1String(written))), written);
}

void tst_JvdCommands::everyCommandHelp_data()
{
    QTest::addColumn<QString>("name");
    // Rows come from the table itself, so a new command is tested as soon as it is listed there.
    for (const commandtable::Command &command : commandtable::all())
        QTest::newRow(command.name) << QString::fromLatin1(command.name);
}

// Every option the command's parser is built from is in its --help, with its
// value's name, and the command itself takes it; every option the help
// lists is one of them.
void tst_JvdCommands::everyCommandHelp()
{
    QFETCH(QString, name);
    const commandtable::Command *command = commandtable::find(name);
    QVERIFY(command);
    QCOMPARE(QLatin1String(command->name), name);
    const cli::CommandHelp help = command->help();
    const jvdtest::Result r = run(command->run, {name, QStringLiteral("--help")});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    QVERIFY2(r.out.startsWith(QStringLiteral("usage: ") + help.usage + QLatin1Char('\n')), qPrintable(r.out));
    const int options = r.out.indexOf(QLatin1String("\nOptions:\n"));
    // Looking from this heading on keeps indented lines above it, such as those of the usage text,
    // out of the option list.
    QVERIFY2(options > 0, qPrintable(r.out));

    QStringList listed;
    // Matches two spaces, one or more option names separated by commas, a value name if there is
    // one, and at least two spaces before the description. From a line starting "  -o, --output
    // FILE  " it takes "-o, --output FILE". Wrapped description lines do not start with a dash
    // after two spaces and are passed over.
    static const QRegularExpression optionLine(QStringLiteral("^  (-[^ ,]+(?:, -[^ ,]+)*(?: [^ -][^ ]*)?)  "));
    for (const QString &line : r.out.mid(options).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = optionLine.match(line);
        if (match.hasMatch())
            listed.append(match.captured(1));
    }
    QStringList known;
    for (const cli::Option &option : cli::allOptions(help)) {
        QStringList names;
        // Names are stored without dashes: a single letter gets one, a longer name two.
        for (const QString &optionName : option.names)
            names.append((optionName.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + optionName);
        // Builds the same form as the pattern captures. An option without a value leaves a space
        // at the end, which trimmed() takes off.
        known.append((names.join(QLatin1String(", ")) + QLatin1Char(' ') + option.valueName).trimmed());

        // Without a file or the other options the command stops, but not at an unknown option.
        for (const QString &typed : qAsConst(names)) {
            // Each spelling is tried alone, followed by a value only if the option takes one. The
            // value is a path inside the temporary folder, so an option that names a file stays in
            // there.
            QStringList words{name, typed};
            if (!option.valueName.isEmpty())
                words << dir.filePath(QStringLiteral("value"));
            const jvdtest::Result tried = run(command->run, words);
            QVERIFY2(!tried.err.contains(QLatin1String("unknown option")), qPrintable(tried.err));
            // Code 0 covers options that are enough by themselves, such as --help; 2 covers the
            // rest, where a file or another option is lacking or the value does not fit.
            QVERIFY2(tried.code == 0 || tried.code == 2, qPrintable(tried.err));
        }
    }
    QVERIFY2(known.contains(QLatin1String("-h, --help")), qPrintable(known.join(QLatin1Char('|'))));
    // Compares order as well as content, so the help must list the options in the order of
    // allOptions().
    QCOMPARE(listed, known);
    // A command not named here is expected to need only the core. One that needs drawing or the
    // instrument has to be added, or its row fails.
    const commandtable::Needs needs = name == QLatin1String("report") ? commandtable::Needs::Drawing
                                      : name == QLatin1String("fetch") ? commandtable::Needs::Instrument
                                                                       : commandtable::Needs::Core;
    QVERIFY(command->needs == needs);
}

void tst_JvdCommands::numbersIgnoreLocale()
{
    // A default-constructed QLocale is the current default, kept here so that it can be put back.
    const QLocale previous;
    // German writes a decimal comma, so a number printed or read through the default locale would
    // show up as 0,62 or be refused.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString path = samplefiles::path(QLatin1String(goodSample));
    const jvdtest::Result info = run(cmdInfo, {QStringLiteral("info"), path});
    const jvdtest::Result csv = run(cmdCsv, {QStringLiteral("csv"), path, QStringLiteral("--vp"), QStringLiteral("0.62")});
    const jvdtest::Result vp = run(cmdVp, {QStringLiteral("vp"), path, QStringLiteral("--length"), QStringLiteral("133.9m")});
    // Put back before the checks, because a failing one returns at once and would leave the German
    // locale set for the rest of the run.
    QLocale::setDefault(previous);
    QVERIFY2(info.out.contains(QStringLiteral("vp:        0.62\n")), qPrintable(info.out));
    QVERIFY2(info.out.contains(QStringLiteral("distance:  133.9 m \u00b1 3.8 m, 439.4 ft \u00b1 12.3 ft\n")),
             qPrintable(info.out));
    QVERIFY2(csv.out.contains(QStringLiteral(",-29.8,-97.6\n")), qPrintable(csv.out.left(200)));
    QCOMPARE(vp.out, QStringLiteral("0.62\n"));
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_JvdCommands)
#include "tst_jvdcommands.moc"
