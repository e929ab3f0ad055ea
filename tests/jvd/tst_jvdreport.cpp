#include "commands.h"
#include "guicommands.h"
#include "filesizelimit.h"
#include "jvdfile.h"
#include "jvdtesthelpers.h"
#include "pdfpage.h"
#include "recordfixtures.h"
#include "samplefiles.h"
#include "testfiles.h"
#include "twoendedcable.h"

#include <QDate>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using jvdtest::run;

namespace {

const QColor cursorColour(255, 140, 0);
// The baseline's gray, lighter than a ninth file's.
const QColor baselineColour(150, 150, 150);
constexpr int renderDpi = 100;
constexpr int lastSample = 507;

/// Whether a pixel is this colour, allowing for the blending of line edges.
bool isColour(QRgb pixel, const QColor &colour, int tolerance = 40)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance
           && std::abs(qGreen(pixel) - colour.green()) <= tolerance
           && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

int countColour(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += isColour(image.pixel(x, y), colour) ? 1 : 0;
    }
    return count;
}

/// A vertical line of the cursor colour: its middle column and the rows it spans.
struct VerticalLine
{
    double x = 0.0;
    int top = 0;
    int bottom = 0;
};

/// Every vertical cursor-coloured line taller than a third of the page, or
/// than `shortest` rows when given.
QVector<VerticalLine> cursorLines(const QImage &page, int shortest = -1)
{
    if (shortest < 0)
        shortest = page.height() / 3;
    QVector<VerticalLine> lines;
    int runStart = -1;
    VerticalLine line;
    for (int x = 0; x <= page.width(); ++x) {
        int count = 0, top = page.height(), bottom = -1;
        if (x < page.width()) {
            for (int y = 0; y < page.height(); ++y) {
                if (isColour(page.pixel(x, y), cursorColour, 30)) {
                    ++count;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        if (count > shortest) {
            if (runStart < 0) {
                runStart = x;
                line.top = top;
                line.bottom = bottom;
            }
            line.top = std::min(line.top, top);
            line.bottom = std::max(line.bottom, bottom);
        } else if (runStart >= 0) {
            line.x = (runStart + x - 1) / 2.0;
            lines.append(line);
            runStart = -1;
        }
    }
    return lines;
}

/// Where samples fall across the page, measured from a page whose cursors
/// stand at samples 50 and 450.
struct Scale
{
    double x50 = 0.0;
    double x450 = 0.0;
    int top = 0;
    int bottom = 0;

    double x(double sample) const { return x50 + (x450 - x50) * (sample - 50.0) / 400.0; }
};

/// The topmost (or bottommost) row in the plot, near the column of `sample`,
/// whose pixel has one of the colours; the colour found there.
QColor extremeColour(const QImage &page, const Scale &scale, double sample, bool fromTop,
                     const QVector<QColor> &colours)
{
    const int centre = int(std::lround(scale.x(sample)));
    for (int i = 0; i <= scale.bottom - scale.top; ++i) {
        const int y = fromTop ? scale.top + i : scale.bottom - i;
        for (int x = centre - 2; x <= centre + 2; ++x) {
            for (const QColor &colour : colours) {
                if (isColour(page.pixel(x, y), colour))
                    return colour;
            }
        }
    }
    return QColor();
}

/// The colours of the legend's line swatches from top to bottom: found from
/// the first (red) swatch, a horizontal red run in the top right of the plot,
/// then down its column.
QVector<QColor> legendSwatches(const QImage &page, const Scale &scale, const QVector<QColor> &palette)
{
    int swatchX = -1, swatchY = -1;
    const int right = int(scale.x(lastSample));
    for (int y = scale.top; y < (scale.top + scale.bottom) / 2 && swatchX < 0; ++y) {
        int run = 0;
        for (int x = (scale.top + right) / 2; x < right; ++x) {
            run = isColour(page.pixel(x, y), Qt::red, 20) ? run + 1 : 0;
            if (run == 12) {
                swatchX = x - 6;
                swatchY = y;
                break;
            }
        }
    }
    QVector<QColor> found;
    if (swatchX < 0)
        return found;
    // A swatch is at least two rows of its colour; a single row of a colour
    // is the blended edge of a line, as gray is at the edge of black.
    QColor previous;
    int rows = 0;
    for (int y = swatchY; y <= scale.bottom; ++y) {
        QColor colour;
        for (const QColor &candidate : palette) {
            if (isColour(page.pixel(swatchX, y), candidate, 20))
                colour = candidate;
        }
        rows = colour == previous ? rows + 1 : 1;
        previous = colour;
        if (rows == 2 && colour.isValid() && (found.isEmpty() || found.last() != colour))
            found.append(colour);
    }
    return found;
}

QString sample(const char *name)
{
    return samplefiles::path(QLatin1String(name));
}

QStringList imagesIn(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {QStringLiteral("pdfimages failed")};
    // Two heading lines, then one line per image.
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
}

/// The document title a PDF carries, as pdfinfo prints it (line breaks kept).
QString documentTitle(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("pdfinfo failed");
    const QString info = QString::fromUtf8(process.readAllStandardOutput());
    // The writer puts the creator right after the title.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^Title: *(.*)\nCreator:"),
                           QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption)
            .match(info);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("no title in: ") + info;
}

/// The lines of text above the plot, where the title is drawn.
QStringList linesAbovePlot(const QString &pdf)
{
    QStringList lines;
    for (const QString &line : pdfpage::text(pdf).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("distance from cursor 1")))
            return lines;
        lines << line;
    }
    return {QStringLiteral("no axis label on the page")};
}

