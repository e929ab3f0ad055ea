// One start of a window, for bench_startup: builds it, shows it, and ends
// the process as soon as the plot has been painted for the first time.
// Built twice: with STARTUP_MAIN_WINDOW it is the program's own start
// (main.cpp's steps), without it a bare QMainWindow holding only a plot.
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include <qcustomplot.h>

#include <cstdio>
#include <cstdlib>

#ifdef STARTUP_MAIN_WINDOW
#include "jv_mainwindow.h"
#include <QIcon>
#endif

namespace {

/// Ends the process once the first paint of the plot has been handled,
/// after saying how long the start took inside the process.
class FirstPaint : public QObject
{
public:
    FirstPaint(QCustomPlot *plot, const QElapsedTimer &clock) : plot(plot), clock(clock)
    {
        plot->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == plot && event->type() == QEvent::Paint && !seen) {
            seen = true;
            // Runs once the paint, and the rest of this repaint of the window, is done.
            QTimer::singleShot(0, plot, [this] {
                std::printf("PLOT %d %d\nINPROCESS %.3f\n", plot->width(), plot->height(),
                            double(clock.nsecsElapsed()) / 1e6);
                std::fflush(stdout);
                // Tearing the window down is not part of starting it.
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    QCustomPlot *plot;
    const QElapsedTimer &clock;
    bool seen = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
#ifdef STARTUP_MAIN_WINDOW
    JV_MainWindow window;
    window.setWindowIcon(QIcon(QStringLiteral(":/icons/ZEV.png")));
    QCustomPlot *plot = window.getPlot();
#else
    // The plot gets the size the program's plot had, given as "--plot W H".
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--plot"));
    if (at < 0 || at + 2 >= args.size()) {
        std::fputs("usage: bench_startup_bare --plot WIDTH HEIGHT\n", stderr);
        return 2;
    }
    QMainWindow window;
    auto *plot = new QCustomPlot(&window);
    window.setCentralWidget(plot);
    plot->setMinimumSize(args.at(at + 1).toInt(), args.at(at + 2).toInt());
    plot->setMaximumSize(plot->minimumSize());
#endif
    FirstPaint watch(plot, clock);
    window.show();
    return app.exec();
}
