// `jvd fetch` of eight non-volatile registers from the instrument simulator
// at the real wire rate, with the link's real 90 ms byte pacing and 1500 ms
// reply silence, against the least time the protocol allows for what went
// over the wire: the whole command, from its words to its summary.
#include "benchsupport.h"

#include "fetchcommand.h"
#include "jv_comm.h"
#include "modalcatcher.h"
#include "simulatorprocess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

constexpr double goal = 1.02;
constexpr int registersPerRun = 8;
constexpr int commandBytes = 4;

} // namespace

int main(int argc, char *argv[])
{
    const bench::Environment environment;
    QApplication app(argc, argv);
    const int runs = bench::intOption(app.arguments(), QStringLiteral("--runs"), 3);
    const int replyDelay = bench::intOption(app.arguments(), QStringLiteral("--reply-delay"), 150);
    SimulatorProcess sim(QStringLiteral(JVSIM_BINARY));
    if (!bench::startSimulator(sim, replyDelay, QStringLiteral("fetch")))
        return 1;
    // jvd shows no boxes; one would mean the link fell back to them.
    ModalCatcher catcher;

    bench::FloorFigures figures;
    for (int r = 0; r < runs; ++r) {
        const int first = 1 + registersPerRun * r;
        QTemporaryDir archive;
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        const QStringList words{QStringLiteral("fetch"), QStringLiteral("--port"), sim.portPath(),
                                QStringLiteral("--nv"),
                                QStringLiteral("%1-%2").arg(first).arg(first + registersPerRun - 1),
                                QStringLiteral("-o"), archive.path()};
        sim.clearLog();
        QElapsedTimer clock;
        clock.start();
        const int code = runFetch(words, outStream, errStream, FetchSettings());
        const double took = double(clock.nsecsElapsed()) / 1e6;
        errStream.flush();
        const int files = QDir(archive.path()).entryList(QDir::Files).size();
        if (code != 0 || files != registersPerRun || catcher.seen() > 0) {
            bench::say(QStringLiteral("fetch: run %1 ended with %2 and %3 files: %4 %5")
                           .arg(r + 1).arg(code).arg(files).arg(err, catcher.texts.join(QStringLiteral("; "))));
            return 1;
        }
        bench::Wire wire;
        if (!bench::readWire(sim, registersPerRun, QStringLiteral("fetch"), &wire))
            return 1;
        // A waveform's time runs from its command's first byte to the next
        // command's; the last one's is what is left of the run, so the start
        // and the end of the command count too.
        double counted = 0.0;
        for (int i = 0; i < registersPerRun; ++i) {
            const double ms = i + 1 < registersPerRun
                                  ? wire.received.at(commandBytes * (i + 1)).ms - wire.received.at(commandBytes * i).ms
                                  : took - counted;
            counted += ms;
            figures.add(ms, wire.replies.at(i));
        }
    }

    bench::say(QStringLiteral("fetch (%1 runs of jvd fetch --nv A-B with %2 registers from jvsim at 38400 baud, "
                              "%3 ms byte pacing, %4 ms silence, instrument answering %5 ms after a command), "
                              "files written")
                   .arg(runs).arg(registersPerRun).arg(jv_Comm::byteIntervalMs).arg(jv_Comm::silenceMs)
                   .arg(replyDelay));
    figures.say(QStringLiteral("fetch"), QStringLiteral("jvd fetch"), goal);
    return 0;
}