/// The report's text squeezed to single spaces, so words are found whatever
/// layout pdftotext gives them, its ligatures ("\ufb02") as plain letters.
QString pageText(const QString &pdf)
{
    return pdfpage::text(pdf).normalized(QString::NormalizationForm_KC).simplified();
}

/// The good sample with its far end 20 samples further out, from sample 300
/// on: a cable that grew since its baseline was stored.
QString longerCable(const QString &folder)
{
    const QString source = samplefiles::path(QStringLiteral("good-1450m.jvd"));
    const QVector<int> samples = jvdtest::plainSamples(source);
    QVector<int> moved = samples;
    for (int k = 320; k < moved.size(); ++k)
        moved[k] = samples[k - 20];
    const QString path = QDir(folder).filePath(QStringLiteral("longer.jvd"));
    return jvdtest::writeWithSamples(source, moved, path) ? path : QString();
}

/// How many pixels of a colour the columns of the samples from `first` to
/// `last` hold between the rows `top` and `bottom`.
int countIn(const QImage &page, const Scale &scale, double first, double last, int top, int bottom,
            const QColor &colour)
{
    int count = 0;
    for (int x = int(scale.x(first)); x <= int(scale.x(last)); ++x) {
        for (int y = top; y <= bottom; ++y)
            count += isColour(page.pixel(x, y), colour, 25) ? 1 : 0;
    }
    return count;
}

/// The rows a colour spans in the columns of the samples from `first` to
/// `last`, below the row `top`; 0 when it is not there.
int spanBelow(const QImage &page, const Scale &scale, double first, double last, int top, const QColor &colour)
{
    int high = page.height(), low = -1;
    for (int x = int(scale.x(first)); x <= int(scale.x(last)); ++x) {
        for (int y = top; y < page.height(); ++y) {
            if (isColour(page.pixel(x, y), colour, 25)) {
                high = std::min(high, y);
                low = std::max(low, y);
            }
        }
    }
    return low < 0 ? 0 : low - high + 1;
}

/// A quiet lossy cable of Vp 0.66 with a discontinuity of `gamma` 80
/// samples out, or none, as a waveform file that stored a Short.
QString faultFile(const QString &folder, std::optional<double> gamma)
{
    traceshape::Scene scene;
    scene.skinLoss = 2.2e-3;
    scene.dcLoss = 4e-6;
    scene.noise = 60.0;
    if (gamma)
        scene.discontinuities.push_back({80 * 6.0 * scene.vp, *gamma});
    const QVector<quint16> samples = cabletest::traceOf(scene);
    fixtures::Record record;
    record.velocity = 660;
    record.faultCode = 2;
    record.sample = [samples](int k) { return samples[k]; };
    return fixtures::writeRecordFile(folder, QStringLiteral("fault.jvd"), record, QStringLiteral("Fault"));
}

} // namespace

class tst_JvdReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pdfText();
    void pdfPicture();
    void png();
    void colourOrderInLegend();
    void options_data();
    void options();
    void titleShown_data();
    void titleShown();
    void unreadableFileLeftOut();
    void nothingReadable();
    void wrongUsage_data();
    void wrongUsage();
    void beyondTheWindow_data();
    void beyondTheWindow();
    void cutShortKeepsOldFile();
    void unwritableFolder();
    void withoutDisplay();
    void referenceText();
    void referencePicture();
    void referenceRefused_data();
    void referenceRefused();
    void traceFault_data();
    void traceFault();

private:
    /// Makes a report and reads its first page back as a picture.
    QImage picture(const QStringList &arguments, const QString &name);
    /// Where samples fall on a page of these files, its cursor lines at
    /// least `shortest` rows tall (default: a third of the page).
    Scale scaleFor(const QStringList &files, const QString &extension, int shortest = -1);

    std::unique_ptr<QTemporaryDir> dir;
};

