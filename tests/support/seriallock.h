#ifndef SERIALLOCK_H
#define SERIALLOCK_H

#include <QByteArray>
#include <QString>
#include <QStringList>

/// The lock files Qt Serial Port keeps for the devices it has open (Unix):
/// "LCK.." and the device's path below /dev with '/' made '_', so
/// LCK..pts_3 for /dev/pts/3, in the first of its lock folders that the user
/// may read and that either holds the file already or may be written:
/// /var/lock (that is, /run/lock) on Debian, for root and for everyone else
/// alike. Qt 5.15 and Qt 6 use the same folders in the same order, and
/// QLockFile for the file.
namespace seriallock {

/// The device's lock file in each of the folders Qt Serial Port looks in,
/// in its order.
QStringList candidates(const QString &device);

/// The lock file a serial port opened here by `device` takes.
QString path(const QString &device);

/// Removes each lock file of `device` that a StaleLock of this process
/// planted, while the process it names is gone. Every other lock file stays:
/// another program's, whether its process runs or not, and a planted one
/// whose process id a running process has taken since. Empty when every
/// lock file left belongs to a running process; otherwise the others left,
/// and why.
QString removeStale(const QString &device);

/// A lock file for a device as a process that ended without closing the
/// port leaves it: QLockFile's own file, naming a process that is gone,
/// made by this process (by root, owned by root) where path() says, only
/// where no lock file is yet. It is taken away with this object if it is
/// still there as it was planted.
class StaleLock
{
public:
    explicit StaleLock(const QString &device);
    ~StaleLock();
    StaleLock(const StaleLock &) = delete;
    StaleLock &operator=(const StaleLock &) = delete;

    /// Empty when the lock was planted; otherwise why not.
    QString errorString() const { return error; }
    QString fileName() const { return file; }
    /// The id of the process the lock names, which has ended.
    qint64 processId() const { return pid; }

private:
    QString file;
    QByteArray contents;
    qint64 pid = 0;
    QString error;
};

} // namespace seriallock

#endif
