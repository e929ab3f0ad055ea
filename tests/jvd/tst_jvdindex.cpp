// `jvd index`: the command run in this process on folders made from the
// samples and from waveforms fetched from the simulator, and the pages it
// writes read in a real headless Chromium: through its DevTools protocol (the
// rows as the browser builds them, clicks on the headings, the requests the
// page makes, a phone's width, print), and through its own --dump-dom and
// --screenshot. Each page also passes tidy.
#include "commands.h"
#include "fetchcommand.h"
#include "headlessbrowser.h"
#include "jvdfile.h"
#include "jvdtesthelpers.h"
#include "linkhelpers.h"
#include "recordfixtures.h"
#include "samplefiles.h"
#include "simulatorprocess.h"
#include "testfiles.h"
#include "twoendedcable.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using jvdtest::run;

namespace {

/// One row of the table as the browser has built it.
struct ShownRow
{
    // Empty when the row has no link in its waveform cell. The tests find the sample behind a row
    // by this text, so it has to be the bare file name.
    QString file;               ///< the link's text
    QUrl link;                  ///< where the link leads, resolved by the browser
    QStringList cells;          ///< each cell's text
    QStringList labels;         ///< each cell's name in the stacked layout
    // Taken from the row's class "unreadable", not from the wording of its cells.
    bool unreadable = false;
    int pictures = 0;           ///< <svg> elements in the row
    // In the picture's own coordinates, not screen pixels, so x can be compared exactly with a
    // sample's index however wide the picture is shown.
    QVector<QPointF> points;    ///< of the picture's polyline
    QVector<double> cursors;    ///< x of the picture's lines
    QString mark;               ///< the baseline cell's first line: "changed" or "unchanged"
    QStringList changes;        ///< the listed changes
};

// Reads the table as the reader sees it, in the order it shows now.
const char readRowsScript[] = R"js(
(() => {
  const rows = Array.from(document.querySelectorAll('#waveforms tbody tr'));
  return rows.map(row => {
    const link = row.querySelector('td.waveform a');
    const line = row.querySelector('svg polyline');
    const points = [];
    if (line)
      for (let i = 0; i < line.points.numberOfItems; ++i)
        points.push([line.points.getItem(i).x, line.points.getItem(i).y]);
    const mark = row.querySelector('td.changed, td.unchanged');
    return {
      file: link ? link.textContent : '',
      link: link ? link.href : '',
      cells: Array.from(row.cells).map(cell => cell.innerText),
      labels: Array.from(row.cells).map(cell => cell.getAttribute('data-label') || ''),
      unreadable: row.classList.contains('unreadable'),
      pictures: row.querySelectorAll('svg').length,
      points: points,
      cursors: Array.from(row.querySelectorAll('svg line')).map(l => l.x1.baseVal.value),
      mark: mark ? mark.firstChild.textContent : '',
      changes: Array.from(row.querySelectorAll('td.changed li')).map(li => li.textContent)
    };
  });
})()
)js";

// Turns what readRowsScript returns into rows, in the order the browser gave them. A value that is
// not an array gives no rows, and a missing field becomes an empty text, 0 or false without
// complaint, so callers have to look at the error text of the evaluation themselves.
QVector<ShownRow> toRows(const QJsonValue &value)
{
    QVector<ShownRow> rows;
    for (const QJsonValue &item : value.toArray()) {
        const QJsonObject o = item.toObject();
        ShownRow row;
        row.file = o.value(QStringLiteral("file")).toString();
        row.link = QUrl(o.value(QStringLiteral("link")).toString());
        // Trimming takes the white space off the ends of a cell and leaves the line breaks inside
        // it. The tests split on those, as with the cursor distance, which has metres on the first
        // line and feet on the second.
        for (const QJsonValue &cell : o.value(QStringLiteral("cells")).toArray())
            row.cells.append(cell.toString().trimmed());
        for (const QJsonValue &label : o.value(QStringLiteral("labels")).toArray())
            row.labels.append(label.toString());
        row.unreadable = o.value(QStringLiteral("unreadable")).toBool();
        row.pictures = o.value(QStringLiteral("pictures")).toInt();
        // Each point arrives as a pair [x, y].
        for (const QJsonValue &point : o.value(QStringLiteral("points")).toArray())
            row.points.append(QPointF(point.toArray().at(0).toDouble(), point.toArray().at(1).toDouble()));
        for (const QJsonValue &x : o.value(QStringLiteral("cursors")).toArray())
            row.cursors.append(x.toDouble());
        row.mark = o.value(QStringLiteral("mark")).toString().trimmed();
        for (const QJsonValue &change : o.value(QStringLiteral("changes")).toArray())
            row.changes.append(change.toString());
        rows.append(row);
    }
    return rows;
}

// Keeps the order of the rows, so comparing the result with a list checks the sorting of the table
// as well as its contents.
QStringList filesOf(const QVector<ShownRow> &rows)
{
    QStringList files;
    for (const ShownRow &row : rows)
        files.append(row.file);
    return files;
}

/// The cell under the heading `label`; empty when the row has none.
QString cellOf(const ShownRow &row, const QString &label)
{
    // The script builds labels and cells from the same row.cells, so both lists are equally long
    // and a label's index is also its cell's. The label is the data-label attribute, which can be
    // read in the wide layout too, whether or not it is displayed.
    const int at = row.labels.indexOf(label);
    return at < 0 ? QString() : row.cells.at(at);
}

// Copies a sample into the folder under its own name, or under `as` when that is given.
// QFile::copy does not overwrite: with a file of that name already there the result is false, so a
// test that swaps a sample for another removes the first one before.
bool copySample(const QString &file, const QString &folder, const QString &as = QString())
{
    return QFile::copy(samplefiles::path(file), QDir(folder).filePath(as.isEmpty() ? file : as));
}

// Stops at the first sample that cannot be copied, which leaves the earlier ones in the folder.
bool copySamples(const QString &folder)
{
    for (const samplefiles::Sample &sample : samplefiles::all()) {
        if (!copySample(sample.file, folder))
            return false;
    }
    return true;
}

/// The file of non-volatile register i + 1 as fetch names it.
QString registerFile(int i)
{
    // Pads the number to three digits with zeros: i = 0 gives nv001.jvd and i = 35 gives
    // nv036.jvd.
    return QStringLiteral("nv%1.jvd").arg(i + 1, 3, 10, QLatin1Char('0'));
}

// QFileDevice::setFileTime works on an open file, hence the open for reading. Call it once the
// contents are in place, since a later write would move the time again.
bool setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

/// A distance as the page gives it: "133.9 m ± 3.8 m", read into its parts.
struct Measured
{
    bool ok = false;
    QString value;
    QString error;
};

