// The view's axis ranges, "Full Size", "Standard View", the mouse wheel and
// the two scroll bars that mirror the ranges, in the real main window.

#include "plottest.h"

#include "jv_data.h"
#include "jv_mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <memory>

#include <qcustomplot.h>

using fixtures::ramp;
using namespace plottest;

// Checks how the axis ranges and the two scroll bars follow each other in both directions, and
// what Full Size, Standard View, the wheel and the arrows do to them. Setting an axis range must
// update the page, limits and value of its bar without feeding a rounded or clamped value back,
// while moving a bar must move its axis and leave the other one alone. init() makes a new window
// for each test row, and only the tests that need real pixel positions show it. The metatype
// declaration lets QCPRange values travel through the QVariant-based data tables.
Q_DECLARE_METATYPE(QCPRange)

namespace {

// The bar is looked up by its object name; the result is null when no child has that name.
QScrollBar *horizontalScrollBar(JV_MainWindow &window)
{
    return window.findChild<QScrollBar *>(QStringLiteral("horizontalScrollBar"));
}

} // namespace

class tst_ZoomScrolling : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void horizontalBar_data();
    void horizontalBar();
    void verticalBar_data();
    void verticalBar();
    void viewStaysWhereSet_data();
    void viewStaysWhereSet();
    void fullSize_data();
    void fullSize();
    void standardViewAfterZoom();
    void wheelZoomsXOnly_data();
    void wheelZoomsXOnly();
    void farOutZoomKeepsBarsSane();
    void singleStepFollowsPage_data();
    void singleStepFollowsPage();
    void arrowClickMovesView_data();
    void arrowClickMovesView();

private:
    void triggerAction(const char *name);

    std::unique_ptr<JV_MainWindow> window;
    QCustomPlot *plot = nullptr;
};

void tst_ZoomScrolling::init()
{
    window.reset(new JV_MainWindow);
    plot = window->getPlot();
}

void tst_ZoomScrolling::cleanup()
{
    window.reset();
    plot = nullptr;
}

// Looks the action up by object name and uses that name as the failure text. A failed lookup ends
// only this helper, so the calling test goes on with the view unchanged.
void tst_ZoomScrolling::triggerAction(const char *name)
{
    QAction *action = window->findChild<QAction *>(QLatin1String(name));
    QVERIFY2(action, name);
    action->trigger();
}

void tst_ZoomScrolling::horizontalBar_data()
{
    QTest::addColumn<bool>("setX");
    QTest::addColumn<QCPRange>("x");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("scroll");
    QTest::addColumn<int>("scrollTo");
    QTest::addColumn<QCPRange>("shown");

    QTest::newRow("start: standard view") << false << QCPRange() << 500 << 0 << 0
                                          << false << 0 << QCPRange(0, 500);
    // The page is the rounded width 70.4 - 20.4 = 50, the maximum 500 - 50 = 450 and the value
    // 20.4 rounded to 20. Scrolling to 200 then gives 200..250, without the fraction.
    QTest::newRow("20.4-70.4, scroll to 200") << true << QCPRange(20.4, 70.4) << 50 << 450 << 20
                                              << true << 200 << QCPRange(200, 250);
    QTest::newRow("20.4-70.4, scroll to the end") << true << QCPRange(20.4, 70.4) << 50 << 450 << 20
                                                  << true << 450 << QCPRange(450, 500);
    QTest::newRow("100-300, scroll to 0") << true << QCPRange(100, 300) << 200 << 300 << 100
                                          << true << 0 << QCPRange(0, 200);
    // The width 50.6 rounds to a page of 51, which leaves a maximum of 500 - 51 = 449. After
    // scrolling, the axis gets the page as its width, 30..81, so it is 0.4 wider than before.
    QTest::newRow("page rounds up: 10.2-60.8") << true << QCPRange(10.2, 60.8) << 51 << 449 << 10
                                               << true << 30 << QCPRange(30, 81);
    // 500 - 700 is negative, so the maximum is held at 0 and the value cannot show the lower bound
    // of -50; the axis must keep it all the same.
    QTest::newRow("wider than 500") << true << QCPRange(-50, 650) << 700 << 0 << 0
                                    << false << 0 << QCPRange(-50, 650);
}

