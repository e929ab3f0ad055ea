/*
 * Tests the command line at three levels: the parser alone, the real program as a child process,
 * and startWindow acting on a window in this process. Parser and display checks are tables of
 * arguments and environments with their expected answers. The window tests rely on startWindow
 * returning before any file is opened, so they wait for records or message boxes to appear while
 * the event loop runs. A temporary directory holds the settings and the one file written here.
 */
#include "jv_comm.h"
#include "jv_data.h"
#include "jv_mainwindow.h"
#include "jvdataset.h"
#include "modalcatcher.h"
#include "samplefiles.h"
#include "startoptions.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QDir>
#include <QtTest>

// Lets the outcome serve as a data column in parse_data and parse; QtTest stores such values by
// meta type.
Q_DECLARE_METATYPE(StartOptions::Outcome)

namespace {

/// What a window shows of its waveforms: name and trace colour of each, in order.
QStringList waveforms(JV_MainWindow &window)
{
    // Each line has the form "name #rrggbb", so comparing two lists checks the names, the colours
    // and the order in which the waveforms were added.
    QStringList list;
    for (const jv_data *record : window.getDataSet()->records())
        list << record->checkBox()->text() + QLatin1Char(' ') + record->penColor().name();
    return list;
}

} // namespace

/// The program's command line: what it asks for, what the real program prints
/// for it, and the files it names opening in the window.
class tst_StartOptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void parse_data();
    void parse();
    void helpNamesTheOptions();
    void realProgram_data();
    void realProgram();
    void displayAvailable_data();
    void displayAvailable();
    void filesOpenLikeTheOpenCommand();
    void filesWaitForTheShownWindow();
    void filesPastEightAreNamed();
    void noArgumentsLeaveTheWindowAsItWas();

private:
    // Removed with the test object, after the last window is gone.
    QTemporaryDir scratch;
};

void tst_StartOptions::initTestCase()
{
    QVERIFY2(scratch.isValid(), qPrintable(scratch.errorString()));
    // Has to come before the first window, since only QSettings objects constructed later use the
    // new path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.path());
}

// The arguments column leaves out the program's name, which parse() puts in front. The complaint
// column matters only for rows with the outcome Invalid.
void tst_StartOptions::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<StartOptions::Outcome>("outcome");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("complaint");

    const StartOptions::Outcome start = StartOptions::Start;
    const StartOptions::Outcome invalid = StartOptions::Invalid;
    QTest::newRow("nothing") << QStringList() << start << QStringList() << "" << "";
    QTest::newRow("files in order") << QStringList({"b.jvd", "a.jvd", "/x/c.jvd"}) << start
                                    << QStringList({"b.jvd", "a.jvd", "/x/c.jvd"}) << "" << "";
    QTest::newRow("port") << QStringList({"--port", "/tmp/jorvel-port"}) << start << QStringList()
                          << "/tmp/jorvel-port" << "";
    QTest::newRow("port with =") << QStringList({"--port=/dev/ttyUSB3", "a.jvd"}) << start
                                 << QStringList({"a.jvd"}) << "/dev/ttyUSB3" << "";
    // After "--" a leading dash no longer marks an option, so such a file can still be named.
    QTest::newRow("file after --") << QStringList({"--", "-odd.jvd"}) << start << QStringList({"-odd.jvd"})
                                   << "" << "";
    QTest::newRow("help") << QStringList({"--help"}) << StartOptions::ShowHelp << QStringList() << "" << "";
    // Asking for help wins over a file on the same line, and the file list comes back empty.
    QTest::newRow("-h") << QStringList({"-h", "a.jvd"}) << StartOptions::ShowHelp << QStringList() << "" << "";
    QTest::newRow("version") << QStringList({"--version"}) << StartOptions::ShowVersion << QStringList() << ""
                             << "";
    // One unknown option rejects the whole line: a.jvd is not reported either, although it came
    // first.
    QTest::newRow("unknown option") << QStringList({"a.jvd", "--colour", "red"}) << invalid << QStringList()
                                    << "" << "jorvel: unknown option '--colour'\n";
    // The complaint names the option alone, without the "=red" that followed it.
    QTest::newRow("unknown option with =") << QStringList({"--colour=red"}) << invalid << QStringList() << ""
                                           << "jorvel: unknown option '--colour'\n";
    QTest::newRow("unknown short option") << QStringList({"-x", "a.jvd"}) << invalid << QStringList() << ""
                                          << "jorvel: unknown option '-x'\n";
    // Several unknown options share one message, in the order given, with "options" in the plural.
    QTest::newRow("two unknown options") << QStringList({"--colour", "-x"}) << invalid << QStringList() << ""
                                         << "jorvel: unknown options '--colour', '-x'\n";
    QTest::newRow("port without device") << QStringList({"--port"}) << invalid << QStringList() << ""
                                         << "jorvel: missing value after '--port'\n";
}