// Reads one line of a distance cell. "133.9 m ± 3.8 m" with the unit "m" gives ok, "133.9" and
// "3.8"; a line in another form, or with another unit on either side, gives ok = false. The
// numbers stay text so that the tests compare the digits as printed, including the rounding to one
// decimal.
Measured measured(const QString &text, const QString &unit)
{
    static const QRegularExpression form(QStringLiteral("^(-?\\d+\\.\\d) (m|ft) \u00b1 (\\d+\\.\\d) (m|ft)$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch() || m.captured(2) != unit || m.captured(4) != unit)
        return {};
    return {true, m.captured(1), m.captured(3)};
}

/// A quiet lossy cable of Vp 0.66 with a discontinuity of `gamma` 80
/// samples out, as the waveform file `name` in `folder`.
bool writeFault(const QString &folder, const QString &name, double gamma)
{
    traceshape::Scene scene;
    scene.skinLoss = 2.2e-3;
    scene.dcLoss = 4e-6;
    scene.noise = 60.0;
    // The place is given in metres. One sample step is 6 x Vp metres, so at Vp 0.66 the 80 steps
    // of 3.96 m put the discontinuity 316.8 m out.
    scene.discontinuities.push_back({80 * 6.0 * scene.vp, gamma});
    const QVector<quint16> samples = cabletest::traceOf(scene);
    fixtures::Record record;
    // Vp in thousandths. It has to agree with the Vp the trace was shaped with, or the distances
    // worked out from the file would not be those of the scene.
    record.velocity = 660;
    // The same stored fault type for each file, whatever gamma is: traceFaults expects "Short" as
    // the first line of each fault cell and looks for the real difference in the lines below it.
    record.faultCode = 2;
    // The samples are captured by value, so the function stays usable however long the record
    // keeps it. QVector shares its data, so the copy costs little.
    record.sample = [samples](int k) { return samples[k]; };
    // An empty result of writeRecordFile counts as failure. The name serves as the title too.
    return !fixtures::writeRecordFile(folder, name, record, name).isEmpty();
}

/// tidy's complaints about a page: empty when it finds no error.
QString tidyErrors(const QString &page)
{
    QProcess tidy;
    tidy.start(QStringLiteral("tidy"), {QStringLiteral("-errors"), QStringLiteral("-quiet"), page});
    // False when tidy could not be started as well as when it takes more than a minute, so both
    // end in the same message instead of passing for a page without errors.
    if (!tidy.waitForFinished(60000))
        return QStringLiteral("tidy did not run: ") + tidy.errorString();
    const QString said = QString::fromLocal8Bit(tidy.readAllStandardError() + tidy.readAllStandardOutput());
    // 0: clean, 1: warnings only, 2: errors.
    if (tidy.exitCode() > 1 || said.contains(QStringLiteral("Error:")))
        return said.isEmpty() ? QStringLiteral("tidy exited with %1").arg(tidy.exitCode()) : said;
    // Reached with exit code 0 or 1, so a page with mere warnings gives an empty text here
    // although tidy did say something.
    return QString();
}

/// The browser's own command line, for --dump-dom and --screenshot.
struct BrowserRun
{
    // Stays -1 when the browser did not finish, so a check for code 0 fails in that case too.
    int code = -1;
    QByteArray out;
    QString err;
};

// Runs a second browser, apart from the one the test class keeps open, and waits for it to end. It
// needs a profile folder of its own, because Chromium does not share one profile between two
// running instances; the callers name a fresh one inside the test's work folder.
BrowserRun runBrowser(const QStringList &arguments, const QString &profile)
{
    QProcess browser;
    browser.start(HeadlessBrowser::program(), HeadlessBrowser::baseArguments(profile) + arguments);
    BrowserRun result;
    // Two minutes at most. A browser that could not be started comes here as well. After kill()
    // the second wait lets the process really end before the QProcess object is destroyed.
    if (!browser.waitForFinished(120000)) {
        browser.kill();
        browser.waitForFinished();
        result.err = QStringLiteral("the browser did not finish: ") + browser.errorString();
        return result;
    }
    result.code = browser.exitCode();
    result.out = browser.readAllStandardOutput();
    result.err = QString::fromLocal8Bit(browser.readAllStandardError());
    return result;
}

} // namespace

// Qt Test runs init and cleanup around each data row, so each row has an empty folder, while one
// browser serves the whole class. The usual course of a test is to fill `folder`, run index(),
// have tidy read the page, open it with shownRows() and then call expectQuietPage(), which looks
// at what the browser noted for the page just opened and so has to come after it.
class tst_JvdIndex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void samplesInBrowser();
    void distances_data();
    void distances();
    void fetchedArchive();
    void sortByClick_data();
    void sortByClick();
    void withoutScript();
    void hostileTextShownAsText();
    void baseline();
    void unreadableFiles_data();
    void unreadableFiles();
    void pageElsewhere();
    void pageNotWritten();
    void emptyFolder();
    void wrongWords_data();
    void wrongWords();
    void folderMissing_data();
    void folderMissing();
    void screenWidths_data();
    void screenWidths();
    void printedOnA4();
    void screenshot();
    void traceFaults_data();
    void traceFaults();

private:
    /// Runs `jvd index` with these words; the folder's page when it succeeded.
    jvdtest::Result index(const QStringList &words);
    /// Opens the page in the browser and reads its rows.
    QVector<ShownRow> shownRows(const QString &page);
    /// Fails the test when the page asked for anything but itself, said
    /// anything on its console or opened a box.
    void expectQuietPage(const QString &page);

    // Started once in initTestCase and shared by the tests. What a test changes in it, such as the
    // screen size, the medium or script being off, lasts until it is set back.
    std::unique_ptr<HeadlessBrowser> browser;
    // Replaced in init, which deletes the previous temporary folder with its contents unless
    // cleanup told it to stay.
    std::unique_ptr<QTemporaryDir> work;
    // The folder of waveforms inside `work`, empty at the start of each test. Other folders, such
    // as a baseline, are made beside it so that they do not become part of what is indexed.
    QString folder;
};

// What the tests cannot do without is checked here once: when this function fails, Qt Test does
// not go on to the test functions, so a missing tidy or browser is reported one time with its
// reason.
void tst_JvdIndex::initTestCase()
{
    QVERIFY(QDir().mkpath(QStringLiteral(JORVEL_ARTIFACTS_DIR)));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("tidy")).isEmpty(),
             "tidy is not installed (scripts/setup.sh --tests installs it)");
    browser = std::make_unique<HeadlessBrowser>();
    QString why;
    QVERIFY2(browser->start(&why), qPrintable(why));
}

void tst_JvdIndex::init()
{
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
    // The name matters: pageElsewhere looks for "../../archive/" in the links of a page written in
    // another folder.
    folder = work->filePath(QStringLiteral("archive"));
    QVERIFY(QDir().mkpath(folder));
}

void tst_JvdIndex::cleanup()
{
    QString why;
    // Undoes the screen size that screenWidths and printedOnA4 set and, on the next line, the
    // print medium. Without this the next test would lay its page out in the shared browser with
    // the size or medium of the one before.
    browser->call(QStringLiteral("Emulation.clearDeviceMetricsOverride"), {}, &why);
    browser->call(QStringLiteral("Emulation.setEmulatedMedia"), {{QStringLiteral("media"), QString()}}, &why);
    // A failed test keeps its files and its page on disk to be looked at. This has to be said
    // before init replaces `work`, whose destructor would otherwise remove them.
    if (QTest::currentTestFailed())
        work->setAutoRemove(false);
}

jvdtest::Result tst_JvdIndex::index(const QStringList &words)
{
    // Runs the command in this process. The command's own name goes first, as on a command line,
    // and the given words follow it.
    return run(cmdIndex, QStringList{QStringLiteral("index")} + words);
}

// Loads the page afresh, so a sorting done by clicks is lost; sortByClick reads the rows again
// without this method for that reason.
QVector<ShownRow> tst_JvdIndex::shownRows(const QString &page)
{
    QString why;
    if (!browser->open(QUrl::fromLocalFile(page), &why)) {
        // qFail notes the failure but does not leave the calling test, and the QFAIL macro, with
        // its bare return, does not fit a method that returns a value. The caller goes on with an
        // empty list, so it should compare the number or the names of the rows before it indexes
        // into them.
        QTest::qFail(qPrintable(why), __FILE__, __LINE__);
        return {};
    }
    const QJsonValue rows = browser->evaluate(QString::fromLatin1(readRowsScript), &why);
    if (!why.isEmpty())
        QTest::qFail(qPrintable(why), __FILE__, __LINE__);
    return toRows(rows);
}

// A failing QCOMPARE leaves this method and not the test that called it; the failure is recorded
// and the test runs on.
void tst_JvdIndex::expectQuietPage(const QString &page)
{
    QStringList files;
    // toLocalFile gives an empty text for an address that is not a file, so a request to the
    // network shows up as an extra empty entry. The comparison is with a list of one, so a second
    // request for the page itself fails as well.
    for (const QString &request : browser->requests())
        files.append(QUrl(request).toLocalFile());
    QCOMPARE(files, QStringList{page});
    QCOMPARE(browser->messages(), QStringList());
    QCOMPARE(browser->dialogs(), QStringList());
}