// The bar stands for the window h..h+page within 0..500; moving it puts the
// window on whole numbers.
void tst_ZoomScrolling::horizontalBar()
{
    QFETCH(bool, setX);
    QFETCH(QCPRange, x);
    QFETCH(int, page);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(bool, scroll);
    QFETCH(int, scrollTo);
    QFETCH(QCPRange, shown);

    QScrollBar *bar = horizontalScrollBar(*window);
    QVERIFY2(bar, "no horizontal scroll bar in the window");
    if (setX)
        plot->xAxis->setRange(x);

    QCOMPARE(bar->pageStep(), page);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), maximum);
    QCOMPARE(bar->value(), value);

    const QCPRange yBefore = plot->yAxis->range();
    if (scroll)
        bar->setValue(scrollTo);
    QCOMPARE(plot->xAxis->range().lower, shown.lower);
    QCOMPARE(plot->xAxis->range().upper, shown.upper);
    QVERIFY2(plot->yAxis->range() == yBefore, "the horizontal bar moved the y axis");
    // Scrolling writes a new range to the axis, which the bar mirrors in turn; the page has to
    // survive that round trip.
    QCOMPARE(bar->pageStep(), page);
}

void tst_ZoomScrolling::verticalBar_data()
{
    QTest::addColumn<bool>("fullSize");
    QTest::addColumn<bool>("setY");
    QTest::addColumn<QCPRange>("y");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("scroll");
    QTest::addColumn<int>("scrollTo");
    QTest::addColumn<QCPRange>("shown");

    QTest::newRow("start: standard view")
        << false << false << QCPRange() << 60000 << 0 << 0 << 0 << false << 0 << QCPRange(0, 60000);
    // Until the first "Full Size" the limits come from the standard view's 0..60000.
    QTest::newRow("before any Full Size: 1000-11000")
        << false << true << QCPRange(1000, 11000) << 10000 << -50000 << 0 << -1000
        << true << -20000 << QCPRange(20000, 30000);
    // Bounds of -3000..63000 give a page of 66000. The maximum is the lower bound negated, 3000,
    // and the minimum is -(63000 - 66000) = 3000, so the bar cannot move.
    QTest::newRow("right after Full Size")
        << true << false << QCPRange() << 66000 << 3000 << 3000 << 3000
        << false << 0 << QCPRange(-3000, 63000);
    // A page of 10000 inside -3000..63000 gives a minimum of -(63000 - 10000) = -53000 and a
    // maximum of 3000; the lower bound 1000 becomes the value -1000. Scrolling to -20000 therefore
    // shows 20000..30000.
    QTest::newRow("full bounds: 1000-11000, scroll to -20000")
        << true << true << QCPRange(1000, 11000) << 10000 << -53000 << 3000 << -1000
        << true << -20000 << QCPRange(20000, 30000);
    QTest::newRow("full bounds: 1000-11000, scroll to the bottom")
        << true << true << QCPRange(1000, 11000) << 10000 << -53000 << 3000 << -1000
        << true << 3000 << QCPRange(-3000, 7000);
    QTest::newRow("full bounds: 1000-11000, scroll to the top")
        << true << true << QCPRange(1000, 11000) << 10000 << -53000 << 3000 << -1000
        << true << -53000 << QCPRange(53000, 63000);
}

// The bar's value is the lower y bound with its sign changed, so moving it
// down shows lower values; its limits come from the y range "Full Size" left.
void tst_ZoomScrolling::verticalBar()
{
    QFETCH(bool, fullSize);
    QFETCH(bool, setY);
    QFETCH(QCPRange, y);
    QFETCH(int, page);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(bool, scroll);
    QFETCH(int, scrollTo);
    QFETCH(QCPRange, shown);

    QScrollBar *bar = window->verticalBar();
    QVERIFY2(bar && bar->orientation() == Qt::Vertical, "no vertical scroll bar in the window");
    if (fullSize) {
        // Values spanning 0..60000 plus 5 % margins give the bounds -3000 and 63000.
        QVERIFY2(addReply(window.get(), ramp(0, 60000)), "the waveform was not added");
        triggerAction("actionFull_Size");
        QVERIFY2(plot->yAxis->range() == QCPRange(-3000, 63000), "Full Size did not give -3000..63000");
    }
    // Set after Full Size, so the narrower range changes the page while the limits still come from
    // the bounds Full Size left.
    if (setY)
        plot->yAxis->setRange(y);

    QCOMPARE(bar->pageStep(), page);
    QCOMPARE(bar->minimum(), minimum);
    QCOMPARE(bar->maximum(), maximum);
    QCOMPARE(bar->value(), value);

    const QCPRange xBefore = plot->xAxis->range();
    if (scroll)
        bar->setValue(scrollTo);
    QCOMPARE(plot->yAxis->range().lower, shown.lower);
    QCOMPARE(plot->yAxis->range().upper, shown.upper);
    QVERIFY2(plot->xAxis->range() == xBefore, "the vertical bar moved the x axis");
}

