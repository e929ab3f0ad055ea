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
#include <QTimer>

namespace {

constexpr double goal = 1.01;
constexpr int batchSize = 8;

} // namespace

int main(int argc, char *argv[])
{
    const bench::Environment environment;
    QApplication app(argc, argv);
    const int batches = bench::intOption(app.arguments(), QStringLiteral("--batches"), 3);
    const int replyDelay = bench::intOption(app.arguments(), QStringLiteral("--reply-delay"), 150);
    SimulatorProcess sim(QStringLiteral(JVSIM_BINARY));
    if (!bench::startSimulator(sim, replyDelay, QStringLiteral("retrieval")))
        return 1;
    // Any message box means a refused or missing reply: the figures would be
    // those of a retry, so the run stops.
    ModalCatcher catcher;

    jv_Comm comm;
    comm.presetPortName(sim.portPath());
    QElapsedTimer clock;
    // When each waveform was handed out, and its size.
    QList<QPair<double, int>> arrivals;
    QEventLoop loop;
    QObject::connect(&comm, &jv_Comm::newData, &loop, [&](QByteArray *data, QString *) {
        arrivals.append({double(clock.nsecsElapsed()) / 1e6, int(data->size())});
        if (arrivals.size() == batchSize)
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);

    bench::FloorFigures figures;
    QVector<double> afterLastByte;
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
        bench::Wire wire;
        if (!bench::readWire(sim, batchSize, QStringLiteral("retrieval"), &wire))
            return 1;
        // The simulator's clock, in this process's clock: the first command
        // byte is written at once by getNVdata.
        const double offset = wire.received.first().ms;
        double previous = 0.0;
        for (int i = 0; i < batchSize; ++i) {
            const bench::WireReply &reply = wire.replies.at(i);
            const auto [arrived, bytes] = arrivals.at(i);
            if (reply.bytes != bytes) {
                bench::say(QStringLiteral("retrieval: waveform %1 got %2 bytes, the simulator sent %3")
                               .arg(first + i).arg(bytes).arg(reply.bytes));
                return 1;
            }
            figures.add(arrived - previous, reply);
            previous = arrived;
            afterLastByte.append(arrived - (reply.endMs - offset));
        }
    }

    bench::say(QStringLiteral("retrieval (%1 batches of %2 waveforms from jvsim at 38400 baud, %3 ms byte pacing, "
                              "%4 ms silence, instrument answering %5 ms after a command)")
                   .arg(batches).arg(batchSize).arg(jv_Comm::byteIntervalMs).arg(jv_Comm::silenceMs)
                   .arg(replyDelay));
    bench::say(QStringLiteral("  from the reply's last byte to the waveform handed out: %1 (silence %2 ms included)")
                   .arg(bench::describe(bench::summarize(afterLastByte), QStringLiteral("ms"), 1))
                   .arg(jv_Comm::silenceMs));
    figures.say(QStringLiteral("retrieval"), QStringLiteral("link"), goal);
    return 0;
}
