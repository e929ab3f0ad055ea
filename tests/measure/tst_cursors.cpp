/*
 * Checks how the two measuring cursors are grabbed, placed, dragged and let go with the mouse, and
 * which distances they report. Tests of the cursors alone use a bare plot scaled to one unit per
 * pixel; tests of their interplay with traces, placement and the distance box build the real main
 * window. A typical test sets both cursors, presses, moves and releases at chosen pixels, then
 * compares positions, selection and cursorChanged reports. The plot has to be laid out before
 * pixels are converted. Each test builds its own plot or window, so no cursor state passes between
 * tests.
 */
#include "jv_cursors.h"
#include "jv_data.h"
#include "jv_mainwindow.h"
#include "jvdataset.h"
#include "jv_comm.h"
#include "modalcatcher.h"
#include "plottest.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QTest>

#include <qcustomplot.h>

#include <memory>

using plottest::cursorX;
using plottest::xAt;

namespace {

// A plot whose axis rectangle is 512 pixels wide for the x range 0 to 512:
// one plot unit per pixel with power-of-two scaling, so a line can stand at
// an exact pixel distance from the pointer.
constexpr int leftMargin = 44;
constexpr int rectWidth = 512;

// There is no main window here, so a press can take a line that is in reach but does not place
// one.
struct CursorPlot
{
    CursorPlot()
    {
        // Automatic margins would follow the tick labels and change the width, so they are
        // switched off before the fixed ones are set.
        plot.axisRect()->setAutoMargins(QCP::msNone);
        plot.axisRect()->setMargins(QMargins(leftMargin, 20, 44, 40));
        // 44 + 512 + 44 makes the plot 600 pixels wide, which leaves exactly 512 between the side
        // margins.
        plot.resize(leftMargin + rectWidth + 44, 400);
        plot.xAxis->setRange(0, rectWidth);
        plot.yAxis->setRange(0, 60000);
        cursors.reset(new JV_Cursors(&plot));
    }

    // Has to return true before at() can be relied on. It lays the plot out first, because the
    // width is final only then, and afterwards confirms that the rectangle is 512 pixels wide and
    // that x = 0 falls on pixel 44.
    bool ready()
    {
        return plottest::showLaidOut(&plot, &plot) && plot.axisRect()->width() == rectWidth
               && qFuzzyCompare(plot.xAxis->coordToPixel(0) + 1.0, leftMargin + 1.0);
    }

    /// Plot x of pixel column px.
    static double at(double px) { return px - leftMargin; }

    // Declared before the cursors so that it is destroyed after them, since they are built on a
    // pointer to this plot.
    QCustomPlot plot;
    std::unique_ptr<JV_Cursors> cursors;
};

const QPoint pointer(300, 200);

} // namespace

// QtTest runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot it is named after, which then runs once per row.
class tst_Cursors : public QObject
{
    Q_OBJECT

private slots:
    void startPositions();
    void signedDistance_data();
    void signedDistance();
    void grabReach_data();
    void grabReach();
    void line1WinsWhenBothInReach_data();
    void line1WinsWhenBothInReach();
    void placeCursor_data();
    void placeCursor();

    void pressOnEmptyPlot_data();
    void pressOnEmptyPlot();
    void middlePressMovesNothing();
    void dragPastPlotEdge();
    void clickSetCursorStandsAside_data();
    void clickSetCursorStandsAside();
    void pressOnTracePlacesNoCursor();
    void quickClickOnTraceAtCursor_data();
    void quickClickOnTraceAtCursor();
    void followsOnlyWhileHeld_data();
    void followsOnlyWhileHeld();
    void pressAfterLostRelease_data();
    void pressAfterLostRelease();
    void reportWaitsUntilPressHandled();
};

void tst_Cursors::startPositions()
{
    QCustomPlot plot;
    JV_Cursors cursors(&plot);

    QCOMPARE(cursors.cursorLine(0)->objectName(), QStringLiteral("line1"));
    QCOMPARE(cursors.cursorLine(1)->objectName(), QStringLiteral("line2"));
    QCOMPARE(cursorX(&cursors, 0), 2.4);
    QCOMPARE(cursorX(&cursors, 1), 4.0);
    // The distance is twice the gap between the lines: 2 * (4.0 - 2.4) = 3.2.
    QCOMPARE(cursors.cursorDistance(), 3.2);
    QVERIFY2(!cursors.isLineSelected(), "no line may be selected before any press");
    for (int i = 0; i < 2; ++i) {
        QCPItemStraightLine *line = cursors.cursorLine(i);
        // Equal keys at both points make the line vertical.
        QCOMPARE(line->point2->key(), line->point1->key());
        QVERIFY2(!line->selectable(), "the plot itself must not select a cursor line");
        QCOMPARE(line->pen().color(), QColor(Qt::blue));
        QCOMPARE(line->selectedPen().color(), QColor(Qt::red));
        QCOMPARE(line->pen().widthF(), 3.0);
    }
}

