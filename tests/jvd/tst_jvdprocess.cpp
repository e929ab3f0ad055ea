/*
 * Runs the built jvd program as a child process and checks what a whole run shows: its exit code,
 * both output streams, the files it leaves and the libraries it names. Most tests pass their
 * words, and where needed an environment of their own, to runJvd() and compare the Outcome it
 * hands back. The environment is how a test moves the configuration folder, the home folder or the
 * locale away from the user's own. Two tests work without runJvd() for their main step: one reads
 * the binary with readelf, the other keeps several processes going at once, which a call that
 * waits for its program cannot do.
 */
#include "jvdtesthelpers.h"
#include "recordfixtures.h"
#include "samplefiles.h"
#include "testfiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

struct Outcome
{
    // Stays -1 unless the program ran to a normal end. The tests expect 0, 1 or 2, so a program
    // that did not start, crashed or ran too long fails the first comparison of its code.
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Waits for the program to end before it returns, so two calls never overlap. The program can be
// named because moduleMissing() runs a copy from another folder.
Outcome runJvd(const QStringList &arguments, const QProcessEnvironment &environment,
               const QString &program = QStringLiteral(JVD_BINARY))
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // The words go to the program as they stand, with no shell between: "Pump house" is one
    // argument, and a length parted from its unit has to be given as two.
    process.start(program, arguments);
    Outcome outcome;
    // Gives up after 60 seconds. The QProcess is destroyed on return, which kills a program still
    // running, so none outlives its test.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.code = process.exitCode();
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

// Takes over the test's own environment, and with it whichever configuration folder that points
// to. Anything that saves, lists or removes cables should pass withConfig() instead, or it works
// on that folder's store.
Outcome runJvd(const QStringList &arguments)
{
    return runJvd(arguments, QProcessEnvironment::systemEnvironment());
}

/// The environment of a user whose configuration folder is `config`.
QProcessEnvironment withConfig(const QString &config)
{
    // A copy: the variable is set for the child alone, and the test process keeps its own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    return environment;
}

} // namespace

// Holds no fields: what a test needs, it makes in local temporary folders, so each can be run
// singly or in any order. QtTest calls a slot ending in _data first and then runs its partner once
// for each row.
class tst_JvdProcess : public QObject
{
    Q_OBJECT

private slots:
    void help();
    void version();
    void exitCodes_data();
    void exitCodes();
    void runsWithoutDisplay_data();
    void runsWithoutDisplay();
    void programLoadsQtCoreAlone();
    void moduleMissing();
    void outputInAnyLocale_data();
    void outputInAnyLocale();
    void savedCables();
    void savesAtOnceAllKept();
};

void tst_JvdProcess::help()
{
    const Outcome r = runJvd({QStringLiteral("--help")});
    QCOMPARE(r.code, 0);
    // The line break, the two spaces and the blank after the name tie the match to an entry of the
    // command list, so a command merely mentioned in a sentence does not count.
    for (const char *command : {"info", "csv", "vp"})
        QVERIFY2(r.out.contains(QByteArray("\n  ") + command + ' '), r.out.constData());
    QVERIFY2(r.out.contains("Exit codes:\n  0  success\n  1  a file could not be read"), r.out.constData());
    QVERIFY(r.out.contains("\n  2  a wrong command, option or value\n"));
}

void tst_JvdProcess::version()
{
    const Outcome r = runJvd({QStringLiteral("--version")});
    QCOMPARE(r.code, 0);
    // The version macro is a string literal, joined to its neighbours when compiled. The whole
    // output is compared, so a further line would fail.
    QCOMPARE(r.out, QByteArray("jvd " JORVEL_VERSION "\n"));
}