void tst_JvdIndex::samplesInBrowser()
{
    QVERIFY(copySamples(folder));
    const QDateTime stamp(QDate(2025, 6, 7), QTime(8, 9));
    QStringList files;
    for (const samplefiles::Sample &sample : samplefiles::all())
        files.append(sample.file);
    std::sort(files.begin(), files.end());
    // Gives the files times one hour apart in the order of their names: the first 08:09, the
    // second 09:09, the third 10:09. Distinct times show whether a row carries the date of its own
    // file.
    for (int i = 0; i < files.size(); ++i)
        QVERIFY(setModified(QDir(folder).filePath(files.at(i)), stamp.addSecs(3600 * i)));

    // The times before and after the run bracket the moment the page was made. The page shows
    // minutes, so when the minute changes during the run either of the two may be the right one.
    const QDateTime before = QDateTime::currentDateTime();
    const jvdtest::Result r = index({folder});
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, QString());
    QCOMPARE(r.code, 0);
    const QString page = QDir(folder).filePath(QStringLiteral("index.html"));
    QVERIFY(QFile::exists(page));
    QCOMPARE(tidyErrors(page), QString());

    const QVector<ShownRow> rows = shownRows(page);
    expectQuietPage(page);
    // This fixes the order of the rows. The loop below relies on it when it works out the file
    // date from the row's index i.
    QCOMPARE(filesOf(rows), files);
    for (int i = 0; i < rows.size(); ++i) {
        const ShownRow &row = rows.at(i);
        // Stays null when no sample has the row's file name, and the QVERIFY after the loop then
        // ends the test before the pointer is used.
        const samplefiles::Sample *sample = nullptr;
        for (const samplefiles::Sample &s : samplefiles::all())
            sample = s.file == row.file ? &s : sample;
        QVERIFY(sample);
        const QString path = QDir(folder).filePath(row.file);
        QCOMPARE(row.link.toLocalFile(), path);
        QVERIFY(!row.unreadable);
        QCOMPARE(cellOf(row, QStringLiteral("Title")), sample->title);
        // The first line of the cell is the fault type stored in the file; what the trace itself
        // shows comes on the lines under it, which traceFaults checks.
        QCOMPARE(cellOf(row, QStringLiteral("Fault")).split(QLatin1Char('\n')).first(), sample->fault);
        QCOMPARE(cellOf(row, QStringLiteral("File date")), stamp.addSecs(3600 * i).toString(QStringLiteral("yyyy-MM-dd HH:mm")));

        // The picture: one polyline point per sample, at x = its index, the
        // higher a sample the higher its point; the cursor lines at the
        // stored cursors.
        QCOMPARE(row.pictures, 1);
        const QVector<int> samples = jvdtest::plainSamples(path);
        // Has to hold before the loops below, which use the sample's index for both lists.
        QCOMPARE(row.points.size(), samples.size());
        QVector<int> byHeight(samples.size());
        for (int k = 0; k < samples.size(); ++k) {
            QCOMPARE(row.points.at(k).x(), double(k));
            byHeight[k] = k;
        }
        // Orders the indices by sample value and then compares neighbours, which covers the whole
        // trace without comparing each pair. Samples 10, 30, 20 give the order 0, 2, 1. The y of
        // an SVG grows downwards, so along this order y may not rise; 0.05 leaves room for rounded
        // coordinates.
        std::sort(byHeight.begin(), byHeight.end(), [&](int a, int b) { return samples.at(a) < samples.at(b); });
        for (int k = 1; k < byHeight.size(); ++k)
            QVERIFY2(row.points.at(byHeight.at(k)).y() <= row.points.at(byHeight.at(k - 1)).y() + 0.05,
                     qPrintable(QStringLiteral("%1: sample %2 drawn below the lower sample %3")
                                    .arg(row.file).arg(byHeight.at(k)).arg(byHeight.at(k - 1))));
        QCOMPARE(row.cursors, (QVector<double>{double(sample->cursor1), double(sample->cursor2)}));

        // The first reflection is the one jvd reflections finds first.
        const jvdtest::Result found = run(cmdReflections, {QStringLiteral("reflections"), path});
        QCOMPARE(found.code, 0);
        const QRegularExpressionMatch first =
            QRegularExpression(QStringLiteral("\nreflection +sample +(\\d+) +(-?\\d+\\.\\d) m .* (up|down) "))
                .match(found.out);
        // The pattern picks the sample, the metres and the direction out of the first "reflection"
        // line of the report, and the cell has to show these same three.
        QVERIFY2(first.hasMatch(), qPrintable(found.out));
        const QString reflection = cellOf(row, QStringLiteral("First reflection"));
        // The distance must open the cell and be followed by its error, so 13.9 cannot pass for
        // 133.9.
        QVERIFY2(reflection.startsWith(first.captured(2) + QStringLiteral(" m \u00b1 ")), qPrintable(reflection));
        QVERIFY2(reflection.contains(QStringLiteral("sample %1, %2,").arg(first.captured(1), first.captured(3))),
                 qPrintable(reflection));
    }

    QString why;
    const QJsonValue header = browser->evaluate(QStringLiteral(
        "Array.from(document.querySelectorAll('dl.facts dt')).map(dt => [dt.textContent, dt.nextElementSibling.textContent])"),
        &why);
    QCOMPARE(why, QString());
    // A fact the page does not give is looked up as an empty text, so the comparisons below fail
    // on it instead of passing it over.
    QMap<QString, QString> facts;
    for (const QJsonValue &pair : header.toArray())
        facts.insert(pair.toArray().at(0).toString(), pair.toArray().at(1).toString());
    QCOMPARE(facts.value(QStringLiteral("Folder")), QDir::toNativeSeparators(QDir(folder).absolutePath()));
    QCOMPARE(facts.value(QStringLiteral("Waveforms")), QStringLiteral("5 waveform files"));
    QCOMPARE(facts.value(QStringLiteral("Program")), QStringLiteral("jvd " JORVEL_VERSION));
    const QString made = facts.value(QStringLiteral("Made"));
    QVERIFY2(made.startsWith(before.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                 || made.startsWith(after.toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
             qPrintable(made));
}

void tst_JvdIndex::distances_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<double>("vp");        // 0: each file's own
    QTest::addColumn<double>("vpError");

    QTest::newRow("stored Vp") << QStringList() << 0.0 << 0.0;
    QTest::newRow("--vp") << QStringList{"--vp", "0.5"} << 0.5 << 0.0;
    QTest::newRow("--vp-error") << QStringList{"--vp-error", "0.02"} << 0.0 << 0.02;
    // With both options the error has two parts. For cursors 100 steps apart at Vp 0.8 the
    // distance is 480 m, one step is 4.8 m, and the Vp error adds 480 x 0.05 / 0.8 = 30 m, which
    // makes 34.8 m.
    QTest::newRow("both") << QStringList{"--vp", "0.8", "--vp-error", "0.05"} << 0.8 << 0.05;
}

// Works out each distance and its error from the stored cursors and compares the text of the cell
// with it, for metres and for feet.
void tst_JvdIndex::distances()
{
    QFETCH(QStringList, options);
    QFETCH(double, vp);
    QFETCH(double, vpError);
    QVERIFY(copySamples(folder));

    const jvdtest::Result r = index(QStringList{folder} + options);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);

    const QVector<ShownRow> rows = shownRows(QDir(folder).filePath(QStringLiteral("index.html")));
    QCOMPARE(rows.size(), samplefiles::all().size());
    for (const ShownRow &row : rows) {
        const samplefiles::Sample *sample = nullptr;
        for (const samplefiles::Sample &s : samplefiles::all())
            sample = s.file == row.file ? &s : sample;
        QVERIFY(sample);
        // A --vp above 0 replaces the Vp of each file; the 0 in the data rows without that option
        // selects the file's own.
        const double v = vp > 0 ? vp : sample->vp;
        // One sample step is 6 x Vp metres; the cursors stand within one of
        // each other's true places, and a Vp off by E adds E / Vp of the distance.
        const double metres = 3.0 * (2.0 * (sample->cursor2 - sample->cursor1)) * v;
        // 9.843 ft for 3 m, or 3.281 ft for one. Cursors 10 steps apart at Vp 0.5 give 30 m and
        // 98.4 ft.
        const double feet = metres * 9.843 / 3.0;
        const QStringList lines = cellOf(row, QStringLiteral("Cursor distance")).split(QLatin1Char('\n'));
        QVERIFY2(lines.size() >= 2, qPrintable(lines.join(QLatin1Char('|'))));
        const Measured m = measured(lines.at(0), QStringLiteral("m"));
        const Measured f = measured(lines.at(1), QStringLiteral("ft"));
        QVERIFY2(m.ok && f.ok, qPrintable(lines.join(QLatin1Char('|'))));
        QCOMPARE(m.value, QString::number(metres, 'f', 1));
        QCOMPARE(f.value, QString::number(feet, 'f', 1));
        QCOMPARE(m.error, jvdtest::errorUp(6.0 * v + metres * vpError / v));
        // The error is converted to feet before it becomes text, so the feet do not come from an
        // already rounded number of metres.
        QCOMPARE(f.error, jvdtest::errorUp((6.0 * v + metres * vpError / v) * 9.843 / 3.0));
        // The sample table's distances belong to the stored Vp, so they can be compared in this
        // one data row. They are written out as text and so check the formula above as well as the
        // page.
        if (vp == 0.0 && vpError == 0.0) {
            QCOMPARE(m.value, sample->metres);
            QCOMPARE(f.value, sample->feet);
        }
    }
}

// Takes the files through the whole way: the simulator serves them, runFetch writes them under its
// own names, and index lists them together with files named by hand.
void tst_JvdIndex::fetchedArchive()
{
#ifndef JVSIM_BINARY
    QFAIL("the instrument simulator is not built, and this test fetches from it");
#endif
    QString why;
    // Owned by this function, so the simulator is there for the fetch and ends when the test does,
    // also when a check returns early.
    const std::unique_ptr<SimulatorProcess> sim = linktest::startSimulator(linktest::fastSimulatorOptions(), &why);
    QVERIFY2(sim, qPrintable(why));
    FetchSettings settings;
    // The byte and silence times go with the fast simulator options above; the two sides have to
    // be changed together.
    settings.byteMs = linktest::fastByteMs;
    settings.silenceMs = linktest::fastSilenceMs;
    QString out, err;
    {
        QTextStream outStream(&out), errStream(&err);
        // The registers are asked for as 12, 2 and then volatile 1, and the page is expected to
        // show vol1, nv002, nv012. The order of the table therefore cannot come from the order of
        // fetching.
        const int code = runFetch({QStringLiteral("fetch"), QStringLiteral("--port"), sim->portPath(),
                                   QStringLiteral("--nv"), QStringLiteral("12"), QStringLiteral("--nv"),
                                   QStringLiteral("2"), QStringLiteral("--vol"), QStringLiteral("1"),
                                   QStringLiteral("-o"), folder},
                                  outStream, errStream, settings);
        QVERIFY2(code == 0, qPrintable(err));
    }
    // Files of other names come after the registers' own, by name.
    QVERIFY(copySample(QStringLiteral("open-420m.jvd"), folder, QStringLiteral("a-feeder.jvd")));
    // "nv2.jvd" lacks the zeros that fetch writes, so it is expected among the other names, last
    // of them, and not beside nv002.jvd.
    QVERIFY(copySample(QStringLiteral("short-135m.jvd"), folder, QStringLiteral("nv2.jvd")));
    // The capital Z shows that names are ordered by character code: Z-pair.jvd is expected before
    // a-feeder.jvd.
    QVERIFY(copySample(QStringLiteral("good-1450m.jvd"), folder, QStringLiteral("Z-pair.jvd")));

    const jvdtest::Result r = index({folder});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    const QString page = QDir(folder).filePath(QStringLiteral("index.html"));
    QCOMPARE(tidyErrors(page), QString());

    const QVector<ShownRow> rows = shownRows(page);
    expectQuietPage(page);
    QCOMPARE(filesOf(rows), (QStringList{"vol1.jvd", "nv002.jvd", "nv012.jvd", "Z-pair.jvd", "a-feeder.jvd",
                                         "nv2.jvd"}));
    for (const ShownRow &row : rows) {
        const QString path = QDir(folder).filePath(row.file);
        QCOMPARE(row.link.toLocalFile(), path);
        QCOMPARE(row.pictures, 1);
        QCOMPARE(row.points.size(), jvdtest::plainSamples(path).size());
        // The expected title is read back from the file, because what the simulator holds is not
        // written down here. oneLine brings it into the form the table shows.
        const jvdfile::Loaded loaded = jvdfile::load(path);
        QCOMPARE(cellOf(row, QStringLiteral("Title")), jvdfile::oneLine(loaded.contents.title));
    }
}

