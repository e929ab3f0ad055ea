// The one-shot rubber-band zoom of "Zoom In", driven with the mouse on the
// shown plot of the real main window.

#include "plottest.h"

#include "customzoom.h"
#include "jv_cursors.h"
#include "jv_mainwindow.h"

#include <QAction>
#include <QRubberBand>
#include <QTest>

#include <memory>

#include <qcustomplot.h>

using namespace plottest;

// Drives the one-shot zoom with synthetic mouse events and checks the band, the armed state, the
// cursor shape, the axis ranges and the two cursor lines. The gesture tests first note pixels,
// coordinates or ranges, then press, move and release on the plot and compare the outcome with
// what they noted. That order matters, because a finished gesture changes the ranges on which
// pixel conversions depend. init() gives each test function or data row a new, laid-out window,
// which the helpers and tests share through the members.
class tst_RubberBand : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void zoomInArms();
    void bandInEveryDirection_data();
    void bandInEveryDirection();
    void rightButtonWhileArmed();
    void rightReleaseEndsLeftBand();
    void pressOnEmptyPlot_data();
    void pressOnEmptyPlot();
    void cursorLineDraggedWhileArmed();

private:
    void arm();
    bool isArmed() const;

    // Owns the window; plot and zoom below are plain pointers obtained from it in init(), so they
    // must not be used once the window is reset.
    std::unique_ptr<JV_MainWindow> window;
    QCustomPlot *plot = nullptr;
    customZoom *zoom = nullptr;
};

void tst_RubberBand::init()
{
    window.reset(new JV_MainWindow);
    plot = window->getPlot();
    zoom = window->getZoom();
    // Fractions of the axis rectangle turn into usable pixels only after layout. If this check
    // fails, Qt Test skips the test function.
    QVERIFY2(showLaidOut(window.get(), plot), "the plot was not laid out");
}

void tst_RubberBand::cleanup()
{
    window.reset();
    plot = nullptr;
    zoom = nullptr;
}

void tst_RubberBand::arm()
{
    QAction *zoomIn = window->findChild<QAction *>(QStringLiteral("actionZoom_In"));
    // A failed check here returns from arm() only; the calling test runs on, though the failure is
    // already recorded.
    QVERIFY2(zoomIn, "no Zoom In action");
    zoomIn->trigger();
}

// Armed as the user sees it: the zoom says so and the plot shows the cross.
bool tst_RubberBand::isArmed() const
{
    const bool cross = plot->cursor().shape() == Qt::CrossCursor;
    return zoom->isArmed() && cross;
}

void tst_RubberBand::zoomInArms()
{
    QVERIFY2(!zoom->isArmed(), "armed before Zoom In");
    QCOMPARE(plot->cursor().shape(), Qt::ArrowCursor);

    arm();
    QVERIFY2(isArmed(), "Zoom In did not arm the zoom with a cross cursor");
    // Triggering twice guards against a toggle: the second call must leave the zoom armed, not
    // switch it off.
    arm();
    QVERIFY2(isArmed(), "a second Zoom In disarmed the zoom");
    QVERIFY2(zoom->band()->isHidden(), "arming showed the band");
}

void tst_RubberBand::bandInEveryDirection_data()
{
    QTest::addColumn<QPointF>("from");    // fractions of the axis rectangle
    QTest::addColumn<QPointF>("to");

    // All four rows join opposite corners of one rectangle. With a start view of 0..500 by
    // 0..60000 it covers roughly x 150..350 and y 15000..45000, because the second fraction counts
    // downwards from the top.
    QTest::newRow("top left to bottom right") << QPointF(0.3, 0.25) << QPointF(0.7, 0.75);
    QTest::newRow("bottom right to top left") << QPointF(0.7, 0.75) << QPointF(0.3, 0.25);
    QTest::newRow("bottom left to top right") << QPointF(0.3, 0.75) << QPointF(0.7, 0.25);
    QTest::newRow("top right to bottom left") << QPointF(0.7, 0.25) << QPointF(0.3, 0.75);
}