void tst_JvdProcess::exitCodes_data()
{
    const QString sample = samplefiles::path(QStringLiteral("short-135m.jvd"));
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");   // what standard output begins with
    QTest::addColumn<QByteArray>("err");   // what standard error holds
    QTest::newRow("info") << QStringList{"info", sample} << 0 << QByteArray("file:      " + sample.toUtf8())
                          << QByteArray();
    QTest::newRow("vp") << QStringList{"vp", sample, "--length", "133.9m"} << 0 << QByteArray("0.62\n")
                        << QByteArray();
    QTest::newRow("csv") << QStringList{"csv", sample} << 0
                         << QByteArray("sample,amplitude,distance_m,distance_ft\n0,") << QByteArray();
    QTest::newRow("command help") << QStringList{"csv", "--help"} << 0 << QByteArray("usage: jvd csv ")
                                  << QByteArray();
    // The unreadable file comes first and the good one after it: the command must go on to report
    // the second, and still end with 1.
    QTest::newRow("missing file") << QStringList{"info", "/nonexistent/x.jvd", sample} << 1
                                  << QByteArray("file:      " + sample.toUtf8())
                                  << QByteArray("jvd: Could not open /nonexistent/x.jvd: ");
    QTest::newRow("no command") << QStringList{} << 2 << QByteArray() << QByteArray("jvd: no command given\n");
    QTest::newRow("unknown command") << QStringList{"inspect", sample} << 2 << QByteArray()
                                     << QByteArray("jvd: unknown command 'inspect'\nusage: jvd COMMAND");
    QTest::newRow("wrong value") << QStringList{"vp", sample, "--length", "far"} << 2 << QByteArray()
                                 << QByteArray("\nusage: jvd vp ");
    // The shell parts "--length 133.9 m" into three words; the unit still goes with its number.
    QTest::newRow("vp, unit as a word of its own") << QStringList{"vp", sample, "--length", "133.9", "m"} << 0
                                                   << QByteArray("0.62\n") << QByteArray();
    // Here the file follows the unit, so "ft" must be taken with the number and the next word
    // still read as the file. 439.4 ft is 133.9 m, hence the same Vp as in the row before.
    QTest::newRow("vp, feet as a word of its own") << QStringList{"vp", "--length", "439.4", "ft", sample} << 0
                                                   << QByteArray("0.62\n") << QByteArray();
    QTest::newRow("unknown option, as typed") << QStringList{"info", "--jsn", sample} << 2 << QByteArray()
                                              << QByteArray("jvd: unknown option '--jsn'\nusage: jvd info ");
    QTest::newRow("option given twice") << QStringList{"csv", sample, "--vp", "0.5", "--vp", "0.7"} << 2
                                        << QByteArray()
                                        << QByteArray("jvd: option --vp given more than once\nusage: jvd csv ");
    // Code 2 with the message on registers shows that the range is judged before the port is
    // opened, as this port could not be. 0-2 fails by its lower end.
    QTest::newRow("bad register range") << QStringList{"fetch", "--port", "/nonexistent/ttyJV0", "--vol", "0-2",
                                                       "-o", "/nonexistent/archive"}
                                        << 2 << QByteArray()
                                        << QByteArray("jvd: '0-2': registers go from 1 to 8\nusage: jvd fetch ");
    QTest::newRow("reflections, a missing file") << QStringList{"reflections", "/nonexistent/x.jvd", sample} << 1
                                                 << QByteArray("file:      " + sample.toUtf8() + "\nlaunch ")
                                                 << QByteArray("jvd: Could not open /nonexistent/x.jvd: ");
}

void tst_JvdProcess::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const Outcome r = runJvd(arguments);
    QCOMPARE(r.code, code);
    QVERIFY2(r.out.startsWith(out), r.out.left(300).constData());
    // Any output starts with an empty array, so a row that expects none needs this exact
    // comparison.
    if (out.isEmpty())
        QCOMPARE(r.out, QByteArray());
    // The text may stand anywhere, as a row can leave out the words before it. An empty column
    // matches whatever was said; it is runsWithoutDisplay() that asks for silence.
    QVERIFY2(r.err.contains(err), r.err.constData());
}

void tst_JvdProcess::runsWithoutDisplay_data()
{
    const QString sample = samplefiles::path(QStringLiteral("open-420m.jvd"));
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("out");   // a line standard output holds
    QTest::addColumn<QString>("page");     // the file it writes with -o, in a folder of the test's; empty for none
    QTest::newRow("info") << QStringList{"info", sample}
                          << QByteArray("distance:  418.1 m \xc2\xb1 4.1 m, 1371.7 ft \xc2\xb1 13.2 ft\n") << "";
    QTest::newRow("csv") << QStringList{"csv", sample} << QByteArray("sample,amplitude,distance_m,distance_ft\n")
                         << "";
    // The length is the distance the info row prints for the same file.
    QTest::newRow("vp") << QStringList{"vp", sample, "--length", "418.1m"} << QByteArray("0.67\n") << "";
    QTest::newRow("reflections") << QStringList{"reflections", sample} << QByteArray("\nlaunch ") << "";
    // A GUI application, which without a session's runtime folder would warn
    // and make one in the shared temporary folder.
    QTest::newRow("report") << QStringList{"report", sample} << QByteArray() << "report.png";
}