// One click sorts rising and a second one falling. A file without a value for the column is
// expected at the end both ways, while the file name and the date exist for the broken file too,
// so there it takes its place by value.
void tst_JvdIndex::sortByClick_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("expected");

    // Distances: short 133.9, open 418.1, dead short 611.5, resistive 881.8,
    // good 1449.4; dates rise in the order the files are listed below; the
    // file that cannot be read has no title, fault or distance.
    const QString bad = QStringLiteral("broken.jvd");
    QTest::newRow("cursor distance, rising")
        << "Cursor distance" << 1
        << QStringList{"short-135m.jvd", "open-420m.jvd", "deadshort-610m.jvd", "resistive-880m.jvd",
                       "good-1450m.jvd", bad};
    QTest::newRow("cursor distance, falling, unreadable still last")
        << "Cursor distance" << 2
        << QStringList{"good-1450m.jvd", "resistive-880m.jvd", "deadshort-610m.jvd", "open-420m.jvd",
                       "short-135m.jvd", bad};
    QTest::newRow("title")
        << "Title" << 1
        << QStringList{"open-420m.jvd", "short-135m.jvd", "resistive-880m.jvd", "good-1450m.jvd",
                       "deadshort-610m.jvd", bad};
    QTest::newRow("fault")
        << "Fault" << 1
        << QStringList{"deadshort-610m.jvd", "good-1450m.jvd", "open-420m.jvd", "resistive-880m.jvd",
                       "short-135m.jvd", bad};
    QTest::newRow("first reflection, falling")
        << "First reflection" << 2
        << QStringList{"good-1450m.jvd", "resistive-880m.jvd", "deadshort-610m.jvd", "open-420m.jvd",
                       "short-135m.jvd", bad};
    // The dates set in the test are 2 to 6 January 2025 for the readable files in name order, and
    // 22 December 2024 for the broken one. Falling, that is the names backwards with the broken
    // file last because it is oldest.
    QTest::newRow("date, falling")
        << "File date" << 2
        << QStringList{"short-135m.jvd", "resistive-880m.jvd", "open-420m.jvd", "good-1450m.jvd",
                       "deadshort-610m.jvd", bad};
    // Clicking this heading first sorts by file name rising, which for these names is the order
    // the page was written in, so the broken file comes first here.
    QTest::newRow("waveform: back to the folder's order")
        << "Waveform" << 1
        << QStringList{bad, "deadshort-610m.jvd", "good-1450m.jvd", "open-420m.jvd", "resistive-880m.jvd",
                       "short-135m.jvd"};
    QTest::newRow("waveform, falling")
        << "Waveform" << 2
        << QStringList{"short-135m.jvd", "resistive-880m.jvd", "open-420m.jvd", "good-1450m.jvd",
                       "deadshort-610m.jvd", bad};
}

