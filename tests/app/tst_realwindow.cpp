#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QtTest>

namespace {

/// The X id of the top-level window with this title, or 0; asks the X server
/// through xwininfo, as another client on the display would.
WId findWindow(const QString &title)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!xwininfo.waitForFinished(10000))
        return 0;
    const QString tree = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"%1\"")
                                      .arg(QRegularExpression::escape(title)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(tree);
    return match.hasMatch() ? WId(match.captured(1).toULongLong(nullptr, 16)) : 0;
}

int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            colours.insert(row[x]);
    }
    return colours.size();
}

/// Share of the pixels that have the most common colour.
double largestColourShare(const QImage &image)
{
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
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start();
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

    WId window = 0;
    QTRY_VERIFY2_WITH_TIMEOUT((window = findWindow(QStringLiteral("Jorvel Interface"))) != 0,
                              "no window titled \"Jorvel Interface\" appeared", 60000);

    // The window is mapped before it is painted; wait until it shows content.
    QImage shot;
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
    const double share = largestColourShare(shot);
    QVERIFY2(share < 0.95, qPrintable(QStringLiteral("%1 % of the window is one colour").arg(100 * share)));
    QCOMPARE(program.state(), QProcess::Running);

    program.terminate();
    QVERIFY2(program.waitForFinished(30000), "the program did not end when asked to");
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(!errors.contains(QLatin1String("QObject::connect")) && !errors.contains(QLatin1String("QLayout")),
             qPrintable(QStringLiteral("the program warned: %1").arg(errors)));
}

QTEST_MAIN(tst_RealWindow)
#include "tst_realwindow.moc"