void tst_JvdReport::initTestCase()
{
    const QString missing = pdfpage::missingTools();
    if (!missing.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
        QSKIP("poppler tools missing; scripts/setup.sh --tests installs them");
    QDir().mkpath(QStringLiteral(JORVEL_ARTIFACTS_DIR));
}

void tst_JvdReport::init()
{
    // Each test its own folder, so it sees only the files it made.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY2(dir->isValid(), qPrintable(dir->errorString()));
}

QImage tst_JvdReport::picture(const QStringList &arguments, const QString &name)
{
    const QString out = dir->filePath(name);
    const jvdtest::Result r = run(cmdReport, QStringList{QStringLiteral("report")} + arguments
                                                 + QStringList{QStringLiteral("-o"), out});
    if (r.code != 0 || !r.err.isEmpty()) {
        qWarning() << "report failed:" << r.code << r.err;
        return QImage();
    }
    QFile::copy(out, QStringLiteral(JORVEL_ARTIFACTS_DIR "/") + name);
    if (name.endsWith(QLatin1String(".png")))
        return QImage(out).convertToFormat(QImage::Format_RGB32);
    return pdfpage::render(out, renderDpi);
}

Scale tst_JvdReport::scaleFor(const QStringList &files, const QString &extension, int shortest)
{
    Scale scale;
    const QImage page = picture(files + QStringList{QStringLiteral("--cursors"), QStringLiteral("50,450")},
                                QStringLiteral("scale.") + extension);
    const QVector<VerticalLine> lines = cursorLines(page, shortest);
    if (lines.size() != 2) {
        qWarning() << "the page with cursors at 50 and 450 shows" << lines.size() << "cursor lines";
        return scale;
    }
    scale.x50 = lines[0].x;
    scale.x450 = lines[1].x;
    scale.top = lines[0].top;
    scale.bottom = lines[0].bottom;
    return scale;
}

void tst_JvdReport::pdfText()
{
    const QString out = dir->filePath(QStringLiteral("three.pdf"));
    const QDate before = QDate::currentDate();
    const jvdtest::Result r = run(cmdReport, {QStringLiteral("report"), sample("short-135m.jvd"), sample("open-420m.jvd"),
                                              sample("resistive-880m.jvd"), QStringLiteral("-o"), out});
    const QDate after = QDate::currentDate();
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QString());
    QFile::copy(out, QStringLiteral(JORVEL_ARTIFACTS_DIR "/report-three.pdf"));

    const pdfpage::Info info = pdfpage::info(out);
    QCOMPARE(info.pages, 1);
    QVERIFY2(std::abs(info.size.width() - 842) < 1 && std::abs(info.size.height() - 595) < 1,
             qPrintable(QStringLiteral("%1 x %2 pt").arg(info.size.width()).arg(info.size.height())));
    // Lines stay lines: no picture of the plot is embedded.
    QCOMPARE(imagesIn(out), QStringList());

    const QString text = pageText(out);
    const QStringList wanted = {
        QStringLiteral("Pump house supply short at 135 m"),               // the first file's title
        QString::fromUtf8("133.9 m \u00b1 3.8 m / 439.4 ft \u00b1 12.3 ft"), QStringLiteral("Vp 0.62"),  // its cursors at its Vp
        QStringLiteral("Short"), QStringLiteral("samples 8 and 44"),
        QStringLiteral("short-135m.jvd"), QStringLiteral("open-420m.jvd"), QStringLiteral("resistive-880m.jvd"),
        QStringLiteral("sample"), QStringLiteral("distance from cursor 1 (m)"),
    };
    for (const QString &words : wanted)
        QVERIFY2(text.contains(words), qPrintable(QStringLiteral("'%1' not in: %2").arg(words, text)));
    QVERIFY2(text.contains(before.toString(Qt::ISODate)) || text.contains(after.toString(Qt::ISODate)),
             qPrintable(text));
}

void tst_JvdReport::pdfPicture()
{
    const QStringList files = {sample("short-135m.jvd"), sample("open-420m.jvd"), sample("resistive-880m.jvd")};
    const Scale scale = scaleFor(files, QStringLiteral("pdf"));
    QVERIFY2(scale.x450 - scale.x50 > 400, "cursor lines at 50 and 450 not found far enough apart");
    const QImage page = picture(files, QStringLiteral("stored.pdf"));
    QVERIFY(!page.isNull());

    // The cursor lines at the first file's stored samples, 8 and 44.
    const QVector<VerticalLine> lines = cursorLines(page);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(std::abs(lines[0].x - scale.x(8)) <= 2.0, qPrintable(QString::number(lines[0].x - scale.x(8))));
    QVERIFY2(std::abs(lines[1].x - scale.x(44)) <= 2.0, qPrintable(QString::number(lines[1].x - scale.x(44))));

    // Red, blue and green in file order: the short's dip is the lowest line at
    // sample 45, the open's peak the highest at 113, the far end's at 300.
    const QVector<QColor> traces = {Qt::red, Qt::blue, Qt::green};
    for (const QColor &colour : traces)
        QVERIFY2(countColour(page, colour) > 200, qPrintable(colour.name()));
    QCOMPARE(extremeColour(page, scale, 45, false, traces), QColor(Qt::red));
    QCOMPARE(extremeColour(page, scale, 113, true, traces), QColor(Qt::blue));
    QCOMPARE(extremeColour(page, scale, 300, true, traces), QColor(Qt::green));
}

