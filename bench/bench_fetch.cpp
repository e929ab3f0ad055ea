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
    QTemporaryDir configHome;
    bench::prepareEnvironment(configHome);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = bench::intOption(args, QStringLiteral("--runs"), 3);
    const int replyDelay = bench::intOption(args, QStringLiteral("--reply-delay"), 150);

    SimulatorProcess sim(QStringLiteral(JVSIM_BINARY));
    if (!sim.start({QStringLiteral("--reply-delay"), QString::number(replyDelay)})) {
        bench::say(QStringLiteral("fetch: the simulator did not start: %1").arg(sim.errorOutput()));
        return 1;
    }
    // jvd shows no boxes; one would mean the link fell back to them.
    ModalCatcher catcher;

    QVector<double> perWaveform, perWaveformFloor, perWaveformRatio;
    double total = 0.0, totalFloor = 0.0, instrumentWait = 0.0;
    int totalBytes = 0;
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
        for (int i = 0, at = -1; i < registersPerRun; ++i) {
            at = sim.waitForLine(QStringLiteral("TXEND"), 5000, at + 1);
            if (at < 0) {
                bench::say(QStringLiteral("fetch: the simulator logged only %1 replies").arg(i));
                return 1;
            }
        }
        const QList<bench::WireReply> wire = bench::wireReplies(sim);
        const QList<SimulatorProcess::WireByte> rx = sim.receivedBytes();
        if (wire.size() != registersPerRun || rx.size() != registersPerRun * commandBytes) {
            bench::say(QStringLiteral("fetch: the simulator saw %1 replies and %2 command bytes (a retry?)")
                           .arg(wire.size()).arg(rx.size()));
            return 1;
        }
        // A waveform's time runs from its command's first byte to the next
        // command's; the last one's is what is left of the run, so the start
        // and the end of the command count too.
        double counted = 0.0;
        for (int i = 0; i < registersPerRun; ++i) {
            const double ms = i + 1 < registersPerRun ? rx.at(commandBytes * (i + 1)).ms - rx.at(commandBytes * i).ms
                                                      : took - counted;
            counted += ms;
            const double floor = bench::protocolFloorMs(wire.at(i));
            perWaveform.append(ms);
            perWaveformFloor.append(floor);
            perWaveformRatio.append(ms / floor);
            totalFloor += floor;
            instrumentWait += bench::instrumentWaitMs(wire.at(i));
            totalBytes += wire.at(i).bytes;
        }
        total += took;
    }

    const bench::Summary took = bench::summarize(perWaveform);
    const bench::Summary floors = bench::summarize(perWaveformFloor);
    const bench::Summary ratios = bench::summarize(perWaveformRatio);
    bench::say(QStringLiteral("fetch (%1 runs of jvd fetch --nv A-B with %2 registers from jvsim at 38400 baud, "
                              "%3 ms byte pacing, %4 ms silence, instrument answering %5 ms after a command)")
                   .arg(runs).arg(registersPerRun).arg(jv_Comm::byteIntervalMs).arg(jv_Comm::silenceMs)
                   .arg(replyDelay));
    bench::say(QStringLiteral("  jvd fetch, total %1 ms for %2 waveforms, %3 reply bytes, files written")
                   .arg(total, 0, 'f', 1).arg(perWaveform.size()).arg(totalBytes));
    bench::say(QStringLiteral("  protocol floor   %1 ms (4 x %2 ms + bytes / 3840 per s + %3 ms a waveform, "
                              "+ %4 ms the instrument took beyond the link's %2 ms)")
                   .arg(totalFloor, 0, 'f', 1).arg(jv_Comm::byteIntervalMs).arg(jv_Comm::silenceMs)
                   .arg(instrumentWait, 0, 'f', 1));
    bench::say(QStringLiteral("  per waveform: jvd %1").arg(bench::describe(took, QStringLiteral("ms"), 1)));
    bench::say(QStringLiteral("                floor %1").arg(bench::describe(floors, QStringLiteral("ms"), 1)));
    bench::say(QStringLiteral("                ratio %1").arg(bench::describe(ratios, QString(), 4)));
    bench::sayFloorRatio(QStringLiteral("fetch"), total, totalFloor, took, ratios, goal);
    return 0;
}
