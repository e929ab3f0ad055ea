#include "fetcher.h"

#include "jvdfile.h"
#include "recordcodec.h"
#include "registerfiles.h"

#include <QDir>
#include <QEventLoop>

namespace {

constexpr int interruptPollMs = 50;

} // namespace

Fetcher::Fetcher(int byteMs, int silenceMs, std::function<bool()> interrupted)
    : interrupted(std::move(interrupted))
{
    comm.setIntervals(byteMs, silenceMs);
    // Every outcome the link reports during a read is that register's failure.
    comm.setReporter([this](jv_Comm::Outcome, const QString &text, const QString &) { reported(text); });
    connect(&comm, &jv_Comm::newData, this, &Fetcher::take);
    interruptPoll.setInterval(interruptPollMs);
    connect(&interruptPoll, &QTimer::timeout, this, [this] {
        if (this->interrupted())
            finish(Stop::Interrupted);
    });
}

bool Fetcher::open(const QString &port, QString *why)
{
    portName = port;
    return comm.openPort(port, why);
}

Fetcher::Stop Fetcher::run(const QList<registerfiles::Slot> &registers, const QString &into)
{
    plan = registers;
    folder = into;
    current = 0;
    stop = Stop::Completed;
    reason.clear();
    QEventLoop running;
    loop = &running;
    interruptPoll.start();
    QTimer::singleShot(0, this, &Fetcher::startNext);
    running.exec();
    interruptPoll.stop();
    return stop;
}

void Fetcher::startNext()
{
    if (!loop)
        return;
    if (current >= plan.size()) {
        finish(Stop::Completed);
        return;
    }
    emit started(current);
    const registerfiles::Slot &slot = plan.at(current);
    if (slot.memory == commandframing::Memory::NonVolatile)
        comm.getNVdata(uchar(slot.number), 1);
    else
        comm.getVolData(uchar(slot.number), 1);
}

void Fetcher::take(QByteArray *reply, QString *)
{
    if (!loop)
        return;
    const QString path = QDir(folder).filePath(registerfiles::fileName(plan.at(current)));
    QString error;
    // The record text a waveform from the link keeps, with the title a
    // waveform from the link gets in a freshly started window.
    if (!jvdfile::write(path, recordcodec::normaliseReply(*reply), jvdfile::startTitle(), &error)) {
        reason = tr("cannot write %1: %2").arg(QDir::toNativeSeparators(path), error);
        finish(Stop::WriteFailed);
        return;
    }
    emit fetched(current, path);
    ++current;
    // The link finishes its own step before the next register is asked for.
    QTimer::singleShot(0, this, &Fetcher::startNext);
}

void Fetcher::reported(const QString &text)
{
    if (!loop)
        return;
    emit failed(current, text);
    ++current;
    // The link closes a port that went away and reopens it with the next
    // command without a word; a device that is gone for good ends the run
    // instead of failing every register left.
    if (!comm.portIsOpen()) {
        QString why;
        if (!comm.openPort(portName, &why)) {
            reason = why;
            finish(Stop::PortLost);
            return;
        }
    }
    QTimer::singleShot(0, this, &Fetcher::startNext);
}

void Fetcher::finish(Stop how)
{
    if (!loop)
        return;
    stop = how;
    loop->quit();
    loop = nullptr;
}
