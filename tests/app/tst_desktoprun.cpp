#include "samplefiles.h"
#include "simulatorprocess.h"
#include "xserver.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <memory>

namespace {

/// Which columns of the picture hold a pixel in which one channel (0 red,
/// 2 blue) stands well above the other two; the lines are smoothed, so their
/// edges are mixed with the white below.
QVector<bool> columnsWith(const QImage &image, int channel)
{
    QVector<bool> found(image.width(), false);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int values[] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
            const int others = qMax(values[(channel + 1) % 3], values[(channel + 2) % 3]);
            if (values[channel] - others >= 100)
                found[x] = true;
        }
    }
    return found;
}

/// How two traces, red and blue, show on the plot: a trace across the plot
/// fills hundreds of columns. Where the two run together the later, blue one
/// covers the red, which shows only where the cables differ; the cursor lines
/// are blue too, but only a few columns wide.
struct Traces
{
    explicit Traces(const QImage &shot)
    {
        const QVector<bool> redColumns = columnsWith(shot, 0);
        const QVector<bool> blueColumns = columnsWith(shot, 2);
        for (int x = 0; x < shot.width(); ++x) {
            red += redColumns.at(x);
            blue += blueColumns.at(x);
            either += redColumns.at(x) || blueColumns.at(x);
        }
        text = QStringLiteral("%1 x %2 picture: red in %3 columns, blue in %4, one of them in %5")
                   .arg(shot.width()).arg(shot.height()).arg(red).arg(blue).arg(either);
    }
    bool bothShown() const { return either >= 300 && red >= 20 && blue >= 40; }

    int red = 0;
    int blue = 0;
    int either = 0;
    QString text;
};

} // namespace

/// The real program on an X server, driven as a technician would: started with
/// --port on the simulated instrument's link, retrieving through the menu and
/// the retrieval dialog with the X test tool; and started with files to open.
class tst_DesktopRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void retrieveThroughThePortOption();
    void filesFromTheCommandLine();

private:
    bool startProgram(const QStringList &arguments, QString *why);
    QImage settledShot();
    /// The window once a red and a blue trace cross it, or as it is after 30 s.
    QImage shotWithTraces();
    void saveShot(const QImage &shot, const QString &name);

    std::unique_ptr<XServer> server;
    std::unique_ptr<QProcess> program;
    quint64 window = 0;
};

void tst_DesktopRun::init()
{
    server = std::make_unique<XServer>();
    QString why;
    QVERIFY2(server->start(96, QSize(1280, 1024), &why), qPrintable(why));
}

void tst_DesktopRun::cleanup()
{
    if (program && program->state() != QProcess::NotRunning) {
        program->terminate();
        if (!program->waitForFinished(10000))
            program->kill();
        program->waitForFinished(5000);
    }
    program.reset();
    server.reset();
    window = 0;
}

bool tst_DesktopRun::startProgram(const QStringList &arguments, QString *why)
{
    program = std::make_unique<QProcess>();
    program->setProcessEnvironment(server->environment());
    program->start(QStringLiteral(JORVEL_BINARY), arguments);
    if (!program->waitForStarted(10000)) {
        *why = program->errorString();
        return false;
    }
    window = server->waitForWindow(QStringLiteral("Jorvel Interface"), 60000);
    if (!window) {
        *why = QStringLiteral("no window; the program said: ") + QString::fromLocal8Bit(program->readAllStandardError());
        return false;
    }
    return true;
}

QImage tst_DesktopRun::shotWithTraces()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        const QImage shot = server->grab(window);
        if (Traces(shot).bothShown())
            return settledShot();
        QTest::qWait(200);
    }
    return server->grab(window);
}

QImage tst_DesktopRun::settledShot()
{
    QImage last;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        const QImage shot = server->grab(window);
        if (!shot.isNull() && distinctColours(shot) >= 16 && shot == last)
            return shot;
        last = shot;
        QTest::qWait(200);
    }
    return QImage();
}