void tst_JvdIndex::sortByClick()
{
    QFETCH(QString, heading);
    QFETCH(int, clicks);
    QFETCH(QStringList, expected);
    QVERIFY(copySamples(folder));
    QVERIFY(testfiles::writeBytes(QDir(folder).filePath(QStringLiteral("broken.jvd")), "not a waveform\n"));
    const QStringList byName{"broken.jvd", "deadshort-610m.jvd", "good-1450m.jvd", "open-420m.jvd",
                             "resistive-880m.jvd", "short-135m.jvd"};
    // The broken file is the oldest, so it leads the rising dates.
    for (int i = 0; i < byName.size(); ++i)
        QVERIFY(setModified(QDir(folder).filePath(byName.at(i)),
                            QDateTime(QDate(2025, 1, 1), QTime(0, 0)).addDays(i == 0 ? -10 : i)));
    const jvdtest::Result r = index({folder});
    // The broken file makes the command end with 1, yet the page is written with a row for that
    // file too.
    QCOMPARE(r.code, 1);
    const QString page = QDir(folder).filePath(QStringLiteral("index.html"));
    // Checks the order before the first click, so that a sorting seen below is the work of the
    // clicks.
    QCOMPARE(filesOf(shownRows(page)), byName);

    QString why;
    for (int i = 0; i < clicks; ++i) {
        // The heading is put into the script as a quoted and escaped literal: the compact JSON of
        // a one-element array is ["Title"], and taking off the first and last character leaves
        // "Title" with its quotes. The script returns false when no button has exactly this text.
        const QJsonValue clicked = browser->evaluate(
            QStringLiteral("(() => { const b = Array.from(document.querySelectorAll('#waveforms thead th button'))"
                           ".find(b => b.textContent === %1); if (!b) return false; b.click(); return true; })()")
                .arg(QString::fromUtf8(QJsonDocument(QJsonArray{heading}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)),
            &why);
        QCOMPARE(why, QString());
        QVERIFY2(clicked.toBool(), qPrintable(QStringLiteral("no button for the heading ") + heading));
    }
    // Reads the page as it stands. shownRows would open it again and bring back the first order.
    const QVector<ShownRow> rows = toRows(browser->evaluate(QString::fromLatin1(readRowsScript), &why));
    QCOMPARE(why, QString());
    QCOMPARE(filesOf(rows), expected);
    const QJsonValue sorted = browser->evaluate(
        QStringLiteral("Array.from(document.querySelectorAll('#waveforms thead th[aria-sort]'))"
                       ".map(th => th.textContent + ':' + th.getAttribute('aria-sort'))"),
        &why);
    // Just one heading may carry aria-sort, so sorting must not leave the mark of another column
    // behind.
    QCOMPARE(sorted.toArray().size(), 1);
    QCOMPARE(sorted.toArray().at(0).toString(),
             heading + QStringLiteral(":") + (clicks % 2 ? QStringLiteral("ascending") : QStringLiteral("descending")));
    QCOMPARE(browser->messages(), QStringList());
}

void tst_JvdIndex::withoutScript()
{
    QVERIFY(copySamples(folder));
    QVERIFY(testfiles::writeBytes(QDir(folder).filePath(QStringLiteral("broken.jvd")), "1\n2\n3\n"));
    QCOMPARE(index({folder}).code, 1);
    const QString page = QDir(folder).filePath(QStringLiteral("index.html"));
    const QString url = QUrl::fromLocalFile(page).toString();

    // The browser's --dump-dom reads the page through script, so the page
    // without script is read through the protocol's document tree instead.
    QString why;
    // Has to come before the page is opened, because the page's script turns the headings into
    // buttons when it runs.
    browser->call(QStringLiteral("Emulation.setScriptExecutionDisabled"), {{QStringLiteral("value"), true}}, &why);
    QCOMPARE(why, QString());
    const bool opened = browser->open(QUrl::fromLocalFile(page), &why);
    QString withoutDom;
    if (opened) {
        // The protocol addresses elements by node number, so the root's number is fetched first
        // and its whole markup is asked for with it.
        const int root = browser->call(QStringLiteral("DOM.getDocument"), {}, &why)
                             .value(QStringLiteral("root")).toObject().value(QStringLiteral("nodeId")).toInt();
        withoutDom = browser->call(QStringLiteral("DOM.getOuterHTML"), {{QStringLiteral("nodeId"), root}}, &why)
                         .value(QStringLiteral("outerHTML")).toString();
    }
    QString ignored;
    // Turned on again before the checks that can leave the test, since the browser is shared and
    // later tests need script. The separate text keeps `why` with the first failure for the
    // message below.
    browser->call(QStringLiteral("Emulation.setScriptExecutionDisabled"), {{QStringLiteral("value"), false}}, &ignored);
    QVERIFY2(opened && why.isEmpty() && !withoutDom.isEmpty(), qPrintable(why));
    const BrowserRun on = runBrowser({QStringLiteral("--dump-dom"), url}, work->filePath(QStringLiteral("profile-on")));
    QVERIFY2(on.code == 0 && !on.out.isEmpty(), qPrintable(on.err));

    // The page's script turns each heading into a button; without it the
    // headings stay text, and every row is there all the same.
    const QString withDom = QString::fromUtf8(on.out);
    QCOMPARE(withoutDom.count(QStringLiteral("<button")), 0);
    // Six headings without a baseline; with one there is a seventh, as screenWidths counts.
    QCOMPARE(withDom.count(QStringLiteral("<button")), 6);
    // The shortest match up to </tr> takes one row at a time. A dot does not match a line break in
    // this pattern, so a row has to be serialised on one line to be found; a change to that in the
    // page would show up as too few rows.
    const QRegularExpression rowForm(QStringLiteral("<tr( class=\"unreadable\")?><td class=\"waveform\"[^>]*>(.*?)</tr>"));
    QStringList rows;
    for (auto it = rowForm.globalMatch(withoutDom); it.hasNext();)
        rows.append(it.next().captured(0));
    QCOMPARE(rows.size(), 6);
    int pictures = 0;
    for (const QString &row : qAsConst(rows)) {
        if (row.startsWith(QStringLiteral("<tr class=\"unreadable\">"))) {
            QVERIFY2(row.contains(QStringLiteral("broken.jvd is not a Jorvel waveform file.")), qPrintable(row));
            continue;
        }
        ++pictures;
        const QRegularExpressionMatch points = QRegularExpression(QStringLiteral("<polyline[^>]* points=\"([^\"]*)\"")).match(row);
        QVERIFY2(points.hasMatch(), qPrintable(row.left(300)));
        // One point for each of the 508 samples, with single spaces between the points: a double
        // space would count as one more.
        QCOMPARE(points.captured(1).split(QLatin1Char(' ')).size(), 508);
        QVERIFY(row.contains(QStringLiteral("<svg")));
        QVERIFY(row.contains(QStringLiteral(" m \u00b1 ")));
        QVERIFY(row.contains(QStringLiteral(" ft \u00b1 ")));
    }
    QCOMPARE(pictures, 5);
    // The same text either way, headings aside.
    const auto bodyText = [](QString dom) {
        // The headings go first, while their tags still mark where they begin and end. Then the
        // remaining tags are dropped and white space is evened out, so that the text alone is
        // compared.
        dom.remove(QRegularExpression(QStringLiteral("<thead>.*</thead>")));
        dom.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        return dom.simplified();
    };
    QCOMPARE(bodyText(withoutDom), bodyText(withDom));
}

// Puts markup into titles, a file name and the folder's name, and checks both that the text
// arrives unchanged in the cells and that the browser built no element or event attribute from it.
void tst_JvdIndex::hostileTextShownAsText()
{
    const QStringList titles{QStringLiteral("<script>alert(1)</script>"),
                             QStringLiteral("\"><img src=x onerror=alert(2)>"),
                             QStringLiteral("'><svg onload=alert(3)><b>bold</b>")};
    QStringList files;
    for (int i = 0; i < titles.size(); ++i) {
        const QString name = QStringLiteral("cable%1.jvd").arg(i + 1);
        QVERIFY(!fixtures::writeRecordFile(folder, name, fixtures::Record(), titles.at(i)).isEmpty());
        files.append(name);
    }
    // A file name may carry markup too.
    const QString hostileName = QStringLiteral("\"><img src=x onerror=alert(4)>.jvd");
    QVERIFY(copySample(QStringLiteral("open-420m.jvd"), folder, hostileName));
    files.append(hostileName);
    const QString hostileFolder = work->filePath(QStringLiteral("\"><i onclick=alert(5)>folder"));
    // Renamed after the files are written. From here on `folder` names nothing, so the rest of the
    // test uses hostileFolder.
    QVERIFY(QDir().rename(folder, hostileFolder));

    const jvdtest::Result r = index({hostileFolder});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    const QString page = QDir(hostileFolder).filePath(QStringLiteral("index.html"));
    QCOMPARE(tidyErrors(page), QString());

    const QVector<ShownRow> rows = shownRows(page);
    expectQuietPage(page);
    // The name that begins with a quotation mark sorts before the letters. It takes row 0, which
    // is why the titles are looked for at i + 1.
    QCOMPARE(filesOf(rows), (QStringList{hostileName, "cable1.jvd", "cable2.jvd", "cable3.jvd"}));
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(cellOf(rows.at(i + 1), QStringLiteral("Title")), titles.at(i));
    // A quotation mark and angle brackets in the name must survive the way into the link and back
    // out of it, so the address has to lead to the very file.
    QCOMPARE(rows.first().link.toLocalFile(), QDir(hostileFolder).filePath(hostileName));

    QString why;
    const QJsonValue elements = browser->evaluate(
        QStringLiteral("[document.querySelectorAll('img').length, document.querySelectorAll('script').length,"
                       " document.querySelectorAll('b, i').length, document.querySelectorAll('svg').length,"
                       " document.querySelectorAll('[onerror], [onload], [onclick]').length, document.title]"),
        &why);
    QCOMPARE(why, QString());
    // In order: no images, one script, which is the page's own, no b or i elements, one svg for
    // each row and so none from a title, no event attributes, and the page's title with the
    // folder's name as plain text.
    const QJsonArray counts = elements.toArray();
    QCOMPARE(counts.at(0).toInt(), 0);
    QCOMPARE(counts.at(1).toInt(), 1);
    QCOMPARE(counts.at(2).toInt(), 0);
    QCOMPARE(counts.at(3).toInt(), rows.size());
    QCOMPARE(counts.at(4).toInt(), 0);
    QCOMPARE(counts.at(5).toString(), QStringLiteral("Waveforms in ") + QDir::toNativeSeparators(hostileFolder));
}

void tst_JvdIndex::baseline()
{
    const QString before = work->filePath(QStringLiteral("before"));
    QVERIFY(QDir().mkpath(before));
    QVERIFY(copySamples(before));
    QVERIFY(copySamples(folder));
    // Today the short's file holds the good pair's trace: its short is gone
    // and an open end is new. The open's file holds it too: its open end
    // moved from 420 m to 1450 m.
    for (const QString &name : {QStringLiteral("short-135m.jvd"), QStringLiteral("open-420m.jvd")}) {
        // The sample has to go first because copySample does not overwrite. The file then keeps
        // its name but holds another cable's trace, which is what a fault that came, went or moved
        // looks like to the comparison.
        QVERIFY(QFile::remove(QDir(folder).filePath(name)));
        QVERIFY(copySample(QStringLiteral("good-1450m.jvd"), folder, name));
    }
    QVERIFY(copySample(QStringLiteral("deadshort-610m.jvd"), folder, QStringLiteral("fresh.jvd")));
    // In the baseline folder alone: it gets no row, and the head of the page names it instead.
    QVERIFY(copySample(QStringLiteral("deadshort-610m.jvd"), before, QStringLiteral("old.jvd")));
    QVERIFY(testfiles::writeBytes(QDir(folder).filePath(QStringLiteral("broken.jvd")), "broken\n"));
    QVERIFY(copySample(QStringLiteral("resistive-880m.jvd"), folder, QStringLiteral("earlier-broken.jvd")));
    QVERIFY(testfiles::writeBytes(QDir(before).filePath(QStringLiteral("earlier-broken.jvd")), "broken\n"));
    // A flat trace has no launch pulse to align on, today or before.
    QVERIFY(!fixtures::writeRecordFile(folder, QStringLiteral("flat.jvd"), fixtures::flat(31000), "flat").isEmpty());
    QVERIFY(copySample(QStringLiteral("open-420m.jvd"), before, QStringLiteral("flat.jvd")));
    QVERIFY(copySample(QStringLiteral("open-420m.jvd"), folder, QStringLiteral("flat-earlier.jvd")));
    QVERIFY(!fixtures::writeRecordFile(before, QStringLiteral("flat-earlier.jvd"), fixtures::flat(31000), "flat").isEmpty());

    const jvdtest::Result r = index({folder, QStringLiteral("--baseline"), before});
    // Just today's broken file is reported as an error. The broken file in the baseline folder is
    // told in its own row, not on the error stream.
    QCOMPARE(r.err, QStringLiteral("jvd: %1 is not a Jorvel waveform file.\n")
                        .arg(QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("broken.jvd")))));
    QCOMPARE(r.code, 1);
    const QString page = QDir(folder).filePath(QStringLiteral("index.html"));
    QCOMPARE(tidyErrors(page), QString());

    const QVector<ShownRow> rows = shownRows(page);
    expectQuietPage(page);
    // Changed first, then unchanged, each in the folder's order.
    QCOMPARE(filesOf(rows), (QStringList{"broken.jvd", "earlier-broken.jvd", "flat-earlier.jvd", "flat.jvd",
                                         "fresh.jvd", "open-420m.jvd", "short-135m.jvd", "deadshort-610m.jvd",
                                         "good-1450m.jvd", "resistive-880m.jvd"}));
    // As jvd compare words them: the distances from each trace's launch
    // pulse (sample 8) at today's Vp, the good pair's 0.66; its open end
    // starts at sample 374, the open's at 112, the short at 44.
    const auto at = [](int gap) {
        // `gap` counts sample steps of 6 x 0.66 = 3.96 m, and one step is also the error. The
        // open's end at 112 - 8 = 104 steps gives 411.8 m, the good pair's at 374 - 8 = 366 gives
        // 1449.4 m, and the short at 44 - 8 = 36 gives 142.6 m.
        return QStringLiteral("%1 m \u00b1 %2 m")
            .arg(QString::number(3.0 * (2.0 * gap) * 0.66, 'f', 1), jvdtest::errorUp(6.0 * 0.66));
    };
    const QMap<QString, QPair<QString, QStringList>> expected{
        {"broken.jvd", {"not compared", {}}},
        {"earlier-broken.jvd",
         {"changed", {"the baseline's file cannot be read: earlier-broken.jvd is not a Jorvel waveform file."}}},
        {"flat-earlier.jvd", {"changed", {"the baseline's file: no launch pulse to align on"}}},
        {"flat.jvd", {"changed", {"no launch pulse to align on"}}},
        {"fresh.jvd", {"changed", {"not in the baseline folder"}}},
        {"open-420m.jvd",
         {"changed: 1 moved, 0 new, 0 gone", {"moved (up): " + at(112 - 8) + " \u2192 " + at(374 - 8)}}},
        {"short-135m.jvd",
         {"changed: 0 moved, 1 new, 1 gone", {"gone (down): " + at(44 - 8), "new (up): " + at(374 - 8)}}},
        {"deadshort-610m.jvd", {"unchanged", {}}},
        {"good-1450m.jvd", {"unchanged", {}}},
        {"resistive-880m.jvd", {"unchanged", {}}},
    };
    for (const ShownRow &row : rows) {
        // A file name that is not in the map gives an empty expectation, so an unforeseen row
        // fails here.
        QVERIFY2(row.mark == expected.value(row.file).first, qPrintable(row.file + QStringLiteral(": ") + row.mark));
        // Where both traces were compared, jvd compare comes to the same result.
        if (row.mark.startsWith(QLatin1String("changed:")) || row.mark == QLatin1String("unchanged")) {
            const jvdtest::Result compared = run(cmdCompare, {QStringLiteral("compare"), QDir(before).filePath(row.file),
                                                              QDir(folder).filePath(row.file)});
            // The mark in the page has to be, word for word, the result line that compare prints,
            // with the baseline's file given first and today's second. Swapping them would turn
            // new into gone.
            QVERIFY2(compared.out.contains(QStringLiteral("\nresult:     %1\n").arg(row.mark)), qPrintable(compared.out));
        }
        QVERIFY2(row.changes == expected.value(row.file).second,
                 qPrintable(row.file + QStringLiteral(": ") + row.changes.join(QStringLiteral(" | "))));
    }

    QString why;
    const QJsonValue header = browser->evaluate(QStringLiteral(
        "Array.from(document.querySelectorAll('dl.facts dt')).map(dt => [dt.textContent, dt.nextElementSibling.textContent])"),
        &why);
    QCOMPARE(why, QString());
    QMap<QString, QString> facts;
    for (const QJsonValue &pair : header.toArray())
        facts.insert(pair.toArray().at(0).toString(), pair.toArray().at(1).toString());
    QCOMPARE(facts.value(QStringLiteral("Compared with")), QDir::toNativeSeparators(QDir(before).absolutePath()));
    // Counts earlier-broken, flat-earlier, flat, fresh, open-420m and short-135m. The broken file
    // was not compared and is not among the six, though it is one of the ten.
    QCOMPARE(facts.value(QStringLiteral("Changed")), QStringLiteral("6 of 10"));
    QCOMPARE(facts.value(QStringLiteral("Only in the baseline")), QStringLiteral("old.jvd"));
    QCOMPARE(facts.value(QStringLiteral("Waveforms")), QStringLiteral("10 waveform files, 1 could not be read"));
}

