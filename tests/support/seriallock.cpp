#include "seriallock.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace seriallock {

QStringList candidates(const QString &device)
{
    // Qt Serial Port names the port by its path below /dev.
    QString port = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    const QString name = QLatin1String("/LCK..") + port.replace(QLatin1Char('/'), QLatin1Char('_'));
    QStringList files;
    for (const QString &folder : {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"),
                                  QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"),
                                  QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QStringLiteral("/var/lock/lockdev"),
                                  QStringLiteral("/run/lock"),
                                  QStandardPaths::writableLocation(QStandardPaths::TempLocation)})
        files.append(folder + name);
    return files;
}

QString path(const QString &device)
{
    for (const QString &file : candidates(device)) {
        const QFileInfo folder(QFileInfo(file).path());
        if (folder.isReadable() && (QFileInfo::exists(file) || folder.isWritable()))
            return file;
    }
    return QString();
}

QString removeStale(const QString &device)
{
    QStringList kept;
    for (const QString &file : candidates(device)) {
        if (!QFileInfo::exists(file))
            continue;
        // QLockFile removes a lock whose process is gone when it takes it;
        // with no stale time, a running holder's lock is never taken for its age.
        QLockFile lock(file);
        lock.setStaleLockTime(0);
        if (lock.tryLock(0)) {
            lock.unlock();
            continue;
        }
        qint64 pid = 0;
        if (lock.error() != QLockFile::LockFailedError || !lock.getLockInfo(&pid, nullptr, nullptr))
            kept.append(QStringLiteral("%1 (cannot be taken or read)").arg(file));
        else if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            kept.append(QStringLiteral("%1 (process %2 is gone)").arg(file).arg(pid));
    }
    return kept.isEmpty() ? QString() : QStringLiteral("stale lock files left: ") + kept.join(QStringLiteral(", "));
}

StaleLock::StaleLock(const QString &device)
    : file(path(device))
{
    if (file.isEmpty()) {
        error = QStringLiteral("no lock folder for %1").arg(device);
        return;
    }
    // The file QLockFile writes for this process, with the id of one that has ended.
    QByteArray ours;
    {
        QLockFile lock(file);
        if (!lock.tryLock(0)) {
            error = QStringLiteral("%1 is taken already").arg(file);
            return;
        }
        QFile written(file);
        if (written.open(QIODevice::ReadOnly))
            ours = written.readAll();
    }
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    if (child < 0 || ::waitpid(child, nullptr, 0) != child) {
        error = QStringLiteral("no process to end");
        return;
    }
    pid = child;
    const int lineEnd = ours.indexOf('\n');
    if (lineEnd <= 0) {
        error = QStringLiteral("QLockFile wrote no process id into %1").arg(file);
        return;
    }
    contents = QByteArray::number(pid) + ours.mid(lineEnd);
    QFile planted(file);
    if (!planted.open(QIODevice::WriteOnly | QIODevice::NewOnly) || planted.write(contents) != contents.size()
        || !planted.flush()) {
        error = QStringLiteral("cannot write %1: %2").arg(file, planted.errorString());
        planted.remove();
        contents.clear();
    }
}

StaleLock::~StaleLock()
{
    if (contents.isEmpty())
        return;
    QFile planted(file);
    if (planted.open(QIODevice::ReadOnly) && planted.readAll() == contents) {
        planted.close();
        planted.remove();
    }
}

} // namespace seriallock
