// Start-up to first paint, as a whole process: the program's main window
// against a bare QMainWindow holding a plot of the same size. Each start is
// a fresh process, timed from here from its launch to its exit, which it
// takes right after its first paint.
#include "benchsupport.h"

#include <QCoreApplication>

namespace {

constexpr double goal = 1.15;

struct Start
{
    bool ok = false;
    double wallMs = 0.0;
    double inProcessMs = 0.0;
    int plotWidth = 0;
    int plotHeight = 0;
    QString problem;
};

Start startOnce(const QString &program, const QStringList &arguments)
{
    Start start;
    const bench::ProcessRun run = bench::runProcess(program, arguments);
    if (!run.problem.isEmpty()) {
        start.problem = run.problem;
        return start;
    }
    start.wallMs = run.wallMs;
    if (run.code != 0) {
        start.problem = QStringLiteral("ended with code %1: %2").arg(run.code).arg(QString::fromLocal8Bit(run.err).trimmed());
        return start;
    }
    for (const QByteArray &line : run.out.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.value(0) == "PLOT" && words.size() == 3) {
            start.plotWidth = words.at(1).toInt();
            start.plotHeight = words.at(2).toInt();
        } else if (words.value(0) == "INPROCESS" && words.size() == 2) {
            start.inProcessMs = words.at(1).toDouble();
        }
    }
    start.ok = start.plotWidth > 0 && start.plotHeight > 0;
    if (!start.ok)
        start.problem = QStringLiteral("never reported its first paint");
    return start;
}

} // namespace

int main(int argc, char *argv[])
{
    const bench::Environment environment;
    QCoreApplication app(argc, argv);
    const int rounds = bench::intOption(app.arguments(), QStringLiteral("--rounds"), 40);

    const QString programSide = QStringLiteral(STARTUP_WINDOW_BINARY);
    const QString bareSide = QStringLiteral(STARTUP_BARE_BINARY);

    // The program's own start tells the size its plot gets; the bare window's
    // plot is given the same.
    const Start probe = startOnce(programSide, {});
    if (!probe.ok) {
        bench::say(QStringLiteral("start-up: the program's window %1").arg(probe.problem));
        return 1;
    }
    const QStringList bareArguments = {QStringLiteral("--plot"), QString::number(probe.plotWidth),
                                       QString::number(probe.plotHeight)};

    QVector<double> ours, base, oursInside, baseInside;
    // Two untimed starts of each warm the file cache; then the two take
    // turns, each going first every other round.
    for (int r = -2; r < rounds; ++r) {
        for (int k = 0; k < 2; ++k) {
            const bool program = (r + k) % 2 == 0;
            const Start start = program ? startOnce(programSide, {}) : startOnce(bareSide, bareArguments);
            if (!start.ok) {
                bench::say(QStringLiteral("start-up: the %1 %2")
                               .arg(program ? QStringLiteral("program's window") : QStringLiteral("bare window"),
                                    start.problem));
                return 1;
            }
            if (!program && (start.plotWidth != probe.plotWidth || start.plotHeight != probe.plotHeight)) {
                bench::say(QStringLiteral("start-up: the bare plot came out %1x%2, not %3x%4")
                               .arg(start.plotWidth).arg(start.plotHeight)
                               .arg(probe.plotWidth).arg(probe.plotHeight));
                return 1;
            }
            if (r < 0)
                continue;
            (program ? ours : base).append(start.wallMs);
            (program ? oursInside : baseInside).append(start.inProcessMs);
        }
    }

    const bench::Summary a = bench::summarize(ours);
    const bench::Summary b = bench::summarize(base);
    const bench::Summary ai = bench::summarize(oursInside);
    const bench::Summary bi = bench::summarize(baseInside);
    bench::say(QStringLiteral("start-up to first paint (%1 platform, plot %2x%3, %4 starts a side, whole process)")
                   .arg(qEnvironmentVariable("QT_QPA_PLATFORM"))
                   .arg(probe.plotWidth)
                   .arg(probe.plotHeight)
                   .arg(rounds));
    bench::say(QStringLiteral("  program's window  %1").arg(bench::describe(a, QStringLiteral("ms"), 1)));
    bench::say(QStringLiteral("  bare window+plot  %1").arg(bench::describe(b, QStringLiteral("ms"), 1)));
    bench::say(QStringLiteral("  inside the process, from main() on: program median %1 ms, bare median %2 ms")
                   .arg(ai.median, 0, 'f', 1)
                   .arg(bi.median, 0, 'f', 1));
    bench::sayRatio(QStringLiteral("start-up"), a, b, goal, 1);
    return 0;
}