// Compares every field in each row, so a rejected line also has to leave files and port empty.
void tst_StartOptions::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(StartOptions::Outcome, outcome);
    QFETCH(QStringList, files);
    QFETCH(QString, port);
    QFETCH(QString, complaint);

    const StartOptions options = parseStartOptions(QStringList({"jorvel"}) + arguments);

    QCOMPARE(options.outcome, outcome);
    QCOMPARE(options.files, files);
    QCOMPARE(options.port, port);
    if (outcome == StartOptions::Invalid) {
        // Only part of the text is compared because it also holds the pointer to --help, which the
        // next line looks for.
        QVERIFY2(options.text.contains(complaint), qPrintable(options.text));
        QVERIFY2(options.text.contains(QLatin1String("jorvel --help")), qPrintable(options.text));
    }
    // The version text is compared whole, line feed included. JORVEL_VERSION is a string literal
    // that the compiler joins to its neighbours.
    if (outcome == StartOptions::ShowVersion)
        QCOMPARE(options.text, QStringLiteral("jorvel " JORVEL_VERSION "\n"));
}

void tst_StartOptions::helpNamesTheOptions()
{
    const QString help = parseStartOptions({"jorvel", "--help"}).text;
    // "Communications Port" is also the text of the settings menu entry, so the help has to use
    // the same words as the window.
    for (const char *word : {"--help", "--version", "--port <DEVICE>", "[FILE...]", "Communications Port"})
        QVERIFY2(help.contains(QLatin1String(word)), qPrintable(QStringLiteral("no %1 in:\n%2").arg(word, help)));
}

// Exit code 0 goes with an answered request, 2 with a command line that was not understood, and 1
// with a missing display. How strictly out and err are compared depends on how they end; see
// realProgram().
void tst_StartOptions::realProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // Without any window system at all, help and version still answer.
    QTest::newRow("version, no display") << QStringList({"--version"}) << false << 0
                                         << "jorvel " JORVEL_VERSION "\n" << "";
    QTest::newRow("-v, no display") << QStringList({"-v"}) << false << 0 << "jorvel " JORVEL_VERSION "\n" << "";
    QTest::newRow("help, no display") << QStringList({"--help"}) << false << 0 << "--port <DEVICE>" << "";
    // The value "offscreen" belongs to -platform and must not be taken for a file or stop --help
    // from being seen.
    QTest::newRow("help after a window-system option")
        << QStringList({"-platform", "offscreen", "--help"}) << true << 0 << "--port <DEVICE>" << "";
    QTest::newRow("unknown option") << QStringList({"--bogus"}) << true << 2 << ""
                                    << "jorvel: unknown option '--bogus'\nTry 'jorvel --help'";
    QTest::newRow("port without device") << QStringList({"--port"}) << true << 2 << ""
                                         << "jorvel: missing value after '--port'\nTry 'jorvel --help'";
    // Without a display, one line instead of Qt's abort; an err ending in a
    // line feed is the whole of what the program says.
    const QString noDisplay = QStringLiteral(
        "jorvel needs a graphical display and finds none; jvd, its command-line companion, works without one.\n");
    QTest::newRow("no display") << QStringList() << false << 1 << "" << noDisplay;
    QTest::newRow("files, no display") << QStringList({"a.jvd", "b.jvd"}) << false << 1 << "" << noDisplay;
    // Naming a platform does not provide a display: with neither variable set, the program has to
    // give the same line and exit code as without the option.
    QTest::newRow("X named, no display") << QStringList({"-platform", "xcb"}) << false << 1 << "" << noDisplay;
    QTest::newRow("Wayland named, no display")
        << QStringList({"-platform", "wayland"}) << false << 1 << "" << noDisplay;
}