void tst_Cursors::signedDistance_data()
{
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("x2");
    QTest::addColumn<double>("distance");

    // The distance keeps its sign and is twice cursor 2 minus cursor 1: here 2 * (3 - 5) = -4, and
    // in the last row 2 * (197 + 3) = 400.
    QTest::newRow("cursor 1 right of cursor 2") << 5.0 << 3.0 << -4.0;
    QTest::newRow("cursor 1 left of cursor 2") << 3.0 << 5.0 << 4.0;
    QTest::newRow("on top of each other") << 7.0 << 7.0 << 0.0;
    QTest::newRow("negative positions") << -3.0 << 197.0 << 400.0;
}

void tst_Cursors::signedDistance()
{
    QFETCH(double, x1);
    QFETCH(double, x2);
    QFETCH(double, distance);

    QCustomPlot plot;
    JV_Cursors cursors(&plot);
    QSignalSpy changed(&cursors, &JV_Cursors::cursorChanged);
    QVERIFY(changed.isValid());

    cursors.setCursorPositions(x1, x2);

    QCOMPARE(cursorX(&cursors, 0), x1);
    QCOMPARE(cursorX(&cursors, 1), x2);
    QCOMPARE(cursors.cursorDistance(), distance);
    // Setting both positions in one call must give a single report, not one for each line.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toDouble(), distance);
}

void tst_Cursors::grabReach_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("taken");

    QTest::newRow("line1 under the pointer") << 0 << 0.0 << true;
    // The reach is a strict limit: 2.9 pixels is taken, 3.0 is not. At one unit per pixel a
    // distance of 3.0 is exact, so these rows test the limit itself and not the rounding.
    QTest::newRow("line1 2.9 px right") << 0 << 2.9 << true;
    QTest::newRow("line1 2.9 px left") << 0 << -2.9 << true;
    QTest::newRow("line1 3.0 px right") << 0 << 3.0 << false;
    QTest::newRow("line1 3.0 px left") << 0 << -3.0 << false;
    QTest::newRow("line2 2.9 px right") << 1 << 2.9 << true;
    QTest::newRow("line2 3.0 px right") << 1 << 3.0 << false;
}

void tst_Cursors::grabReach()
{
    QFETCH(int, line);
    QFETCH(double, offset);
    QFETCH(bool, taken);

    CursorPlot f;
    QVERIFY2(f.ready(), "the plot must be shown with a 512 px axis rectangle");
    // An offset of 2.9 puts the line at 300 + 2.9 - 44 = 258.9, while the other one waits at 156,
    // far out of reach.
    const double lineX = CursorPlot::at(pointer.x() + offset);
    const double farX = CursorPlot::at(pointer.x() - 100);
    if (line == 0)
        f.cursors->setCursorPositions(lineX, farX);
    else
        f.cursors->setCursorPositions(farX, lineX);

    plottest::press(&f.plot, Qt::LeftButton, pointer);
    QCOMPARE(f.cursors->cursorLine(line)->selected(), taken);
    QVERIFY2(!f.cursors->cursorLine(1 - line)->selected(), "the far line must stay unselected");

    const QPoint to = pointer + QPoint(20, 0);
    plottest::move(&f.plot, to, Qt::LeftButton);
    // A taken line goes to the pointer's own column, 320 - 44 = 276, and does not keep the offset
    // it was grabbed at. A line out of reach stays at lineX.
    QCOMPARE(cursorX(f.cursors.get(), line), taken ? CursorPlot::at(to.x()) : lineX);
    QCOMPARE(cursorX(f.cursors.get(), 1 - line), farX);

    plottest::release(&f.plot, Qt::LeftButton, to);
    QVERIFY2(!f.cursors->isLineSelected(), "a release must drop the line");
}

void tst_Cursors::line1WinsWhenBothInReach_data()
{
    QTest::addColumn<double>("offset1");
    QTest::addColumn<double>("offset2");

    // Nearness does not decide: line1 has to win at 2.5 pixels although line2 is only 0.5 away.
    QTest::newRow("line2 nearer") << 2.5 << 0.5;
    QTest::newRow("line2 under the pointer") << -2.0 << 0.0;
    QTest::newRow("both on the same x") << 1.0 << 1.0;
}

