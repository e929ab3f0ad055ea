/*
 * Gives the benchmarks a controlled environment, repeatable input files, timed child processes,
 * summary statistics and the least time the wire protocol allows. For link timings, readWire waits
 * until the simulator has logged the expected replies and wireReplies joins its log entries into
 * one record per reply. FloorFigures::add then sets each measured time against protocolFloorMs,
 * and FloorFigures::say prints the totals and the verdict. An Environment has to be built before
 * the Qt application object, because Qt picks its platform plugin when that object is constructed.
 */
#include "benchsupport.h"

#include "jv_comm.h"
#include "jvdfile.h"
#include "recordfixtures.h"
#include "simulatorprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace bench {

Environment::Environment()
{
    // A platform set by the caller is kept, so a run on a real display remains possible.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set without a check, unlike its neighbours: configuration looked up through this variable
    // must come from the temporary folder, not from the user's own.
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", configHome.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    // The offscreen platform says this for every window that resizes; it
    // would bury the figures.
    static QtMessageHandler previous = nullptr;
    // A message handler is a plain function pointer, so the lambda cannot capture and reaches the
    // earlier handler through the static. Build one Environment per process: a second install
    // would hand this handler back as its own predecessor.
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (!text.startsWith(QLatin1String("This plugin does not support propagateSizeHints()")))
            previous(type, context, text);
    });
}

// An empty list comes back with only its count set.
Summary summarize(QVector<double> samples)
{
    Summary summary;
    summary.count = samples.size();
    if (samples.isEmpty())
        return summary;
    std::sort(samples.begin(), samples.end());
    const int n = samples.size();
    // An even count averages the two middle values: {1, 2, 3, 10} gives 2.5.
    summary.median = n % 2 ? samples.at(n / 2) : 0.5 * (samples.at(n / 2 - 1) + samples.at(n / 2));
    // Below 100 samples this is simply the largest one: for 40, the rank is ceil(39.6) = 40.
    summary.p99 = percentile(samples, 0.99);
    return summary;
}

// Nearest rank: the result is one of the samples, not an interpolation. A share of 0.5 of four
// samples gives rank 2, the lower middle one, so it can differ from summarize's median. No samples
// give 0.
double percentile(QVector<double> samples, double share)
{
    if (samples.isEmpty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const int rank = int(std::ceil(share * samples.size()));
    // The clamp covers a share of 0, whose rank of 0 would otherwise become index -1.
    return samples.at(qBound(0, rank - 1, int(samples.size()) - 1));
}

QString describe(const Summary &summary, const QString &unit, int decimals)
{
    const QString suffix = unit.isEmpty() ? QString() : QLatin1Char(' ') + unit;
    return QStringLiteral("median %1%3, p99 %2%3 (n = %4)")
        .arg(summary.median, 0, 'f', decimals)
        .arg(summary.p99, 0, 'f', decimals)
        .arg(suffix)
        .arg(summary.count);
}

// Returns -1 when the figure cannot be read. As an example, 25600 pages of 4096 bytes make 100
// MiB.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1.0;
    // Second field: resident pages.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return -1.0;
    return fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The fallback also stands in for a missing value, one that is not a number, and zero or less. If
// the option is given twice, the first counts.
int intOption(const QStringList &arguments, const QString &name, int fallback)
{
    const int at = arguments.indexOf(name);
    if (at < 0 || at + 1 >= arguments.size())
        return fallback;
    bool ok = false;
    const int value = arguments.at(at + 1).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    // Flushed line by line so that progress shows at once when the output goes to a pipe or file.
    std::fflush(stdout);
}

QString verdict(double figure, double goal)
{
    return figure <= goal ? QStringLiteral("met") : QStringLiteral("MISSED");
}

// Parameters and samples follow from the index alone: file i = 3 gets velocity 580, fault code 3
// and its second cursor at 190. If a file cannot be opened the result is empty, though files
// already written stay.
QStringList writeWaveformFiles(const QString &folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        fixtures::Record record;
        record.velocity = quint16(550 + 10 * i);
        record.cursor1 = 8;
        record.cursor2 = 40 + 50 * i;
        record.faultCode = i % 5;
        const int at = record.cursor2;
        const double step = i % 2 ? -9000.0 : 12000.0;
        record.sample = [i, at, step](int k) {
            // The launch pulse climbs 2500 a sample from the baseline, reaching 47500 at k = 7,
            // peaks at 50000 at k = 8 and then decays by a factor of e every 6 samples.
            double v = 30000.0;
            if (k < 8)
                v += 2500.0 * k;
            else
                v += 20000.0 * std::exp(-(k - 8) / 6.0);
            // The reflection starts exactly at the second cursor, upward for even i and downward
            // for odd, and fades far more slowly than the launch.
            if (k >= at)
                v += step * std::exp(-(k - at) / 300.0);
            // Fixed noise: the same files every run.
            const quint32 h = quint32(k) * 2654435761u ^ quint32(i + 1) * 40503u;
            // The remainder lies in 0 to 400, so the noise lies in -200 to 200.
            v += double(h % 401) - 200.0;
            // Limited before the conversion, as a value outside 16 bits would not survive it.
            return quint16(qBound(0.0, v, 65535.0));
        };
        const QString path = folder + QStringLiteral("/wave%1.jvd").arg(i + 1);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QStringList();
        file.write(jvdfile::fileBytes(fixtures::recordText(record), QStringLiteral("Cable %1").arg(i + 1)));
        paths.append(path);
    }
    return paths;
}

