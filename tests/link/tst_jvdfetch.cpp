// `jvd fetch` against the simulated instrument on a pseudo-terminal: the
// command run in this process with the link's intervals shortened (one run at
// the real ones), and the built program as a process for Ctrl-C.
#include "fetchcommand.h"
#include "filesizelimit.h"
#include "jvdfile.h"
#include "linkhelpers.h"
#include "modalcatcher.h"
#include "recordcodec.h"
#include "simulatorprocess.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

using linktest::fastByteMs;
using linktest::fastSilenceMs;
using testfiles::entries;
using testfiles::readAll;

namespace {

// What one in-process run of the command leaves behind. fetch() fills it and the tests read it:
// the exit code, then standard error, where all the messages are expected, then standard output.
// Tests that need a separate process, for a signal or a read-only mount, use QProcess instead and
// read the same things from there.
struct Run
{
    // No test expects -1, so a Run that was never filled fails the first check of its code instead
    // of passing for a success.
    int code = -1;
    QString err;
    QString out;
};

// Shortens just the two intervals and leaves every other setting at its default, so a test that
// needs one more changed, such as the terminal flag, alters the returned copy. The silence can be
// given on its own for a test whose instrument needs longer to come back.
FetchSettings fastSettings(int silenceMs = fastSilenceMs)
{
    FetchSettings settings;
    settings.byteMs = fastByteMs;
    settings.silenceMs = silenceMs;
    return settings;
}

// Puts the word "fetch" in front, so callers pass just the options. The call returns when the
// whole run is over, with the simulator answering from its own process meanwhile. Passing a plain
// FetchSettings() runs at the real intervals.
Run fetch(const QStringList &words, const FetchSettings &settings = fastSettings())
{
    // Declared before the two streams, which write into its strings, so it is destroyed after
    // them.
    Run run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.code = runFetch(QStringList{QStringLiteral("fetch")} + words, out, err, settings);
    out.flush();
    err.flush();
    return run;
}

/// Empty when `file` holds the simulator's exported waveform sample for
/// sample, and byte for byte as the window's Save writes it with the title a
/// retrieved waveform gets.
QString differenceFromExport(const QString &file, const QString &exportFolder, const QString &bank, int reg)
{
    // The export is the reference for every waveform check, so it has to be taken while the
    // simulator still holds the waveforms that the fetch is expected to bring.
    const QByteArray exported = linktest::exportedFile(exportFolder, bank, reg);
    if (exported.isEmpty())
        return QStringLiteral("the simulator exported no file for %1 %2").arg(bank).arg(reg);
    // The export is parsed from its bytes while the fetched file goes through load(), so a file
    // that the program itself could not open is reported as such, with the loader's reason.
    const jvdfile::Contents expected = jvdfile::parse(exported);
    const jvdfile::Loaded loaded = jvdfile::load(file);
    if (loaded.error != jvdfile::LoadError::None)
        return QStringLiteral("%1 does not load: %2").arg(file, loaded.reason);
    if (loaded.contents.title != jvdfile::startTitle())
        return QStringLiteral("%1 has the title '%2'").arg(file, loaded.contents.title);
    // Header and samples are compared before the raw bytes so that a failure names the header or a
    // sample number. The byte comparison at the end is the strict one, but it can only give an
    // offset.
    const recordcodec::DecodedRecord ours = recordcodec::decodeRecord(loaded.contents.rawText);
    const recordcodec::DecodedRecord theirs = recordcodec::decodeRecord(expected.rawText);
    if (ours.header != theirs.header)
        return QStringLiteral("%1: the header differs from the export").arg(file);
    // The loop runs over the export's samples. If the fetched file has fewer, value() supplies
    // 0xFFFF in the comparison instead of reading past the end; the message then shows such a
    // missing sample as 0. Samples beyond the export's count are left to the byte comparison.
    for (int k = 0; k < theirs.samples.size(); ++k) {
        if (ours.samples.value(k, 0xFFFF) != theirs.samples.at(k))
            return QStringLiteral("%1: sample %2 is %3, the export has %4")
                .arg(file).arg(k).arg(ours.samples.value(k)).arg(theirs.samples.at(k));
    }
    // The simulator exports the record text of its reply as the window keeps
    // it, so the files differ in their titles alone.
    const QByteArray bytes = readAll(file);
    // Keeps the export up to its title marker, then adds the marker and the start title. What a
    // fetched file should hold is thus built from the simulator's own bytes, not from the decoded
    // record.
    const QByteArray expectedBytes = exported.left(exported.indexOf(jvdfile::titleMarker))
                                     + jvdfile::titleMarker + jvdfile::startTitle().toUtf8();
    if (bytes != expectedBytes) {
        // Finds the first differing byte. When one file is merely the beginning of the other, the
        // loop stops at the shorter length, and that is the position reported.
        int at = 0;
        while (at < bytes.size() && at < expectedBytes.size() && bytes.at(at) == expectedBytes.at(at))
            ++at;
        return QStringLiteral("%1 differs from the export with the title %2 from byte %3 on")
            .arg(file, jvdfile::startTitle()).arg(at);
    }
    // Empty means no difference. Callers test isEmpty() and print the text otherwise.
    return QString();
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a _data slot of the same name
// exists, with init() before and cleanup() after each row. Every row therefore has its own folder,
// box catcher and simulator. The simulator is started by the tests themselves, not by init(),
// because some need other options and some must work with none.
class tst_JvdFetch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cleanArchive_data();
    void cleanArchive();
    void refusedRegister_data();
    void refusedRegister();
    void hangUpThenSameCommandCompletes();
    void portGoneForGoodStopsTheRun();
    void existingFilesSkipped();
    void forceFetchesAgain();
    void forcedRunLeftShort();
    void markersInFolderName_data();
    void markersInFolderName();
    void allPresentNeedsNoPort();
    void interruptLeavesCompleteFiles();
    void unopenablePort();
    void folderCannotBeMade();
    void folderTriedBeforeTheLink_data();
    void folderTriedBeforeTheLink();
    void nothingWrittenLeavesNothing();
    void badRange_data();
    void badRange();
    void usageError_data();
    void usageError();
    void cutWriteStopsTheRun();
    void progressOnTerminal();

private:
    // On false the reason is in startError, so callers check it with QVERIFY2 and print that.
    bool startSimulator(const QStringList &options = linktest::fastSimulatorOptions());
    QString seen() const;
    QString exported(const QString &name = QStringLiteral("export"));

    // Null until a test calls startSimulator(). Tests that never start one must not call
    // exported(), which uses it unchecked.
    std::unique_ptr<SimulatorProcess> sim;
    // Holds everything a test writes: archives, exports and files put in the way. Some tests check
    // that it is empty after the run, so they must put nothing of their own in it.
    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<ModalCatcher> boxes;
    QString startError;
};

bool tst_JvdFetch::startSimulator(const QStringList &options)
{
    sim = linktest::startSimulator(options, &startError);
    return sim != nullptr;
}

// Meant for failure messages, so it copes with there being no simulator and then gives an empty
// list.
QString tst_JvdFetch::seen() const
{
    return QStringLiteral("simulator saw: %1").arg(sim ? sim->commandList() : QString());
}

// Has the simulator write the waveforms it holds at this moment into a subfolder of the work
// folder, and returns its path, or an empty string when the command is refused. A test that stores
// new waveforms has to export after storing them, under another name if an earlier export is to
// stay.
QString tst_JvdFetch::exported(const QString &name)
{
    const QString folder = work->filePath(name);
    if (!sim->control(QStringLiteral("export ") + folder))
        return QString();
    return folder;
}

void tst_JvdFetch::initTestCase()
{
#ifndef JVSIM_BINARY
    // A skip in initTestCase() skips every test of the class, so the others need not ask whether
    // there is a simulator.
    QSKIP("the instrument simulator is not built on this platform");
#endif
}

void tst_JvdFetch::init()
{
    // A new folder for each row, so no row finds files of an earlier one; a leftover file would be
    // skipped by the command and change its counts.
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
    // jvd has no boxes to show; one that shows is a fault.
    boxes = std::make_unique<ModalCatcher>();
}

void tst_JvdFetch::cleanup()
{
    // Read before the catcher is destroyed on the next line.
    QCOMPARE(boxes->texts, QStringList());
    boxes.reset();
    // The simulator goes before the folder it exported into.
    sim.reset();
    work.reset();
}

void tst_JvdFetch::cleanArchive_data()
{
    QTest::addColumn<bool>("realIntervals");
    QTest::addColumn<QStringList>("ranges");
    QTest::addColumn<QStringList>("files");
    // The two lists are in different orders. The files are as entries() lists them, nv before vol;
    // the commands are as the instrument gets them, volatile registers first and each bank
    // ascending, whatever the order of the options.
    QTest::addColumn<QString>("commands");

    QTest::newRow("non-volatile and volatile, short intervals")
        << false << QStringList{"--nv", "1-4", "--vol", "7-8"}
        << QStringList{"nv001.jvd", "nv002.jvd", "nv003.jvd", "nv004.jvd", "vol7.jvd", "vol8.jvd"}
        << "VOL 7, VOL 8, NV 1, NV 2, NV 3, NV 4";
    // 10-12, 11 and 9 come together as registers 9 to 12, each asked for once. With volatile 2
    // that makes five files and five commands.
    QTest::newRow("ranges given twice, overlapping")
        << false << QStringList{"--nv", "10-12", "--nv", "11", "--vol", "2", "--nv", "9"}
        << QStringList{"nv009.jvd", "nv010.jvd", "nv011.jvd", "nv012.jvd", "vol2.jvd"}
        << "VOL 2, NV 9, NV 10, NV 11, NV 12";
    QTest::newRow("real intervals at the wire's pace")
        << true << QStringList{"--nv", "3", "--vol", "1"} << QStringList{"nv003.jvd", "vol1.jvd"}
        << "VOL 1, NV 3";
}

void tst_JvdFetch::cleanArchive()
{
    QFETCH(bool, realIntervals);
    QFETCH(QStringList, ranges);
    QFETCH(QStringList, files);
    QFETCH(QString, commands);
    // The simulator's pace and the command's intervals are switched together: real intervals go
    // with a simulator started without the fast options.
    QVERIFY2(startSimulator(realIntervals ? QStringList() : linktest::fastSimulatorOptions()), qPrintable(startError));
    const QString exportFolder = exported();
    QVERIFY(!exportFolder.isEmpty());
    // Neither archive nor archive/new exists yet, so the run has to make both levels.
    const QString archive = work->filePath(QStringLiteral("archive/new"));

    const Run run = fetch(QStringList{"--port", sim->portPath(), "-o", archive} + ranges,
                          realIntervals ? FetchSettings() : fastSettings());

    QVERIFY2(run.code == 0, qPrintable(run.err));
    QCOMPARE(entries(archive), files);
    for (const QString &name : files) {
        const QString bank = name.startsWith(QLatin1String("nv")) ? QStringLiteral("nv") : QStringLiteral("vol");
        // Takes the register from the file name: "nv010.jvd" loses its bank to become "010.jvd",
        // then its last four characters to become "010", which toInt() reads in base 10 as 10.
        // "vol7.jvd" gives 7 in the same way.
        const int reg = name.mid(bank.size()).chopped(4).toInt();
        const QString difference = differenceFromExport(QDir(archive).filePath(name), exportFolder, bank, reg);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    QCOMPARE(sim->commandList(), commands);
    // One plain line per register, in the order fetched, and the summary.
    const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line per register plus the opening line and the summary: eight lines for the six files
    // of the first row. A stray warning or a repeated line would change the count.
    QCOMPARE(lines.size(), files.size() + 2);
    QCOMPARE(lines.first(), QStringLiteral("jvd: fetching %1 registers into %2")
                                .arg(files.size()).arg(QDir::toNativeSeparators(archive)));
    const QStringList order = commands.split(QStringLiteral(", "));
    for (int i = 0; i < files.size(); ++i) {
        // Turns the simulator's name for a register into the one the command prints: "NV 10"
        // without its first three characters gives "NV Slot: 10", "VOL 7" without its first four
        // gives "V Slot: 7".
        const QString name = order.at(i).startsWith(QLatin1String("NV"))
                                 ? QStringLiteral("NV Slot: ") + order.at(i).mid(3)
                                 : QStringLiteral("V Slot: ") + order.at(i).mid(4);
        // The times depend on the machine, so just their form is checked. Name and folder are
        // escaped because a path may hold characters that mean something in an expression; without
        // that, a dot in the folder's name would match any character.
        const QRegularExpression line(QStringLiteral("^%1: %2 \\(%3/%4, \\d+:\\d\\d elapsed, \\d+:\\d\\d left\\)$")
                                          .arg(QRegularExpression::escape(name))
                                          .arg(QRegularExpression::escape(QDir::toNativeSeparators(archive)) + "/\\w+\\.jvd")
                                          .arg(i + 1)
                                          .arg(files.size()));
        QVERIFY2(line.match(lines.at(i + 1)).hasMatch(), qPrintable(lines.at(i + 1)));
    }
    QCOMPARE(lines.last(), QStringLiteral("jvd: fetched %1, skipped 0, failed 0").arg(files.size()));
    // All reports go to standard error; standard output stays empty even for a successful run.
    QCOMPARE(run.out, QString());
}

void tst_JvdFetch::refusedRegister_data()
{
    QTest::addColumn<QString>("fault");
    // The message expected for register 2, or empty when the run should succeed. The test chooses
    // its branch by this.
    QTest::addColumn<QString>("message");

    // A register has the link's whole budget: one try and three retries.
    QTest::newRow("refused 3 times, then answered") << "failfirst 3" << QString();
    // One refusal more than the row above uses up the last of the four tries, so these two rows
    // lie on either side of the limit.
    QTest::newRow("refused 4 times") << "failfirst 4" << "Communication Error: 0";
    QTest::newRow("silent") << "silent" << "Communication Error: 0";
    // The number in the message is the one given to the fault here, and 0 in the rows where no
    // part of a reply arrives.
    QTest::newRow("cut short") << "cut 5000" << "Communication Error: 5000";
}

void tst_JvdFetch::refusedRegister()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QVERIFY2(startSimulator(), qPrintable(startError));
    QVERIFY(sim->control(QStringLiteral("fault nv 2 ") + fault));
    // The next register needs three retries of its own: in one batch with
    // register 2 it would have none left.
    QVERIFY(sim->control(QStringLiteral("fault nv 3 failfirst 3")));
    const QString exportFolder = exported();
    QVERIFY(!exportFolder.isEmpty());
    const QString archive = work->filePath(QStringLiteral("archive"));
    const QStringList words{"--port", sim->portPath(), "--nv", "1-3", "-o", archive};

    const Run run = fetch(words);

    // Four in every row: three refusals and an answer, or one try and three retries that all fail.
    // Fewer would mean giving up early, more would mean that the budget is not kept.
    QCOMPARE(sim->attempts(QStringLiteral("nv"), 2), 4);
    QCOMPARE(sim->attempts(QStringLiteral("nv"), 3), 4);
    // Registers 1 and 3 must be complete in every row, so a failure in the middle neither stops
    // the run nor spoils its neighbours.
    for (int reg : {1, 3}) {
        // The register is padded with zeros to three digits, so 1 gives nv001.jvd.
        const QString file = QDir(archive).filePath(QStringLiteral("nv%1.jvd").arg(reg, 3, 10, QLatin1Char('0')));
        const QString difference = differenceFromExport(file, exportFolder, QStringLiteral("nv"), reg);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    if (message.isEmpty()) {
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(entries(archive), QStringList({"nv001.jvd", "nv002.jvd", "nv003.jvd"}));
        QVERIFY2(run.err.endsWith(QLatin1String("jvd: fetched 3, skipped 0, failed 0\n")), qPrintable(run.err));
        return;
    }
    // Code 3 is for a run that started but did not bring every register; the tests expect 1 when
    // the port or folder cannot be used at all and 2 for wrong arguments.
    QCOMPARE(run.code, 3);
    QCOMPARE(entries(archive), QStringList({"nv001.jvd", "nv003.jvd"}));
    // The failed register takes its place in the count, so it is shown as 2/3 and register 3
    // follows as the third. The leading line break makes sure that the text begins a line.
    QVERIFY2(run.err.contains(QStringLiteral("\nNV Slot: 2: %1 (2/3, ").arg(message)), qPrintable(run.err));
    // The repeated command still says --nv 1-3, because the files of 1 and 3 are there and will be
    // skipped. All values go into one arg() call, so a percent sign in one of them is not taken
    // for a marker of the next.
    const QString tail = QStringLiteral("jvd: fetched 2, skipped 0, failed 1\n"
                                        "  NV Slot: 2: %1\n"
                                        "To go on, run the same command again; it skips the files already in %2:\n"
                                        "  jvd fetch --port %3 --nv 1-3 -o %2\n")
                             .arg(message, QDir::toNativeSeparators(archive), sim->portPath());
    QVERIFY2(run.err.endsWith(tail), qPrintable(run.err));
}

void tst_JvdFetch::hangUpThenSameCommandCompletes()
{
    QVERIFY2(startSimulator(), qPrintable(startError));
    const QString link = sim->portPath();
    // The fault stays on until it is cleared, so every try for register 2 ends in a hang-up.
    QVERIFY(sim->control(QStringLiteral("fault nv 2 hangup 3000")));
    const QString exportFolder = exported();
    QVERIFY(!exportFolder.isEmpty());
    const QString archive = work->filePath(QStringLiteral("archive"));
    const QStringList words{"--port", link, "--nv", "1-3", "-o", archive};
    // Long enough for the instrument to be back under the same name before
    // the link asks again.
    const FetchSettings settings = fastSettings(1000);

    const Run first = fetch(words, settings);

    QCOMPARE(first.code, 3);
    // One hang-up per try. The port has to be opened again after each of them, and after the last
    // one too, or register 3 would be missing below.
    QCOMPARE(sim->events(QStringLiteral("HANGUP")).size(), 4);
    QCOMPARE(entries(archive), QStringList({"nv001.jvd", "nv003.jvd"}));
    QVERIFY2(first.err.contains(QLatin1String("\n  NV Slot: 2: Communication Error: 3000\n")), qPrintable(first.err));

    // Fault and log are both cleared, so the command list checked later is the second run's alone.
    QVERIFY(sim->control(QStringLiteral("fault nv 2 none")));
    sim->clearLog();
    const Run second = fetch(words, settings);

    QVERIFY2(second.code == 0, qPrintable(second.err));
    // Registers 1 and 3 are not asked for again: the same words as before now lead to a single
    // command.
    QCOMPARE(sim->commandList(), QStringLiteral("NV 2"));
    QVERIFY2(second.err.startsWith(QStringLiteral("jvd: fetching 1 register into %1; 2 skipped, their files are there\n")
                                       .arg(QDir::toNativeSeparators(archive))),
             qPrintable(second.err));
    QVERIFY2(second.err.endsWith(QLatin1String("jvd: fetched 1, skipped 2, failed 0\n")), qPrintable(second.err));
    QCOMPARE(entries(archive), QStringList({"nv001.jvd", "nv002.jvd", "nv003.jvd"}));
    // The files of both runs are checked against the one export, which also shows that the second
    // run left those of the first intact.
    for (int reg : {1, 2, 3}) {
        const QString file = QDir(archive).filePath(QStringLiteral("nv%1.jvd").arg(reg, 3, 10, QLatin1Char('0')));
        const QString difference = differenceFromExport(file, exportFolder, QStringLiteral("nv"), reg);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

void tst_JvdFetch::portGoneForGoodStopsTheRun()
{
    QVERIFY2(startSimulator(), qPrintable(startError));
    const QString port = sim->portPath();
    const QString archive = work->filePath(QStringLiteral("archive"));
    // The instrument goes away, and its device with it, when the second
    // register is asked for.
    QVERIFY(sim->control(QStringLiteral("fault nv 2 gone")));

    const Run run = fetch({"--port", port, "--nv", "1-4", "-o", archive});

    QCOMPARE(run.code, 3);
    QCOMPARE(entries(archive), QStringList({"nv001.jvd"}));
    // The link's next attempt finds no port to open and says so at once.
    QVERIFY2(run.err.contains(QLatin1String("\nNV Slot: 2: Unable to Open Serial Port (2/4, ")), qPrintable(run.err));
    // Named as the user gave it.
    const QString tail = QStringLiteral("jvd: the port went away and cannot be opened again: %1: ").arg(port);
    QVERIFY2(run.err.contains(QLatin1Char('\n') + tail), qPrintable(run.err));
    // One fetched, one failed and two never tried add up to the four asked for. Registers that the
    // run did not reach are counted apart from the failed one.
    QVERIFY2(run.err.contains(QLatin1String("\njvd: fetched 1, skipped 0, failed 1, not fetched 2\n"
                                            "  NV Slot: 2: Unable to Open Serial Port\n")),
             qPrintable(run.err));
    // Once the port cannot be opened there is no point in trying the rest, so register 3 must not
    // be mentioned anywhere.
    QVERIFY2(!run.err.contains(QLatin1String("NV Slot: 3")), qPrintable(run.err));
}

void tst_JvdFetch::existingFilesSkipped()
{
    QVERIFY2(startSimulator(), qPrintable(startError));
    const QString archive = work->filePath(QStringLiteral("archive"));
    QVERIFY(QDir().mkpath(archive));
    // Not a waveform at all, so the files can be skipped only because they exist, not for what
    // they hold.
    const QByteArray old("kept as it was\n");
    for (const QString &name : {QStringLiteral("nv002.jvd"), QStringLiteral("vol4.jvd")}) {
        // The file is closed at the end of each pass, so its bytes are on disk before the run.
        QFile file(QDir(archive).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }

    const Run run = fetch({"--port", sim->portPath(), "--nv", "1-3", "--vol", "3-4", "-o", archive});

    QVERIFY2(run.code == 0, qPrintable(run.err));
    // Five registers are asked for and two have files, one in each bank. The three others are
    // fetched in the usual order, volatile first.
    QCOMPARE(sim->commandList(), QStringLiteral("VOL 3, NV 1, NV 3"));
    QCOMPARE(readAll(QDir(archive).filePath("nv002.jvd")), old);
    QCOMPARE(readAll(QDir(archive).filePath("vol4.jvd")), old);
    QCOMPARE(entries(archive), QStringList({"nv001.jvd", "nv002.jvd", "nv003.jvd", "vol3.jvd", "vol4.jvd"}));
    QVERIFY2(run.err.startsWith(QStringLiteral("jvd: fetching 3 registers into %1; 2 skipped, their files are there\n")
                                    .arg(QDir::toNativeSeparators(archive))),
             qPrintable(run.err));
    QVERIFY2(run.err.endsWith(QLatin1String("jvd: fetched 3, skipped 2, failed 0\n")), qPrintable(run.err));
}

void tst_JvdFetch::forceFetchesAgain()
{
    QVERIFY2(startSimulator(), qPrintable(startError));
    const QString exportFolder = exported();
    QVERIFY(!exportFolder.isEmpty());
    const QString archive = work->filePath(QStringLiteral("archive"));
    QVERIFY(QDir().mkpath(archive));
    QFile stale(QDir(archive).filePath(QStringLiteral("nv002.jvd")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("stale\n");
    // Closed by hand because the object lives on for its fileName() below; the text must be
    // written out before the run replaces the file.
    stale.close();
    QVERIFY(sim->control(QStringLiteral("fault nv 3 silent")));

    const Run run = fetch({"--port", sim->portPath(), "--nv", "2-3", "-o", archive, "--force"});

    QCOMPARE(run.code, 3);
    // Register 2 is asked for once although its file exists, and register 3 four times, one try
    // and three retries.
    QCOMPARE(sim->commandList(), QStringLiteral("NV 2, NV 3, NV 3, NV 3, NV 3"));
    const QString difference = differenceFromExport(stale.fileName(), exportFolder, QStringLiteral("nv"), 2);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // The silent register had no file before and must have none now, not even an empty or partial
    // one.
    QCOMPARE(entries(archive), QStringList({"nv002.jvd"}));
    // Going on must not fetch again what --force has just fetched; NV 3 had
    // no file, so no file is left from earlier.
    const QString tail = QStringLiteral("  NV Slot: 3: Communication Error: 0\n"
                                        "To fetch the register this run did not write, run:\n"
                                        "  jvd fetch --port %1 --nv 3 -o %2 --force\n")
                             .arg(sim->portPath(), archive);
    QVERIFY2(run.err.endsWith(tail), qPrintable(run.err));
}

// A visit, then a forced run at the next one that leaves registers
// unwritten: their files are still the first visit's, and the run says so
// and gives the command that fetches exactly those again. Run as printed,
// it leaves every file the second visit's.
void tst_JvdFetch::forcedRunLeftShort()
{
    QVERIFY2(startSimulator(), qPrintable(startError));
    const QString port = sim->portPath();
    const QString archive = work->filePath(QStringLiteral("archive"));
    const Run firstVisit = fetch({"--port", port, "--nv", "1-4", "-o", archive});
    QVERIFY2(firstVisit.code == 0, qPrintable(firstVisit.err));
    // Five entries so that the register number is the index; entry 0 stays unused.
    QByteArray earlier[5];
    for (int reg = 1; reg <= 4; ++reg)
        earlier[reg] = readAll(QDir(archive).filePath(QStringLiteral("nv00%1.jvd").arg(reg)));

    // By the next visit other cables are stored in the same registers.
    for (int reg = 1; reg <= 4; ++reg) {
        // Each register gets values of its own, so a file saved under the wrong number would be
        // noticed: register 1 has length 340 and its fault at 120, register 4 has length 460 and
        // its fault at 210.
        QVERIFY(sim->control(QStringLiteral("store nv %1 length=%2 vp=0.66 fault=short at=%3")
                                 .arg(QString::number(reg), QString::number(300 + 40 * reg),
                                      QString::number(90 + 30 * reg))));
    }
    const QString exportFolder = exported(QStringLiteral("second-visit"));
    QVERIFY(!exportFolder.isEmpty());
    // The check that gives the later ones their meaning: if old and new waveforms were equal,
    // nobody could tell a replaced file from one left alone.
    for (int reg = 1; reg <= 4; ++reg) {
        const QString file = QDir(archive).filePath(QStringLiteral("nv00%1.jvd").arg(reg));
        QVERIFY2(!differenceFromExport(file, exportFolder, QStringLiteral("nv"), reg).isEmpty(),
                 "the second visit's waveform is the first one's");
    }
    QVERIFY(sim->control(QStringLiteral("fault nv 2 silent")));
    QVERIFY(sim->control(QStringLiteral("fault nv 3 silent")));
    // Drops the first visit's four commands, so the list below begins with the forced run.
    sim->clearLog();

    const Run forced = fetch({"--port", port, "--nv", "1-4", "-o", archive, "--force"});

    QCOMPARE(forced.code, 3);
    // Ten commands: one each for registers 1 and 4, four each for the silent 2 and 3.
    QCOMPARE(sim->commandList(), QStringLiteral("NV 1, NV 2, NV 2, NV 2, NV 2, NV 3, NV 3, NV 3, NV 3, NV 4"));
    for (int reg : {1, 4}) {
        const QString file = QDir(archive).filePath(QStringLiteral("nv00%1.jvd").arg(reg));
        const QString difference = differenceFromExport(file, exportFolder, QStringLiteral("nv"), reg);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    // A forced fetch that fails must leave the old file byte for byte. Removing or emptying it
    // before the new waveform has arrived would lose the only copy.
    for (int reg : {2, 3})
        QCOMPARE(readAll(QDir(archive).filePath(QStringLiteral("nv00%1.jvd").arg(reg))), earlier[reg]);
    // Just the two unwritten registers, joined into one range, with --force kept. Without it their
    // old files would make the command skip them; with the full range, 1 and 4 would be fetched a
    // second time.
    const QString printed = QStringLiteral("jvd fetch --port %1 --nv 2-3 -o %2 --force").arg(port, archive);
    const QString tail = QStringLiteral("jvd: fetched 2, skipped 0, failed 2\n"
                                        "  NV Slot: 2: Communication Error: 0\n"
                                        "  NV Slot: 3: Communication Error: 0\n"
                                        "jvd: still from an earlier fetch, these files in %1 were not replaced:\n"
                                        "  NV Slot: 2: nv002.jvd\n"
                                        "  NV Slot: 3: nv003.jvd\n"
                                        "To fetch the registers this run did not write, run:\n"
                                        "  %2\n")
                             .arg(QDir::toNativeSeparators(archive), printed);
    QVERIFY2(forced.err.endsWith(tail), qPrintable(forced.err));

    QVERIFY(sim->control(QStringLiteral("fault nv 2 none")));
    QVERIFY(sim->control(QStringLiteral("fault nv 3 none")));
    sim->clearLog();
    // The command as it was printed, read as a shell reads it.
    QStringList words = QProcess::splitCommand(forced.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last());
    // Both words are taken off because fetch() puts in "fetch" itself and there is no program name
    // to pass.
    QCOMPARE(words.takeFirst(), QStringLiteral("jvd"));
    QCOMPARE(words.takeFirst(), QStringLiteral("fetch"));
    const Run again = fetch(words);

    QVERIFY2(again.code == 0, qPrintable(again.err));
    QCOMPARE(sim->commandList(), QStringLiteral("NV 2, NV 3"));
    QCOMPARE(entries(archive), QStringList({"nv001.jvd", "nv002.jvd", "nv003.jvd", "nv004.jvd"}));
    // All four files now match the second visit's export: 1 and 4 from the forced run, 2 and 3
    // from the printed command.
    for (int reg = 1; reg <= 4; ++reg) {
        const QString file = QDir(archive).filePath(QStringLiteral("nv00%1.jvd").arg(reg));
        const QString difference = differenceFromExport(file, exportFolder, QStringLiteral("nv"), reg);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

void tst_JvdFetch::markersInFolderName_data()
{
    QTest::addColumn<QString>("folder");          // in the test's folder
    QTest::addColumn<QStringList>("present");     // files there before the run
    QTest::addColumn<QString>("fault");           // of NV 2; empty for none
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("lines");       // each a whole line of standard error; %F the folder, %P the port

    QTest::newRow("nothing to fetch")
        << "50%1x" << QStringList{"nv001.jvd", "nv002.jvd"} << QString() << QStringList{"--nv", "1-2"} << 0
        << QStringList{"jvd: nothing to fetch: the files of all 2 registers are in %F (--force fetches them again)"};
    QTest::newRow("one skipped") << "visit %2 of %1" << QStringList{"nv001.jvd"} << QString()
                                 << QStringList{"--nv", "1-2"} << 0
                                 << QStringList{"jvd: fetching 1 register into %F; 1 skipped, its file is there",
                                                "jvd: fetched 1, skipped 1, failed 0"};
    // The row with the most messages that name the folder: the opening line, the list of files not
    // replaced and the command to run. With two markers side by side, a folder put in by one arg()
    // call and followed by another would come out changed.
    QTest::newRow("forced, one failed")
        << "%1%2" << QStringList{"nv001.jvd", "nv002.jvd"} << "silent" << QStringList{"--nv", "1-2", "--force"} << 3
        << QStringList{"jvd: fetching 2 registers into %F",
                       "jvd: still from an earlier fetch, this file in %F was not replaced:", "  NV Slot: 2: nv002.jvd",
                       "  jvd fetch --port %P --nv 2 -o %F --force"};
}

// Markers such as %1 in the folder's name come out as they are in every
// message that names the folder.
void tst_JvdFetch::markersInFolderName()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, present);
    QFETCH(QString, fault);
    QFETCH(QStringList, words);
    QFETCH(int, code);
    QFETCH(QStringList, lines);
    QVERIFY2(startSimulator(), qPrintable(startError));
    // The fault is put on register 2 alone, so in the forced row register 1 is replaced and
    // register 2 keeps its file.
    if (!fault.isEmpty())
        QVERIFY(sim->control(QStringLiteral("fault nv 2 ") + fault));
    const QString archive = work->filePath(folder);
    QVERIFY(QDir().mkpath(archive));
    for (const QString &name : present)
        QVERIFY(testfiles::writeBytes(QDir(archive).filePath(name), "kept as it was\n"));

    const Run run = fetch(QStringList{"--port", sim->portPath(), "-o", archive} + words);

    QCOMPARE(run.code, code);
    // Empty lines are kept, which does no harm, since each expected line is looked for as a whole
    // and in no particular order.
    const QStringList said = run.err.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Uses replace() and markers of its own, because arg() would treat the %1 of the folder's
        // name as a place to fill, the very thing being tested.
        line.replace(QLatin1String("%F"), QDir::toNativeSeparators(archive)).replace(QLatin1String("%P"), sim->portPath());
        QVERIFY2(said.contains(line), qPrintable(line + QStringLiteral("\nnot in:\n") + run.err));
    }
}

void tst_JvdFetch::allPresentNeedsNoPort()
{
    // The work folder serves as the archive, so there is no folder to make.
    const QString archive = work->path();
    for (const QString &name : {QStringLiteral("nv254.jvd"), QStringLiteral("nv255.jvd")}) {
        QFile file(QDir(archive).filePath(name));
        // Opening for writing is enough to create an empty file, and an empty file counts as
        // present too.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // No simulator runs and the port does not exist. Trying to open it would end in code 1, so
    // code 0 shows that the command looked at the files first and left the port alone.
    const Run run = fetch({"--port", "/nonexistent/ttyJV0", "--nv", "254-255", "-o", archive});

    QVERIFY2(run.code == 0, qPrintable(run.err));
    QCOMPARE(run.err, QStringLiteral("jvd: nothing to fetch: the files of all 2 registers are in %1 "
                                     "(--force fetches them again)\n")
                          .arg(QDir::toNativeSeparators(archive)));
}

void tst_JvdFetch::interruptLeavesCompleteFiles()
{
#ifndef JVD_BINARY
    QSKIP("the jvd program is not built");
#else
    // The real intervals and the wire's pace: about four seconds a waveform.
    QVERIFY2(startSimulator(QStringList()), qPrintable(startError));
    const QString exportFolder = exported();
    QVERIFY(!exportFolder.isEmpty());
    // The waits below look for lines in the log from its beginning, so it must hold nothing from
    // before the fetch.
    sim->clearLog();
    const QString archive = work->filePath(QStringLiteral("archive"));
    const QStringList words{"fetch", "--port", sim->portPath(), "--nv", "1-6", "-o", archive};
    QProcess jvd;
    // A process of its own, because the signal would otherwise reach the test program.
    jvd.setProgram(QStringLiteral(JVD_BINARY));
    jvd.setArguments(words);
    jvd.start();
    QVERIFY2(jvd.waitForStarted(), qPrintable(jvd.errorString()));

    // In the middle of the second reply, which takes about two seconds at the
    // wire's pace: the first file is written and reported, and the second
    // register's reply has started.
    QByteArray errSoFar;
    // The text begins the first register's progress line, which shows that its file is done.
    const QByteArray firstDone = "NV Slot: 1: ";
    // Each read empties the pipe, so the pieces are added up; a line that arrives in two parts is
    // still found, and the whole text is there for the checks at the end.
    QTRY_VERIFY2_WITH_TIMEOUT((errSoFar += jvd.readAllStandardError()).contains(firstDone),
                              qPrintable("no progress line for the first register: " + errSoFar), 20000);
    int at = sim->waitForLine(QStringLiteral("TXSTART"), 20000);
    QVERIFY2(at >= 0, qPrintable(seen()));
    // Searching on from at + 1 finds the start of the second reply; from at it would find the
    // first one again.
    at = sim->waitForLine(QStringLiteral("TXSTART"), 20000, at + 1);
    QVERIFY2(at >= 0, qPrintable(seen()));
    // Two replies begun and exactly one ended means that the second is still being sent. If it
    // were over already, the signal would come between registers and the test would check
    // something easier.
    QVERIFY2(sim->events(QStringLiteral("TXEND")).size() == 1, "the second reply was not under way");
    // A result of 0 means that the signal was sent; the process had not vanished before.
    QCOMPARE(::kill(pid_t(jvd.processId()), SIGINT), 0);

    // The run would go on for another 15 s and more.
    QVERIFY2(jvd.waitForFinished(10000), "jvd did not stop");
    const QString err = QString::fromUtf8(errSoFar + jvd.readAllStandardError());
    // A normal exit shows that the program handled the signal and ended by itself. A process
    // killed by it would be reported as a crash.
    QCOMPARE(jvd.exitStatus(), QProcess::NormalExit);
    // 130 is the shell's convention for a program ended by Ctrl-C, 128 plus SIGINT's number 2.
    QVERIFY2(jvd.exitCode() == 130, qPrintable(err));
    QCOMPARE(entries(archive), QStringList({"nv001.jvd"}));
    const QString difference = differenceFromExport(QDir(archive).filePath("nv001.jvd"), exportFolder,
                                                    QStringLiteral("nv"), 1);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Six registers, one of them fetched, leave five. The one cut off by the signal counts as not
    // fetched, not as failed.
    const QString tail = QStringLiteral("jvd: interrupted\n"
                                        "jvd: fetched 1, skipped 0, failed 0, not fetched 5\n"
                                        "To go on, run the same command again; it skips the files already in %1:\n"
                                        "  jvd fetch --port %2 --nv 1-6 -o %1\n")
                             .arg(QDir::toNativeSeparators(archive), sim->portPath());
    QVERIFY2(err.endsWith(tail), qPrintable(err));
    // Nothing more is asked of the instrument.
    QTest::qWait(2500);
    // The second command is the one that was interrupted: it is not tried again, and register 3 is
    // never asked for.
    QCOMPARE(sim->commandList(), QStringLiteral("NV 1, NV 2"));
#endif
}

void tst_JvdFetch::unopenablePort()
{
    const QString archive = work->filePath(QStringLiteral("archive/2026"));

    const Run run = fetch({"--port", "/nonexistent/ttyJV0", "--nv", "1-8", "-o", archive});

    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.startsWith(QLatin1String("jvd: Unable to Open Serial Port: /nonexistent/ttyJV0: ")),
             qPrintable(run.err));
    // A single line: no opening line, no summary and no usage text when the port cannot be opened.
    QVERIFY2(run.err.count(QLatin1Char('\n')) == 1, qPrintable(run.err));
    // The folders made and tried before the port go again with the trial file.
    QCOMPARE(entries(work->path()), QStringList());
}

void tst_JvdFetch::folderCannotBeMade()
{
    // A plain file stands where the archive's parent folder would have to be, so making the folder
    // fails for any user, root included.
    QFile blocker(work->filePath(QStringLiteral("plain-file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString archive = blocker.fileName() + QStringLiteral("/archive");

    // The port does not exist either. That the message is about the folder shows which of the two
    // is tried first.
    const Run run = fetch({"--port", "/nonexistent/ttyJV0", "--vol", "1-8", "-o", archive});

    QCOMPARE(run.code, 1);
    QCOMPARE(run.err, QStringLiteral("jvd: cannot make the folder %1: %2 is a file, not a folder\n")
                          .arg(QDir::toNativeSeparators(archive), QDir::toNativeSeparators(blocker.fileName())));
}

void tst_JvdFetch::folderTriedBeforeTheLink_data()
{
    QTest::addColumn<QString>("folder");    // %1: an empty folder of the test's
    QTest::addColumn<bool>("rootOnly");     // the case is about the permission bits letting root pass
    QTest::addColumn<bool>("readOnly");     // %1 is a read-only mount
    QTest::addColumn<int>("sizeLimit");     // the largest file the program may write; -1 for no limit
    QTest::addColumn<QString>("message");   // %1 as in the folder

    // The permission bits let root make anything anywhere; the system does not.
    QTest::newRow("in /proc, as root") << "/proc/archive" << true << false << -1
                                       << "cannot make the folder /proc/archive: No such file or directory";
    QTest::newRow("/proc itself, as root") << "/proc" << true << false << -1
                                           << "cannot write into the folder /proc: No such file or directory";
    // The bits say no on a read-only mount, but the mount is the reason.
    QTest::newRow("on a read-only mount") << "%1/archive" << false << true << -1
                                          << "cannot make the folder %1/archive: Read-only file system";
    QTest::newRow("a read-only mount itself") << "%1" << false << true << -1
                                              << "cannot write into the folder %1: Read-only file system";
    // The folders are made, the trial file cannot be written: a full disk.
    QTest::newRow("no room for the trial file") << "%1/archive/2026" << false << false << 0
                                                << "cannot write into the folder %1/archive/2026: File too large";
}

// A folder the system refuses is found by trying, before the port is opened,
// with the system's reason where the permission bits have none; what was made
// for the trial goes again.
void tst_JvdFetch::folderTriedBeforeTheLink()
{
#ifndef JVD_BINARY
    QSKIP("the jvd program is not built");
#else
    QFETCH(QString, folder);
    QFETCH(bool, rootOnly);
    QFETCH(bool, readOnly);
    QFETCH(int, sizeLimit);
    QFETCH(QString, message);
    // An ordinary user is turned away by the permission bits, with another message than the one
    // these rows expect.
    if (rootOnly && ::geteuid() != 0)
        QSKIP("the permission bits refuse this user already");
    QVERIFY2(startSimulator(), qPrintable(startError));
    const QString base = work->filePath(QStringLiteral("base"));
    QVERIFY(QDir().mkpath(base));
    // Folder and message name the same base, whose path is known just now, so the marker is filled
    // in here and again in the message before the comparison.
    folder.replace(QLatin1String("%1"), base);
    const QStringList words{"fetch", "--port", sim->portPath(), "--nv", "1", "-o", folder};
    QProcess jvd;
    if (readOnly) {
        // A mount of its own, in a mount namespace of its own.
        jvd.setProgram(QStringLiteral("unshare"));
        // Inside the shell $0 is the base folder and "$@" is the program with its words, so no
        // path is pasted into the script text. exec puts the program in the shell's place, so its
        // exit code is the one seen here. 97 marks a mount that failed and is none of the
        // program's own codes.
        jvd.setArguments(QStringList{"--mount", "sh", "-c",
                                     "mount -t tmpfs -o ro tmpfs \"$0\" || exit 97; exec \"$@\"", base, JVD_BINARY}
                         + words);
    } else {
        jvd.setProgram(QStringLiteral(JVD_BINARY));
        jvd.setArguments(words);
    }
    // The system's reasons in English.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The other variables are kept. Messages are compared word for word, so a translated reason
    // would fail the test.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    jvd.setProcessEnvironment(environment);
    {
        // The program inherits the limit.
        std::unique_ptr<FileSizeLimit> limit;
        // The limit lives until the end of this block: it must be set before the start to be
        // inherited, and is needed here no longer once the program runs.
        if (sizeLimit >= 0) {
            limit = std::make_unique<FileSizeLimit>(rlim_t(sizeLimit));
            QVERIFY2(limit->isActive(), qPrintable(limit->errorString()));
        }
        jvd.start();
        QVERIFY2(jvd.waitForStarted(), qPrintable(jvd.errorString()));
    }
    QVERIFY2(jvd.waitForFinished(30000), "jvd did not end");
    const QByteArray err = jvd.readAllStandardError();
    // Mounting needs rights that the user may not have. Then the program never ran, and the row is
    // skipped instead of counted as a failure.
    if (readOnly && (jvd.exitCode() == 97 || err.startsWith("unshare:")))
        QSKIP(qPrintable("no read-only mount of the test's own here: " + err));

    QCOMPARE(jvd.exitStatus(), QProcess::NormalExit);
    QCOMPARE(jvd.exitCode(), 1);
    message.replace(QLatin1String("%1"), base);
    QCOMPARE(QString::fromUtf8(err), QStringLiteral("jvd: ") + message + QLatin1Char('\n'));
    QCOMPARE(jvd.readAllStandardOutput(), QByteArray());
    // The row for the full disk makes two folders, archive and archive/2026, and both must be
    // gone.
    QCOMPARE(entries(base), QStringList());
    QTest::qWait(200);
    // Gives bytes on their way time to arrive. The simulator must have received none at all, not
    // merely no complete command.
    QVERIFY2(sim->receivedBytes().isEmpty(), qPrintable(seen()));
#endif
}

// A run that writes no file, here because the one register never answers,
// removes the folders it made for it.
void tst_JvdFetch::nothingWrittenLeavesNothing()
{
    QVERIFY2(startSimulator(), qPrintable(startError));
    QVERIFY(sim->control(QStringLiteral("fault nv 4 silent")));
    const QString archive = work->filePath(QStringLiteral("archive/2026"));

    const Run run = fetch({"--port", sim->portPath(), "--nv", "4", "-o", archive});

    QCOMPARE(run.code, 3);
    QCOMPARE(sim->commandList(), QStringLiteral("NV 4, NV 4, NV 4, NV 4"));
    QVERIFY2(run.err.contains(QLatin1String("\njvd: fetched 0, skipped 0, failed 1\n")), qPrintable(run.err));
    // Both archive and archive/2026 are gone. Leaving the outer one would be the likely slip,
    // since it becomes empty only once the inner one is removed.
    QCOMPARE(entries(work->path()), QStringList());
}

void tst_JvdFetch::badRange_data()
{
    QTest::addColumn<QStringList>("ranges");
    QTest::addColumn<QString>("message");

    QTest::newRow("NV 0") << QStringList{"--nv", "0"} << "'0': registers go from 1 to 255";
    QTest::newRow("NV 256") << QStringList{"--nv", "256"} << "'256': registers go from 1 to 255";
    // The first end is good and the second is one too high. The message quotes the range as typed,
    // not just the bad end.
    QTest::newRow("NV 250-256") << QStringList{"--nv", "250-256"} << "'250-256': registers go from 1 to 255";
    QTest::newRow("B below A") << QStringList{"--nv", "9-3"} << "'9-3': the range ends before it begins";
    QTest::newRow("volatile 9") << QStringList{"--vol", "9"} << "'9': registers go from 1 to 8";
    QTest::newRow("volatile 0-2") << QStringList{"--vol", "0-2"} << "'0-2': registers go from 1 to 8";
    // The good range comes first, so these rows show that all ranges are checked before anything
    // is fetched.
    QTest::newRow("good NV, then NV 300") << QStringList{"--nv", "1-3", "--nv", "300"}
                                          << "'300': registers go from 1 to 255";
    QTest::newRow("good NV, bad volatile") << QStringList{"--nv", "1-255", "--vol", "1-9"}
                                           << "'1-9': registers go from 1 to 8";
    QTest::newRow("not a number") << QStringList{"--nv", "a-b"} << "'a-b' is not a register or a range A-B";
    // "-3" looks like an option but follows --nv, so it has to be taken as its value and refused
    // as a range.
    QTest::newRow("negative") << QStringList{"--nv", "-3"} << "'-3' is not a register or a range A-B";
    QTest::newRow("empty") << QStringList{"--vol", ""} << "'' is not a register or a range A-B";
}

void tst_JvdFetch::badRange()
{
    QFETCH(QStringList, ranges);
    QFETCH(QString, message);
    QVERIFY2(startSimulator(), qPrintable(startError));
    const QString archive = work->filePath(QStringLiteral("archive"));

    const Run run = fetch(QStringList{"--port", sim->portPath(), "-o", archive} + ranges);

    QCOMPARE(run.code, 2);
    QCOMPARE(run.err, QStringLiteral("jvd: %1\nusage: jvd fetch --port DEVICE [--nv RANGE] [--vol RANGE] -o DIR "
                                     "[--force]\n").arg(message));
    // Arguments are checked before the folder is tried, so even a folder made and removed again
    // would be too much; here at least nothing may remain.
    QVERIFY2(!QFileInfo::exists(archive), "the folder was made for a bad range");
    QTest::qWait(200);
    // The port is good in this test, so an early opening that sent something would be noticed.
    QVERIFY2(sim->receivedBytes().isEmpty(), qPrintable(seen()));
}

void tst_JvdFetch::usageError_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("message");

    QTest::newRow("no port") << QStringList{"--nv", "1", "-o", "x"} << "no port given (--port)";
    QTest::newRow("no folder") << QStringList{"--port", "p", "--nv", "1"} << "no folder given (-o)";
    QTest::newRow("no registers") << QStringList{"--port", "p", "-o", "x"} << "no registers given (--nv, --vol)";
    // The arguments before it would make a complete command, so the unknown option alone is the
    // reason for refusing.
    QTest::newRow("unknown option") << QStringList{"--port", "p", "--nv", "1", "-o", "x", "--all"}
                                    << "unknown option '--all'";
    QTest::newRow("a word too many") << QStringList{"--port", "p", "--nv", "1", "-o", "x", "y"}
                                     << "unexpected argument 'y'";
    // -p and --port are one option. The message names it as the second use spelled it, and the
    // same value given twice is still refused.
    QTest::newRow("port twice") << QStringList{"--port", "p", "--nv", "1", "-o", "x", "-p", "p"}
                                << "option -p given more than once";
    // The repeated option comes in its long form with an equals sign, after a short -o, so both
    // spellings must be counted together.
    QTest::newRow("folder twice") << QStringList{"-o", "x", "--port", "p", "--nv", "1", "--output=y"}
                                  << "option --output given more than once";
}

void tst_JvdFetch::usageError()
{
    QFETCH(QStringList, words);
    QFETCH(QString, message);

    // No simulator is started and "p" and "x" are mere words: the command has to refuse before it
    // touches a port or folder.
    const Run run = fetch(words);

    QCOMPARE(run.code, 2);
    QCOMPARE(run.err, QStringLiteral("jvd: %1\nusage: jvd fetch --port DEVICE [--nv RANGE] [--vol RANGE] -o DIR "
                                     "[--force]\n").arg(message));
}

void tst_JvdFetch::cutWriteStopsTheRun()
{
    QVERIFY2(startSimulator(), qPrintable(startError));
    const QString archive = work->filePath(QStringLiteral("archive"));
    QVERIFY(QDir().mkpath(archive));
    // Declared outside the block so that the limit is gone before the results are checked.
    Run run;
    {
        // A waveform file is several kilobytes.
        FileSizeLimit limit(2000);
        QVERIFY2(limit.isActive(), qPrintable(limit.errorString()));
        run = fetch({"--port", sim->portPath(), "--nv", "1-3", "-o", archive});
    }

    QCOMPARE(run.code, 3);
    // The file that was cut off must not stay: a later run would take it for a complete one and
    // skip the register.
    QCOMPARE(entries(archive), QStringList());
    // The instrument answered and the disk is at fault, so register 1 is not asked for again, and
    // the others are not tried because they would meet the same failure.
    QCOMPARE(sim->commandList(), QStringLiteral("NV 1"));
    const QString path = QDir::toNativeSeparators(QDir(archive).filePath(QStringLiteral("nv001.jvd")));
    QVERIFY2(run.err.contains(QStringLiteral("\njvd: cannot write %1: ").arg(path)), qPrintable(run.err));
    // A register whose file could not be written counts as not fetched, not as failed, so the
    // count is 3 although one waveform did arrive.
    QVERIFY2(run.err.contains(QLatin1String("\njvd: fetched 0, skipped 0, failed 0, not fetched 3\n")),
             qPrintable(run.err));
}

void tst_JvdFetch::progressOnTerminal()
{
    QVERIFY2(startSimulator(), qPrintable(startError));
    QVERIFY(sim->control(QStringLiteral("fault nv 2 silent")));
    const QString archive = work->filePath(QStringLiteral("archive"));
    FetchSettings settings = fastSettings();
    // Set by hand, as the output goes into a string here and not to a terminal.
    settings.terminal = true;

    const Run run = fetch({"--port", sim->portPath(), "--nv", "1-3", "-o", archive}, settings);

    QCOMPARE(run.code, 3);
    // Split at line feeds alone. The bar is redrawn after a carriage return, so all its states up
    // to the next line feed sit in one element of the list.
    const QStringList lines = run.err.split(QLatin1Char('\n'));
    // The start line, the rewritten line up to the failure, the failure on a
    // line of its own, the rewritten line to the end, the summary.
    QVERIFY2(lines.size() >= 6, qPrintable(run.err));
    QVERIFY2(lines.at(0).startsWith(QLatin1String("jvd: fetching 3 registers")), qPrintable(run.err));
    const QString beforeFailure = lines.at(1);
    // Nothing is finished yet, so there is no pace to work out the time left from, and dashes
    // stand in its place.
    QVERIFY2(beforeFailure.startsWith(QLatin1String("\r[--------------------] NV Slot: 1  0/3, 0:00 elapsed, -:-- left\r")),
             qPrintable(beforeFailure));
    // The bar has 20 places and is rounded down: one of three gives 6.67, so 6 marks, and two of
    // three give 13.33, so 13 further down.
    QVERIFY2(beforeFailure.contains(QLatin1String("\r[######--------------] NV Slot: 1  1/3, ")), qPrintable(beforeFailure));
    // The bar is drawn once more with the next register's name while the count stays at 1, so the
    // name is the register being waited for.
    QVERIFY2(beforeFailure.contains(QLatin1String("\r[######--------------] NV Slot: 2  1/3, ")), qPrintable(beforeFailure));
    // The line is wiped before the failure is written over it.
    QVERIFY2(QRegularExpression(QStringLiteral("\\r {20,}\\rNV Slot: 2: Communication Error: 0$"))
                 .match(beforeFailure).hasMatch(),
             qPrintable(beforeFailure));
    const QString afterFailure = lines.at(2);
    // The failed register counts as done here as well, so register 3 begins at 2/3.
    QVERIFY2(afterFailure.startsWith(QLatin1String("\r[#############-------] NV Slot: 3  2/3, ")), qPrintable(afterFailure));
    // The full bar may be followed by blanks, since a shorter line has to cover the rest of a
    // longer one before it.
    QVERIFY2(QRegularExpression(QStringLiteral("\\r\\[####################\\] NV Slot: 3  3/3, \\d+:\\d\\d elapsed, "
                                               "0:00 left *$"))
                 .match(afterFailure).hasMatch(),
             qPrintable(afterFailure));
    QCOMPARE(lines.at(3), QStringLiteral("jvd: fetched 2, skipped 0, failed 1"));
    QCOMPARE(lines.at(4), QStringLiteral("  NV Slot: 2: Communication Error: 0"));
    // Plain lines put the count in brackets, the bar does not, so an open bracket before 1/3 would
    // mean that both kinds were written.
    QVERIFY2(!run.err.contains(QLatin1String("(1/3")), "plain lines on a terminal");
}

// Supplies main(). The class with Q_OBJECT is declared in a source file, so the moc output has to
// be included after it, as the next line does.
QTEST_MAIN(tst_JvdFetch)
#include "tst_jvdfetch.moc"