void tst_ZoomScrolling::viewStaysWhereSet_data()
{
    QTest::addColumn<QCPRange>("before");
    QTest::addColumn<QCPRange>("after");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");

    // Halves round away from zero: 120.5 becomes 121, while the width stays 60 and the maximum is
    // 440.
    QTest::newRow("narrowing") << QCPRange(0, 500) << QCPRange(120.5, 180.5) << 440 << 121;
    // The bar stands at 400 when its maximum drops to 500 - 160 = 340, so Qt would clamp the value
    // and report it; passed on to the axis, that report would shift the view.
    QTest::newRow("widening inside 0..500") << QCPRange(400, 450) << QCPRange(300, 460) << 340 << 300;
    // The lower bound 380 exceeds the maximum of 500 - 150 = 350, so bar and axis rightly differ:
    // the bar stands at its end and the axis keeps 380..530.
    QTest::newRow("widening past 500") << QCPRange(400, 450) << QCPRange(380, 530) << 350 << 350;
    QTest::newRow("widening past both ends") << QCPRange(400, 450) << QCPRange(-100, 700) << 0 << 0;
    QTest::newRow("moving right, same width") << QCPRange(100, 150) << QCPRange(470, 520) << 450 << 450;
}

// Whatever range the axis gets, the bar follows quietly: the shrinking of its
// upper limit must not scroll the axis to another place.
void tst_ZoomScrolling::viewStaysWhereSet()
{
    QFETCH(QCPRange, before);
    QFETCH(QCPRange, after);
    QFETCH(int, maximum);
    QFETCH(int, value);

    QScrollBar *bar = horizontalScrollBar(*window);
    QVERIFY2(bar, "no horizontal scroll bar in the window");
    plot->xAxis->setRange(before);
    // Created after the first setRange(), so it records only what the second one causes.
    QSignalSpy scrolled(bar, &QScrollBar::valueChanged);
    QVERIFY(scrolled.isValid());

    plot->xAxis->setRange(after);

    QCOMPARE(plot->xAxis->range().lower, after.lower);
    QCOMPARE(plot->xAxis->range().upper, after.upper);
    QCOMPARE(bar->maximum(), maximum);
    QCOMPARE(bar->value(), value);
    QVERIFY2(scrolled.isEmpty(), "the bar reported a value of its own while following the axis");
}

void tst_ZoomScrolling::fullSize_data()
{
    QTest::addColumn<QList<QPoint>>("spans");    // per waveform: lowest and highest value
    QTest::addColumn<int>("hidden");              // index of the waveform hidden by its box, or -1
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");

    // The span of 2000 gets 5 % of itself on each side, so 1000..3000 becomes 900..3100.
    QTest::newRow("one waveform 1000-3000") << QList<QPoint>{{1000, 3000}} << -1 << 900.0 << 3100.0;
    QTest::newRow("two waveforms") << QList<QPoint>{{1000, 2000}, {2500, 3000}} << -1 << 900.0 << 3100.0;
    // Counting only the visible trace would give 950..2050 instead, with 5 % of 1000 on each side.
    QTest::newRow("hidden one holds the highest values")
        << QList<QPoint>{{1000, 2000}, {2000, 3000}} << 1 << 900.0 << 3100.0;
    QTest::newRow("hidden one holds the lowest values")
        << QList<QPoint>{{1000, 1500}, {2000, 3000}} << 0 << 900.0 << 3100.0;
}

