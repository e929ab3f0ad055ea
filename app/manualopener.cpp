#include "manualopener.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The program Qt's own desktop services run on such desktops.
QString documentOpener()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
#else
    return QString();
#endif
}

} // namespace

ManualOpener::ManualOpener(QObject *parent, int watchMs) : QObject(parent), watchMs(watchMs) {}

ManualOpener::~ManualOpener()
{
    // An opener still running waits on the browser it started, which lives
    // on without it.
    for (QProcess *process : findChildren<QProcess *>()) {
        // Its end is no failure to report, least of all while the window goes.
        disconnect(process, nullptr, this, nullptr);
        process->kill();
        process->waitForFinished();
    }
}

void ManualOpener::open(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    const QString opener = documentOpener();
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(url))
            emit failed(path);
        return;
    }
    auto *process = new QProcess(this);
    // The browser inherits the opener's output: it must not write into a
    // pipe that ends with this program.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer started;
    started.start();
    connect(process, &QProcess::errorOccurred, this, [this, process, path](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        emit failed(path);
        process->deleteLater();
    });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process, path, started](int exitCode, QProcess::ExitStatus status) {
                const bool soon = started.elapsed() <= watchMs;
                process->deleteLater();
                if (soon && (status != QProcess::NormalExit || exitCode != 0))
                    emit failed(path);
            });
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
}