void tst_Cursors::line1WinsWhenBothInReach()
{
    QFETCH(double, offset1);
    QFETCH(double, offset2);

    CursorPlot f;
    QVERIFY2(f.ready(), "the plot must be shown with a 512 px axis rectangle");
    const double x2 = CursorPlot::at(pointer.x() + offset2);
    f.cursors->setCursorPositions(CursorPlot::at(pointer.x() + offset1), x2);

    plottest::press(&f.plot, Qt::LeftButton, pointer);
    QVERIFY2(f.cursors->cursorLine(0)->selected(), "line1 must be taken when both are in reach");
    QVERIFY2(!f.cursors->cursorLine(1)->selected(), "line2 must not be taken as well");

    const QPoint to = pointer + QPoint(-40, 0);
    plottest::move(&f.plot, to, Qt::LeftButton);
    QCOMPARE(cursorX(f.cursors.get(), 0), CursorPlot::at(to.x()));
    QCOMPARE(cursorX(f.cursors.get(), 1), x2);
    plottest::release(&f.plot, Qt::LeftButton, to);
}

void tst_Cursors::placeCursor_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("start1");   // pixel columns of the lines before the call
    QTest::addColumn<int>("start2");
    QTest::addColumn<int>("end1");
    QTest::addColumn<int>("end2");

    const int p = pointer.x();
    QTest::newRow("cursor 1 to the pointer") << 0 << p - 50 << p + 50 << p << p + 50;
    QTest::newRow("cursor 2 to the pointer") << 1 << p - 50 << p + 50 << p - 50 << p;
    // A cursor is not put on the exact column of the other one, but a single pixel of space is
    // enough: with cursor 2 at 301, cursor 1 still goes to 300.
    QTest::newRow("cursor 1 refused onto cursor 2") << 0 << p - 50 << p << p - 50 << p;
    QTest::newRow("cursor 2 refused onto cursor 1") << 1 << p << p + 50 << p << p + 50;
    QTest::newRow("cursor 1 one px beside cursor 2") << 0 << p - 50 << p + 1 << p << p + 1;
    // Only 0 and 1 name a cursor, so an index on either side of that range has to leave both lines
    // alone.
    QTest::newRow("index 2 changes nothing") << 2 << p - 50 << p + 50 << p - 50 << p + 50;
    QTest::newRow("index -1 changes nothing") << -1 << p - 50 << p + 50 << p - 50 << p + 50;
}

void tst_Cursors::placeCursor()
{
    QFETCH(int, index);
    QFETCH(int, start1);
    QFETCH(int, start2);
    QFETCH(int, end1);
    QFETCH(int, end2);

    CursorPlot f;
    QVERIFY2(f.ready(), "the plot must be shown with a 512 px axis rectangle");
    f.cursors->setCursorPositions(CursorPlot::at(start1), CursorPlot::at(start2));
    // placeCursor receives only an index, so the pointer must already stand on the target column
    // when it is called.
    plottest::pointAt(&f.plot, pointer);
    // The spy is created after setCursorPositions, which reports a change itself and would make
    // the isEmpty check fail.
    QSignalSpy changed(f.cursors.get(), &JV_Cursors::cursorChanged);
    QVERIFY(changed.isValid());

    f.cursors->placeCursor(index);

    QCOMPARE(cursorX(f.cursors.get(), 0), CursorPlot::at(end1));
    QCOMPARE(cursorX(f.cursors.get(), 1), CursorPlot::at(end2));
    QVERIFY2(changed.isEmpty(), "placing a cursor leaves the report to the press");
    QVERIFY2(!f.cursors->isLineSelected(), "placing a cursor selects nothing");
}