// Without any display, platform or desktop session (as root in a plain
// shell), the commands run and say nothing on standard error, and leave
// nothing in the temporary folder or the home folder: those that draw
// nothing start no GUI application, and the one that draws brings the
// runtime folder it needs and takes it away again.
void tst_JvdProcess::runsWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, out);
    QFETCH(QString, page);
    QTemporaryDir home;
    QTemporaryDir temporary;
    // The page gets a folder apart from the other two, so that a file asked for is not counted
    // among those left behind.
    QTemporaryDir pages;
    QVERIFY(home.isValid() && temporary.isValid() && pages.isValid());
    if (!page.isEmpty())
        arguments << QStringLiteral("-o") << pages.filePath(page);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without XDG_CACHE_HOME, caches go by the standard's default to a folder below HOME, which is
    // set to the test's own just after.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    const Outcome r = runJvd(arguments, environment);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QByteArray());
    QVERIFY2(r.out.contains(out), r.out.constData());
    // QFileInfo gives size 0 for a file that does not exist, so this one check covers a missing
    // page and an empty one.
    if (!page.isEmpty())
        QVERIFY2(QFileInfo(pages.filePath(page)).size() > 0, qPrintable(pages.filePath(page)));
    QCOMPARE(testfiles::entries(temporary.path()), QStringList());
    // The name begins with a dot, so without QDir::Hidden a folder left behind would not be listed
    // and the check would pass.
    QCOMPARE(QDir(home.path()).entryList({QStringLiteral(".jvd-runtime-*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

// The program itself needs no GUI, serial or plot library: the dynamic
// loader pays for every library a program names before main() runs.
void tst_JvdProcess::programLoadsQtCoreAlone()
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(JVD_BINARY)});
    QVERIFY2(readelf.waitForFinished(30000) && readelf.exitCode() == 0, readelf.readAllStandardError().constData());
    QStringList needed;
    for (const QByteArray &line : readelf.readAllStandardOutput().split('\n')) {
        // A line of interest ends like "(NEEDED) Shared library: [libQt5Core.so.5]", and the name
        // is cut from between the brackets. Only libraries the binary names itself appear, not
        // those that they load in turn.
        const int open = line.indexOf('[');
        if (line.contains("(NEEDED)") && open > 0)
            needed.append(QString::fromLatin1(line.mid(open + 1, line.indexOf(']') - open - 1)));
    }
    const QStringList qt = needed.filter(QStringLiteral("Qt"));
    // Has to come before qt.first(), which must not be called on an empty list; a failed QCOMPARE
    // leaves the function.
    QCOMPARE(qt.size(), 1);
    QVERIFY2(qt.first().startsWith(QLatin1String("libQt5Core.so")) || qt.first().startsWith(QLatin1String("libQt6Core.so")),
             qPrintable(qt.first()));
    QVERIFY2(needed.filter(QStringLiteral("CustomPlot")).isEmpty(), qPrintable(needed.join(QLatin1Char(' '))));
}

// Without its module, jvd still reads waveforms and says why it cannot
// draw a report.
void tst_JvdProcess::moduleMissing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString alone = dir.filePath(QStringLiteral("jvd"));
    // Only the binary is copied, so no module lies beside it.
    QVERIFY(QFile::copy(QStringLiteral(JVD_BINARY), alone));
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Even the help of this command comes from the module, so asking for it is enough to fail,
    // with no waveform needed.
    const Outcome report = runJvd({QStringLiteral("report"), QStringLiteral("--help")}, environment, alone);
    QCOMPARE(report.code, 1);
    QCOMPARE(report.out, QByteArray());
    QVERIFY2(report.err.startsWith("jvd: cannot run 'report': "), report.err.constData());
    QVERIFY2(report.err.contains("jvdmodule"), report.err.constData());
    const Outcome info = runJvd({QStringLiteral("info"), samplefiles::path(QStringLiteral("open-420m.jvd"))},
                                environment, alone);
    QCOMPARE(info.code, 0);
    QVERIFY(info.out.contains("distance:  418.1 m \xc2\xb1 4.1 m, 1371.7 ft \xc2\xb1 13.2 ft\n"));
}

