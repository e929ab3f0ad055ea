// Dragging a cursor line with eight waveforms loaded: the time of one mouse
// move, repaint included, in the real window against the plotting library
// alone doing the same drawing.
#include "benchsupport.h"

#include "jv_cursors.h"
#include "jv_data.h"
#include "jv_mainwindow.h"
#include "jvdataset.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <qcustomplot.h>

namespace {

constexpr double goal = 1.10;

/// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

/// One side of the comparison: a shown plot, a line on it to drag, and the
/// pointer path shared by both sides.
class DragSide
{
public:
    DragSide(QCustomPlot *plot, const QString &name) : plot(plot), name(name), counter(plot)
    {
        QObject::connect(plot, &QCustomPlot::mouseMove, plot, [this] { ++moves; });
    }
    virtual ~DragSide() = default;

    /// Presses on the line at the path's current pixel; false if it was not taken.
    bool press(int x)
    {
        const QPoint pos(x, freeRow(x));
        QCursor::setPos(plot->mapToGlobal(pos));
        QCoreApplication::processEvents();
        QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, pos);
        return dragging();
    }

    /// One timed move: the pointer moves, the plot gets the move event and
    /// everything it causes is processed, the repaint included.
    double move(int x)
    {
        const QPoint pos(x, row);
        const QPoint global = plot->mapToGlobal(pos);
        const int before = moves;
        QElapsedTimer clock;
        clock.start();
        QCursor::setPos(global);
        QMouseEvent event(QEvent::MouseMove, pos, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &event);
        QCoreApplication::processEvents();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (moves != before + 1)
            ++unevenMoves;
        return ms;
    }

    void release(int x)
    {
        const QPoint pos(x, row);
        QCursor::setPos(plot->mapToGlobal(pos));
        QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, pos);
        QCoreApplication::processEvents();
    }

    virtual bool dragging() const = 0;

    QCustomPlot *plot;
    QString name;
    PaintCounter counter;
    int moves = 0;
    // Timed moves in which the plot saw other than exactly one move event.
    int unevenMoves = 0;
    int row = 0;
    QVector<double> times;

private:
    // A row where no trace passes near the pressed pixel, so the press is the
    // line's and not a trace's.
    int freeRow(int x)
    {
        const QRect area = plot->axisRect()->rect();
        for (row = area.top() + 6; row < area.bottom(); row += 3) {
            bool clear = true;
            for (int i = 0; i < plot->graphCount() && clear; ++i) {
                const double d = plot->graph(i)->selectTest(QPointF(x, row), false);
                clear = d < 0.0 || d > 8.0;
            }
            if (clear)
                return row;
        }
        row = area.top() + 6;
        return row;
    }
};

class ProgramSide : public DragSide
{
public:
    explicit ProgramSide(JV_MainWindow *window)
        : DragSide(window->getPlot(), QStringLiteral("program")), window(window)
    {
    }
    bool dragging() const override
    {
        return window->getCursors()->isLineSelected() && !window->getDataSet()->selectedData();
    }
    JV_MainWindow *window;
};

class LibrarySide : public DragSide
{
public:
    explicit LibrarySide(QCustomPlot *plot, QCPItemStraightLine *line)
        : DragSide(plot, QStringLiteral("library alone")), line(line)
    {
        QObject::connect(plot, &QCustomPlot::mousePress, plot, [this](QMouseEvent *event) {
            held = this->line->selectTest(event->pos(), false) < 3.0;
            this->line->setSelected(held);
            this->plot->replot(QCustomPlot::rpQueuedRefresh);
        });
        QObject::connect(plot, &QCustomPlot::mouseMove, plot, [this](QMouseEvent *event) {
            if (!held)
                return;
            const double x = this->plot->xAxis->pixelToCoord(event->pos().x());
            this->line->point1->setCoords(x, 0.0);
            this->line->point2->setCoords(x, 0.1);
            this->plot->replot(QCustomPlot::rpQueuedRefresh);
        });
        QObject::connect(plot, &QCustomPlot::mouseRelease, plot, [this] {
            held = false;
            this->line->setSelected(false);
            this->plot->replot(QCustomPlot::rpQueuedRefresh);
        });
    }
    bool dragging() const override { return held; }
    QCPItemStraightLine *line;
    bool held = false;
};

QCPItemStraightLine *copyLine(QCustomPlot *to, const QCPItemStraightLine *from)
{
    auto *line = new QCPItemStraightLine(to);
    line->setSelectable(false);
    line->setPen(from->pen());
    line->setSelectedPen(from->selectedPen());
    line->point1->setCoords(from->point1->coords());
    line->point2->setCoords(from->point2->coords());
    return line;
}

} // namespace