void tst_Cursors::pressOnEmptyPlot_data()
{
    QTest::addColumn<int>("buttonCode");
    QTest::addColumn<int>("offset1");   // pixel columns relative to the pointer
    QTest::addColumn<int>("offset2");
    QTest::addColumn<int>("pressed1");  // after the press
    QTest::addColumn<int>("pressed2");
    QTest::addColumn<int>("dragged");

    QTest::newRow("left, lines far") << int(Qt::LeftButton) << -100 << 100 << 0 << 100 << 0;
    // Cursor 1 is placed at the pointer while cursor 2 stands 2 pixels away. Both are then in
    // reach, and line1 is the one dragged.
    QTest::newRow("left, cursor 2 in reach") << int(Qt::LeftButton) << -100 << 2 << 0 << 2 << 0;
    // Cursor 1 would land on cursor 2, so it is refused and stays at -100; the press then takes
    // line2, which is under the pointer.
    QTest::newRow("left, exactly on cursor 2") << int(Qt::LeftButton) << -100 << 0 << -100 << 0 << 1;
    QTest::newRow("right, lines far") << int(Qt::RightButton) << -100 << 100 << -100 << 0 << 1;
    // The right button brings cursor 2 to the pointer, yet cursor 1 is still within 3 pixels and
    // is the line that gets dragged.
    QTest::newRow("right, cursor 1 in reach") << int(Qt::RightButton) << 2 << 100 << 2 << 0 << 0;
    QTest::newRow("right, cursor 1 under the pointer") << int(Qt::RightButton) << 0 << 100 << 0 << 100 << 0;
}

// The real window: the set finds no trace, the window places a cursor under
// the pointer, and the cursors take the placed line for dragging.
void tst_Cursors::pressOnEmptyPlot()
{
    QFETCH(int, buttonCode);
    const auto button = Qt::MouseButton(buttonCode);
    QFETCH(int, offset1);
    QFETCH(int, offset2);
    QFETCH(int, pressed1);
    QFETCH(int, pressed2);
    QFETCH(int, dragged);

    JV_MainWindow window;
    QCustomPlot *plot = window.getPlot();
    JV_Cursors *cursors = window.getCursors();
    QVERIFY2(plottest::showLaidOut(&window, plot), "the window must be exposed");
    const QPoint p = plottest::emptySpot(plot);
    // The offsets are turned into plot x on the laid-out plot, so the rows hold whatever scale the
    // window gives the axis.
    cursors->setCursorPositions(xAt(plot, p.x() + offset1), xAt(plot, p.x() + offset2));
    QSignalSpy changed(cursors, &JV_Cursors::cursorChanged);
    QVERIFY(changed.isValid());

    plottest::press(plot, button, p);
    QCOMPARE(cursorX(cursors, 0), xAt(plot, p.x() + pressed1));
    QCOMPARE(cursorX(cursors, 1), xAt(plot, p.x() + pressed2));
    QVERIFY2(cursors->cursorLine(dragged)->selected(), "the expected line must be taken");
    QVERIFY2(!cursors->cursorLine(1 - dragged)->selected(), "only one line may be taken");

    const QPoint to = p + QPoint(37, 15);
    plottest::move(plot, to, button);
    QCOMPARE(cursorX(cursors, dragged), xAt(plot, to.x()));
    // The line that is not dragged must stand where the press left it, which is not its start
    // position if the press placed it.
    const double other = dragged == 0 ? pressed2 : pressed1;
    QCOMPARE(cursorX(cursors, 1 - dragged), xAt(plot, p.x() + other));

    plottest::release(plot, button, to);
    QVERIFY2(!cursors->isLineSelected(), "the release must drop the line");
    const double distance = cursors->cursorDistance();
    QCOMPARE(changed.constLast().at(0).toDouble(), distance);
    auto *distanceBox = window.findChild<QLineEdit *>(QStringLiteral("distanceBox"));
    QVERIFY(distanceBox);
    // The box shows the distance times 3.0 times 0.55 with one decimal, so a distance of 10 reads
    // 16.5.
    QCOMPARE(distanceBox->text(), QString::number(3.0 * distance * 0.55, 'f', 1));

    // No moveLine may be left connected: a later move changes and reports nothing.
    const int reports = changed.count();
    plottest::move(plot, to + QPoint(40, 0), Qt::NoButton);
    QCOMPARE(changed.count(), reports);
    QCOMPARE(cursorX(cursors, dragged), xAt(plot, to.x()));
}

void tst_Cursors::middlePressMovesNothing()
{
    JV_MainWindow window;
    QCustomPlot *plot = window.getPlot();
    JV_Cursors *cursors = window.getCursors();
    QVERIFY2(plottest::showLaidOut(&window, plot), "the window must be exposed");
    const QPoint p = plottest::emptySpot(plot);
    plottest::pointAt(plot, p);
    QSignalSpy changed(cursors, &JV_Cursors::cursorChanged);
    QVERIFY(changed.isValid());

    QTest::mousePress(plot, Qt::MiddleButton, Qt::NoModifier, p);
    QTest::mouseRelease(plot, Qt::MiddleButton, Qt::NoModifier, p);

    // Both lines keep their start positions: the middle button places no cursor, and neither line
    // is in reach of the centre.
    QCOMPARE(cursorX(cursors, 0), 2.4);
    QCOMPARE(cursorX(cursors, 1), 4.0);
    // The press and the release each report once, both with the unchanged distance 2 * (4.0 - 2.4)
    // = 3.2.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toDouble(), 3.2);
    QCOMPARE(changed.at(1).at(0).toDouble(), 3.2);

    plottest::move(plot, p + QPoint(30, 0), Qt::NoButton);
    QVERIFY2(changed.count() == 2, "a move after the release must not reach moveLine");
}

