#ifndef BENCHSUPPORT_H
#define BENCHSUPPORT_H

#include "simulatorprocess.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

/// What every benchmark shares: its environment, figures and how they print.
namespace bench {

/// What a benchmark runs in: the offscreen platform unless the caller chose
/// one, and a settings folder of its own, kept while this lives, so no
/// user's settings are read or written (the runtime folder too, unless one is
/// set). Make it before the application object.
class Environment
{
public:
    Environment();
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

private:
    QTemporaryDir configHome;
};

struct Summary
{
    int count = 0;
    double median = 0.0;
    double p99 = 0.0;
};

/// Median and 99th percentile (nearest rank) of the samples.
Summary summarize(QVector<double> samples);

/// The value below which `share` of the samples lie (nearest rank); 0 for none.
double percentile(QVector<double> samples, double share);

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

/// Starts `sim` answering `replyDelayMs` after each command's last byte.
/// Says why it could not, naming the benchmark `name`, and returns false.
bool startSimulator(SimulatorProcess &sim, int replyDelayMs, const QString &name);

/// What went over the wire for a run's waveforms.
struct Wire
{
    QList<WireReply> replies;
    QList<SimulatorProcess::WireByte> received; ///< the command bytes
};

/// Waits for the simulator's log of `count` replies, read since its log was
/// last cleared. Says what is missing, naming the benchmark `name`, and
/// returns false when it logged fewer replies or other than four command
/// bytes a waveform (a retry).
bool readWire(SimulatorProcess &sim, int count, const QString &name, Wire *wire);

/// The waveforms of a run, each timed and set against its protocol floor.
class FloorFigures
{
public:
    /// One waveform that took `ms` for this reply.
    void add(double ms, const WireReply &reply);

    /// Prints the total of `who` (what was timed: "link", "jvd fetch"), the
    /// protocol floor, the figures per waveform and the ratio against `goal`,
    /// then the machine-readable "RESULT <name> total_ms=... ratio=..." line.
    void say(const QString &name, const QString &who, double goal) const;

private:
    QVector<double> took, floors, ratios;
    double totalMs = 0.0;
    double floorMs = 0.0;
    double instrumentWait = 0.0;
    int bytes = 0;
};

} // namespace bench

#endif