void tst_JvdIndex::unreadableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    QTest::newRow("not a waveform") << "notes.jvd" << QByteArray("cable notes\nnothing else\n")
                                    << "notes.jvd is not a Jorvel waveform file.";
    QTest::newRow("empty") << "empty.jvd" << QByteArray() << "empty.jvd is not a Jorvel waveform file.";
    // One byte more than the limit, so this row also marks where the limit lies. The reason
    // differs from that of the other rows.
    QTest::newRow("too large") << "huge.jvd" << QByteArray(int(jvdfile::maxFileBytes) + 1, '7')
                               << "huge.jvd is too large to be a Jorvel waveform file.";
    // Begins like a record and ends inside the title. The name is that of a register, so a good
    // name alone does not make a row readable.
    QTest::newRow("record cut short") << "nv004.jvd" << QByteArray("5\n6\n7\n<Title>cut") 
                                      << "nv004.jvd is not a Jorvel waveform file.";
}

void tst_JvdIndex::unreadableFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QVERIFY(copySamples(folder));
    const QString path = QDir(folder).filePath(name);
    QVERIFY(testfiles::writeBytes(path, bytes));

    const jvdtest::Result r = index({folder});
    QCOMPARE(r.code, 1);
    // The reason begins with the file's name, so joining it to the folder gives the full path
    // followed by the rest of the sentence, which is just what the command prints.
    QCOMPARE(r.err, QStringLiteral("jvd: ") + QDir::toNativeSeparators(QDir(folder).filePath(reason)) + QLatin1Char('\n'));
    const QString page = QDir(folder).filePath(QStringLiteral("index.html"));
    QCOMPARE(tidyErrors(page), QString());

    const QVector<ShownRow> rows = shownRows(page);
    expectQuietPage(page);
    QCOMPARE(rows.size(), samplefiles::all().size() + 1);
    int readable = 0;
    for (const ShownRow &row : rows) {
        if (row.file != name) {
            QVERIFY(!row.unreadable);
            QCOMPARE(row.points.size(), 508);
            ++readable;
            continue;
        }
        QVERIFY(row.unreadable);
        QCOMPARE(row.pictures, 0);
        QCOMPARE(row.link.toLocalFile(), path);
        // The list is searched for a cell that equals the reason, not one that contains it, so the
        // cell may hold nothing else.
        QVERIFY2(row.cells.contains(reason), qPrintable(row.cells.join(QLatin1Char('|'))));
    }
    QCOMPARE(readable, samplefiles::all().size());
}

void tst_JvdIndex::pageElsewhere()
{
    QVERIFY(copySamples(folder));
    // Two levels beside the waveforms' folder, with a space in the name, so the links have to
    // climb two folders and go down into another one.
    const QString pages = work->filePath(QStringLiteral("pages/of today"));
    QVERIFY(QDir().mkpath(pages));
    const QString page = QDir(pages).filePath(QStringLiteral("archive.html"));

    const jvdtest::Result r = index({folder, QStringLiteral("-o"), page});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("index.html"))));
    // The raw bytes show that the link is written relative to the page, which the browser would
    // hide by resolving it. The rows below then show that the resolved links lead to the files.
    const QByteArray html = testfiles::readAll(page);
    QVERIFY(html.contains("href=\"../../archive/short-135m.jvd\""));

    const QVector<ShownRow> rows = shownRows(page);
    expectQuietPage(page);
    QCOMPARE(rows.size(), samplefiles::all().size());
    for (const ShownRow &row : rows)
        QCOMPARE(row.link.toLocalFile(), QDir(folder).filePath(row.file));
}

void tst_JvdIndex::pageNotWritten()
{
    QVERIFY(copySamples(folder));
    const QString page = QDir(folder).filePath(QStringLiteral("index.html"));
    // Stands in the usual place of the page. Both failing runs write elsewhere, so it must still
    // hold these bytes at the end.
    const QByteArray earlier("an earlier page\n");
    QVERIFY(testfiles::writeBytes(page, earlier));

    const QString missing = work->filePath(QStringLiteral("no such folder/page.html"));
    jvdtest::Result r = index({folder, QStringLiteral("-o"), missing});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("jvd: ") + QDir::toNativeSeparators(missing) + QStringLiteral(" not written: ")),
             qPrintable(r.err));
    // The missing folder is not made for the page's sake.
    QVERIFY(!QFile::exists(missing));

    // A folder where the page should go is not replaced.
    const QString taken = work->filePath(QStringLiteral("taken.html"));
    QVERIFY(QDir().mkpath(taken));
    r = index({folder, QStringLiteral("-o"), taken});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral(" not written: ")), qPrintable(r.err));
    QVERIFY(QFileInfo(taken).isDir());
    QCOMPARE(testfiles::readAll(page), earlier);
}

void tst_JvdIndex::emptyFolder()
{
    QVERIFY(testfiles::writeBytes(QDir(folder).filePath(QStringLiteral("notes.txt")), "not a waveform file\n"));
    // A folder whose name ends like a waveform file must not be listed as one.
    QVERIFY(QDir(folder).mkdir(QStringLiteral("sub.jvd")));

    const jvdtest::Result r = index({folder});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    const QString page = QDir(folder).filePath(QStringLiteral("index.html"));
    QCOMPARE(tidyErrors(page), QString());
    QCOMPARE(shownRows(page).size(), 0);
    // Comes after shownRows, which opened the page. An empty table still has to load without
    // requests or messages.
    expectQuietPage(page);
    QString why;
    QVERIFY(browser->evaluate(QStringLiteral("document.body.textContent"), &why)
                .toString()
                .contains(QStringLiteral("This folder holds no waveform files.")));
}