void tst_JvdReport::png()
{
    const QStringList files = {sample("deadshort-610m.jvd"), sample("good-1450m.jvd")};
    const Scale scale = scaleFor(files, QStringLiteral("png"));
    QVERIFY2(scale.x450 - scale.x50 > 1000, "cursor lines at 50 and 450 not found far enough apart");
    const QImage page = picture(files, QStringLiteral("stored.png"));
    QVERIFY(!page.isNull());
    QVERIFY2(page.width() >= 1600, qPrintable(QString::number(page.width())));
    QCOMPARE(page.size(), QSize(2338, 1654));

    const QVector<VerticalLine> lines = cursorLines(page);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(std::abs(lines[0].x - scale.x(8)) <= 3.0, qPrintable(QString::number(lines[0].x - scale.x(8))));
    QVERIFY2(std::abs(lines[1].x - scale.x(190)) <= 3.0, qPrintable(QString::number(lines[1].x - scale.x(190))));

    const QVector<QColor> traces = {Qt::red, Qt::blue};
    QCOMPARE(extremeColour(page, scale, 192, false, traces), QColor(Qt::red));
    QCOMPARE(extremeColour(page, scale, 377, true, traces), QColor(Qt::blue));
}

void tst_JvdReport::colourOrderInLegend()
{
    // Eight files, as many as a page takes: the window's seven colours, then gray.
    QStringList files;
    for (const samplefiles::Sample &each : samplefiles::all())
        files << samplefiles::path(each.file);
    files << files.mid(0, 3);
    QCOMPARE(files.size(), 8);
    const Scale scale = scaleFor(files, QStringLiteral("png"));
    QVERIFY(scale.bottom > scale.top);
    const QImage page = picture(files, QStringLiteral("eight.png"));
    QVERIFY(!page.isNull());
    const QVector<QColor> palette = {Qt::red, Qt::blue, Qt::green, Qt::black, Qt::cyan,
                                     Qt::magenta, Qt::darkYellow, Qt::gray};
    const QVector<QColor> swatches = legendSwatches(page, scale, palette);
    QStringList names;
    for (const QColor &colour : swatches)
        names << colour.name();
    // Below the legend the plot goes on.
    QCOMPARE(names.mid(0, 8).join(QLatin1Char(' ')),
             QStringLiteral("#ff0000 #0000ff #00ff00 #000000 #00ffff #ff00ff #808000 #a0a0a4"));
}

void tst_JvdReport::options_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("wanted");
    QTest::newRow("title") << QStringList{QStringLiteral("--title"), QStringLiteral("Cable 7, after repair")}
                           << QStringList{QStringLiteral("Cable 7, after repair"),
                                          QString::fromUtf8("133.9 m \u00b1 3.8 m / 439.4 ft \u00b1 12.3 ft")};
    QTest::newRow("cursors") << QStringList{QStringLiteral("--cursors"), QStringLiteral("100,400")}
                             << QStringList{QStringLiteral("samples 100 and 400"),
                                            QString::fromUtf8("1116.0 m \u00b1 3.8 m / 3661.6 ft \u00b1 12.3 ft"),
                                            QStringLiteral("Pump house supply short at 135 m")};
    QTest::newRow("a cursor on the last sample")
        << QStringList{QStringLiteral("--cursors"), QStringLiteral("507,8")}
        << QStringList{QStringLiteral("samples 507 and 8"), QStringLiteral("Pump house supply short at 135 m")};
    QTest::newRow("cursors in reverse and vp")
        << QStringList{QStringLiteral("--cursors"), QStringLiteral("400, 100"), QStringLiteral("--vp"),
                       QStringLiteral("0.5")}
        << QStringList{QStringLiteral("samples 400 and 100"),
                       QString::fromUtf8("-900.0 m \u00b1 3.0 m / -2952.9 ft \u00b1 9.9 ft"), QStringLiteral("Vp 0.5")};
    // The Vp error widens the distance's error by E / Vp of it and stands beside the Vp.
    QTest::newRow("vp error") << QStringList{QStringLiteral("--vp-error"), QStringLiteral("0.01")}
                              << QStringList{QString::fromUtf8("133.9 m \u00b1 5.9 m / 439.4 ft \u00b1 19.3 ft"),
                                             QString::fromUtf8("Vp 0.62 \u00b1 0.01")};
    QTest::newRow("vp error with vp")
        << QStringList{QStringLiteral("--vp=0.5"), QStringLiteral("--vp-error=0.05")}
        << QStringList{QString::fromUtf8("108.0 m \u00b1 13.8 m / 354.3 ft \u00b1 45.3 ft"),
                       QString::fromUtf8("Vp 0.5 \u00b1 0.05")};
}

void tst_JvdReport::options()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, wanted);
    const QString out = dir->filePath(QStringLiteral("options.pdf"));
    const jvdtest::Result r = run(cmdReport, QStringList{QStringLiteral("report"), sample("short-135m.jvd"),
                                                         QStringLiteral("-o"), out} + options);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    const QString text = pageText(out);
    for (const QString &words : wanted)
        QVERIFY2(text.contains(words), qPrintable(QStringLiteral("'%1' not in: %2").arg(words, text)));
}