void tst_JvdProcess::outputInAnyLocale_data()
{
    // German and French write a decimal comma, so a number formatted by the locale would show as
    // 0,55. C is no UTF-8 locale, so there a title put through the locale's encoding would lose
    // its umlaut.
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << "C";
    QTest::newRow("German") << "de_DE.UTF-8";
    QTest::newRow("French") << "fr_FR.UTF-8";
}

// Numbers keep their point and titles come out in UTF-8, whatever the locale.
void tst_JvdProcess::outputInAnyLocale()
{
    QFETCH(QString, locale);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sued.jvd"));
    // The literal is parted before the "d" because a hex escape takes in every hex digit that
    // follows, and \xbcd would not fit a char.
    QVERIFY(testfiles::writeBytes(path, fixtures::recordText(fixtures::Record()) + "\n<Title>Kabel S\xc3\xbc" "d"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.insert(QStringLiteral("LANG"), locale);
    const Outcome r = runJvd({QStringLiteral("info"), path}, environment);
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY2(r.out.contains("title:     Kabel S\xc3\xbc" "d\n"), r.out.constData());
    // Fixture: Vp 0.55, cursors 10 and 100.
    QVERIFY2(r.out.contains("vp:        0.55\n"), r.out.constData());
    // 90 samples at 6 m each for Vp 1 make 540 m, times 0.55 is 297.0 m.
    QVERIFY2(r.out.contains("distance:  297.0 m \xc2\xb1 3.3 m, 974.5 ft \xc2\xb1 10.9 ft\n"), r.out.constData());
}

// A cable saved by one run is there for the next: listed, used for --cable
// as its figures would be by hand, and removed.
void tst_JvdProcess::savedCables()
{
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const QProcessEnvironment environment = withConfig(config.path());
    const QString sample = samplefiles::path(QStringLiteral("short-135m.jvd"));

    const Outcome saved = runJvd({QStringLiteral("vp"), sample, QStringLiteral("--length"), QStringLiteral("150"),
                                  QStringLiteral("m"), QStringLiteral("--save"), QStringLiteral("Pump house")},
                                 environment);
    QCOMPARE(saved.code, 0);
    // The cursors lie 216 m apart at Vp 1, and 150 / 216 = 0.694, printed as 0.69.
    QCOMPARE(saved.out, QByteArray("0.69\n"));
    QVERIFY2(saved.err.startsWith("jvd: cable 'Pump house' saved: Vp 0.69 \xc2\xb1 0.0243 from 150 m on "),
             saved.err.constData());
    // Where the user's configuration is, in a folder of the program's own.
    const QString store = config.filePath(QStringLiteral("ZEV/Jorvel/cables.json"));
    QVERIFY(QFileInfo::exists(store));

    const Outcome listed = runJvd({QStringLiteral("cables")}, environment);
    QCOMPARE(listed.code, 0);
    // The list shows the length as it was given, 150.0 m, not one worked back from the rounded Vp.
    QVERIFY2(listed.out.contains("\nPump house  0.69  0.0243    150.0 m  "), listed.out.constData());
    const Outcome json = runJvd({QStringLiteral("cables"), QStringLiteral("--json")}, environment);
    QCOMPARE(json.code, 0);
    const QJsonArray cables = QJsonDocument::fromJson(json.out).array();
    QCOMPARE(cables.size(), 1);
    QCOMPARE(cables.first().toObject().value(QStringLiteral("vp_error")).toDouble(), 0.0243);
    // The help must name the store this environment leads to, not a fixed path.
    const Outcome help = runJvd({QStringLiteral("cables"), QStringLiteral("--help")}, environment);
    QVERIFY2(help.out.contains(QDir::toNativeSeparators(store).toUtf8()), help.out.constData());

    const Outcome byCable = runJvd({QStringLiteral("reflections"), sample, QStringLiteral("--cable"),
                                    QStringLiteral("Pump house")},
                                   environment);
    const Outcome byHand = runJvd({QStringLiteral("reflections"), sample, QStringLiteral("--vp"), QStringLiteral("0.69"),
                                   QStringLiteral("--vp-error"), QStringLiteral("0.0243")},
                                  environment);
    QCOMPARE(byCable.code, 0);
    QCOMPARE(byCable.err, QByteArray());
    // Equal to the last byte: --cable stands for the saved Vp together with its error, and adds no
    // words of its own.
    QCOMPARE(byCable.out, byHand.out);
    // The saved Vp is the rounded one, so the 150 m come back as 216 * 0.69 = 149.0 m.
    QVERIFY2(byCable.out.contains("reflection  sample  44    149.0 m \xc2\xb1  9.4 m"), byCable.out.constData());

    // Both options set the Vp, so together they are refused and no table is begun.
    const Outcome both = runJvd({QStringLiteral("csv"), sample, QStringLiteral("--cable"), QStringLiteral("Pump house"),
                                 QStringLiteral("--vp"), QStringLiteral("0.5")},
                                environment);
    QCOMPARE(both.code, 2);
    QCOMPARE(both.out, QByteArray());
    // "Pump" is only the beginning of the saved name: names must match whole.
    const Outcome unknown = runJvd({QStringLiteral("csv"), sample, QStringLiteral("--cable"), QStringLiteral("Pump")},
                                   environment);
    QCOMPARE(unknown.code, 2);
    QVERIFY2(unknown.err.startsWith("jvd: no cable named 'Pump' is saved; the saved ones are 'Pump house'\n"),
             unknown.err.constData());

    const Outcome removed = runJvd({QStringLiteral("cables"), QStringLiteral("--remove"), QStringLiteral("Pump house")},
                                   environment);
    QCOMPARE(removed.code, 0);
    QCOMPARE(removed.err, QByteArray("jvd: cable 'Pump house' removed\n"));
    QCOMPARE(QJsonDocument::fromJson(runJvd({QStringLiteral("cables"), QStringLiteral("--json")}, environment).out).array(),
             QJsonArray());
}

// Programs saving cables at the same moment each read the store and write it
// back whole; none may drop what another saved in between.
void tst_JvdProcess::savesAtOnceAllKept()
{
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const QProcessEnvironment environment = withConfig(config.path());
    const QString sample = samplefiles::path(QStringLiteral("open-420m.jvd"));
    constexpr int programs = 8;
    // A QProcess can be neither copied nor moved, so the vector holds pointers to them.
    std::vector<std::unique_ptr<QProcess>> running;
    // All are started before any is waited for. Waiting inside this loop would run them one after
    // another, and no two would meet at the store.
    for (int i = 0; i < programs; ++i) {
        running.push_back(std::make_unique<QProcess>());
        running.back()->setProcessEnvironment(environment);
        running.back()->start(QStringLiteral(JVD_BINARY),
                              {QStringLiteral("vp"), sample, QStringLiteral("--length"), QStringLiteral("%1m").arg(400 + i),
                               QStringLiteral("--save"), QStringLiteral("cable %1").arg(i)});
    }
    for (const auto &process : running) {
        QVERIFY(process->waitForFinished(60000));
        QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                 process->readAllStandardError().constData());
    }
    const Outcome json = runJvd({QStringLiteral("cables"), QStringLiteral("--json")}, environment);
    QCOMPARE(json.code, 0);
    QStringList names;
    for (const QJsonValue &cable : QJsonDocument::fromJson(json.out).array())
        names.append(cable.toObject().value(QStringLiteral("name")).toString());
    // The programs may finish in any order, yet the list must come out by name. With one digit
    // each, the names sort alike as text and as numbers; more than ten programs would bring in
    // "cable 10", where the two differ.
    QStringList expected;
    for (int i = 0; i < programs; ++i)
        expected.append(QStringLiteral("cable %1").arg(i));
    QCOMPARE(names, expected);
    // Hidden entries are listed too, so a lock file or a half-written copy left by any of the
    // programs would show here.
    QCOMPARE(QDir(config.filePath(QStringLiteral("ZEV/Jorvel"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("cables.json")});
}

// Makes a QCoreApplication rather than a GUI one, so the test itself runs without a display.
QTEST_GUILESS_MAIN(tst_JvdProcess)
#include "tst_jvdprocess.moc"
