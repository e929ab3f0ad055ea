#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace unprivileged {

namespace {

constexpr uid_t nobody = 65534;

} // namespace

uid_t user()
{
    return ::geteuid() == 0 ? nobody : ::geteuid();
}

Outcome run(const QString &program, const QStringList &arguments, QProcessEnvironment environment,
            const QString &copyFolder)
{
    Outcome outcome;
    QProcess process;
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) {
            outcome.trouble = QStringLiteral("setpriv (util-linux) is needed to drop root");
            return outcome;
        }
        const QString copy = QDir(copyFolder).filePath(QFileInfo(program).fileName());
        const auto readExec = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                              | QFile::ReadOther | QFile::ExeOther;
        QFile::remove(copy);
        if (!QFile::copy(program, copy) || !QFile::setPermissions(copy, readExec)
            || !QFile::setPermissions(copyFolder, readExec | QFile::WriteOwner)) {
            outcome.trouble = QStringLiteral("cannot put %1 where nobody reaches it").arg(program);
            return outcome;
        }
        // Qt wants a runtime folder of the user's own, with no one else let in.
        const QString runtime = QDir(copyFolder).filePath(QStringLiteral("runtime"));
        const QByteArray runtimeName = QFile::encodeName(runtime);
        if (!QDir().mkpath(runtime) || ::chown(runtimeName.constData(), nobody, nobody) != 0
            || ::chmod(runtimeName.constData(), 0700) != 0) {
            outcome.trouble = QStringLiteral("cannot make a runtime folder for nobody in %1").arg(copyFolder);
            return outcome;
        }
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        for (const char *name : {"XDG_CONFIG_HOME", "LSAN_OPTIONS"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        environment.insert(QStringLiteral("HOME"), copyFolder);
        process.setProgram(setpriv);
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