int main(int argc, char *argv[])
{
    const bench::Environment environment;
    QApplication app(argc, argv);
    const int moveCount = bench::intOption(app.arguments(), QStringLiteral("--moves"), 2000);
    const int rounds = bench::intOption(app.arguments(), QStringLiteral("--rounds"), 10);

    QTemporaryDir files;
    const QStringList paths = bench::writeWaveformFiles(files.path(), 8);
    if (paths.size() != 8) {
        bench::say(QStringLiteral("cursor drag: could not write the waveform files"));
        return 1;
    }

    JV_MainWindow window;
    window.resize(800, 600);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    for (const QString &path : paths)
        window.getDataSet()->openPath(path);
    QCoreApplication::processEvents();
    QCustomPlot *plot = window.getPlot();
    if (window.getDataSet()->records().size() != 8) {
        bench::say(QStringLiteral("cursor drag: the window did not take eight waveforms"));
        return 1;
    }

    // The library alone: a plot of the same size showing the same traces,
    // ranges and cursor lines.
    QCustomPlot bare;
    bare.resize(plot->size());
    for (const jv_data *record : window.getDataSet()->records()) {
        const QCPGraph *trace = record->trace();
        QCPGraph *graph = bare.addGraph();
        graph->data()->set(*trace->data());
        graph->setPen(trace->pen());
        graph->selectionDecorator()->setPen(trace->selectionDecorator()->pen());
        graph->setAntialiased(trace->antialiased());
    }
    bare.xAxis->setRange(plot->xAxis->range());
    bare.yAxis->setRange(plot->yAxis->range());
    QCPItemStraightLine *bareLine = copyLine(&bare, window.getCursors()->cursorLine(0));
    copyLine(&bare, window.getCursors()->cursorLine(1));
    // Side by side, not overlapping: the offscreen platform turns every
    // QCursor::setPos into a move event for the topmost window under it.
    bare.move(window.frameGeometry().right() + 100, 0);
    bare.show();
    if (!QTest::qWaitForWindowExposed(&bare))
        return 1;
    bare.replot();
    QCoreApplication::processEvents();

    ProgramSide program(&window);
    LibrarySide library(&bare, bareLine);

    // The pointer sweeps to and fro across the axis rectangle one pixel per
    // move, starting where cursor 1 stands.
    const QRect area = plot->axisRect()->rect();
    const int left = area.left() + 4;
    const int right = area.right() - 4;
    const auto pathX = [left, right](int step, int start) {
        const int span = right - left;
        const int t = (start - left + step) % (2 * span);
        return left + (t <= span ? t : 2 * span - t);
    };
    const int start = qRound(plot->xAxis->coordToPixel(window.getCursors()->cursorLine(0)->point1->key()));
    if (start < left || start > right) {
        bench::say(QStringLiteral("cursor drag: cursor 1 is not inside the plot"));
        return 1;
    }

    const int perBlock = qMax(1, moveCount / rounds);
    const auto runBlock = [&](DragSide &side, int firstStep, bool timed) {
        if (!side.press(pathX(firstStep, start)))
            return false;
        for (int i = 1; i <= perBlock; ++i) {
            const double ms = side.move(pathX(firstStep + i, start));
            if (timed)
                side.times.append(ms);
        }
        side.release(pathX(firstStep + perBlock, start));
        return true;
    };

    // One untimed block each to warm caches, then the two sides take turns,
    // each starting every other round, along the same pointer path.
    int step = 0;
    for (bool timed : {false, true}) {
        const int blocks = timed ? rounds : 1;
        for (int r = 0; r < blocks; ++r) {
            DragSide *order[2] = {&program, &library};
            if (r % 2)
                std::swap(order[0], order[1]);
            for (DragSide *side : order) {
                if (!runBlock(*side, step, timed)) {
                    bench::say(QStringLiteral("cursor drag: the %1 did not take the line").arg(side->name));
                    return 1;
                }
            }
            step += perBlock;
        }
    }

    // Every timed move must have reached its plot exactly once, on both
    // sides, or the comparison is not a fair one. (Placing the pointer for a
    // press may add an untimed move of its own.)
    const int expected = (rounds + 1) * perBlock;
    for (DragSide *side : {static_cast<DragSide *>(&program), static_cast<DragSide *>(&library)}) {
        if (side->unevenMoves != 0 || side->moves < expected) {
            bench::say(QStringLiteral("cursor drag: the %1 plot saw %2 moves for %3, %4 of them not one to one")
                           .arg(side->name).arg(side->moves).arg(expected).arg(side->unevenMoves));
            return 1;
        }
    }

    const bench::Summary ours = bench::summarize(program.times);
    const bench::Summary base = bench::summarize(library.times);
    bench::say(QStringLiteral("cursor drag (%1 platform, plot %2x%3, 8 waveforms, %4 moves a side)")
                   .arg(QGuiApplication::platformName())
                   .arg(plot->width())
                   .arg(plot->height())
                   .arg(program.times.size()));
    bench::say(QStringLiteral("  program        %1").arg(bench::describe(ours, QStringLiteral("ms"))));
    bench::say(QStringLiteral("  library alone  %1").arg(bench::describe(base, QStringLiteral("ms"))));
    bench::say(QStringLiteral("  paints: program %1, library alone %2 (for %3 moves each, press and release included)")
                   .arg(program.counter.paints)
                   .arg(library.counter.paints)
                   .arg(expected));
    bench::sayRatio(QStringLiteral("cursor-drag"), ours, base, goal, 3);
    return 0;
}
