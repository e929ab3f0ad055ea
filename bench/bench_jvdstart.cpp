// How long `jvd info FILE` takes as a whole process, against a bare
// QCoreApplication program that reads the same file: what a script pays for
// each call. Each run is a fresh process, timed from its launch to its exit.
#include "benchsupport.h"
#include "samplefiles.h"

#include <QCoreApplication>

namespace {

constexpr double goal = 1.3;

/// Milliseconds from launch to exit, or a negative number when the run failed
/// or said anything on standard error.
double runOnce(const QString &program, const QStringList &arguments, QString *problem)
{
    const bench::ProcessRun run = bench::runProcess(program, arguments);
    if (!run.problem.isEmpty() || run.code != 0 || !run.err.isEmpty()) {
        *problem = run.problem.isEmpty()
                       ? QStringLiteral("ended with code %1: %2").arg(run.code).arg(QString::fromLocal8Bit(run.err))
                       : run.problem;
        return -1.0;
    }
    return run.wallMs;
}

} // namespace

int main(int argc, char *argv[])
{
    const bench::Environment environment;
    QCoreApplication app(argc, argv);
    const int rounds = bench::intOption(app.arguments(), QStringLiteral("--rounds"), 30);
    const QString file = samplefiles::path(QStringLiteral("short-135m.jvd"));

    QVector<double> ours, base;
    // Two untimed runs of each warm the file cache; then the two take turns,
    // each going first every other round.
    for (int r = -2; r < rounds; ++r) {
        for (int k = 0; k < 2; ++k) {
            const bool jvd = (r + k) % 2 == 0;
            QString problem;
            const double ms = jvd ? runOnce(QStringLiteral(JVD_BINARY), {QStringLiteral("info"), file}, &problem)
                                  : runOnce(QStringLiteral(BAREREAD_BINARY), {file}, &problem);
            if (ms < 0) {
                bench::say(QStringLiteral("jvd start: %1 %2").arg(jvd ? QStringLiteral("jvd info") : QStringLiteral("the bare program"), problem));
                return 1;
            }
            if (r >= 0)
                (jvd ? ours : base).append(ms);
        }
    }

    const bench::Summary a = bench::summarize(ours);
    const bench::Summary b = bench::summarize(base);
    bench::say(QStringLiteral("jvd info FILE against a bare QCoreApplication reading FILE (%1 runs a side, whole process)")
                   .arg(rounds));
    bench::say(QStringLiteral("  jvd info          %1").arg(bench::describe(a, QStringLiteral("ms"), 1)));
    bench::say(QStringLiteral("  bare QtCore read  %1").arg(bench::describe(b, QStringLiteral("ms"), 1)));
    bench::sayRatio(QStringLiteral("jvd-start"), a, b, goal, 1);
    return 0;
}