// "Full Size" fits x to the samples exactly and y to all values with 5 %
// margins; a trace hidden with its check box still counts.
void tst_ZoomScrolling::fullSize()
{
    QFETCH(QList<QPoint>, spans);
    QFETCH(int, hidden);
    QFETCH(double, lower);
    QFETCH(double, upper);

    QList<jv_data *> records;
    for (const QPoint &span : spans) {
        jv_data *record = addReply(window.get(), ramp(span.x(), span.y()));
        QVERIFY2(record, "the waveform was not added");
        records.append(record);
    }
    if (hidden >= 0) {
        // click() goes through the box's own signals as a user's click does. The check below makes
        // sure the trace really is hidden; otherwise the row would prove nothing about hidden
        // traces.
        records.at(hidden)->checkBox()->click();
        QVERIFY2(!records.at(hidden)->trace()->visible(), "clicking the box did not hide the trace");
    }
    // Adding a waveform can already fit the y axis, so the view is first put back to 0..60000;
    // otherwise the ranges checked below might not come from Full Size.
    triggerAction("actionStandard_View");
    QCOMPARE(plot->yAxis->range().upper, 60000.0);

    triggerAction("actionFull_Size");

    QCOMPARE(plot->xAxis->range().lower, 0.0);
    QCOMPARE(plot->xAxis->range().upper, 507.0);
    QCOMPARE(plot->yAxis->range().lower, lower);
    QCOMPARE(plot->yAxis->range().upper, upper);
}

// The vertical bar keeps the limits of the last "Full Size" and so clamps its
// value for 0..60000; that clamping must not move the y axis.
void tst_ZoomScrolling::standardViewAfterZoom()
{
    QVERIFY2(addReply(window.get(), ramp(1000, 3000)), "the waveform was not added");
    plot->xAxis->setRange(20.4, 70.4);
    // This test has not triggered Full Size: adding the waveform alone has fitted y, to 3000 plus
    // 5 % of 2000.
    QCOMPARE(plot->yAxis->range().upper, 3100.0);

    triggerAction("actionStandard_View");

    QCOMPARE(plot->xAxis->range().lower, 0.0);
    QCOMPARE(plot->xAxis->range().upper, 500.0);
    QCOMPARE(plot->yAxis->range().lower, 0.0);
    QCOMPARE(plot->yAxis->range().upper, 60000.0);
    QScrollBar *bar = horizontalScrollBar(*window);
    QCOMPARE(bar->pageStep(), 500);
    QCOMPARE(bar->maximum(), 0);
    QCOMPARE(window->verticalBar()->pageStep(), 60000);
}

void tst_ZoomScrolling::wheelZoomsXOnly_data()
{
    QTest::addColumn<int>("steps");      // wheel notches; positive zooms in

    QTest::newRow("in one notch") << 1;
    QTest::newRow("in three notches") << 3;
    QTest::newRow("out one notch") << -1;
}

void tst_ZoomScrolling::wheelZoomsXOnly()
{
    QFETCH(int, steps);

    QVERIFY2(showLaidOut(window.get(), plot), "the plot was not laid out");
    const QCPRange xBefore = plot->xAxis->range();
    const QCPRange yBefore = plot->yAxis->range();
    const int vertValue = window->verticalBar()->value();
    const int vertPage = window->verticalBar()->pageStep();

    const QPoint pos = inAxisRect(plot, 0.5, 0.5);
    // One notch is 120 units of angle delta, so three notches arrive as a single event of 360. The
    // pixel delta stays empty, as with an ordinary mouse wheel.
    QWheelEvent wheel(pos, plot->mapToGlobal(pos), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);

    const QCPRange x = plot->xAxis->range();
    QVERIFY2(steps > 0 ? x.size() < xBefore.size() : x.size() > xBefore.size(),
             qPrintable(QStringLiteral("x range %1..%2 did not zoom").arg(x.lower).arg(x.upper)));
    QVERIFY2(plot->yAxis->range() == yBefore, "the wheel changed the y range");
    QCOMPARE(window->verticalBar()->value(), vertValue);
    QCOMPARE(window->verticalBar()->pageStep(), vertPage);

    QScrollBar *bar = horizontalScrollBar(*window);
    // Zooming out from 500 makes the width exceed 500, so the maximum is held at 0. Zooming in
    // leaves room to scroll: a width of 400, for example, would leave 500 - 400 = 100.
    QCOMPARE(bar->pageStep(), qRound(x.size()));
    QCOMPARE(bar->maximum(), qMax(0, 500 - qRound(x.size())));
}

