#ifndef BENCHSUPPORT_H
#define BENCHSUPPORT_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class QTemporaryDir;
class SimulatorProcess;

/// What every benchmark shares: its environment, figures and how they print.
namespace bench {

/// Runs on the offscreen platform unless the caller chose one, and keeps the
/// program's settings in `configHome` so no user's settings are read or
/// written (its runtime folder too, unless one is set). Call before the
/// application object exists.
void prepareEnvironment(const QTemporaryDir &configHome);

struct Summary
{
    int count = 0;
    double median = 0.0;
    double p99 = 0.0;
};

/// Median and 99th percentile (nearest rank) of the samples.
Summary summarize(QVector<double> samples);

/// "median 1.234 ms, p99 2.345 ms (n = 2000)"
QString describe(const Summary &summary, const QString &unit, int decimals = 3);

/// Resident memory of this process in MiB, from /proc/self/statm.
double residentMiB();

/// The number after `name` on the command line (`--moves 500`), or `fallback`.
int intOption(const QStringList &arguments, const QString &name, int fallback);

/// Prints a line on standard output at once (the driver script reads it live).
void say(const QString &line);

/// "met" or "MISSED" for a figure against a goal it must not exceed.
QString verdict(double figure, double goal);

/// Prints the median and p99 ratios of `ours` against `base` with the verdict
/// on the median ratio, then the machine-readable line "RESULT <name> ...".
void sayRatio(const QString &name, const Summary &ours, const Summary &base, double goal, int decimals);

/// Writes `count` waveform files shaped like cable reflections (a launch
/// pulse, a reflection further along each time, some fixed noise) into
/// `folder` and returns their paths.
QStringList writeWaveformFiles(const QString &folder, int count);

/// One run of a program as a whole process.
struct ProcessRun
{
    double wallMs = 0.0;   ///< from its launch to its exit
    int code = -1;
    QByteArray out;
    QByteArray err;
    QString problem;       ///< why it did not end by itself within 30 s; empty when it did
};

/// Runs `program` once, timed from its launch to its exit.
ProcessRun runProcess(const QString &program, const QStringList &arguments);

/// The load average of the last minute, from /proc/loadavg.
QString loadAverage();

/// What the simulator's log says about one command and its reply, in the
/// simulator's clock.
struct WireReply
{
    double commandMs = 0.0; ///< the command's last byte recognised
    double startMs = 0.0;   ///< first reply byte written
    double endMs = 0.0;     ///< last reply byte written
    int bytes = 0;
};

/// Every command the simulator has logged with its reply, in order.
QList<WireReply> wireReplies(const SimulatorProcess &sim);

/// How long the instrument took to start its reply beyond the link's wait of
/// one byte interval after the command's last byte.
double instrumentWaitMs(const WireReply &reply);

/// The least time the link's protocol allows for one waveform with this
/// reply: four command bytes 90 ms apart, the instrument's wait beyond the
/// link's, the reply's bytes at 38400 baud (3840 bytes a second), then the
/// 1500 ms of silence that end it.
double protocolFloorMs(const WireReply &reply);

/// The figures of a run against the protocol floor: the ratio line and the
/// machine-readable "RESULT <name> total_ms=... ratio=..." line.
void sayFloorRatio(const QString &name, double totalMs, double floorMs, const Summary &perWaveform,
                   const Summary &ratios, double goal);

} // namespace bench

#endif