void tst_DesktopRun::saveShot(const QImage &shot, const QString &name)
{
    QVERIFY(QDir().mkpath(QStringLiteral(JORVEL_ARTIFACTS_DIR)));
    QVERIFY(shot.save(QDir(QStringLiteral(JORVEL_ARTIFACTS_DIR)).filePath(name), "PNG"));
}

void tst_DesktopRun::retrieveThroughThePortOption()
{
#ifndef JVSIM_BINARY
    QSKIP("the instrument simulator is not built on this platform");
#else
    // Replies as fast as the line takes them; the program keeps its own pacing
    // and silence, as with an instrument.
    SimulatorProcess sim(QStringLiteral(JVSIM_BINARY));
    QVERIFY2(sim.start({QStringLiteral("--fast")}), qPrintable(sim.errorOutput()));
    QString why;
    QVERIFY2(startProgram({QStringLiteral("--port"), sim.portPath()}, &why), qPrintable(why));
    const QImage before = settledShot();
    QVERIFY2(!before.isNull(), "the window did not settle");
    const Traces none(before);
    qInfo("before: %s", qPrintable(none.text));
    QVERIFY2(none.red == 0 && none.either < 20, qPrintable(none.text));

    // File, then its first entry, "Retrieve Waveform from JV". The windows
    // named "jorvel" are read once per look: between two looks the menu may
    // close and the dialog open.
    QList<quint64> shown;
    const auto onlyWindow = [&] {
        shown = server->windows(QStringLiteral("jorvel"));
        return shown.size() == 1 ? shown.first() : quint64(0);
    };
    QVERIFY(server->run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                                    QString::number(window), QStringLiteral("20"),
                                                    QStringLiteral("10"), QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_VERIFY2_WITH_TIMEOUT(onlyWindow() != 0, "the File menu did not open", 20000);
    const quint64 menu = shown.first();
    // A popup menu takes the keyboard as it is shown; once it has painted its
    // entries the keys reach it.
    QTRY_VERIFY2_WITH_TIMEOUT(distinctColours(server->grab(menu)) >= 16, "the File menu did not paint", 20000);
    QVERIFY(server->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")}));
    QTRY_VERIFY2_WITH_TIMEOUT(onlyWindow() != 0 && shown.first() != menu, "the retrieval dialog did not open", 20000);
    const quint64 dialog = shown.first();
    QVERIFY2(server->waitForFocus(dialog, 20000), "the retrieval dialog did not take the keyboard");

    // In the dialog: non-volatile memory as it stands, register 3, two waveforms, Get Data.
    QVERIFY(server->run(QStringLiteral("xdotool"),
                        {QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("ctrl+a"), QStringLiteral("3"),
                         QStringLiteral("Tab"), QStringLiteral("ctrl+a"), QStringLiteral("2"), QStringLiteral("Return")}));

    QVERIFY2(sim.waitForCommands(2, 30000), "the instrument was not asked for two waveforms");
    const QImage after = shotWithTraces();
    saveShot(after, QStringLiteral("jorvel_port_retrieval.png"));
    const Traces traces(after);
    qInfo("%s", qPrintable(traces.text));
    QVERIFY2(traces.bothShown(), qPrintable(traces.text));

    QCOMPARE(sim.commandTexts(), QStringList({"NV 3", "NV 4"}));
    QVERIFY2(server->windows(QStringLiteral("jorvel")).isEmpty(), "a box is open over the window");
    QCOMPARE(program->state(), QProcess::Running);
#endif
}

void tst_DesktopRun::filesFromTheCommandLine()
{
    QString why;
    QVERIFY2(startProgram({samplefiles::path(QStringLiteral("open-420m.jvd")),
                           samplefiles::path(QStringLiteral("short-135m.jvd"))},
                          &why),
             qPrintable(why));

    const QImage shot = shotWithTraces();
    saveShot(shot, QStringLiteral("jorvel_files.png"));
    const Traces traces(shot);
    qInfo("%s", qPrintable(traces.text));
    QVERIFY2(traces.bothShown(), qPrintable(traces.text));
    QVERIFY2(server->windows(QStringLiteral("jorvel")).isEmpty(), "a box is open over the window");
}

QTEST_MAIN(tst_DesktopRun)
#include "tst_desktoprun.moc"