void tst_JvdReport::titleShown_data()
{
    QTest::addColumn<QByteArray>("stored");   // the file's title line after the marker
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("title");

    QTest::newRow("stored title") << QByteArray("Cable 7, after repair") << QStringList()
                                  << "Cable 7, after repair";
    QTest::newRow("empty title: the file name") << QByteArray() << QStringList() << "untitled.jvd";
    QTest::newRow("spaces only: the file name") << QByteArray("   ") << QStringList() << "untitled.jvd";
    QTest::newRow("a line feed only: the file name") << QByteArray("\n") << QStringList() << "untitled.jvd";
    QTest::newRow("title line ending in a line feed") << QByteArray("Feeder 3\n") << QStringList() << "Feeder 3";
    QTest::newRow("title line ending in CR LF") << QByteArray("Feeder 3\r\n") << QStringList() << "Feeder 3";
    // Read as text, a file loses every carriage return, so the parts of a
    // title broken by them meet without a space.
    QTest::newRow("carriage returns inside the title line")
        << QByteArray("Feeder 3\r\rafter repair") << QStringList() << "Feeder 3after repair";
    QTest::newRow("--title over an empty one") << QByteArray()
                                               << QStringList{QStringLiteral("--title"), QStringLiteral("Feeder 3")}
                                               << "Feeder 3";
    // A title given on the command line is drawn as given, a line for each of its lines.
    QTest::newRow("--title of several lines")
        << QByteArray("Cable 7") << QStringList{QStringLiteral("--title"), QStringLiteral("Feeder 3\n\nafter repair")}
        << "Feeder 3\n\nafter repair";
}

void tst_JvdReport::titleShown()
{
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, options);
    QFETCH(QString, title);
    const QByteArray sampleBytes = testfiles::readAll(sample("short-135m.jvd"));
    const int marker = sampleBytes.indexOf(jvdfile::titleMarker);
    QVERIFY(marker > 0);
    const QString file = dir->filePath(QStringLiteral("untitled.jvd"));
    QVERIFY(testfiles::writeBytes(file, sampleBytes.left(marker) + jvdfile::titleMarker + stored));
    const QString out = dir->filePath(QStringLiteral("title.pdf"));

    const jvdtest::Result r =
        run(cmdReport, QStringList{QStringLiteral("report"), file, QStringLiteral("-o"), out} + options);

    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QCOMPARE(documentTitle(out), title);
    QCOMPARE(linesAbovePlot(out), title.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
}

void tst_JvdReport::unreadableFileLeftOut()
{
    const QString bad = dir->filePath(QStringLiteral("notes.jvd"));
    QVERIFY(testfiles::writeBytes(bad, "a note, not a waveform\n"));
    const QString out = dir->filePath(QStringLiteral("partial.pdf"));
    const jvdtest::Result r = run(cmdReport, {QStringLiteral("report"), bad, sample("short-135m.jvd"),
                                              sample("open-420m.jvd"), QStringLiteral("-o"), out});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("jvd: ")) && r.err.contains(QDir::toNativeSeparators(bad)),
             qPrintable(r.err));

    // The page is made of the others, the first readable file leading.
    const QString text = pageText(out);
    for (const char *words : {"short-135m.jvd", "open-420m.jvd", "Pump house supply short at 135 m", "133.9 m"})
        QVERIFY2(text.contains(QLatin1String(words)), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("notes.jvd")), qPrintable(text));
}

void tst_JvdReport::nothingReadable()
{
    const QString out = dir->filePath(QStringLiteral("none.pdf"));
    const jvdtest::Result r = run(cmdReport, {QStringLiteral("report"), dir->filePath(QStringLiteral("missing.jvd")),
                                              QStringLiteral("-o"), out});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.count(QLatin1Char('\n')), 2);
    QVERIFY2(r.err.contains(QStringLiteral("missing.jvd")) && r.err.contains(QDir::toNativeSeparators(out)),
             qPrintable(r.err));
    QVERIFY(!QFile::exists(out));
}

void tst_JvdReport::wrongUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("out");
    const QString file = sample("open-420m.jvd");
    QTest::newRow("text file") << QStringList{file, QStringLiteral("-o")} << "report.txt";
    QTest::newRow("no extension") << QStringList{file, QStringLiteral("-o")} << "report";
    QTest::newRow("pdf inside the name") << QStringList{file, QStringLiteral("-o")} << "report.pdf.svg";
    QTest::newRow("no output") << QStringList{file} << "";
    QTest::newRow("no file") << QStringList{QStringLiteral("-o")} << "report.pdf";
    QTest::newRow("cursors with a semicolon")
        << QStringList{file, QStringLiteral("--cursors"), QStringLiteral("8;44"), QStringLiteral("-o")} << "report.pdf";
    QTest::newRow("one cursor") << QStringList{file, QStringLiteral("--cursors"), QStringLiteral("8"),
                                               QStringLiteral("-o")} << "report.pdf";
    QTest::newRow("vp above 1") << QStringList{file, QStringLiteral("--vp"), QStringLiteral("1.5"),
                                               QStringLiteral("-o")} << "report.pdf";
    QTest::newRow("unknown option") << QStringList{file, QStringLiteral("--json"), QStringLiteral("-o")}
                                    << "report.pdf";
    QTest::newRow("vp error negative") << QStringList{file, QStringLiteral("--vp-error"), QStringLiteral("-0.1"),
                                                      QStringLiteral("-o")} << "report.pdf";
    QTest::newRow("vp error not a number") << QStringList{file, QStringLiteral("--vp-error=small"),
                                                          QStringLiteral("-o")} << "report.pdf";
    QTest::newRow("reference without its file") << QStringList{file, QStringLiteral("-o"), QStringLiteral("x.pdf"),
                                                               QStringLiteral("--reference")} << "";
}