ProcessRun runProcess(const QString &program, const QStringList &arguments)
{
    ProcessRun run;
    QProcess process;
    QElapsedTimer clock;
    // Started before the process, so that launching it is part of the wall time.
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        // Waits again so that the killed child has ended before its QProcess is destroyed.
        process.waitForFinished();
        run.problem = QStringLiteral("did not end within 30 s");
        return run;
    }
    // Read before the output is collected, which keeps that work out of the figure.
    run.wallMs = double(clock.nsecsElapsed()) / 1e6;
    // A crash has no exit code of its own; -1 lets callers treat it like any other non-zero end.
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The first field is the one-minute average; a question mark stands in when the file cannot be
// opened.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').value(0));
}


void sayRatio(const QString &name, const Summary &ours, const Summary &base, double goal, int decimals)
{
    // Only the ratio of medians is held against the goal; the p99 ratio is shown for information.
    // The base median must not be 0.
    const double ratio = ours.median / base.median;
    say(QStringLiteral("  ratio (median) %1, p99 ratio %2; goal <= %3: %4")
            .arg(ratio, 0, 'f', 3)
            .arg(ours.p99 / base.p99, 0, 'f', 3)
            .arg(goal, 0, 'f', 2)
            .arg(verdict(ratio, goal)));
    say(QStringLiteral("RESULT %1 median_ms=%2 p99_ms=%3 base_median_ms=%4 base_p99_ms=%5 ratio=%6")
            .arg(name)
            .arg(ours.median, 0, 'f', decimals)
            .arg(ours.p99, 0, 'f', decimals)
            .arg(base.median, 0, 'f', decimals)
            .arg(base.p99, 0, 'f', decimals)
            .arg(ratio, 0, 'f', 3));
}

namespace {

constexpr double wireBytesPerMs = 3.84; // 38400 baud, 10 bits a byte
// FloorFigures::say spells out this 4 and the 3840 bytes per second in its text, so a change here
// has to be made there too.
constexpr int commandBytes = 4;

} // namespace

// Joins the lists by position, the i-th command with the i-th start and end, which holds only
// while each command has one reply. The shortest list sets the count, so a reply still being sent
// is left out.
QList<WireReply> wireReplies(const SimulatorProcess &sim)
{
    QList<WireReply> replies;
    const QList<SimulatorProcess::Command> commands = sim.commands();
    const QList<SimulatorProcess::Event> starts = sim.events(QStringLiteral("TXSTART"));
    const QList<SimulatorProcess::Event> ends = sim.events(QStringLiteral("TXEND"));
    const int n = std::min({commands.size(), starts.size(), ends.size()});
    for (int i = 0; i < n; ++i) {
        WireReply reply;
        reply.commandMs = commands.at(i).ms;
        reply.startMs = starts.at(i).ms;
        reply.endMs = ends.at(i).ms;
        reply.bytes = ends.at(i).rest.toInt();
        replies.append(reply);
    }
    return replies;
}

double instrumentWaitMs(const WireReply &reply)
{
    // The floor already includes one byte interval after the last command byte, so only the time
    // beyond it counts. With 90 ms pacing, a reply starting 150 ms after its command adds 60 ms;
    // one starting sooner adds 0.
    return std::max(0.0, reply.startMs - reply.commandMs - jv_Comm::byteIntervalMs);
}