void tst_Cursors::dragPastPlotEdge()
{
    JV_MainWindow window;
    QCustomPlot *plot = window.getPlot();
    JV_Cursors *cursors = window.getCursors();
    QVERIFY2(plottest::showLaidOut(&window, plot), "the window must be exposed");
    const QPoint p = plottest::emptySpot(plot);
    QSignalSpy changed(cursors, &JV_Cursors::cursorChanged);
    QVERIFY(changed.isValid());

    // Both lines are still at their start positions, away from the centre, so this press brings
    // cursor 1 to the pointer and takes it.
    plottest::press(plot, Qt::LeftButton, p);
    // Column -60 lies left of the widget itself, so its plot x falls below the lower end of the
    // axis.
    const QPoint outside(-60, p.y());
    plottest::move(plot, outside, Qt::LeftButton);

    const double x1 = xAt(plot, outside.x());
    QVERIFY2(x1 < plot->xAxis->range().lower, "the line must follow the pointer out of view");
    QCOMPARE(cursorX(cursors, 0), x1);
    // Cursor 2 has not left 4.0, so an x1 of -10 would have to be reported as 2 * (4 + 10) = 28.
    QCOMPARE(changed.constLast().at(0).toDouble(), 2.0 * (4.0 - x1));
    plottest::release(plot, Qt::LeftButton, outside);
}

void tst_Cursors::clickSetCursorStandsAside_data()
{
    QTest::addColumn<bool>("withSelectedRecord");

    QTest::newRow("a line is being dragged") << false;
    QTest::newRow("a record is selected") << true;
}

// clickSetCursor places nothing while a line is dragged or a record is selected.
void tst_Cursors::clickSetCursorStandsAside()
{
    QFETCH(bool, withSelectedRecord);

    JV_MainWindow window;
    QCustomPlot *plot = window.getPlot();
    JV_Cursors *cursors = window.getCursors();
    QVERIFY2(plottest::showLaidOut(&window, plot), "the window must be exposed");
    const QPoint p = plottest::emptySpot(plot);
    if (withSelectedRecord) {
        jv_data *record = plottest::addReply(&window, fixtures::flat(30000));
        QVERIFY(record);
        plot->replot();
        // Selecting in code, without a press, leaves both lines free, so the selected record alone
        // has to stop the placement.
        record->trace()->setSelection(QCPDataSelection(record->trace()->data()->dataRange()));
        cursors->setCursorPositions(xAt(plot, p.x() - 100), xAt(plot, p.x() + 100));
    } else {
        // With cursor 2 on the pressed column, cursor 1 cannot be placed there and line2 is the
        // one taken. No release follows, so the drag is still on when the slot is called.
        cursors->setCursorPositions(xAt(plot, p.x() - 100), xAt(plot, p.x()));
        plottest::press(plot, Qt::LeftButton, p);
        QVERIFY2(cursors->cursorLine(1)->selected(), "the press must take line2");
    }
    const double x1 = cursorX(cursors, 0);
    const double x2 = cursorX(cursors, 1);

    // Neither line stands 60 pixels to the right, so a cursor placed there would show up as a
    // changed x1 or x2.
    const QPoint elsewhere = p + QPoint(60, 0);
    plottest::pointAt(plot, elsewhere);
    // On an empty plot the left button places cursor 1 and the right one cursor 2, so both have to
    // be tried.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        QMouseEvent event(QEvent::MouseButtonPress, elsewhere, plot->mapToGlobal(elsewhere), button,
                          button, Qt::NoModifier);
        // Calling the slot by name runs it without a press reaching the cursors. invokeMethod
        // returns false if the window has no such slot, which fails the test.
        QVERIFY(QMetaObject::invokeMethod(&window, "clickSetCursor", Q_ARG(QMouseEvent *, &event)));
    }

    QCOMPARE(cursorX(cursors, 0), x1);
    QCOMPARE(cursorX(cursors, 1), x2);
}