void tst_JvdReport::wrongUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, out);
    QStringList words = QStringList{QStringLiteral("report")} + arguments;
    if (!out.isEmpty())
        words << dir->filePath(out);
    const jvdtest::Result r = run(cmdReport, words);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QString());
    const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith(QStringLiteral("jvd: ")), qPrintable(r.err));
    QVERIFY2(lines[1].startsWith(QStringLiteral("usage: jvd report FILE... -o OUT")), qPrintable(r.err));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList());
}

void tst_JvdReport::beyondTheWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString file = sample("open-420m.jvd");
    const auto copies = [&file](int count) {
        QStringList words;
        for (int i = 0; i < count; ++i)
            words << file;
        return words;
    };
    const QString nine = QStringLiteral("9 waveform files given; a page holds at most 8, as the window does");
    QTest::newRow("nine files") << copies(9) << nine;
    QTest::newRow("nine files and cursors") << copies(9) + QStringList{"--cursors", "8,44"} << nine;
    QTest::newRow("twelve files") << copies(12)
                                  << "12 waveform files given; a page holds at most 8, as the window does";
    // The samples go from 0 to 507.
    QTest::newRow("second cursor past the end")
        << QStringList{file, "--cursors", "8,508"} << "--cursors 8,508: a cursor stands beyond the last sample, 507";
    QTest::newRow("first cursor past the end")
        << QStringList{file, file, "--cursors", "1000, 8"}
        << "--cursors 1000, 8: a cursor stands beyond the last sample, 507";
    QTest::newRow("half a sample past the end")
        << QStringList{file, "--cursors", "507.5,8"} << "--cursors 507.5,8: a cursor stands beyond the last sample, 507";
}

// What the window cannot show is refused: a ninth waveform, a cursor past
// the trace.
void tst_JvdReport::beyondTheWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QString out = dir->filePath(QStringLiteral("refused.pdf"));

    const jvdtest::Result r = run(cmdReport, QStringList{QStringLiteral("report")} + arguments
                                                 + QStringList{QStringLiteral("-o"), out});

    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QString());
    const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("jvd: ") + message);
    QVERIFY2(lines[1].startsWith(QStringLiteral("usage: jvd report FILE... -o OUT")), qPrintable(r.err));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList());
}

void tst_JvdReport::cutShortKeepsOldFile()
{
    // A file-size limit cuts the page short: the old file stays as it was and
    // no part-written file is left beside it.
    const QString out = dir->filePath(QStringLiteral("kept.pdf"));
    const QByteArray old("an earlier report\n");
    QVERIFY(testfiles::writeBytes(out, old));
    jvdtest::Result r;
    {
        FileSizeLimit limit(4096);
        QVERIFY2(limit.isActive(), qPrintable(limit.errorString()));
        r = run(cmdReport, {QStringLiteral("report"), sample("short-135m.jvd"), QStringLiteral("-o"), out});
    }
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("jvd: ")) && r.err.contains(QDir::toNativeSeparators(out)),
             qPrintable(r.err));
    QCOMPARE(testfiles::readAll(out), old);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.pdf")});

    // Without the limit the same command replaces it with a whole page.
    r = run(cmdReport, {QStringLiteral("report"), sample("short-135m.jvd"), QStringLiteral("-o"), out});
    QCOMPARE(r.code, 0);
    QCOMPARE(pdfpage::info(out).pages, 1);
}

void tst_JvdReport::unwritableFolder()
{
    const QString out = dir->filePath(QStringLiteral("no such folder/report.png"));
    const jvdtest::Result r = run(cmdReport, {QStringLiteral("report"), sample("short-135m.jvd"), QStringLiteral("-o"), out});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(out)), qPrintable(r.err));
    QVERIFY(!QFile::exists(out));
}

void tst_JvdReport::withoutDisplay()
{
    // The program itself, with no display and no platform chosen: it draws
    // the page all the same.
    const QString out = dir->filePath(QStringLiteral("headless.png"));
    QProcess jvd;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    jvd.setProcessEnvironment(environment);
    jvd.start(QStringLiteral(JVD_BINARY), {QStringLiteral("report"), sample("open-420m.jvd"), QStringLiteral("-o"), out});
    QVERIFY(jvd.waitForFinished(60000));
    QCOMPARE(jvd.exitStatus(), QProcess::NormalExit);
    QCOMPARE(jvd.exitCode(), 0);
    const QImage page(out);
    QCOMPARE(page.size(), QSize(2338, 1654));
    QVERIFY(countColour(page.convertToFormat(QImage::Format_RGB32), Qt::red) > 500);
}