// Runs the built program once per row with a controlled environment and compares its exit code and
// both output streams.
void tst_StartOptions::realProgram()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // Starts from the test's own environment and removes both display variables in every row. A
    // row with display set gets Qt's offscreen platform in their place, so no row opens a window
    // on a real screen.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (display)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(JORVEL_BINARY), arguments);
    // This also returns false when the program could not be started.
    QVERIFY2(program.waitForFinished(30000), "the program did not end");
    const QString stdoutText = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString stderrText = QString::fromLocal8Bit(program.readAllStandardError());

    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == exitCode,
             qPrintable(QStringLiteral("exit code %1; stderr: %2").arg(program.exitCode()).arg(stderrText)));
    // An empty out demands silence, one ending in a line feed has to match completely, and other
    // text only has to occur somewhere. For err the last two rules are the same, but an empty err
    // is not compared.
    if (out.isEmpty())
        QCOMPARE(stdoutText, QString());
    else if (out.endsWith(QLatin1Char('\n')))
        QCOMPARE(stdoutText, out);
    else
        QVERIFY2(stdoutText.contains(out), qPrintable(stdoutText));
    if (err.endsWith(QLatin1Char('\n')))
        QCOMPARE(stderrText, err);
    else if (!err.isEmpty())
        QVERIFY2(stderrText.contains(err), qPrintable(stderrText));
}

// Covers how the environment and the options combine. A dash removes a variable, while an empty
// string sets it to nothing; the first two rows show that both count as no display.
void tst_StartOptions::displayAvailable_data()
{
    QTest::addColumn<QString>("display");     // DISPLAY; "-" leaves it unset
    QTest::addColumn<QString>("wayland");     // WAYLAND_DISPLAY; "-" leaves it unset
    QTest::addColumn<QString>("platform");    // QT_QPA_PLATFORM; "-" leaves it unset
    QTest::addColumn<QStringList>("options"); // after the program's name
    QTest::addColumn<bool>("available");

    const QStringList none;
    QTest::newRow("nothing set") << "-" << "-" << "-" << none << false;
    QTest::newRow("set but empty") << "" << "" << "" << none << false;
    QTest::newRow("X") << ":0" << "-" << "-" << none << true;
    QTest::newRow("Wayland") << "-" << "wayland-0" << "-" << none << true;
    // A named platform is judged by its own variable alone, so a running Wayland display does not
    // help when X is asked for.
    QTest::newRow("X asked for, none there") << "-" << "wayland-0" << "xcb" << none << false;
    QTest::newRow("X asked for, there") << ":1" << "-" << "xcb" << none << true;
    // What follows the colon is passed to the platform plugin and must not keep "xcb" from being
    // recognised.
    QTest::newRow("X asked for with options") << ":1" << "-" << "xcb:nomitshm" << none << true;
    QTest::newRow("Wayland asked for, none there") << ":0" << "-" << "wayland" << none << false;
    QTest::newRow("Wayland with EGL asked for") << "-" << "wayland-1" << "wayland-egl" << none << true;
    // The platforms in a list are alternatives, so one with a display is enough: here xcb has none
    // but wayland does.
    QTest::newRow("first of a list that is there") << "-" << "wayland-0" << "xcb;wayland" << none << true;
    QTest::newRow("none of a list there") << "-" << "-" << "wayland;xcb" << none << false;
    QTest::newRow("offscreen needs none") << "-" << "-" << "offscreen" << none << true;
    QTest::newRow("the framebuffer needs none") << "-" << "-" << "linuxfb:fb=/dev/fb0" << none << true;
    // The option replaces the variable: xcb would need a display, offscreen does not. The row
    // naming X on the command line shows the same in the other direction.
    QTest::newRow("-platform over the environment")
        << "-" << "-" << "xcb" << QStringList({"-platform", "offscreen"}) << true;
    QTest::newRow("--platform too") << "-" << "-" << "-" << QStringList({"--platform", "minimal"}) << true;
    QTest::newRow("-platform naming X, none there")
        << "-" << "-" << "offscreen" << QStringList({"-platform", "xcb"}) << false;
    QTest::newRow("-display gives X its display") << "-" << "-" << "-" << QStringList({"-display", ":2"}) << true;
    // As the last word, -platform has no value after it and names no platform, so the answer stays
    // false.
    QTest::newRow("a file named like the option")
        << "-" << "-" << "-" << QStringList({"a.jvd", "-platform"}) << false;
}

