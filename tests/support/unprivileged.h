#ifndef UNPRIVILEGED_H
#define UNPRIVILEGED_H

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

/// Running a program as the user a permission case is about: this process's
/// own, or "nobody" when this process is root, who may open and write
/// anything whatever its modes.
namespace unprivileged {

/// The user id such a program runs as.
uid_t user();

/// Gives the device `device` to user() with `mode`, for a program run() starts
/// to open, and first removes the stale locks of it that a test planted
/// (seriallock::removeStale): a lock root left would refuse user() the
/// device with a locking error whatever the case is about.
/// Empty when done; otherwise why not.
QString handOverDevice(const QString &device, mode_t mode);

struct Outcome
{
    QString trouble;   ///< why the program could not be run; empty when it ran and ended
    int code = -1;
    QByteArray out;
    QByteArray err;
};

/// Runs `program` with `arguments` and `environment` as user() until it
/// ends. As root it runs through setpriv from a copy in `copyFolder`, which
/// is opened to everyone for reading and entering, as the build folder may
/// be out of nobody's reach; nobody also gets `copyFolder` as its home, a
/// runtime folder of its own in it, and no settings folder or sanitizer
/// suppressions of root's. `companions` are files the program loads, as
/// paths relative to its folder (jvd's module, "../lib/jorvel/jvdmodule.so");
/// the copy finds them at the same place beside it.
Outcome run(const QString &program, const QStringList &arguments, QProcessEnvironment environment,
            const QString &copyFolder, const QStringList &companions = {});

} // namespace unprivileged

#endif