// The page reads the comparison's table: its heading, the column names, a
// row for the moved far end with its distances and errors, the difference.
void tst_JvdReport::referenceText()
{
    const QString longer = longerCable(dir->path());
    QVERIFY(!longer.isEmpty());
    const QString out = dir->filePath(QStringLiteral("reference.pdf"));
    const jvdtest::Result r = run(cmdReport, {QStringLiteral("report"), QStringLiteral("--reference"),
                                              sample("good-1450m.jvd"), longer, QStringLiteral("-o"), out});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QFile::copy(out, QStringLiteral(JORVEL_ARTIFACTS_DIR "/report-reference.pdf"));
    const QString text = pageText(out);
    const QStringList wanted = {
        QStringLiteral("Compared with the baseline good-1450m.jvd: changed: 1 moved, 0 new, 0 gone"),
        QStringLiteral("Reflection Polarity Samples Distance (m) Distance (ft)"),
        QString::fromUtf8("Difference, longer.jvd \u2212 baseline: largest at sample "),
        QString::fromUtf8("current \u2212 baseline"),
        QStringLiteral("baseline: good-1450m.jvd"),
    };
    for (const QString &words : wanted)
        QVERIFY2(text.contains(words), qPrintable(QStringLiteral("'%1' not in: %2").arg(words, text)));
    // The far end from sample 374 to 394, 20 samples of 3.96 m further, at the
    // first file's Vp 0.66; its onset may fall a sample either side.
    const QRegularExpression moved(QString::fromUtf8(
        "moved up 374 \u2192 39([345]) 1449\\.4 m \u00b1 4\\.0 m \u2192 (\\d+\\.\\d) m \u00b1 4\\.0 m "
        "4755\\.4 ft \u00b1 13\\.0 ft \u2192 (\\d+\\.\\d) ft \u00b1 13\\.0 ft"));
    const QRegularExpressionMatch m = moved.match(text);
    QVERIFY2(m.hasMatch(), qPrintable(text));
    const int gap = 390 + m.captured(1).toInt() - 8;
    QCOMPARE(m.captured(2), QString::number(3.0 * 2 * gap * 0.66, 'f', 1));
    QCOMPARE(m.captured(3), QString::number(9.843 * 2 * gap * 0.66, 'f', 1));

    // Without --reference, none of it.
    const QString plain = dir->filePath(QStringLiteral("plain.pdf"));
    QCOMPARE(run(cmdReport, {QStringLiteral("report"), longer, QStringLiteral("-o"), plain}).code, 0);
    for (const QString &words : wanted)
        QVERIFY2(!pageText(plain).contains(words), qPrintable(words));
}

// The baseline shows gray and dashed where it leaves the trace, and the
// difference is drawn in the first file's red in a plot of its own under
// the traces, far off its middle only where the far end moved.
void tst_JvdReport::referencePicture()
{
    const QString longer = longerCable(dir->path());
    QVERIFY(!longer.isEmpty());
    const QStringList files = {longer, QStringLiteral("--reference"), sample("good-1450m.jvd")};
    // The traces' plot leaves room for the difference: its cursor lines are
    // shorter, and the legend cuts the right one.
    const Scale scale = scaleFor(files, QStringLiteral("png"), 1654 / 5);
    QVERIFY2(scale.x450 - scale.x50 > 1000, "cursor lines at 50 and 450 not found far enough apart");
    const QImage page = picture(files, QStringLiteral("reference.png"));
    QVERIFY(!page.isNull());
    const QImage plain = picture({longer}, QStringLiteral("no-reference.png"));
    QVERIFY(!plain.isNull());

    // Below the legend, at the top of the plot.
    const int underLegend = scale.top + (scale.bottom - scale.top) / 4;

    // The baseline's far end, from sample 374 to 390 where the trace is still
    // flat: gray there only with --reference.
    const int gray = countIn(page, scale, 375, 390, underLegend, scale.bottom, baselineColour);
    QVERIFY2(gray > 100, qPrintable(QString::number(gray)));
    QCOMPARE(countIn(plain, scale, 375, 390, underLegend, scale.bottom, baselineColour), 0);

    // Under the trace's own far end (samples 398 to 412) the baseline's tail
    // runs nearly level: dashed, so some columns hold gray and some none.
    int withGray = 0, without = 0;
    for (int x = int(scale.x(398)); x <= int(scale.x(412)); ++x) {
        bool found = false;
        for (int y = underLegend; y <= scale.bottom; ++y)
            found = found || isColour(page.pixel(x, y), baselineColour, 25);
        (found ? withGray : without) += 1;
    }
    QVERIFY2(withGray > 10 && without > 3, qPrintable(QStringLiteral("%1 columns with gray, %2 without")
                                                          .arg(withGray).arg(without)));

    // Red below the traces' plot only with --reference: the difference.
    const int below = scale.bottom + 60;
    QVERIFY2(spanBelow(page, scale, 100, 300, below, Qt::red) > 0, "no difference plot");
    const Scale plainScale = scaleFor({longer}, QStringLiteral("png"));
    QVERIFY(plainScale.bottom > plainScale.top);
    QCOMPARE(spanBelow(plain, plainScale, 0, lastSample, plainScale.bottom + 60, Qt::red), 0);
    // Where the far end left and arrived it swings far; elsewhere it stays
    // in the band of the noise.
    const int quiet = spanBelow(page, scale, 100, 300, below, Qt::red);
    const int left = spanBelow(page, scale, 375, 385, below, Qt::red);
    QVERIFY2(left > 4 * quiet, qPrintable(QStringLiteral("%1 rows against %2").arg(left).arg(quiet)));
}

