#include "seriallock.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>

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

namespace {

/// The lock files the StaleLocks of this process planted, with what each holds.
QHash<QString, QByteArray> &plantedLocks()
{
    static QHash<QString, QByteArray> planted;
    return planted;
}

/// The process id on a lock file's first line, as QLockFile writes it and as
/// UUCP-style locks right-align it; 0 when there is none.
qint64 lockPid(const QByteArray &contents)
{
    const int lineEnd = contents.indexOf('\n');
    bool ok = false;
    const qint64 pid = (lineEnd < 0 ? contents : contents.left(lineEnd)).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

bool processGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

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
        QFile lock(file);
        if (!lock.exists())
            continue;
        if (!lock.open(QIODevice::ReadOnly)) {
            kept.append(QStringLiteral("%1 (cannot be read: %2)").arg(file, lock.errorString()));
            continue;
        }
        const QByteArray contents = lock.readAll();
        lock.close();
        const qint64 pid = lockPid(contents);
        if (pid == 0) {
            kept.append(QStringLiteral("%1 (names no process)").arg(file));
        } else if (!processGone(pid)) {
            continue;
        } else if (plantedLocks().value(file) != contents) {
            kept.append(QStringLiteral("%1 (process %2 is gone; another program left it)").arg(file).arg(pid));
        } else if (lock.remove()) {
            plantedLocks().remove(file);
        } else {
            kept.append(QStringLiteral("%1 (cannot be removed: %2)").arg(file, lock.errorString()));
        }
    }
    return kept.isEmpty() ? QString() : QStringLiteral("lock files left: ") + kept.join(QStringLiteral(", "));
}

StaleLock::StaleLock(const QString &device)
    : file(path(device))
{
    if (file.isEmpty()) {
        error = QStringLiteral("no lock folder for %1").arg(device);
        return;
    }
    // The file QLockFile writes for this process, learnt in a folder of our
    // own, so that no other program's lock is ever taken or judged stale.
    QByteArray ours;
    {
        const QTemporaryDir scratch;
        const QString sample = scratch.filePath(QStringLiteral("LCK..sample"));
        QLockFile lock(sample);
        if (!scratch.isValid() || !lock.tryLock(0)) {
            error = QStringLiteral("QLockFile cannot write a lock in a folder of its own");
            return;
        }
        QFile written(sample);
        if (written.open(QIODevice::ReadOnly))
            ours = written.readAll();
    }
    const int lineEnd = ours.indexOf('\n');
    if (lineEnd <= 0) {
        error = QStringLiteral("QLockFile wrote no process id");
        return;
    }
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    if (child < 0 || ::waitpid(child, nullptr, 0) != child) {
        error = QStringLiteral("no process to end");
        return;
    }
    pid = child;
    const QByteArray planting = QByteArray::number(pid) + ours.mid(lineEnd);
    // Only where there is no lock file: one that is there, however new, is
    // another program's and stays as it is.
    QFile planted(file);
    if (!planted.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error = QStringLiteral("cannot plant %1: %2").arg(file, planted.errorString());
        return;
    }
    if (planted.write(planting) != planting.size() || !planted.flush()) {
        error = QStringLiteral("cannot write %1: %2").arg(file, planted.errorString());
        planted.remove();
        return;
    }
    contents = planting;
    plantedLocks().insert(file, contents);
}

StaleLock::~StaleLock()
{
    if (contents.isEmpty())
        return;
    // Still the file planted here, unless removeStale took it or another
    // program's lock stands there since.
    QFile planted(file);
    if (planted.open(QIODevice::ReadOnly) && planted.readAll() == contents) {
        planted.close();
        planted.remove();
    }
    if (plantedLocks().value(file) == contents)
        plantedLocks().remove(file);
}

} // namespace seriallock
