// Retrieving eight waveforms through the program's link from the instrument
// simulator at the real wire rate, with the real 90 ms byte pacing and
// 1500 ms reply silence, against the least time the protocol allows for
// what actually went over the wire.
#include "benchsupport.h"

#include "jv_comm.h"
#include "modalcatcher.h"
#include "simulatorprocess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

namespace {

constexpr double goal = 1.01;
constexpr int batchSize = 8;
constexpr int commandBytes = 4;

struct Arrival
{
    double ms = 0.0;
    int bytes = 0;
    QString name;
};

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir configHome;
    bench::prepareEnvironment(configHome);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int batches = bench::intOption(args, QStringLiteral("--batches"), 3);
    const int replyDelay = bench::intOption(args, QStringLiteral("--reply-delay"), 150);

    SimulatorProcess sim(QStringLiteral(JVSIM_BINARY));
    if (!sim.start({QStringLiteral("--reply-delay"), QString::number(replyDelay)})) {
        bench::say(QStringLiteral("retrieval: the simulator did not start: %1").arg(sim.errorOutput()));
        return 1;
    }
    // Any message box means a refused or missing reply: the figures would be
    // those of a retry, so the run stops.
    ModalCatcher catcher;

    jv_Comm comm;
    comm.presetPortName(sim.portPath());
    QElapsedTimer clock;
    QList<Arrival> arrivals;
    QEventLoop loop;
    QObject::connect(&comm, &jv_Comm::newData, &loop, [&](QByteArray *data, QString *name) {
        arrivals.append({double(clock.nsecsElapsed()) / 1e6, int(data->size()), *name});
        if (arrivals.size() == batchSize)
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);

    QVector<double> perWaveform, perWaveformFloor, perWaveformRatio, afterLastByte;
    double total = 0.0, totalFloor = 0.0, instrumentWait = 0.0;
    int totalBytes = 0;
    for (int b = 0; b < batches; ++b) {
        const int first = 1 + batchSize * b;
        arrivals.clear();
        sim.clearLog();
        limit.start(batchSize * 15000);
        clock.start();
        comm.getNVdata(uchar(first), uchar(batchSize));
        loop.exec();
        if (arrivals.size() != batchSize || catcher.seen() > 0 || comm.retriesUsed() > 0) {
            bench::say(QStringLiteral("retrieval: batch %1 brought %2 of %3 waveforms, %4 retries, messages: %5")
                           .arg(b + 1).arg(arrivals.size()).arg(batchSize).arg(comm.retriesUsed())
                           .arg(catcher.texts.join(QStringLiteral("; "))));
            return 1;
        }
        // The log lines of the last reply may still be on their way.
        for (int i = 0, at = -1; i < batchSize; ++i) {
            at = sim.waitForLine(QStringLiteral("TXEND"), 5000, at + 1);
            if (at < 0) {
                bench::say(QStringLiteral("retrieval: the simulator logged only %1 replies").arg(i));
                return 1;
            }
        }
        const QList<bench::WireReply> wire = bench::wireReplies(sim);
        const QList<SimulatorProcess::WireByte> rx = sim.receivedBytes();
        if (wire.size() != batchSize || rx.size() != batchSize * commandBytes) {
            bench::say(QStringLiteral("retrieval: the simulator saw %1 replies and %2 command bytes")
                           .arg(wire.size()).arg(rx.size()));
            return 1;
        }
        // The simulator's clock, in this process's clock: the first command
        // byte is written at once by getNVdata.
        const double offset = rx.first().ms;
        double previous = 0.0;
        for (int i = 0; i < batchSize; ++i) {
            const bench::WireReply &reply = wire.at(i);
            if (reply.bytes != arrivals.at(i).bytes) {
                bench::say(QStringLiteral("retrieval: %1 got %2 bytes, the simulator sent %3")
                               .arg(arrivals.at(i).name).arg(arrivals.at(i).bytes).arg(reply.bytes));
                return 1;
            }
            const double wait = bench::instrumentWaitMs(reply);
            const double floor = bench::protocolFloorMs(reply);
            const double took = arrivals.at(i).ms - previous;
            previous = arrivals.at(i).ms;
            perWaveform.append(took);
            perWaveformFloor.append(floor);
            perWaveformRatio.append(took / floor);
            afterLastByte.append(arrivals.at(i).ms - (reply.endMs - offset));
            total += took;
            totalFloor += floor;
            instrumentWait += wait;
            totalBytes += reply.bytes;
        }
    }

    const int count = perWaveform.size();
    const bench::Summary took = bench::summarize(perWaveform);
    const bench::Summary floors = bench::summarize(perWaveformFloor);
    const bench::Summary ratios = bench::summarize(perWaveformRatio);
    const bench::Summary tail = bench::summarize(afterLastByte);
    bench::say(QStringLiteral("retrieval (%1 batches of %2 waveforms from jvsim at 38400 baud, %3 ms byte pacing, "
                              "%4 ms silence, instrument answering %5 ms after a command)")
                   .arg(batches).arg(batchSize).arg(jv_Comm::byteIntervalMs).arg(jv_Comm::silenceMs)
                   .arg(replyDelay));
    bench::say(QStringLiteral("  link, total      %1 ms for %2 waveforms, %3 reply bytes")
                   .arg(total, 0, 'f', 1).arg(count).arg(totalBytes));
    bench::say(QStringLiteral("  protocol floor   %1 ms (4 x %2 ms + bytes / 3840 per s + %3 ms a waveform, "
                              "+ %4 ms the instrument took beyond the link's %2 ms)")
                   .arg(totalFloor, 0, 'f', 1).arg(jv_Comm::byteIntervalMs).arg(jv_Comm::silenceMs)
                   .arg(instrumentWait, 0, 'f', 1));
    bench::say(QStringLiteral("  per waveform: link %1").arg(bench::describe(took, QStringLiteral("ms"), 1)));
    bench::say(QStringLiteral("                floor %1").arg(bench::describe(floors, QStringLiteral("ms"), 1)));
    bench::say(QStringLiteral("                ratio %1").arg(bench::describe(ratios, QString(), 4)));
    bench::say(QStringLiteral("  from the reply's last byte to the waveform handed out: %1 (silence %2 ms included)")
                   .arg(bench::describe(tail, QStringLiteral("ms"), 1)).arg(jv_Comm::silenceMs));
    bench::sayFloorRatio(QStringLiteral("retrieval"), total, totalFloor, took, ratios, goal);
    return 0;
}
