#ifndef SIMULATORPROCESS_H
#define SIMULATORPROCESS_H

#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

/// Runs the instrument simulator (jvsim) as a child process for link tests:
/// starts it, learns the pseudo-terminal it serves, sends control commands
/// and collects its event log. Every wait runs the event loop, so a link in
/// the test process keeps working while the test waits.
class SimulatorProcess : public QObject
{
    Q_OBJECT

public:
    /// One event of the simulator's log: "RX 12.5 44" is tag "RX", time
    /// 12.5 ms (since the simulator started), rest "44". PORT and NEWPORT
    /// carry no time; theirs is -1.
    struct Event
    {
        QString tag;
        double ms = -1.0;
        QString rest;
    };

    /// A command the simulator recognised on the wire: kind "NV", "VOL" or "CLR".
    struct Command
    {
        double ms = 0.0;
        QString kind;
        int reg = 0;
    };

    /// One byte the simulator read from the wire, with its arrival time.
    struct WireByte
    {
        double ms = 0.0;
        quint8 value = 0;
    };

    explicit SimulatorProcess(const QString &program, QObject *parent = nullptr);
    /// Quits the simulator, killing it if it does not go.
    ~SimulatorProcess() override;

    /// Starts the simulator with these options and waits for its PORT line;
    /// it is reached through a link of its own (portPath()).
    bool start(const QStringList &options = QStringList(), int timeoutMs = 10000);
    /// Sends "quit" and waits for the process to end; kills it if it lingers.
    void stop();
    bool isRunning() const;

    /// The name the simulator's line is reached by: a link of its own in a
    /// private folder, following the pseudo-terminal it serves now. It goes
    /// away while the line is down and when the simulator ends, so a link
    /// left over from another case can never open a pseudo-terminal number
    /// that the system has handed to another simulator since.
    QString portPath() const { return linkPath; }
    /// The pseudo-terminal behind portPath() now (follows NEWPORT).
    QString devicePath() const { return port; }

    /// Sends one control command and waits for its answer. True for "OK";
    /// the whole answer line ("OK 4", "ERR ...") goes to `answer`.
    bool control(const QString &command, QString *answer = nullptr, int timeoutMs = 10000);
    /// How often the simulator has been asked for a register ("nv"/"vol"),
    /// or -1 when it could not say.
    int attempts(const QString &bank, int reg);

    /// Now, on the clock of the simulator's log: milliseconds since it
    /// started. Moments taken in this process with it compare with the log's
    /// times without the delay of reading the log.
    double simulatorTimeMs() const;

    /// The log so far; clearLog() forgets it (times keep counting).
    QList<Event> events() const { return log; }
    QList<Event> events(const QString &tag) const;
    void clearLog();
    QList<Command> commands() const;
    /// The commands as the wire names them: "NV 3", "VOL 2", "CLR".
    QStringList commandTexts() const;
    /// commandTexts() in one line: "NV 3, CLR".
    QString commandList() const;
    QList<WireByte> receivedBytes() const;
    /// Everything the simulator wrote on its error output.
    QString errorOutput() const { return stderrText; }

    /// Waits until the log holds, at or after index `from`, an event whose
    /// line without its time is `prefix` or begins with `prefix` and a space
    /// ("CMD", "CMD NV 3", "TXEND"). Returns its index, or -1 on timeout or
    /// when the process ended.
    int waitForLine(const QString &prefix, int timeoutMs = 10000, int from = 0);
    /// Waits until at least `count` commands have been recognised.
    bool waitForCommands(int count, int timeoutMs = 10000);

private:
    void readOutput();
    void takeLine(const QString &line);
    bool waitUntil(const std::function<bool()> &done, int timeoutMs);
    static QString lineOf(const Event &event);

    QProcess process;
    QTemporaryDir linkFolder;
    QString linkPath;
    QByteArray pending;
    QString port;
    double startMonotonicMs = -1.0;
    QList<Event> log;
    QStringList answers;
    QString stderrText;
};

#endif