// Every row spans the same rectangle, so every row must give the same ranges:
// x from its left to its right edge, y from its bottom to its top edge.
void tst_RubberBand::bandInEveryDirection()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);

    // The expected bounds are taken before the gesture, while the axes still have their old
    // ranges; afterwards the same pixels would convert to other coordinates.
    const QPoint topLeft = inAxisRect(plot, 0.3, 0.25);
    const QPoint bottomRight = inAxisRect(plot, 0.7, 0.75);
    const double xLow = plot->xAxis->pixelToCoord(topLeft.x());
    const double xHigh = plot->xAxis->pixelToCoord(bottomRight.x());
    // Pixel y grows downwards and axis values grow upwards, so the bottom pixel yields the lower
    // bound.
    const double yLow = plot->yAxis->pixelToCoord(bottomRight.y());
    const double yHigh = plot->yAxis->pixelToCoord(topLeft.y());
    const QPoint start = inAxisRect(plot, from.x(), from.y());
    const QPoint end = inAxisRect(plot, to.x(), to.y());

    arm();
    press(plot, Qt::LeftButton, start);
    QVERIFY2(zoom->band()->isVisible(), "a left press while armed showed no band");
    move(plot, end, Qt::LeftButton);
    // A QRect built from two points includes both corners: left 100 and right 300 make a width of
    // 201, not 200. Rows that start at the right or the bottom must give this same normalized
    // rectangle.
    QCOMPARE(zoom->band()->geometry(), QRect(topLeft, bottomRight));
    release(plot, Qt::LeftButton, end);

    QVERIFY2(qFuzzyCompare(plot->xAxis->range().lower, xLow)
                 && qFuzzyCompare(plot->xAxis->range().upper, xHigh),
             qPrintable(QStringLiteral("x %1..%2, expected %3..%4")
                            .arg(plot->xAxis->range().lower).arg(plot->xAxis->range().upper)
                            .arg(xLow).arg(xHigh)));
    QVERIFY2(qFuzzyCompare(plot->yAxis->range().lower, yLow)
                 && qFuzzyCompare(plot->yAxis->range().upper, yHigh),
             qPrintable(QStringLiteral("y %1..%2, expected %3..%4")
                            .arg(plot->yAxis->range().lower).arg(plot->yAxis->range().upper)
                            .arg(yLow).arg(yHigh)));
    // One gesture, then back to idle.
    QVERIFY2(zoom->band()->isHidden(), "the band stayed on the plot");
    QVERIFY2(!zoom->isArmed(), "still armed after a completed gesture");
    QCOMPARE(plot->cursor().shape(), Qt::ArrowCursor);
}

void tst_RubberBand::rightButtonWhileArmed()
{
    const QPoint p = inAxisRect(plot, 0.5, 0.5);
    const QCPRange x = plot->xAxis->range();
    const QCPRange y = plot->yAxis->range();
    const double cursor2 = cursorX(window->getCursors(), 1);

    arm();
    press(plot, Qt::RightButton, p);
    QVERIFY2(zoom->band()->isHidden(), "a right press showed the band");
    // Moving away from the press gives a wrongly started band a real size, so the release would
    // show as a changed range.
    move(plot, inAxisRect(plot, 0.8, 0.8), Qt::RightButton);
    release(plot, Qt::RightButton, inAxisRect(plot, 0.8, 0.8));

    QVERIFY2(isArmed(), "right button use disarmed the zoom");
    QVERIFY2(plot->xAxis->range() == x && plot->yAxis->range() == y, "right button use zoomed");
    QCOMPARE(cursorX(window->getCursors(), 1), cursor2);

    // Still armed for a left gesture.
    press(plot, Qt::LeftButton, inAxisRect(plot, 0.2, 0.2));
    move(plot, inAxisRect(plot, 0.4, 0.4), Qt::LeftButton);
    release(plot, Qt::LeftButton, inAxisRect(plot, 0.4, 0.4));
    QVERIFY2(!(plot->xAxis->range() == x), "the left gesture after right clicks did not zoom");
    QVERIFY2(!zoom->isArmed(), "still armed after the left gesture");
}

void tst_RubberBand::rightReleaseEndsLeftBand()
{
    const QPoint start = inAxisRect(plot, 0.2, 0.3);
    const QPoint end = inAxisRect(plot, 0.6, 0.7);
    const double xLow = plot->xAxis->pixelToCoord(start.x());
    const double xHigh = plot->xAxis->pixelToCoord(end.x());

    arm();
    press(plot, Qt::LeftButton, start);
    move(plot, end, Qt::LeftButton);
    // The last argument is the set of buttons held once the event has happened: both after this
    // press, but only the left one after the right release below.
    press(plot, Qt::RightButton, end, Qt::LeftButton | Qt::RightButton);
    QVERIFY2(zoom->band()->isVisible(), "a right press ended the band");
    release(plot, Qt::RightButton, end, Qt::LeftButton);

    QVERIFY2(qFuzzyCompare(plot->xAxis->range().lower, xLow)
                 && qFuzzyCompare(plot->xAxis->range().upper, xHigh),
             "the right release did not apply the band");
    QVERIFY2(zoom->band()->isHidden() && !zoom->isArmed(), "the right release did not end the gesture");
    const QCPRange x = plot->xAxis->range();
    const QCPRange y = plot->yAxis->range();

    // This point lies away from the first end point, so applying the band a second time would give
    // different ranges and be noticed.
    const QPoint later = inAxisRect(plot, 0.9, 0.9);
    move(plot, later, Qt::LeftButton);
    release(plot, Qt::LeftButton, later);

    QVERIFY2(plot->xAxis->range() == x && plot->yAxis->range() == y, "the later left release zoomed again");
    QVERIFY2(zoom->band()->isHidden() && !zoom->isArmed(), "the later left release left a band or armed zoom");
    QCOMPARE(plot->cursor().shape(), Qt::ArrowCursor);
}