// Read from the environment before any application object exists, as main does.
void tst_StartOptions::displayAvailable()
{
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, platform);
    QFETCH(QStringList, options);
    QFETCH(bool, available);

    const QList<QByteArray> names = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    const QStringList values = {display, wayland, platform};
    // Puts the three variables back when the test function is left, including the early return of
    // a failed QCOMPARE. Without it, the values of one row would reach later rows and tests. The
    // three lists are matched by index.
    struct Restore
    {
        QList<QByteArray> names;
        QList<QByteArray> saved;
        QList<bool> wasSet;
        ~Restore()
        {
            for (int i = 0; i < names.size(); ++i) {
                if (wasSet.at(i))
                    qputenv(names.at(i).constData(), saved.at(i));
                else
                    qunsetenv(names.at(i).constData());
            }
        }
    } restore{names, {}, {}};
    for (int i = 0; i < names.size(); ++i) {
        // Kept separately because qgetenv() returns an empty array both for an unset variable and
        // for an empty one. Both values have to be saved before the variable is changed below.
        restore.wasSet << qEnvironmentVariableIsSet(names.at(i).constData());
        restore.saved << qgetenv(names.at(i).constData());
        if (values.at(i) == QLatin1String("-"))
            qunsetenv(names.at(i).constData());
        else
            qputenv(names.at(i).constData(), values.at(i).toLocal8Bit());
    }

    // The leading :: picks the free function; inside the class the test slot of the same name
    // hides it.
    QCOMPARE(::displayAvailable(QStringList({"jorvel"}) + options), available);
}

// Opens the same three files twice, once through startWindow and once through the menu action, and
// requires the same waveforms, colours, messages and title from both.
void tst_StartOptions::filesOpenLikeTheOpenCommand()
{
    // Something that is no waveform file, between two that are.
    const QString wrongKind = scratch.filePath(QStringLiteral("notes.jvd"));
    {
        QFile file(wrongKind);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("these are not the numbers of a waveform\n");
    }
    // The unreadable file stands in the middle, so a way of opening that gave up at the first
    // failure would lose the third file and be noticed.
    const QStringList files{samplefiles::path("open-420m.jvd"), wrongKind, samplefiles::path("short-135m.jvd")};

    JV_MainWindow byCommandLine;
    QStringList commandLineTexts;
    {
        ModalCatcher boxes;
        StartOptions options;
        options.files = files;
        startWindow(byCommandLine, options);
        // Each file ends either as a record or as a message, so the sum reaches 3 when all are
        // dealt with, for instance as two records and one message.
        QTRY_COMPARE_WITH_TIMEOUT(byCommandLine.getDataSet()->records().size() + boxes.seen(), 3, 10000);
        // Copied out because the catcher goes away at the end of this block, before the one for
        // the menu is created.
        commandLineTexts = boxes.texts;
    }

    JV_MainWindow byMenu;
    byMenu.show();
    int next = 0;
    // Answers whatever modal window appears while trigger() runs: a file dialog gets the next
    // path, and a message box is accepted so that the command can go on.
    ModalCatcher menuBoxes([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal))
            chooseInFileDialog(dialog, files.at(next++));
        else if (auto *box = qobject_cast<QMessageBox *>(modal))
            box->accept();
    });
    auto *open = byMenu.findChild<QAction *>(QStringLiteral("actionOpen_Waveform_from_File"));
    QVERIFY(open);
    for (int i = 0; i < files.size(); ++i)
        open->trigger();

    // Three triggers have to have opened exactly three file dialogs, all answered by the time the
    // loop ends.
    QCOMPARE(next, files.size());
    // Without this check, two empty windows would compare as equal.
    QVERIFY2(!waveforms(byMenu).isEmpty(), "the menu opened nothing");
    QCOMPARE(waveforms(byCommandLine), waveforms(byMenu));
    QCOMPARE(commandLineTexts, menuBoxes.texts);
    QCOMPARE(byCommandLine.getTitle(), byMenu.getTitle());
}

