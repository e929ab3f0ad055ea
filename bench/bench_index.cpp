// `jvd index` of a folder of 1000 waveforms: the whole command as a process,
// and the page it writes opened in headless Chromium, from the command that
// loads it to the page's load event and its first paint.
#include "benchsupport.h"

#include "headlessbrowser.h"
#include "jvdfile.h"
#include "samplefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Times two things in turn and holds the median of each against its limit here: the index command
// run as a process over a generated archive, then the opening of the page it wrote. The page left
// by the last index run is the one the browser loads, so the order of the two parts matters. A
// missed limit is only printed; the exit code is 1 just for a step that failed.
constexpr double indexGoalSeconds = 10.0;
constexpr double openGoalSeconds = 2.0;

/// `count` waveform files made from the samples, each with a title of its
/// own: the names a whole fetched instrument has (vol1 to vol8, nv001 to
/// nv255), then others. False when one could not be written.
bool writeArchive(const QString &folder, int count)
{
    // All samples are loaded before the first file is written, so one that cannot be read leaves
    // the folder empty.
    QVector<jvdfile::Contents> samples;
    for (const samplefiles::Sample &sample : samplefiles::all()) {
        const jvdfile::Loaded loaded = jvdfile::load(samplefiles::path(sample.file));
        if (loaded.error != jvdfile::LoadError::None)
            return false;
        samples.append(loaded.contents);
    }
    for (int i = 0; i < count; ++i) {
        QString name;
        // With 1000 files, i = 0 to 7 give vol1 to vol8, i = 8 to 262 give nv001 to nv255, and i =
        // 263 to 999 give cable-0264 to cable-1000. The number in a cable name is the file's place
        // in the whole archive, as in its title.
        if (i < 8)
            name = QStringLiteral("vol%1.jvd").arg(i + 1);
        else if (i < 8 + 255)
            name = QStringLiteral("nv%1.jvd").arg(i - 7, 3, 10, QLatin1Char('0'));
        else
            name = QStringLiteral("cable-%1.jvd").arg(i + 1, 4, 10, QLatin1Char('0'));
        // The samples are used in rotation, so waveforms repeat; the number put before the title
        // keeps each title different.
        const jvdfile::Contents &sample = samples.at(i % samples.size());
        QFile file(QDir(folder).filePath(name));
        const QByteArray bytes =
            jvdfile::fileBytes(sample.rawText, QStringLiteral("Cable %1: %2").arg(i + 1).arg(sample.title));
        // A short write counts as a failure too. The file is closed at the end of each pass,
        // before the command reads the folder.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    const bench::Environment environment;
    QCoreApplication app(argc, argv);
    const int count = bench::intOption(app.arguments(), QStringLiteral("--files"), 1000);
    const int runs = bench::intOption(app.arguments(), QStringLiteral("--runs"), 5);

    // The folder and all in it are removed when main returns, on the early returns as well.
    QTemporaryDir work;
    const QString folder = work.filePath(QStringLiteral("archive"));
    if (!QDir().mkpath(folder) || !writeArchive(folder, count)) {
        bench::say(QStringLiteral("index: the %1 waveform files could not be written").arg(count));
        return 1;
    }
    // The command is given the folder alone, so this name has to match the one it writes there.
    const QString page = QDir(folder).filePath(QStringLiteral("index.html"));

    QVector<double> indexSeconds;
    for (int r = 0; r < runs; ++r) {
        QProcess jvd;
        QElapsedTimer clock;
        // Started before the launch, so creating the process counts as part of the command.
        clock.start();
        jvd.start(QStringLiteral(JVD_BINARY), {QStringLiteral("index"), folder});
        // Waits at most 300000 ms, five minutes; a process that did not start or finish gives
        // false, and its exit code is then not looked at.
        const bool finished = jvd.waitForFinished(300000);
        const double took = double(clock.nsecsElapsed()) / 1e9;
        if (!finished || jvd.exitCode() != 0) {
            bench::say(QStringLiteral("index: jvd index failed: %1").arg(QString::fromLocal8Bit(jvd.readAllStandardError())));
            return 1;
        }
        indexSeconds.append(took);
    }
    const bench::Summary index = bench::summarize(indexSeconds);
    bench::say(QStringLiteral("index: jvd index of %1 waveforms, whole process: %2; page %3 MB")
                   .arg(count)
                   .arg(bench::describe(index, QStringLiteral("s"), 2))
                   .arg(double(QFileInfo(page).size()) / 1e6, 0, 'f', 1));
    bench::say(QStringLiteral("index: goal under %1 s: %2").arg(indexGoalSeconds).arg(bench::verdict(index.median, indexGoalSeconds)));
    bench::say(QStringLiteral("RESULT index_1000 median_s=%1").arg(index.median, 0, 'f', 3));

    // Started only after the index runs, so the browser takes no processor time from them.
    HeadlessBrowser browser;
    QString why;
    if (!browser.start(&why)) {
        bench::say(QStringLiteral("index: the browser did not start: ") + why);
        return 1;
    }
    // The protocol keeping its own copy of every byte the page loads is no
    // part of a reader's opening it.
    browser.call(QStringLiteral("Network.disable"), {}, &why);
    QVector<double> openSeconds, loadSeconds, paintSeconds;
    for (int r = 0; r < runs + 1; ++r) {
        QElapsedTimer clock;
        clock.start();
        if (!browser.open(QUrl::fromLocalFile(page), &why)) {
            bench::say(QStringLiteral("index: the page did not open: ") + why);
            return 1;
        }
        // Until the browser has drawn a frame of it.
        browser.evaluate(QStringLiteral("new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)))"), &why);
        // The second of the two nested animation callbacks runs when a further frame is due, so
        // the first has been through drawing by then. The clock is read before the query below,
        // which keeps counting the rows out of the time.
        const double took = double(clock.nsecsElapsed()) / 1e9;
        // The parentheses make the script an object expression instead of a block. Both times are
        // in milliseconds since the navigation began; a page without a paint entry reports -1.
        const QJsonObject times = browser
                                      .evaluate(QStringLiteral(
                                          "({load: performance.getEntriesByType('navigation')[0].loadEventEnd,"
                                          " paint: (performance.getEntriesByName('first-contentful-paint')[0] || {}).startTime || -1,"
                                          " rows: document.querySelectorAll('#waveforms tbody tr').length})"),
                                                &why)
                                      .toObject();
        // A page that lacks rows could open quickly, so a time counts only if there is one row for
        // each file.
        if (!why.isEmpty() || times.value(QStringLiteral("rows")).toInt() != count) {
            bench::say(QStringLiteral("index: the page shows %1 rows, not %2 %3")
                           .arg(times.value(QStringLiteral("rows")).toInt()).arg(count).arg(why));
            return 1;
        }
        // The first opening starts the browser's renderer as well; it is not counted.
        if (r == 0)
            continue;
        openSeconds.append(took);
        loadSeconds.append(times.value(QStringLiteral("load")).toDouble() / 1000.0);
        paintSeconds.append(times.value(QStringLiteral("paint")).toDouble() / 1000.0);
    }
    // The goal is judged on the time measured from outside, which includes the round trips to the
    // browser; the browser's own figures are printed for comparison only.
    const bench::Summary open = bench::summarize(openSeconds);
    bench::say(QStringLiteral("index: page opened in headless Chromium, command to first frame drawn: %1")
                   .arg(bench::describe(open, QStringLiteral("s"), 2)));
    bench::say(QStringLiteral("index: the browser's own clock: load event %1; first contentful paint %2")
                   .arg(bench::describe(bench::summarize(loadSeconds), QStringLiteral("s"), 2),
                        bench::describe(bench::summarize(paintSeconds), QStringLiteral("s"), 2)));
    bench::say(QStringLiteral("index: goal under %1 s: %2").arg(openGoalSeconds).arg(bench::verdict(open.median, openGoalSeconds)));
    bench::say(QStringLiteral("RESULT index_page_open median_s=%1").arg(open.median, 0, 'f', 3));
    return 0;
}
