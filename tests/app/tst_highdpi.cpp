#include "xserver.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

const QSize screenSize(2560, 2048);

/// The real program on its own X server, pictured once it has painted.
struct ShownWindow
{
    XServer server;
    QProcess program;
    QImage shot;

    ~ShownWindow()
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(10000))
                program.kill();
            program.waitForFinished(5000);
        }
    }

    bool show(int dpi, QString *why)
    {
        if (!server.start(dpi, screenSize, why))
            return false;
        program.setProcessEnvironment(server.environment());
        program.start(QStringLiteral(JORVEL_BINARY), QStringList());
        if (!program.waitForStarted(10000)) {
            *why = program.errorString();
            return false;
        }
        const quint64 window = server.waitForWindow(QStringLiteral("Jorvel Interface"), 60000);
        if (!window) {
            QString tree;
            server.run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")}, &tree);
            *why = QStringLiteral("no window at %1 dpi on %2 (program %3); the program said: %4; windows: %5")
                       .arg(dpi)
                       .arg(server.display(),
                            program.state() == QProcess::Running ? QStringLiteral("running")
                                                                 : QStringLiteral("ended"),
                            QString::fromLocal8Bit(program.readAllStandardError()), tree);
            return false;
        }
        // Painted, and the same twice running: the layout has settled.
        QImage last;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            shot = server.grab(window);
            if (!shot.isNull() && distinctColours(shot) >= 16 && shot == last)
                return true;
            last = shot;
            QTest::qWait(300);
        }
        *why = QStringLiteral("the window at %1 dpi did not settle").arg(dpi);
        return false;
    }
};

/// Mean brightness of a square of `size` pixels.
double blockMean(const QImage &image, int left, int top, int size)
{
    double sum = 0.0;
    for (int y = top; y < top + size; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = left; x < left + size; ++x)
            sum += qGray(row[x]);
    }
    return sum / (size * size);
}

} // namespace

/// On a 192-dpi screen the window is the same window at twice the size: fonts,
/// widgets and the plot all scaled alike, nothing cut off or crowded out.
class tst_HighDpi : public QObject
{
    Q_OBJECT

private slots:
    void twiceTheSizeAndAlike();
};

void tst_HighDpi::twiceTheSizeAndAlike()
{
    auto normal = std::make_unique<ShownWindow>();
    auto sharp = std::make_unique<ShownWindow>();
    QString why;
    QVERIFY2(normal->show(96, &why), qPrintable(why));
    QVERIFY2(sharp->show(192, &why), qPrintable(why));
    const QImage &small = normal->shot;
    const QImage &large = sharp->shot;

    QVERIFY(QDir().mkpath(QStringLiteral(JORVEL_ARTIFACTS_DIR)));
    const QDir artifacts(QStringLiteral(JORVEL_ARTIFACTS_DIR));
    QVERIFY(small.save(artifacts.filePath(QStringLiteral("jorvel_96dpi.png")), "PNG"));
    QVERIFY(large.save(artifacts.filePath(QStringLiteral("jorvel_192dpi.png")), "PNG"));

    const QString sizes = QStringLiteral("%1 x %2 at 96 dpi, %3 x %4 at 192 dpi")
                              .arg(small.width()).arg(small.height()).arg(large.width()).arg(large.height());
    QVERIFY2(qAbs(large.width() - 2 * small.width()) <= 2 && qAbs(large.height() - 2 * small.height()) <= 2,
             qPrintable(sizes));

    // Each 8 x 8 block of the small picture against the 16 x 16 block it
    // became: text is drawn afresh at each size, so single pixels differ, but
    // a widget cut short, moved or grown apart changes whole blocks.
    const int block = 8;
    double worst = 0.0;
    double total = 0.0;
    int blocks = 0;
    for (int top = 0; top + block <= small.height(); top += block) {
        for (int left = 0; left + block <= small.width(); left += block) {
            const double difference =
                std::fabs(blockMean(small, left, top, block) - blockMean(large, 2 * left, 2 * top, 2 * block));
            worst = qMax(worst, difference);
            total += difference;
            ++blocks;
        }
    }
    const QString likeness = QStringLiteral("%1; brightness of 8-pixel blocks differs by %2 on average, %3 at worst")
                                 .arg(sizes).arg(total / blocks, 0, 'f', 2).arg(worst, 0, 'f', 1);
    qInfo("%s", qPrintable(likeness));
    QVERIFY2(total / blocks < 4.0 && worst < 40.0, qPrintable(likeness));
}

QTEST_MAIN(tst_HighDpi)
#include "tst_highdpi.moc"