void tst_JvdReport::referenceRefused_data()
{
    QTest::addColumn<QByteArray>("baseline");   // the baseline file's bytes; null: no file
    QTest::addColumn<QString>("reason");
    fixtures::Record flat = fixtures::flat(30000);
    QTest::newRow("missing") << QByteArray() << "baseline cannot be read";
    QTest::newRow("not a waveform") << QByteArray("a note\n") << "baseline cannot be read";
    QTest::newRow("no launch pulse") << fixtures::recordText(flat) + "\n<Title>flat" << "no launch pulse";
}

// The comparison is what was asked for: without it no page is written.
void tst_JvdReport::referenceRefused()
{
    QFETCH(QByteArray, baseline);
    QFETCH(QString, reason);
    const QString path = dir->filePath(QStringLiteral("baseline.jvd"));
    if (!baseline.isNull())
        QVERIFY(testfiles::writeBytes(path, baseline));
    const QString out = dir->filePath(QStringLiteral("refused.pdf"));
    const jvdtest::Result r = run(cmdReport, {QStringLiteral("report"), sample("good-1450m.jvd"),
                                              QStringLiteral("--reference"), path, QStringLiteral("-o"), out});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(out)) && r.err.contains(reason), qPrintable(r.err));
    QVERIFY(!QFile::exists(out));
}

void tst_JvdReport::traceFault_data()
{
    QTest::addColumn<double>("gamma");          // 0: no discontinuity
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("kind");          // empty: none found
    QTest::newRow("a short, Z0 given") << -0.5 << QStringList{"--z0", "50"} << "short";
    QTest::newRow("a short, no Z0") << -0.5 << QStringList() << "short";
    QTest::newRow("a resistive short, Z0 given") << -0.12 << QStringList{"--z0", "93"} << "resistive short";
    QTest::newRow("an open, Z0 given") << 1.0 << QStringList{"--z0", "50"} << "open";
    QTest::newRow("no fault") << 0.0 << QStringList{"--z0", "50"} << "";
}

// The page names the fault its first trace shows, as jvd reflections finds
// it, with a short's resistance when a Z0 is given.
void tst_JvdReport::traceFault()
{
    QFETCH(double, gamma);
    QFETCH(QStringList, options);
    QFETCH(QString, kind);
    const QString file = faultFile(dir->path(), gamma != 0.0 ? std::optional<double>(gamma) : std::nullopt);
    const QString out = dir->filePath(QStringLiteral("fault.pdf"));
    const jvdtest::Result r = run(cmdReport, QStringList{QStringLiteral("report"), file, QStringLiteral("-o"), out} + options);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    const QString text = pageText(out);
    if (kind.isEmpty()) {
        QVERIFY2(text.contains(QStringLiteral("Fault in the trace: none found")), qPrintable(text));
        return;
    }
    // "reflection  sample  88 ... size 0.33  rho -0.50 ± 0.02  short  16.7 Ω (15.8 to 17.6 Ω)"
    const jvdtest::Result found = run(cmdReflections, QStringList{QStringLiteral("reflections"), file} + options);
    static const QRegularExpression line(QStringLiteral("\\nreflection +sample +(\\d+) .*  rho (\\S+ \u00b1 \\S+)  ([a-z ]+?)(?:  (.+))?\\n"));
    const QRegularExpressionMatch m = line.match(found.out);
    QVERIFY2(m.hasMatch(), qPrintable(found.out));
    QCOMPARE(m.captured(3), kind);
    QString expected = QStringLiteral("Fault in the trace: %1 at sample %2, rho %3").arg(kind, m.captured(1), m.captured(2));
    if (!m.captured(4).isEmpty())
        expected += QStringLiteral(", %1 at Z0 %2 \u03a9").arg(m.captured(4), options.value(1));
    QVERIFY2(text.contains(expected + QStringLiteral(" ")) || text.endsWith(expected),
             qPrintable(QStringLiteral("'%1' not in: %2").arg(expected, text)));
    QCOMPARE(text.contains(QStringLiteral("\u03a9")), !m.captured(4).isEmpty());
    QCOMPARE(!m.captured(4).isEmpty(), options.contains(QStringLiteral("--z0")) && kind.contains(QStringLiteral("short")));
}

QTEST_MAIN(tst_JvdReport)
#include "tst_jvdreport.moc"