// Many wheel notches out, or many "Full Size" presses, give ranges wider than
// a scroll bar's int: the bars must stand at their limits with a positive
// page, and following them must not move the view.
void tst_ZoomScrolling::farOutZoomKeepsBarsSane()
{
    // The width is 1e13 and both ends lie far beyond the largest 32-bit int, 2147483647.
    // Converting such a double straight to int is undefined in C++, so the values have to be
    // limited before that.
    const QCPRange huge(-4e12, 6e12);
    plot->xAxis->setRange(huge);
    plot->yAxis->setRange(huge);

    QScrollBar *horizontal = horizontalScrollBar(*window);
    QScrollBar *vertical = window->verticalBar();
    QVERIFY(horizontal && vertical);
    for (QScrollBar *bar : {horizontal, vertical}) {
        QVERIFY2(bar->pageStep() > 0, qPrintable(QStringLiteral("page step %1").arg(bar->pageStep())));
        QVERIFY2(bar->minimum() <= bar->maximum(), "the bar's limits are crossed");
        QVERIFY2(bar->value() >= bar->minimum() && bar->value() <= bar->maximum(),
                 qPrintable(QStringLiteral("value %1 outside %2..%3")
                                .arg(bar->value()).arg(bar->minimum()).arg(bar->maximum())));
    }
    QVERIFY2(plot->xAxis->range() == huge, "updating the horizontal bar moved the x axis");
    QVERIFY2(plot->yAxis->range() == huge, "updating the vertical bar moved the y axis");

    // No waveform has been added, so the presses run with no samples to fit and start from the
    // huge ranges. Afterwards only a positive page and the order of the limits are required.
    for (int press = 0; press < 120; ++press)
        triggerAction("actionFull_Size");
    QVERIFY2(vertical->pageStep() > 0, qPrintable(QStringLiteral("page step %1").arg(vertical->pageStep())));
    QVERIFY2(vertical->minimum() <= vertical->maximum(), "the vertical bar's limits are crossed");
}

void tst_ZoomScrolling::singleStepFollowsPage_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QString>("change");   // "none", "range", "full size" or "standard view"
    QTest::addColumn<QCPRange>("range");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("singleStep");

    // The expected steps equal the page divided by 20 in whole numbers, but at least 1: here 500 /
    // 20 = 25.
    QTest::newRow("horizontal at start") << false << "none" << QCPRange() << 500 << 25;
    QTest::newRow("horizontal 100-200") << false << "range" << QCPRange(100, 200) << 100 << 5;
    // 50 / 20 is 2.5 and gives 2, so the fraction is dropped and not rounded up.
    QTest::newRow("horizontal 20.4-70.4") << false << "range" << QCPRange(20.4, 70.4) << 50 << 2;
    QTest::newRow("horizontal 30 wide: at least 1") << false << "range" << QCPRange(10, 40) << 30 << 1;
    // 7 / 20 is 0 in whole numbers, and a step of 0 would leave the arrows without effect, hence
    // the floor of 1.
    QTest::newRow("horizontal 7 wide: at least 1") << false << "range" << QCPRange(10, 17) << 7 << 1;
    QTest::newRow("horizontal after Full Size") << false << "full size" << QCPRange() << 507 << 25;
    QTest::newRow("horizontal back to standard view") << false << "standard view" << QCPRange() << 500 << 25;
    QTest::newRow("vertical at start") << true << "none" << QCPRange() << 60000 << 3000;
    QTest::newRow("vertical 1000-11000") << true << "range" << QCPRange(1000, 11000) << 10000 << 500;
    QTest::newRow("vertical 100-130: at least 1") << true << "range" << QCPRange(100, 130) << 30 << 1;
    // The waveform added by the test spans 1000..3000, so Full Size gives 900..3100: a page of
    // 2200 and a step of 110.
    QTest::newRow("vertical after Full Size") << true << "full size" << QCPRange() << 2200 << 110;
    QTest::newRow("vertical back to standard view") << true << "standard view" << QCPRange() << 60000 << 3000;
}

