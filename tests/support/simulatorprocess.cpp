/*
 * Drives the simulator child through its standard streams: control lines go to its input, its
 * output becomes answers and log events, and its error output is kept as text. QProcess signals
 * lead to readOutput(), which cuts whole lines for takeLine() to sort into the answers, the clock
 * start, the port name and the log. The waiting methods poll those fields through waitUntil(),
 * whose event loop lets the signals arrive. The queries work on the log as it stands, computed
 * afresh at each call.
 */
#include "simulatorprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <time.h>

SimulatorProcess::SimulatorProcess(const QString &program, QObject *parent)
    : QObject(parent)
{
    process.setProgram(program);
    connect(&process, &QProcess::readyReadStandardOutput, this, &SimulatorProcess::readOutput);
    connect(&process, &QProcess::readyReadStandardError, this,
            [this] { stderrText += QString::fromLocal8Bit(process.readAllStandardError()); });
}

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

bool SimulatorProcess::start(const QStringList &options, int timeoutMs)
{
    if (!linkFolder.isValid()) {
        stderrText = QStringLiteral("no folder for the simulator's port link: ") + linkFolder.errorString();
        return false;
    }
    linkPath = linkFolder.filePath(QStringLiteral("jvsim-port"));
    process.setArguments(options + QStringList{QStringLiteral("--link"), linkPath});
    process.start();
    if (!process.waitForStarted(timeoutMs))
        return false;
    // A started process does not serve its line yet; the port name is filled in by takeLine() once
    // the PORT line has been read.
    return waitUntil([this] { return !port.isEmpty(); }, timeoutMs);
}

void SimulatorProcess::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.write("quit\n");
    // The simulator sees the end of its input after the "quit", as QProcess closes the channel
    // only when the pending bytes are written.
    process.closeWriteChannel();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    // A killed simulator leaves its link behind, pointing at a number the
    // system may hand out again.
    QFile::remove(linkPath);
}

bool SimulatorProcess::isRunning() const
{
    return process.state() == QProcess::Running;
}

bool SimulatorProcess::control(const QString &command, QString *answer, int timeoutMs)
{
    // Answers are only ever appended, so the count before sending is the index at which this
    // command's answer will appear.
    const int before = answers.size();
    process.write(command.toUtf8() + '\n');
    const bool answered = waitUntil([&] { return answers.size() > before; }, timeoutMs);
    const QString line = answered ? answers.at(before) : QString();
    if (answer)
        *answer = line;
    // The space after OK keeps a longer word beginning with those letters from counting as
    // success. After a timeout the line is empty, which gives false.
    return line == QLatin1String("OK") || line.startsWith(QLatin1String("OK "));
}

int SimulatorProcess::attempts(const QString &bank, int reg)
{
    QString answer;
    if (!control(QStringLiteral("attempts %1 %2").arg(bank).arg(reg), &answer))
        return -1;
    bool ok = false;
    // Skips the three characters "OK ": "OK 4" gives 4. A bare "OK" leaves nothing to convert and
    // ends as -1.
    const int n = answer.mid(3).toInt(&ok);
    return ok ? n : -1;
}

QList<SimulatorProcess::Event> SimulatorProcess::events(const QString &tag) const
{
    QList<Event> found;
    for (const Event &event : log) {
        if (event.tag == tag)
            found.append(event);
    }
    return found;
}

// Works because CLOCK_MONOTONIC counts alike for all processes of one machine: at 12 s and
// 500000000 ns with a start of 12000 ms the result is 500 ms. It has that meaning only once a
// CLOCK line has set startMonotonicMs, which is -1 until then.
double SimulatorProcess::simulatorTimeMs() const
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6 - startMonotonicMs;
}

// Indexes returned by waitForLine() before this no longer fit the log. The answers, the port and
// the clock start are kept.
void SimulatorProcess::clearLog()
{
    log.clear();
}