void tst_Cursors::pressOnTracePlacesNoCursor()
{
    JV_MainWindow window;
    QCustomPlot *plot = window.getPlot();
    JV_Cursors *cursors = window.getCursors();
    QVERIFY2(plottest::showLaidOut(&window, plot), "the window must be exposed");
    jv_data *record = plottest::addReply(&window, fixtures::flat(30000));
    QVERIFY(record);
    plot->replot();
    const QPoint onTrace = plottest::pointOnTrace(plot, record, 250);
    // Cursor 2 stands 2 px beside the press, cursor 1 far away.
    const double x1 = xAt(plot, onTrace.x() - 120);
    cursors->setCursorPositions(x1, xAt(plot, onTrace.x() + 2));

    plottest::press(plot, Qt::LeftButton, onTrace);
    QVERIFY2(record->isSelected(), "the press must select the trace");
    // A press on an empty part would have brought cursor 1 to the pointer; its unchanged x shows
    // that nothing was placed.
    QCOMPARE(cursorX(cursors, 0), x1);
    QVERIFY2(cursors->cursorLine(1)->selected(), "a line in reach is still taken on a trace");

    const QPoint to = onTrace + QPoint(25, 0);
    plottest::move(plot, to, Qt::LeftButton);
    QCOMPARE(cursorX(cursors, 1), xAt(plot, to.x()));
    plottest::release(plot, Qt::LeftButton, to);
}

void tst_Cursors::quickClickOnTraceAtCursor_data()
{
    QTest::addColumn<bool>("onTrace");

    QTest::newRow("on a trace, at cursor 2") << true;
    QTest::newRow("on an empty part, where cursor 1 is placed") << false;
}

