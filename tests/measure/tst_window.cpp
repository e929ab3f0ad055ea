#include "jv_cursors.h"
#include "jv_data.h"
#include "jv_mainwindow.h"
#include "jvdataset.h"
#include "plottest.h"
#include "samplefiles.h"

#include <QCursor>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <qcustomplot.h>

#include <cmath>

namespace {

/// A cable trace: flat, a launch pulse, then a reflection at `faultAt`.
fixtures::Record cableRecord(int faultAt, int cursor1, int cursor2, quint16 velocity, int faultCode)
{
    fixtures::Record record;
    record.velocity = velocity;
    record.cursor1 = cursor1;
    record.cursor2 = cursor2;
    record.faultCode = faultCode;
    record.sample = [faultAt](int k) {
        double v = 30000.0 - 4000.0 * std::exp(-k / 40.0);
        if (k > 4 && k < 14)
            v += 18000.0;
        if (k >= faultAt)
            v += 9000.0 * std::exp(-(k - faultAt) / 25.0);
        return quint16(v);
    };
    return record;
}

} // namespace

/// The program's window in a real X server: files opened, a cursor dragged
/// with the mouse, the distance read from the panel, a screenshot kept.
class tst_Window : public QObject
{
    Q_OBJECT

private slots:
    void dragCursorInRealWindow();
    void velocityMarkInRealWindow();

private:
    /// Moves the pointer to plot pixel `p`, pressing or releasing the left
    /// button there for those types; false when the pointer did not get there.
    bool mouse(JV_MainWindow *window, QEvent::Type type, QPoint p);
};

bool tst_Window::mouse(JV_MainWindow *window, QEvent::Type type, QPoint p)
{
    QCustomPlot *plot = window->getPlot();
    const QPoint global = plot->mapToGlobal(p);
    // Through the X server's own test extension, so the server knows which
    // button is down and every motion it reports carries it, as a hand on a
    // real mouse would make it.
    QStringList words = {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                         QString::number(global.y())};
    if (type == QEvent::MouseButtonPress)
        words << QStringLiteral("mousedown") << QStringLiteral("1");
    else if (type == QEvent::MouseButtonRelease)
        words << QStringLiteral("mouseup") << QStringLiteral("1");
    if (QProcess::execute(QStringLiteral("xdotool"), words) != 0)
        return false;
    return QTest::qWaitFor([global] { return QCursor::pos() == global; });
}

void tst_Window::dragCursorInRealWindow()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));

    QStringList files;
    const QDir samples(QStringLiteral(JORVEL_SAMPLES_DIR));
    const QStringList sampleNames = samples.entryList({QStringLiteral("*.jvd")}, QDir::Files, QDir::Name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (sampleNames.size() >= 2) {
        files = QStringList{samples.filePath(sampleNames.at(0)), samples.filePath(sampleNames.at(1))};
    } else {
        files = QStringList{fixtures::writeRecordFile(dir.path(), QStringLiteral("feeder-a.jvd"),
                                           cableRecord(260, 8, 260, 670, 1), QStringLiteral("Feeder A")),
                 fixtures::writeRecordFile(dir.path(), QStringLiteral("feeder-b.jvd"),
                                           cableRecord(340, 8, 340, 550, 4), QStringLiteral("Feeder B"))};
    }

    JV_MainWindow window;
    window.resize(1000, 700);
    QCustomPlot *plot = window.getPlot();
    QVERIFY2(plottest::showLaidOut(&window, plot), "the window must be exposed");
    for (const QString &file : qAsConst(files))
        window.getDataSet()->openPath(file);
    QCOMPARE(window.getDataSet()->records().size(), 2);
    plot->replot();
    QCoreApplication::processEvents();

    JV_Cursors *cursors = window.getCursors();
    const double x2 = plottest::cursorX(cursors, 1);
    const int y = plot->axisRect()->rect().center().y();
    const QPoint start(qRound(plot->xAxis->coordToPixel(plottest::cursorX(cursors, 0))), y);
    const QPoint end = start + QPoint(plot->axisRect()->width() / 4, 0);

    // The server's events arrive when they arrive: each step waits for what it causes.
    QVERIFY2(mouse(&window, QEvent::MouseButtonPress, start), "the pointer must reach the line");
    QTRY_VERIFY2(cursors->cursorLine(0)->selected(), "the press must take cursor 1");
    for (int step = 1; step <= 4; ++step) {
        const QPoint to = start + (end - start) * step / 4;
        QVERIFY(mouse(&window, QEvent::MouseMove, to));
        QTRY_COMPARE(plottest::cursorX(cursors, 0), plottest::xAt(plot, to.x()));
    }
    QVERIFY(mouse(&window, QEvent::MouseButtonRelease, end));

    QTRY_VERIFY2(!cursors->isLineSelected(), "the release must drop the line");
    const double x1 = plottest::cursorX(cursors, 0);
    QCOMPARE(x1, plottest::xAt(plot, end.x()));
    QCOMPARE(plottest::cursorX(cursors, 1), x2);
    auto *distanceBox = window.findChild<QLineEdit *>(QStringLiteral("distanceBox"));
    auto *velocityBox = window.findChild<QLineEdit *>(QStringLiteral("velocityBox"));
    QVERIFY(distanceBox && velocityBox);
    QCOMPARE(distanceBox->text(),
             QString::number(3.0 * 2.0 * (x2 - x1) * velocityBox->text().toDouble(), 'f', 1));

    plot->replot();
    QVERIFY(QDir().mkpath(QStringLiteral(JORVEL_ARTIFACTS_DIR)));
    const QString shot = QDir(QStringLiteral(JORVEL_ARTIFACTS_DIR)).filePath(QStringLiteral("measure-drag.png"));
    QVERIFY2(window.grab().save(shot), qPrintable(QStringLiteral("could not save ") + shot));
}