// An arrow moves the view by a twentieth of the page, whatever changed the page.
void tst_ZoomScrolling::singleStepFollowsPage()
{
    QFETCH(bool, vertical);
    QFETCH(QString, change);
    QFETCH(QCPRange, range);
    QFETCH(int, page);
    QFETCH(int, singleStep);

    QScrollBar *bar = vertical ? window->verticalBar() : horizontalScrollBar(*window);
    QVERIFY2(bar, "no scroll bar");
    QCPAxis *axis = vertical ? plot->yAxis : plot->xAxis;
    if (change == QLatin1String("range")) {
        axis->setRange(range);
    } else if (change != QLatin1String("none")) {
        QVERIFY2(addReply(window.get(), ramp(1000, 3000)), "the waveform was not added");
        // Neither range is one the actions produce here, so page and step come out right only if
        // the action also updates the bar.
        plot->xAxis->setRange(20.4, 70.4);
        plot->yAxis->setRange(1500, 1600);
        triggerAction(change == QLatin1String("full size") ? "actionFull_Size" : "actionStandard_View");
    }

    QCOMPARE(bar->pageStep(), page);
    QCOMPARE(bar->singleStep(), singleStep);
}

namespace {

/// Centre of a scroll bar's arrow, as the style draws it.
QPoint arrowCentre(QScrollBar *bar, QStyle::SubControl arrow)
{
    // QScrollBar's own initStyleOption() is protected, so the option is filled by hand. Its fields
    // copy the bar's current state, since a style may place the parts by it.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    // Styles may read the direction from this state flag as well as from orientation, so the two
    // have to agree.
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).center();
}

} // namespace

void tst_ZoomScrolling::arrowClickMovesView_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("forward");     // the right or bottom arrow
    QTest::addColumn<QCPRange>("range");
    QTest::addColumn<QCPRange>("shown");

    // A range 100 wide has a step of 100 / 20 = 5, so one click gives 105..205, or 95..195 the
    // other way.
    QTest::newRow("right arrow") << false << true << QCPRange(100, 200) << QCPRange(105, 205);
    QTest::newRow("left arrow") << false << false << QCPRange(100, 200) << QCPRange(95, 195);
    // Down shows lower values.
    QTest::newRow("down arrow") << true << true << QCPRange(20000, 30000) << QCPRange(19500, 29500);
    // The value is the negated lower bound: the up arrow takes it from -20000 to -20500, one step
    // of 10000 / 20 = 500, and so raises the view to 20500..30500.
    QTest::newRow("up arrow") << true << false << QCPRange(20000, 30000) << QCPRange(20500, 30500);
}

// A click on a bar's arrow moves the plot by a step one can see.
void tst_ZoomScrolling::arrowClickMovesView()
{
    QFETCH(bool, vertical);
    QFETCH(bool, forward);
    QFETCH(QCPRange, range);
    QFETCH(QCPRange, shown);

    QVERIFY2(showLaidOut(window.get(), plot), "the plot was not laid out");
    QScrollBar *bar = vertical ? window->verticalBar() : horizontalScrollBar(*window);
    QVERIFY2(bar && bar->isVisible(), "no visible scroll bar");
    QCPAxis *axis = vertical ? plot->yAxis : plot->xAxis;
    QCPAxis *other = vertical ? plot->xAxis : plot->yAxis;
    axis->setRange(range);
    const QCPRange otherBefore = other->range();
    // The same coordinate is converted before and after the click. The conversion uses the current
    // range, so its pixel shifts as the view moves: 150 sits in the middle of 100..200 but at 45 %
    // of 105..205.
    const double pixelsBefore = axis->coordToPixel(range.center());

    const QPoint arrow = arrowCentre(bar, forward ? QStyle::SC_ScrollBarAddLine : QStyle::SC_ScrollBarSubLine);
    QVERIFY2(bar->rect().contains(arrow), "the style draws no arrow on the bar");
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, arrow);

    QCOMPARE(axis->range().lower, shown.lower);
    QCOMPARE(axis->range().upper, shown.upper);
    QVERIFY2(other->range() == otherBefore, "the arrow moved the other axis");
    const double moved = qAbs(axis->coordToPixel(range.center()) - pixelsBefore);
    // One step is 5 % of the visible range, so 5 pixels are reached once the axis is at least 100
    // pixels long.
    QVERIFY2(moved >= 5, qPrintable(QStringLiteral("the trace moved %1 pixels").arg(moved)));
}

QTEST_MAIN(tst_ZoomScrolling)
#include "tst_zoomscrolling.moc"