// A quick click comes from the platform as a press and a release queued
// together. The release must still find the line the press took, and the
// line must not follow the pointer afterwards.
void tst_Cursors::quickClickOnTraceAtCursor()
{
    QFETCH(bool, onTrace);
    JV_MainWindow window;
    QCustomPlot *plot = window.getPlot();
    JV_Cursors *cursors = window.getCursors();
    QVERIFY2(plottest::showLaidOut(&window, plot), "the window must be exposed");
    jv_data *record = plottest::addReply(&window, fixtures::flat(30000));
    QVERIFY(record);
    plot->replot();
    const QPoint at = onTrace ? plottest::pointOnTrace(plot, record, 250) : plottest::inAxisRect(plot, 0.5, 0.1);
    // Cursor 2 stands on the clicked column in both rows, so the press has a line to take and the
    // release has one to drop.
    cursors->setCursorPositions(xAt(plot, at.x() - 120), xAt(plot, at.x()));
    plottest::pointAt(plot, at);
    QWindow *handle = window.windowHandle();
    QVERIFY(handle);
    // Asynchronous delivery only appends to the window system's queue; the event is handled when
    // events are next processed. The held buttons are the state after the event, so a release
    // passes NoButton there and names the released button separately.
    const auto queue = [&](QPoint pos, Qt::MouseButtons held, Qt::MouseButton button, QEvent::Type type) {
        // The platform addresses the window, not the plot, so the position is first mapped to
        // window coordinates.
        const QPoint local = plot->mapTo(&window, pos);
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            handle, local, handle->mapToGlobal(local), held, button, type);
    };

    queue(at, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    queue(at, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
    // Both events are already queued at this point, so the release is pending while the press is
    // being handled.
    QCoreApplication::processEvents();

    QCOMPARE(record->isSelected(), onTrace);
    QVERIFY2(!cursors->isLineSelected(), "the click is over, yet a cursor is still taken");
    // Read after the click and before the move, because it is the move that must change nothing.
    const double x1 = cursorX(cursors, 0);
    const double x2 = cursorX(cursors, 1);
    const QPoint away = at + QPoint(40, 0);
    plottest::pointAt(plot, away);
    queue(away, Qt::NoButton, Qt::NoButton, QEvent::MouseMove);
    QCoreApplication::processEvents();
    QCOMPARE(cursorX(cursors, 0), x1);
    QCOMPARE(cursorX(cursors, 1), x2);
}

void tst_Cursors::followsOnlyWhileHeld_data()
{
    QTest::addColumn<int>("grab");   // the button that takes the line
    QTest::addColumn<int>("held");   // the buttons down during the move

    // The held buttons never include the one that took the line. The rows with a different button
    // down show that holding just some button is not enough to keep dragging.
    QTest::newRow("left taken, no button held") << int(Qt::LeftButton) << int(Qt::NoButton);
    QTest::newRow("left taken, only right held") << int(Qt::LeftButton) << int(Qt::RightButton);
    QTest::newRow("right taken, no button held") << int(Qt::RightButton) << int(Qt::NoButton);
    QTest::newRow("middle taken, only left held") << int(Qt::MiddleButton) << int(Qt::LeftButton);
}

// A release that never reaches the plot (it went to a menu that popped up, or
// to another window) must not leave a line stuck to the pointer: the first
// move without the button that took it lets the line go where it stands.
void tst_Cursors::followsOnlyWhileHeld()
{
    QFETCH(int, grab);
    QFETCH(int, held);
    CursorPlot c;
    QVERIFY2(c.ready(), "the plot must be laid out at one unit per pixel");
    const QPoint p = pointer;
    // The lines stand at 156 and 256, which puts line2 under the pointer and makes the distance 2
    // * 100 = 200.
    c.cursors->setCursorPositions(CursorPlot::at(p.x()) - 100, CursorPlot::at(p.x()));
    QSignalSpy changed(c.cursors.get(), &JV_Cursors::cursorChanged);
    QVERIFY(changed.isValid());

    plottest::press(&c.plot, Qt::MouseButton(grab), p);
    QVERIFY2(c.cursors->cursorLine(1)->selected(), "the press must take line2");
    plottest::move(&c.plot, p + QPoint(30, 0), Qt::MouseButtons(held));

    QVERIFY2(!c.cursors->isLineSelected(), "the line must be let go");
    QCOMPARE(cursorX(c.cursors.get(), 1), CursorPlot::at(p.x()));
    // Had line2 followed the 30 pixels, the last report would be 2 * 130 = 260.
    QCOMPARE(changed.constLast().at(0).toDouble(), 200.0);
    // Let go for good: later moves with the button down again move nothing.
    plottest::move(&c.plot, p + QPoint(60, 0), Qt::MouseButton(grab));
    QCOMPARE(cursorX(c.cursors.get(), 1), CursorPlot::at(p.x()));
}

void tst_Cursors::pressAfterLostRelease_data()
{
    QTest::addColumn<int>("first");    // the button whose press took cursor 2 and whose release was lost
    QTest::addColumn<int>("second");   // the button of the next press
    QTest::addColumn<bool>("onTrace"); // whether the next press hits a trace
    QTest::addColumn<int>("taken");    // the line the next press takes: 0, 1, or -1 for none

    // The second press places cursor 1 under the pointer and takes it, although cursor 2 was the
    // line left taken.
    QTest::newRow("left lost, left on an empty part") << int(Qt::LeftButton) << int(Qt::LeftButton) << false << 0;
    // The middle button places no cursor and neither line is near the second press, so nothing is
    // taken.
    QTest::newRow("left lost, middle on an empty part") << int(Qt::LeftButton) << int(Qt::MiddleButton) << false << -1;
    QTest::newRow("right lost, left on an empty part") << int(Qt::RightButton) << int(Qt::LeftButton) << false << 0;
    // A press on a trace selects the record and places no cursor, and both lines are out of reach
    // there.
    QTest::newRow("left lost, left on a trace") << int(Qt::LeftButton) << int(Qt::LeftButton) << true << -1;
}

// A press whose release never came leaves a line taken; the next press lets
// go of it first and then does what it does on its own.
void tst_Cursors::pressAfterLostRelease()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, onTrace);
    QFETCH(int, taken);

    JV_MainWindow window;
    QCustomPlot *plot = window.getPlot();
    JV_Cursors *cursors = window.getCursors();
    QVERIFY2(plottest::showLaidOut(&window, plot), "the window must be exposed");
    jv_data *record = plottest::addReply(&window, fixtures::flat(30000));
    QVERIFY(record);
    plot->replot();
    const QPoint p = plottest::inAxisRect(plot, 0.3, 0.1);
    const QPoint q = onTrace ? plottest::pointOnTrace(plot, record, 300) : plottest::inAxisRect(plot, 0.6, 0.1);
    const double x1 = xAt(plot, p.x() - 100);
    const double x2 = xAt(plot, p.x());
    cursors->setCursorPositions(x1, x2);
    QSignalSpy changed(cursors, &JV_Cursors::cursorChanged);
    QVERIFY(changed.isValid());

    // No release follows, which stands for the lost one. Cursor 2 is already on this column, so a
    // left press cannot place cursor 1 there and a right press leaves cursor 2 where it is.
    plottest::press(plot, Qt::MouseButton(first), p);
    QVERIFY2(cursors->cursorLine(1)->selected(), "the first press must take cursor 2");

    plottest::press(plot, Qt::MouseButton(second), q);

    // A value of -1 equals neither index, so in those rows both lines must be unselected.
    for (int line = 0; line < 2; ++line)
        QCOMPARE(cursors->cursorLine(line)->selected(), line == taken);
    QCOMPARE(record->isSelected(), onTrace);
    const QPoint to = q + QPoint(30, 0);
    plottest::move(plot, to, Qt::MouseButton(second));
    plottest::release(plot, Qt::MouseButton(second), to);
    QVERIFY2(!cursors->isLineSelected(), "the release must drop the line");
    // Only the line of the second press moved; the one let go stayed put.
    QCOMPARE(cursorX(cursors, 0), taken == 0 ? xAt(plot, to.x()) : x1);
    QCOMPARE(cursorX(cursors, 1), taken == 1 ? xAt(plot, to.x()) : x2);
    // The last report has to match the final positions, with nothing left over from the first
    // press.
    QCOMPARE(changed.constLast().at(0).toDouble(), cursors->cursorDistance());
}

