/*
 * Runs the built program as a separate process on the X display the test itself uses and judges it
 * from outside. The steps depend on one another: find the window by its title, grab it until it
 * has content, save and measure the picture, then ask the program to end and read what it wrote to
 * standard error.
 */
#include "xserver.h"

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QtTest>

namespace {

/// Share of the pixels that have the most common colour.
double largestColourShare(const QImage &image)
{
    // Needs a non-empty image with 32 bits per pixel, because rows are read as QRgb. The maximum
    // is kept while counting, so no second pass over the table is needed.
    QHash<QRgb, int> counts;
    int largest = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            largest = qMax(largest, ++counts[row[x]]);
    }
    return double(largest) / (image.width() * image.height());
}

} // namespace

class tst_RealWindow : public QObject
{
    Q_OBJECT

private slots:
    void startsPaintsAndEnds();
};

void tst_RealWindow::startsPaintsAndEnds()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X server (run through CTest, which uses xvfb-run)");

    QProcess program;
    program.setProgram(QStringLiteral(JORVEL_BINARY));
    // Keeps standard error apart so that it can be searched on its own at the end.
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start();
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

    // Asks the X server, as another client on the display would.
    XServer display(qEnvironmentVariable("DISPLAY"));
    const WId window = display.waitForWindow(QStringLiteral("Jorvel Interface"), 60000);
    QVERIFY2(window != 0, "no window titled \"Jorvel Interface\" appeared");

    // The window is mapped before it is painted; wait until it shows content.
    QImage shot;
    // The comma expression takes a new picture on each attempt and then tests it, so shot holds
    // the accepted picture afterwards.
    QTRY_VERIFY2_WITH_TIMEOUT(
        (shot = QGuiApplication::primaryScreen()->grabWindow(window).toImage()
                    .convertToFormat(QImage::Format_RGB32),
         distinctColours(shot) >= 16),
        "the window stays blank", 60000);

    QVERIFY(QDir().mkpath(QStringLiteral(JORVEL_ARTIFACTS_DIR)));
    const QString path = QDir(QStringLiteral(JORVEL_ARTIFACTS_DIR)).filePath(QStringLiteral("jorvel_window.png"));
    QVERIFY2(shot.save(path, "PNG"), qPrintable(path));

    QVERIFY2(shot.width() >= 500 && shot.height() >= 300,
             qPrintable(QStringLiteral("window is only %1 x %2").arg(shot.width()).arg(shot.height())));
    // 9500 pixels of one colour out of 10000 give 0.95, which already fails.
    const double share = largestColourShare(shot);
    QVERIFY2(share < 0.95, qPrintable(QStringLiteral("%1 % of the window is one colour").arg(100 * share)));
    QCOMPARE(program.state(), QProcess::Running);

    program.terminate();
    // Standard error is read only after the end, so warnings printed during shutdown are included.
    QVERIFY2(program.waitForFinished(30000), "the program did not end when asked to");
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(!errors.contains(QLatin1String("QObject::connect")) && !errors.contains(QLatin1String("QLayout")),
             qPrintable(QStringLiteral("the program warned: %1").arg(errors)));
}

QTEST_MAIN(tst_RealWindow)
#include "tst_realwindow.moc"
