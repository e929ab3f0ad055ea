/*
 * Starts programs without root's rights, so that file modes count in permission tests. user()
 * settles the id, handOverDevice() gives that id a device, and run() starts the program under it
 * and collects its exit code and output. As root, run() first builds a copy of the program and its
 * companions that nobody can reach; otherwise it starts the program where it is.
 */
#include "unprivileged.h"

#include "seriallock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace unprivileged {

namespace {

// Serves as both user and group id in run().
constexpr uid_t nobody = 65534;

} // namespace

uid_t user()
{
    return ::geteuid() == 0 ? nobody : ::geteuid();
}

QString handOverDevice(const QString &device, mode_t mode)
{
    const QString stale = seriallock::removeStale(device);
    if (!stale.isEmpty())
        return stale;
    const QByteArray name = QFile::encodeName(device);
    const uid_t to = user();
    // The mode is set only if the change of owner succeeded, so errno belongs to the call that
    // failed.
    if (::chown(name.constData(), to, to) != 0 || ::chmod(name.constData(), mode) != 0)
        return QStringLiteral("cannot give %1 to user %2: %3")
            .arg(device)
            .arg(to)
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}

Outcome run(const QString &program, const QStringList &arguments, QProcessEnvironment environment,
            const QString &copyFolder, const QStringList &companions)
{
    Outcome outcome;
    QProcess process;
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) {
            outcome.trouble = QStringLiteral("setpriv (util-linux) is needed to drop root");
            return outcome;
        }
        const auto readExec = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                              | QFile::ReadOther | QFile::ExeOther;
        // The program goes into bin/, so that its companions' relative paths
        // stay inside the copy folder.
        const QDir programDir(QFileInfo(program).absolutePath());
        const QDir copyDir(QDir(copyFolder).filePath(QStringLiteral("bin")));
        const QString copy = copyDir.filePath(QFileInfo(program).fileName());
        QStringList files{program};
        QStringList copies{copy};
        for (const QString &companion : companions) {
            files.append(programDir.filePath(companion));
            // The companion's ".." is resolved in the text of the path:
            // "../lib/jorvel/jvdmodule.so" beside bin/ becomes lib/jorvel/jvdmodule.so in the copy
            // folder.
            copies.append(QDir::cleanPath(copyDir.filePath(companion)));
        }
        // To reach anything below a folder, a user needs the execute permission on it; without
        // this nobody could not even start the copy.
        if (!QFile::setPermissions(copyFolder, readExec | QFile::WriteOwner)) {
            outcome.trouble = QStringLiteral("cannot open %1 to nobody").arg(copyFolder);
            return outcome;
        }
        for (int i = 0; i < files.size(); ++i) {
            const QString folder = QFileInfo(copies.at(i)).absolutePath();
            // QFile::copy() refuses to overwrite, so a copy from an earlier run in the same folder
            // has to go first.
            QFile::remove(copies.at(i));
            if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, readExec | QFile::WriteOwner)
                || !QFile::copy(files.at(i), copies.at(i)) || !QFile::setPermissions(copies.at(i), readExec)) {
                outcome.trouble = QStringLiteral("cannot put %1 where nobody reaches it").arg(files.at(i));
                return outcome;
            }
        }
        // Qt wants a runtime folder of the user's own, with no one else let in.
        const QString runtime = QDir(copyFolder).filePath(QStringLiteral("runtime"));
        const QByteArray runtimeName = QFile::encodeName(runtime);
        // The owner is changed while this process is still root; nobody could not take over a
        // folder of root's by itself.
        if (!QDir().mkpath(runtime) || ::chown(runtimeName.constData(), nobody, nobody) != 0
            || ::chmod(runtimeName.constData(), 0700) != 0) {
            outcome.trouble = QStringLiteral("cannot make a runtime folder for nobody in %1").arg(copyFolder);
            return outcome;
        }
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        for (const char *name : {"XDG_CONFIG_HOME", "LSAN_OPTIONS"})
            environment.remove(QLatin1String(name));
        // Replaces whatever ASAN_OPTIONS held, and turns off only the leak check; other address
        // errors are still reported.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        environment.insert(QStringLiteral("HOME"), copyFolder);
        process.setProgram(setpriv);
        // setpriv replaces itself with the program, so the exit code read below is the program's
        // own. Clearing the groups drops those inherited from root, and "--" keeps the program's
        // arguments from being read as options of setpriv.
        process.setArguments(QStringList{QStringLiteral("--reuid=%1").arg(nobody),
                                         QStringLiteral("--regid=%1").arg(nobody), QStringLiteral("--clear-groups"),
                                         QStringLiteral("--"), copy}
                             + arguments);
    } else {
        process.setProgram(program);
        process.setArguments(arguments);
    }
    process.setProcessEnvironment(environment);
    process.start();
    // Covers a program that could not be started, one still running after 60 seconds and one that
    // crashed; in these cases the code stays -1. An exit code other than 0 is no trouble here and
    // is left to the caller to judge.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        outcome.trouble = QStringLiteral("%1 did not end by itself: %2").arg(program, process.errorString());
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    outcome.code = process.exitCode();
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

} // namespace unprivileged