// With 90 ms pacing, 1500 ms silence, 60 ms of instrument wait and 3840 reply bytes the floor is
// 360 + 60 + 1000 + 1500 = 2920 ms.
double protocolFloorMs(const WireReply &reply)
{
    return commandBytes * jv_Comm::byteIntervalMs + instrumentWaitMs(reply) + reply.bytes / wireBytesPerMs
           + jv_Comm::silenceMs;
}

bool startSimulator(SimulatorProcess &sim, int replyDelayMs, const QString &name)
{
    if (sim.start({QStringLiteral("--reply-delay"), QString::number(replyDelayMs)}))
        return true;
    say(QStringLiteral("%1: the simulator did not start: %2").arg(name, sim.errorOutput()));
    return false;
}

bool readWire(SimulatorProcess &sim, int count, const QString &name, Wire *wire)
{
    // The log lines of the last reply may still be on their way.
    for (int i = 0, at = -1; i < count; ++i) {
        // Searching on from the line after the last match keeps one TXEND from being counted
        // twice. The 5 s limit applies to each reply, not to the batch.
        at = sim.waitForLine(QStringLiteral("TXEND"), 5000, at + 1);
        if (at < 0) {
            say(QStringLiteral("%1: the simulator logged only %2 replies").arg(name).arg(i));
            return false;
        }
    }
    wire->replies = wireReplies(sim);
    wire->received = sim.receivedBytes();
    // Eight replies must have cost exactly 32 command bytes; more would mean a command was sent
    // again and the timings include it. The retrieval benchmark clears the log before each batch
    // so that these counts are that batch's alone.
    if (wire->replies.size() != count || wire->received.size() != count * commandBytes) {
        say(QStringLiteral("%1: the simulator saw %2 replies and %3 command bytes (a retry?)")
                .arg(name).arg(wire->replies.size()).arg(wire->received.size()));
        return false;
    }
    return true;
}

// The time and the reply must belong to the same waveform, since the ratio is taken here. Lists
// serve the per-waveform spread, sums the overall ratio.
void FloorFigures::add(double ms, const WireReply &reply)
{
    const double floor = protocolFloorMs(reply);
    took.append(ms);
    floors.append(floor);
    ratios.append(ms / floor);
    totalMs += ms;
    floorMs += floor;
    instrumentWait += instrumentWaitMs(reply);
    bytes += reply.bytes;
}

void FloorFigures::say(const QString &name, const QString &who, double goal) const
{
    const Summary perWaveform = summarize(took);
    const Summary ratioFigures = summarize(ratios);
    // The bench:: prefix is needed because this method hides the free function of the same name.
    bench::say(QStringLiteral("  %1, total %2 ms for %3 waveforms, %4 reply bytes")
                   .arg(who).arg(totalMs, 0, 'f', 1).arg(took.size()).arg(bytes));
    bench::say(QStringLiteral("  protocol floor   %1 ms (4 x %2 ms + bytes / 3840 per s + %3 ms a waveform, "
                              "+ %4 ms the instrument took beyond the link's %2 ms)")
                   .arg(floorMs, 0, 'f', 1).arg(jv_Comm::byteIntervalMs).arg(jv_Comm::silenceMs)
                   .arg(instrumentWait, 0, 'f', 1));
    bench::say(QStringLiteral("  per waveform: %1 %2").arg(who, describe(perWaveform, QStringLiteral("ms"), 1)));
    bench::say(QStringLiteral("                floor %1").arg(describe(summarize(floors), QStringLiteral("ms"), 1)));
    bench::say(QStringLiteral("                ratio %1").arg(describe(ratioFigures, QString(), 4)));
    // Dividing the sums lets long waveforms weigh more than a mean of ratios would: 29434 ms
    // against a floor of 29200 ms gives 1.0080. At least one waveform must have been added.
    const double ratio = totalMs / floorMs;
    bench::say(QStringLiteral("  ratio (total) %1, per-waveform p99 ratio %2; goal <= %3: %4")
                   .arg(ratio, 0, 'f', 4)
                   .arg(ratioFigures.p99, 0, 'f', 4)
                   .arg(goal, 0, 'f', 2)
                   .arg(verdict(ratio, goal)));
    bench::say(QStringLiteral("RESULT %1 total_ms=%2 floor_ms=%3 median_ms=%4 p99_ms=%5 ratio=%6")
                   .arg(name)
                   .arg(totalMs, 0, 'f', 1)
                   .arg(floorMs, 0, 'f', 1)
                   .arg(perWaveform.median, 0, 'f', 1)
                   .arg(perWaveform.p99, 0, 'f', 1)
                   .arg(ratio, 0, 'f', 4));
}

} // namespace bench