namespace {

/// Whether the box, as the window draws it, is filled with `tint` somewhere
/// inside its frame.
bool drawnWithTint(QWidget *central, QWidget *box, QColor tint)
{
    const QImage image = central->grab().toImage();
    const QRect inside = QRect(box->mapTo(central, QPoint(0, 0)), box->size()).adjusted(4, 4, -4, -4);
    const qreal scale = image.devicePixelRatio();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (image.pixelColor(qRound(x * scale), qRound(y * scale)) == tint)
                return true;
        }
    }
    return false;
}

} // namespace

// A file opened and a waveform retrieved at another Vp than the box's: the
// cursors stand on that waveform, nothing is selected, and the box is marked,
// on screen and in what a printout renders; the distance is the box's.
void tst_Window::velocityMarkInRealWindow()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const samplefiles::Sample &sample = samplefiles::ofKind(QStringLiteral("short"));
    JV_MainWindow window;
    window.resize(1000, 700);
    QCustomPlot *plot = window.getPlot();
    QVERIFY2(plottest::showLaidOut(&window, plot), "the window must be exposed");
    auto *velocityBox = window.findChild<QLineEdit *>(QStringLiteral("velocityBox"));
    auto *distanceBox = window.findChild<QLineEdit *>(QStringLiteral("distanceBox"));
    auto *central = window.findChild<QWidget *>(QStringLiteral("centralWidget"));
    QVERIFY(velocityBox && distanceBox && central);
    QCOMPARE(velocityBox->text(), QStringLiteral("0.55"));
    const QColor amber(255, 228, 160);
    QVERIFY2(!drawnWithTint(central, velocityBox, amber), "the box is marked before any waveform");

    window.getDataSet()->openPath(samplefiles::path(sample.file));
    QCOMPARE(window.getDataSet()->records().size(), 1);
    QVERIFY(!window.getDataSet()->selectedData());
    QCOMPARE(velocityBox->toolTip(), QStringLiteral("The cursors were set from %1, recorded at Vp %2: select it for "
                                                    "Reset Vp")
                                         .arg(sample.file, QString::number(sample.vp)));
    QTRY_VERIFY2(drawnWithTint(central, velocityBox, amber), "the opened file's Vp differs, yet the box is unmarked");
    QCOMPARE(distanceBox->text(),
             QString::number(3.0 * 2.0 * (sample.cursor2 - sample.cursor1) * 0.55, 'f', 1));

    fixtures::Record retrieved = fixtures::flat(20000, 740);
    retrieved.cursor1 = 12;
    retrieved.cursor2 = 150;
    QVERIFY(plottest::addReply(&window, retrieved, QStringLiteral("NV Slot: 7")));
    QCOMPARE(velocityBox->toolTip(),
             QStringLiteral("The cursors were set from NV Slot: 7, recorded at Vp 0.74: select it for Reset Vp"));
    QCOMPARE(distanceBox->text(), QString::number(3.0 * 2.0 * (150 - 12) * 0.55, 'f', 1));
    QVERIFY(drawnWithTint(central, velocityBox, amber));

    QVERIFY(QDir().mkpath(QStringLiteral(JORVEL_ARTIFACTS_DIR)));
    const QString shot = QDir(QStringLiteral(JORVEL_ARTIFACTS_DIR)).filePath(QStringLiteral("velocity-mark.png"));
    QVERIFY2(central->grab().save(shot), qPrintable(QStringLiteral("could not save ") + shot));

    // Typed to the retrieved waveform's Vp, the mark goes.
    velocityBox->setText(QStringLiteral("0.74"));
    QTRY_VERIFY2(!drawnWithTint(central, velocityBox, amber), "the box keeps its mark at the waveform's own Vp");
}

QTEST_MAIN(tst_Window)
#include "tst_window.moc"