void tst_JvdIndex::wrongWords_data()
{
    // "@" stands for the test's folder. The data rows are made before init has created it, so
    // wrongWords puts the path in later.
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("message");

    QTest::newRow("no folder") << QStringList() << "give exactly one folder";
    QTest::newRow("two folders") << QStringList{"@", "@"} << "give exactly one folder";
    QTest::newRow("Vp out of range") << QStringList{"@", "--vp", "1.5"} << "";
    QTest::newRow("Vp not a number") << QStringList{"@", "--vp", "fast"} << "";
    QTest::newRow("Vp error not a number") << QStringList{"@", "--vp-error", "x"} << "";
    QTest::newRow("-o twice") << QStringList{"@", "-o", "a.html", "-o", "b.html"} << "given more than once";
    QTest::newRow("--baseline without its folder") << QStringList{"@", "--baseline"} << "";
    QTest::newRow("unknown option") << QStringList{"@", "--thumbnails"} << "thumbnails";
}

void tst_JvdIndex::wrongWords()
{
    QFETCH(QStringList, words);
    QFETCH(QString, message);
    QVERIFY(copySamples(folder));
    words.replaceInStrings(QStringLiteral("@"), folder);

    const jvdtest::Result r = index(words);

    // 2 means the words were wrong; trouble with files or folders ends with 1, as in the tests
    // around this one. The usage is shown and no page is written.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.startsWith(QStringLiteral("jvd: ")), qPrintable(r.err));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("usage: jvd index DIR")), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("index.html"))));
}

void tst_JvdIndex::folderMissing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<bool>("asBaseline");

    QTest::newRow("no such folder") << "gone" << false << false;
    QTest::newRow("a file") << "short-135m.jvd" << true << false;
    QTest::newRow("baseline: no such folder") << "gone" << false << true;
    QTest::newRow("baseline: a file") << "short-135m.jvd" << true << true;
}

void tst_JvdIndex::folderMissing()
{
    QFETCH(QString, name);
    QFETCH(bool, isFile);
    QFETCH(bool, asBaseline);
    QVERIFY(copySamples(folder));
    const QString missing = QDir(folder).filePath(name);
    // Checks the data row's own premise: the sample's name must be a file that copySamples made,
    // and "gone" must not be one.
    QCOMPARE(QFileInfo(missing).isFile(), isFile);

    const jvdtest::Result r =
        index(asBaseline ? QStringList{folder, QStringLiteral("--baseline"), missing} : QStringList{missing});

    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("jvd: %1 is not a folder\n").arg(QDir::toNativeSeparators(missing)));
    // Still as many entries as there are samples, so no page was left in the folder, also when the
    // baseline was the one at fault.
    QCOMPARE(testfiles::entries(folder).size(), samplefiles::all().size());
}

void tst_JvdIndex::screenWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("stacked");

    QTest::newRow("small phone") << 320 << true;
    QTest::newRow("phone") << 390 << true;
    // The last width expected to stack; at 980 the cells already stand side by side, so the page
    // has to switch somewhere between the two.
    QTest::newRow("tablet upright") << 768 << true;
    QTest::newRow("just wide enough for the table") << 980 << false;
    QTest::newRow("tablet across") << 1024 << false;
    QTest::newRow("desktop") << 1280 << false;
}

void tst_JvdIndex::screenWidths()
{
    QFETCH(int, width);
    QFETCH(bool, stacked);
    // The widest rows there are: a baseline column with changes, a file
    // that cannot be read, the longest titles.
    const QString before = work->filePath(QStringLiteral("before"));
    QVERIFY(QDir().mkpath(before));
    QVERIFY(copySamples(before));
    QVERIFY(copySamples(folder));
    QVERIFY(QFile::remove(QDir(folder).filePath(QStringLiteral("short-135m.jvd"))));
    QVERIFY(copySample(QStringLiteral("good-1450m.jvd"), folder, QStringLiteral("short-135m.jvd")));
    QVERIFY(testfiles::writeBytes(QDir(folder).filePath(QStringLiteral("broken.jvd")), "x\n"));
    QCOMPARE(index({folder, QStringLiteral("--baseline"), before}).code, 1);
    const QString page = QDir(folder).filePath(QStringLiteral("index.html"));
    QString why;
    // Set before the page is opened, so it is laid out at this width from the start. The two
    // widths below 500 are emulated as mobile devices; cleanup takes the setting back.
    browser->call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
                  {{QStringLiteral("width"), width}, {QStringLiteral("height"), 800},
                   {QStringLiteral("deviceScaleFactor"), 1}, {QStringLiteral("mobile"), width < 500}},
                  &why);
    QCOMPARE(why, QString());
    QCOMPARE(shownRows(page).size(), 6);

    // Nothing wider than the screen; on a phone each row's cells stand one
    // under another and the picture is as wide as the row, otherwise the
    // cells of a row stand side by side.
    const QJsonValue layout = browser->evaluate(QStringLiteral(R"js(
(() => {
  const rows = Array.from(document.querySelectorAll('#waveforms tbody tr'));
  const shown = row => Array.from(row.cells).filter(c => getComputedStyle(c).display !== 'none');
  const below = rows.every(row => shown(row).every((c, i, cells) =>
      i === 0 || c.getBoundingClientRect().top >= cells[i - 1].getBoundingClientRect().bottom - 1));
  const beside = rows.every(row => shown(row).every((c, i, cells) =>
      i === 0 || c.getBoundingClientRect().left >= cells[i - 1].getBoundingClientRect().right - 1));
  const pictures = Array.from(document.querySelectorAll('svg.trace')).map(s => s.getBoundingClientRect().width);
  const buttons = Array.from(document.querySelectorAll('thead button')).filter(b => b.getBoundingClientRect().width > 0).length;
  return {width: document.documentElement.scrollWidth, viewport: window.innerWidth, below: below, beside: beside,
          narrowest: Math.min.apply(null, pictures), buttons: buttons};
})()
)js"), &why);
    QCOMPARE(why, QString());
    const QJsonObject o = layout.toObject();
    // Shows that the page really was laid out at the width asked for. For the mobile widths this
    // also rests on the page's own viewport setting.
    QCOMPARE(o.value(QStringLiteral("viewport")).toInt(), width);
    QVERIFY2(o.value(QStringLiteral("width")).toInt() <= width,
             qPrintable(QStringLiteral("the page is %1 px wide").arg(o.value(QStringLiteral("width")).toInt())));
    // Both directions are checked, so a layout that is neither a clean stack nor a clean row
    // fails. The script allows one pixel for edges that fall on fractions.
    QCOMPARE(o.value(QStringLiteral("below")).toBool(), stacked);
    QCOMPARE(o.value(QStringLiteral("beside")).toBool(), !stacked);
    // Allows 90 px for margins and padding: on a 320 px screen the narrowest picture must be wider
    // than 230 px.
    if (stacked)
        QVERIFY2(o.value(QStringLiteral("narrowest")).toDouble() > width - 90,
                 qPrintable(QString::number(o.value(QStringLiteral("narrowest")).toDouble())));
    // Six columns and the baseline's. Buttons without a width are not counted, so sorting has to
    // stay visible in the stacked layout too.
    QCOMPARE(o.value(QStringLiteral("buttons")).toInt(), 7);

    const QJsonObject shot = browser->call(QStringLiteral("Page.captureScreenshot"), {}, &why);
    QCOMPARE(why, QString());
    const QImage image = QImage::fromData(QByteArray::fromBase64(shot.value(QStringLiteral("data")).toString().toLatin1()));
    // The scale factor was set to 1, so a pixel of the picture is a pixel of the layout and the
    // two widths can be compared directly.
    QCOMPARE(image.width(), width);
    QVERIFY(image.save(QStringLiteral(JORVEL_ARTIFACTS_DIR "/jvdindex-%1px.png").arg(width)));
}