QList<SimulatorProcess::Command> SimulatorProcess::commands() const
{
    QList<Command> found;
    for (const Event &event : log) {
        if (event.tag != QLatin1String("CMD"))
            continue;
        const QStringList words = event.rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        Command command;
        command.ms = event.ms;
        command.kind = words.first();
        // "NV 3" gives register 3; "CLR" has no second word and gets 0.
        command.reg = words.size() > 1 ? words.at(1).toInt() : 0;
        found.append(command);
    }
    return found;
}

QStringList SimulatorProcess::commandTexts() const
{
    QStringList texts;
    for (const Command &command : commands())
        texts << (command.kind == QLatin1String("CLR") ? command.kind
                                                        : command.kind + QLatin1Char(' ') + QString::number(command.reg));
    return texts;
}

QString SimulatorProcess::commandList() const
{
    return commandTexts().join(QLatin1String(", "));
}

QList<SimulatorProcess::WireByte> SimulatorProcess::receivedBytes() const
{
    QList<WireByte> found;
    for (const Event &event : log) {
        // The byte is written in hexadecimal: "44" becomes 0x44, that is 68.
        if (event.tag == QLatin1String("RX"))
            found.append({event.ms, quint8(event.rest.toUInt(nullptr, 16))});
    }
    return found;
}

int SimulatorProcess::waitForLine(const QString &prefix, int timeoutMs, int from)
{
    int found = -1;
    waitUntil(
        [&] {
            for (int i = qMax(0, from); i < log.size(); ++i) {
                const QString line = lineOf(log.at(i));
                // With the space added, "CMD NV 3" does not match "CMD NV 30". Passing the
                // returned index plus one as `from` waits for the next such event.
                if (line == prefix || line.startsWith(prefix + QLatin1Char(' '))) {
                    found = i;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool SimulatorProcess::waitForCommands(int count, int timeoutMs)
{
    // Counts what the log holds now, so commands forgotten by clearLog() do not count.
    return waitUntil([&] { return commands().size() >= count; }, timeoutMs);
}

void SimulatorProcess::readOutput()
{
    // A read may end in the middle of a line; the tail stays in `pending` until its newline comes.
    // Cutting at the newline before decoding keeps a UTF-8 character from being split between two
    // reads.
    pending += process.readAllStandardOutput();
    int end;
    while ((end = pending.indexOf('\n')) >= 0) {
        takeLine(QString::fromUtf8(pending.left(end)));
        pending.remove(0, end + 1);
    }
}

void SimulatorProcess::takeLine(const QString &line)
{
    // Answers stay out of the log, so the log's indexes and waitForLine() see events only.
    if (line == QLatin1String("OK") || line.startsWith(QLatin1String("OK "))
        || line.startsWith(QLatin1String("ERR"))) {
        answers.append(line);
        return;
    }
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    if (words.first() == QLatin1String("CLOCK") && words.size() == 2) {
        startMonotonicMs = words.at(1).toDouble();
        return;
    }
    Event event;
    event.tag = words.first();
    if (event.tag == QLatin1String("PORT") || event.tag == QLatin1String("NEWPORT")) {
        event.rest = words.mid(1).join(QLatin1Char(' '));
        port = event.rest;
    } else {
        // The second word is taken as the time only if it is a number: "RX 12.5 44" gives 12.5 and
        // rest "44". Otherwise it stays part of the rest.
        bool timed = false;
        if (words.size() > 1)
            event.ms = words.at(1).toDouble(&timed);
        event.rest = words.mid(timed ? 2 : 1).join(QLatin1Char(' '));
    }
    log.append(event);
}

// Tests the condition before anything else, so one that holds already succeeds even with a timeout
// of 0. An ended process cuts the wait short, as nothing more can come.
bool SimulatorProcess::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Output that arrived just before the process ended is still read.
        if (process.state() == QProcess::NotRunning) {
            readOutput();
            return done();
        }
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Leaves the time out so that a caller can look for an event without knowing when it happened:
// "CMD 12.5 NV 3" reads "CMD NV 3".
QString SimulatorProcess::lineOf(const Event &event)
{
    return event.rest.isEmpty() ? event.tag : event.tag + QLatin1Char(' ') + event.rest;
}