// startWindow has to show the window and return first, leaving the file to the event loop. The
// user then sees the window before a large or faulty file holds things up.
void tst_StartOptions::filesWaitForTheShownWindow()
{
    JV_MainWindow window;
    StartOptions options;
    options.files = QStringList({samplefiles::path("good-1450m.jvd")});

    startWindow(window, options);

    QVERIFY(window.isVisible());
    QVERIFY2(window.getDataSet()->records().isEmpty(), "a file was opened before the event loop ran");
    QTRY_COMPARE_WITH_TIMEOUT(window.getDataSet()->records().size(), 1, 10000);
    QCOMPARE(window.getDataSet()->records().first()->checkBox()->text(), QStringLiteral("good-1450m.jvd"));
}

// The plot holds eight; one message names the files it could not take.
void tst_StartOptions::filesPastEightAreNamed()
{
    const QVector<samplefiles::Sample> &samples = samplefiles::all();
    StartOptions options;
    // The index wraps round, so fewer than ten samples are enough and some files may be given
    // twice. There has to be at least one sample.
    for (int i = 0; i < 10; ++i)
        options.files << samplefiles::path(samples.at(i % samples.size()).file);
    JV_MainWindow window;
    ModalCatcher catcher;

    startWindow(window, options);

    // Waits for the eighth waveform, then for the message, and then a little longer, so that a
    // ninth waveform or a second message would still be caught.
    QTRY_COMPARE_WITH_TIMEOUT(window.getDataSet()->records().size(), 8, 10000);
    QVERIFY(catcher.waitFor(1));
    QTest::qWait(100);
    QCOMPARE(window.getDataSet()->records().size(), 8);
    // The files at indexes 8 and 9 are the ones left over. Both paths go into one arg() call,
    // which fills them in together, so a percent sign in the first path cannot be mistaken for a
    // placeholder.
    QCOMPARE(catcher.texts,
             QStringList({QStringLiteral("The plot holds eight waveforms, so these files were not opened:\n%1\n%2\n"
                                         "Remove waveforms from the plot and open them again.")
                              .arg(QDir::toNativeSeparators(options.files.at(8)),
                                   QDir::toNativeSeparators(options.files.at(9)))}));
    // The eight that were opened have to be the first eight, in the order given.
    QStringList expected;
    for (int i = 0; i < 8; ++i)
        expected << samples.at(i % samples.size()).file;
    QStringList shown;
    for (const jv_data *record : window.getDataSet()->records())
        shown << record->checkBox()->text();
    QCOMPARE(shown, expected);
}

// Compares a window started without arguments with its own state beforehand and with a second
// window that was only shown.
void tst_StartOptions::noArgumentsLeaveTheWindowAsItWas()
{
    JV_MainWindow plain;
    plain.show();
    JV_MainWindow started;
    // Port name and number of entries are read before startWindow, which is the call that could
    // change them.
    const QString linkPort = started.getComm()->portName();
    auto *portMenu = started.findChild<QMenu *>(QStringLiteral("menuCommunications_Port"));
    QVERIFY(portMenu);
    const int entries = portMenu->actions().size();

    startWindow(started, parseStartOptions({"jorvel"}));
    // Gives anything startWindow may have queued a chance to run before the checks.
    QTest::qWait(50);

    QVERIFY(started.isVisible());
    QVERIFY(started.getDataSet()->records().isEmpty());
    QCOMPARE(portMenu->actions().size(), entries);
    QCOMPARE(started.getComm()->portName(), linkPort);
    QCOMPARE(started.size(), plain.size());
}

QTEST_MAIN(tst_StartOptions)
#include "tst_startoptions.moc"