void tst_RubberBand::pressOnEmptyPlot_data()
{
    QTest::addColumn<bool>("armed");

    QTest::newRow("idle: the press places cursor 1") << false;
    QTest::newRow("armed: the press is the zoom's") << true;
}

// An empty part of the plot, far from both cursor lines: unarmed, a left press
// puts cursor 1 there and drags it; armed, the press only starts the band.
void tst_RubberBand::pressOnEmptyPlot()
{
    QFETCH(bool, armed);

    JV_Cursors *cursors = window->getCursors();
    const double line1 = cursorX(cursors, 0);
    const double line2 = cursorX(cursors, 1);
    const QPoint pressAt = inAxisRect(plot, 0.5, 0.5);
    const QPoint drag = inAxisRect(plot, 0.7, 0.6);
    const double dragX = plot->xAxis->pixelToCoord(drag.x());

    if (armed)
        arm();
    press(plot, Qt::LeftButton, pressAt);
    move(plot, drag, Qt::LeftButton);

    // Checked before the release, while the band is still up in the armed row and the line is
    // still held in the other.
    QCOMPARE(cursorX(cursors, 1), line2);
    if (armed) {
        QCOMPARE(cursorX(cursors, 0), line1);
        QVERIFY2(zoom->band()->isVisible(), "no band while dragging armed");
    } else {
        QCOMPARE(cursorX(cursors, 0), dragX);
        QVERIFY2(zoom->band()->isHidden(), "a band without Zoom In");
    }
    release(plot, Qt::LeftButton, drag);
    QVERIFY2(!cursors->isLineSelected(), "a line stayed taken after the release");
}

// A cursor line within 3 pixels of the press is taken even while the zoom is
// armed, and follows the pointer while the band is drawn.
void tst_RubberBand::cursorLineDraggedWhileArmed()
{
    JV_Cursors *cursors = window->getCursors();
    cursors->setCursorPositions(100, 300);
    plot->replot();
    // Two pixels to the right is off the line but inside its 3 pixel reach. The next check
    // confirms the distance, as rounding to whole pixels may shift it by a fraction.
    const QPoint pressAt = pixelOf(plot, 100, 30000) + QPoint(2, 0);
    QVERIFY2(cursors->cursorLine(0)->selectTest(pressAt, false) < 3.0, "press not within 3 px of cursor 1");
    const QPoint drag = pixelOf(plot, 200, 20000);
    // The drag point is a whole pixel, so converting it back gives the value the line will really
    // take, which need not be exactly 200.
    const double dragX = plot->xAxis->pixelToCoord(drag.x());

    arm();
    press(plot, Qt::LeftButton, pressAt);
    QVERIFY2(cursors->isLineSelected(), "cursor 1 was not taken while armed");
    move(plot, drag, Qt::LeftButton);
    QCOMPARE(cursorX(cursors, 0), dragX);
    QCOMPARE(cursorX(cursors, 1), 300.0);
    QVERIFY2(zoom->band()->isVisible(), "no band while the line was dragged");
    release(plot, Qt::LeftButton, drag);

    QCOMPARE(cursorX(cursors, 0), dragX);
    QVERIFY2(!cursors->isLineSelected(), "cursor 1 stayed taken");
    QVERIFY2(!zoom->isArmed(), "the gesture did not end the zoom");
    // The drag runs to the right, from about 100 to about 200, so the release point is the band's
    // right edge and becomes the upper x bound. Line and axis thus end on the same coordinate.
    QVERIFY2(qFuzzyCompare(plot->xAxis->range().upper, dragX), "the band was not applied");
}

// The macro supplies main() with an application object. The .moc include is needed because the
// Q_OBJECT class is defined in this .cpp file and not in a header.
QTEST_MAIN(tst_RubberBand)
#include "tst_rubberband.moc"