void tst_JvdIndex::printedOnA4()
{
    // Enough rows for several sheets, each with a date of its own, and a
    // baseline in which every third file read otherwise, for the widest rows.
    const QString before = work->filePath(QStringLiteral("before"));
    QVERIFY(QDir().mkpath(before));
    const int kinds = samplefiles::all().size();
    for (int i = 0; i < 36; ++i) {
        const QString name = registerFile(i);
        QVERIFY(copySample(samplefiles::all().at(i % kinds).file, folder, name));
        // For i = 0, 3, 6 and so on the comparison adds 1, so the baseline gets the next kind of
        // sample; the other files are the same in both folders. The remainder by `kinds` wraps
        // round after the last sample.
        QVERIFY(copySample(samplefiles::all().at((i + (i % 3 == 0)) % kinds).file, before, name));
        // 3660 seconds are 61 minutes, so the times run 00:00, 01:01, 02:02 and no two files share
        // a date as the page prints it. The check of the sheets below needs that to tell the rows
        // apart.
        QVERIFY(setModified(QDir(folder).filePath(name), QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(3660 * i)));
    }
    // Files that differ from the baseline are a finding, not a failure, so the command ends with
    // 0.
    QCOMPARE(index({folder, QStringLiteral("--baseline"), before}).code, 0);
    const QString page = QDir(folder).filePath(QStringLiteral("index.html"));
    QCOMPARE(shownRows(page).size(), 36);

    QString why;
    // preferCSSPageSize lets the page's own style decide the paper, which is what the A4 check
    // below is about.
    const QJsonObject printed = browser->call(QStringLiteral("Page.printToPDF"),
                                              {{QStringLiteral("preferCSSPageSize"), true}}, &why);
    QCOMPARE(why, QString());
    const QString pdf = work->filePath(QStringLiteral("printed.pdf"));
    QVERIFY(testfiles::writeBytes(pdf, QByteArray::fromBase64(printed.value(QStringLiteral("data")).toString().toLatin1())));
    // A file left there by an earlier run would make QFile::copy fail.
    QFile::remove(QStringLiteral(JORVEL_ARTIFACTS_DIR "/jvdindex-printed.pdf"));
    QVERIFY(QFile::copy(pdf, QStringLiteral(JORVEL_ARTIFACTS_DIR "/jvdindex-printed.pdf")));

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(60000));
    const QString facts = QString::fromLocal8Bit(info.readAllStandardOutput());
    // A4 is 210 mm x 297 mm, 595.3 x 841.9 points.
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(facts);
    QVERIFY2(size.hasMatch(), qPrintable(facts));
    QVERIFY2(qAbs(size.captured(1).toDouble() - 595.3) < 1.0 && qAbs(size.captured(2).toDouble() - 841.9) < 1.0,
             qPrintable(facts));
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(facts);
    QVERIFY(pages.hasMatch());
    // With fewer sheets there would be hardly a page break at which a row could be cut.
    QVERIFY2(pages.captured(1).toInt() >= 3, qPrintable(facts));

    // No row is cut: each file's name (under its picture) and its date (at
    // the row's top) are on the same sheet, and on one sheet only.
    for (int sheet = 1; sheet <= pages.captured(1).toInt(); ++sheet) {
        QProcess text;
        // The same number for the first and last page takes the text of one sheet; "-" sends it to
        // the standard output.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(sheet), QStringLiteral("-l"),
                                                 QString::number(sheet), QStringLiteral("-layout"), pdf,
                                                 QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QString words = QString::fromUtf8(text.readAllStandardOutput());
        for (int i = 0; i < 36; ++i) {
            const QString date = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(3660 * i).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            // Compares two yes-or-no answers: on each sheet a file's name and its date are either
            // both there or both missing. A row split between two sheets would have one without
            // the other.
            QCOMPARE(words.contains(registerFile(i)), words.contains(date));
        }
    }

    // On paper the rows keep together, and the table, a row of cells side by
    // side, fits the sheet's width: 210 mm less two margins of 12 mm, at 96
    // pixels to the inch.
    browser->call(QStringLiteral("Emulation.setEmulatedMedia"), {{QStringLiteral("media"), QStringLiteral("print")}}, &why);
    QCOMPARE(why, QString());
    // (210 - 24) / 25.4 x 96 is 702.99, cut to 702 px. On a screen that would be narrow enough for
    // the stacked layout, so the table has to keep its form by the print style and not by its
    // width.
    const int sheetWidth = int((210.0 - 2 * 12.0) / 25.4 * 96.0);
    browser->call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
                  {{QStringLiteral("width"), sheetWidth}, {QStringLiteral("height"), 1000},
                   {QStringLiteral("deviceScaleFactor"), 1}, {QStringLiteral("mobile"), false}},
                  &why);
    QCOMPARE(why, QString());
    const QJsonObject fit = browser->evaluate(QStringLiteral(R"js(
(() => {
  const cells = Array.from(document.querySelector('#waveforms tbody tr').cells);
  return {width: document.documentElement.scrollWidth,
          beside: cells.every((c, i) => i === 0 || c.getBoundingClientRect().left >= cells[i - 1].getBoundingClientRect().right - 1)};
})()
)js"), &why).toObject();
    QCOMPARE(why, QString());
    QVERIFY2(fit.value(QStringLiteral("width")).toInt() <= sheetWidth,
             qPrintable(QStringLiteral("%1 px on a sheet of %2").arg(fit.value(QStringLiteral("width")).toInt()).arg(sheetWidth)));
    QVERIFY(fit.value(QStringLiteral("beside")).toBool());
    const QJsonValue style = browser->evaluate(
        QStringLiteral("Array.from(document.querySelectorAll('#waveforms tbody tr')).map(r => getComputedStyle(r).breakInside)"),
        &why);
    QCOMPARE(why, QString());
    // Counted first, because the loop below would pass without a check on an empty list.
    QCOMPARE(style.toArray().size(), 36);
    for (const QJsonValue &value : style.toArray())
        QCOMPARE(value.toString(), QStringLiteral("avoid"));
}

void tst_JvdIndex::screenshot()
{
    QVERIFY(copySamples(folder));
    QCOMPARE(index({folder}).code, 0);
    const QString page = QDir(folder).filePath(QStringLiteral("index.html"));
    const QString picture = QStringLiteral(JORVEL_ARTIFACTS_DIR "/jvdindex.png");
    // An earlier run's picture would otherwise pass for this one if the browser wrote none.
    QFile::remove(picture);

    const BrowserRun shot = runBrowser({QStringLiteral("--window-size=1280,900"), QStringLiteral("--screenshot=") + picture,
                                        QUrl::fromLocalFile(page).toString()},
                                       work->filePath(QStringLiteral("profile")));
    QVERIFY2(shot.code == 0, qPrintable(shot.err));

    const QImage image(picture);
    QCOMPARE(image.size(), QSize(1280, 900));
    // The traces' blue and the cursors' orange are drawn.
    int trace = 0, cursor = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Counts the pixels within 25 of the blue (31, 78, 156) in each colour, which leaves
            // room for smoothed edges; the next line does the same for the orange with limits of
            // its own. Each comparison adds 1 or 0.
            trace += qAbs(c.red() - 31) < 25 && qAbs(c.green() - 78) < 25 && qAbs(c.blue() - 156) < 25;
            cursor += c.red() > 220 && c.green() > 110 && c.green() < 170 && c.blue() < 60;
        }
    }
    // A lower bound, not an exact count, so that small differences in how a browser draws the
    // lines do not matter.
    QVERIFY2(trace > 500, qPrintable(QString::number(trace)));
    QVERIFY2(cursor > 200, qPrintable(QString::number(cursor)));
}

void tst_JvdIndex::traceFaults_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("no Z0") << QStringList();
    QTest::newRow("Z0 75") << QStringList{"--z0", "75"};
}

// Under its stored fault type each row names the first fault its trace shows
// as jvd reflections finds it, and a short's resistance with a Z0.
void tst_JvdIndex::traceFaults()
{
    QFETCH(QStringList, options);
    // Negative values send the trace down and positive ones up. The splice's 0.01 is small enough
    // that it may be found as minor or not at all, and the test accepts both.
    const QVector<QPair<QString, double>> files{
        {QStringLiteral("a-short.jvd"), -0.5}, {QStringLiteral("b-open.jvd"), 1.0},
        {QStringLiteral("c-resistive.jvd"), -0.12}, {QStringLiteral("d-splice.jvd"), 0.01}};
    for (const auto &[name, gamma] : files)
        QVERIFY(writeFault(folder, name, gamma));
    const jvdtest::Result r = index(QStringList{folder} + options);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    const QString page = QDir(folder).filePath(QStringLiteral("index.html"));
    QCOMPARE(tidyErrors(page), QString());
    const QVector<ShownRow> rows = shownRows(page);
    expectQuietPage(page);
    QCOMPARE(rows.size(), files.size());
    // Takes the first reflection line apart: the sample, rho with its error, the kind in small
    // letters and, after two more spaces, whatever else the line says about it.
    static const QRegularExpression line(
        QStringLiteral("\\nreflection +sample +(\\d+) .*  rho (\\S+ \u00b1 \\S+)  ([a-z ]+?)(?:  (.+))?\\n"));
    for (const ShownRow &row : rows) {
        QStringList shown = cellOf(row, QStringLiteral("Fault")).split(QLatin1Char('\n'));
        // The stored type is taken off the list, so the comparisons below deal with the trace's
        // lines alone. It reads "Short" for the open too, since writeFault stores one code for
        // each file.
        QCOMPARE(shown.takeFirst(), QStringLiteral("Short"));
        const jvdtest::Result found =
            run(cmdReflections, QStringList{QStringLiteral("reflections"), QDir(folder).filePath(row.file)} + options);
        const QRegularExpressionMatch m = line.match(found.out);
        // Neither a minor reflection nor a trace without one is named as a fault, so in both cases
        // the cell has to say that none was found, and the remaining checks do not apply.
        if (row.file == QLatin1String("d-splice.jvd") && (!m.hasMatch() || m.captured(3) == QLatin1String("minor"))) {
            QCOMPARE(shown, QStringList{"trace: none found"});
            continue;
        }
        QVERIFY2(m.hasMatch(), qPrintable(found.out));
        // The report separates the kind from its addition by two spaces, the page by a comma;
        // without an addition the kind stands alone.
        const QString kind = m.captured(4).isEmpty() ? m.captured(3) : m.captured(3) + QStringLiteral(", ") + m.captured(4);
        QCOMPARE(shown, (QStringList{QStringLiteral("trace: ") + kind,
                                     QStringLiteral("sample %1, rho %2").arg(m.captured(1), m.captured(2))}));
        // The ohm sign has to be there exactly when a Z0 was given and the row is not the open.
        // Checking both ways also catches a resistance shown without a Z0 to work it out from.
        QCOMPARE(shown.join(QLatin1Char(' ')).contains(QStringLiteral("\u03a9")),
                 !options.isEmpty() && row.file != QLatin1String("b-open.jvd"));
    }
}

QTEST_MAIN(tst_JvdIndex)
#include "tst_jvdindex.moc"