// The message naming waveforms a full plot did not take is queued once the
// link is at rest; a press that runs pending work must not open it, or its
// event loop would take the press's release. It shows once the press has
// been handled, and the drag goes on as usual.
void tst_Cursors::reportWaitsUntilPressHandled()
{
    JV_MainWindow window;
    QCustomPlot *plot = window.getPlot();
    JV_Cursors *cursors = window.getCursors();
    QVERIFY2(plottest::showLaidOut(&window, plot), "the window must be exposed");
    // Nine replies are sent and eight are kept, so the last one, V Slot: 8, is the one the report
    // has to name.
    for (int i = 0; i < 9; ++i)
        plottest::addReply(&window, fixtures::flat(quint16(1000 + 100 * i)), QStringLiteral("V Slot: %1").arg(i));
    QCOMPARE(window.getDataSet()->records().size(), 8);
    plot->replot();
    const QPoint p = plottest::emptySpot(plot);
    // Cursor 2 is put on the column of the press, so line2 is the line that has to be taken.
    cursors->setCursorPositions(xAt(plot, p.x() - 100), xAt(plot, p.x()));
    bool inPress = false;
    bool boxDuringPress = false;
    bool lineTakenAtBox = false;
    QString shown;
    // The callback notes the state at the moment the box is open and then dismisses it, so that
    // the box's event loop can end. It writes to the locals above by reference, so they must
    // outlive the catcher.
    ModalCatcher catcher([&](QWidget *modal) {
        // Once true the flag stays true, so a later box cannot hide one that opened during the
        // press.
        boxDuringPress = boxDuringPress || inPress;
        lineTakenAtBox = cursors->cursorLine(1)->selected();
        shown = modalText(modal);
        dismiss(modal);
    });

    // The pointer is placed before the signal is sent, so that nothing comes between the queued
    // report and the press.
    plottest::pointAt(plot, p);
    // Emitting the signal by hand tells the window that the link is at rest, which queues the
    // report.
    emit window.getComm()->busyChanged(false);
    // Sent as the platform sends it, with nothing run before it: the queued
    // report is still pending when the press arrives.
    QMouseEvent press(QEvent::MouseButtonPress, p, plot->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // QCoreApplication::sendEvent would clear the spontaneous flag, so it is set here and the
    // event goes straight through notify.
    QSpontaneKeyEvent::setSpontaneous(&press);
    inPress = true;
    qApp->notify(plot, &press);
    // Cleared before the wait, so a box that opens inside waitFor counts as one shown after the
    // press.
    inPress = false;
    QVERIFY2(catcher.waitFor(1), "the report was never shown");

    QVERIFY2(!boxDuringPress, "the report opened while the press was being handled");
    QVERIFY2(lineTakenAtBox, "the press must take cursor 2");
    QVERIFY2(shown.contains(QLatin1String("V Slot: 8 was not added")), qPrintable(shown));
    const QPoint to = p + QPoint(40, 0);
    plottest::move(plot, to, Qt::LeftButton);
    plottest::release(plot, Qt::LeftButton, to);
    QVERIFY2(!cursors->isLineSelected(), "the release must drop the line");
    QCOMPARE(cursorX(cursors, 1), xAt(plot, to.x()));
    // Still one: neither the drag nor the release brought the report up again.
    QCOMPARE(catcher.seen(), 1);
}

// QTEST_MAIN creates the QApplication that widgets need. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_Cursors)
#include "tst_cursors.moc"
