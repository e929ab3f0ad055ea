#include "outputfolder.h"

#include "cli.h"
#include "words.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

using jvd::tr;

namespace {

/// A path as the user wrote it, or the current folder in full for ".".
QString folderName(const QString &path)
{
    return QDir::toNativeSeparators(path == QLatin1String(".") ? QDir::currentPath() : path);
}

/// The folder's permission bits keep this user from making files in it.
/// On a read-only mount they say no as well, but the mount is the reason.
bool barred(const QFileInfo &folder)
{
    return !(folder.isWritable() && folder.isExecutable()) && !QStorageInfo(folder.absoluteFilePath()).isReadOnly();
}

/// What the path shows standing in the way of making `folder` and writing
/// into it, as a whole message, read as the user wrote the path so that it
/// names what the user named; empty when the path shows nothing.
QString inTheWay(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.exists()) {
        if (!info.isDir())
            return tr("cannot write into %1: it is a file, not a folder").arg(folderName(folder));
        if (barred(info))
            return tr("cannot write into the folder %1: no permission").arg(folderName(folder));
        return QString();
    }
    // The nearest part of the path that is there decides.
    QString path = QDir::cleanPath(folder);
    for (;;) {
        const QFileInfo part(path);
        if (part.isSymLink() && !part.exists())
            return tr("cannot make the folder %1: %2 is a link to something that is not there")
                .arg(folderName(folder), folderName(path));
        if (part.exists()) {
            if (!part.isDir())
                return tr("cannot make the folder %1: %2 is a file, not a folder").arg(folderName(folder), folderName(path));
            if (barred(part))
                return tr("cannot make the folder %1: no permission to make a folder in %2")
                    .arg(folderName(folder), folderName(path));
            return QString();
        }
        const QString parent = part.path();
        if (parent == path)
            return QString();
        path = parent;
    }
}

/// The system's reason for not making a folder in `parent`, learnt by
/// making one there; empty when that works.
QString folderRefusal(const QString &parent)
{
    const QTemporaryDir trial(QDir(parent).filePath(QStringLiteral(".jvd-trial-XXXXXX")));
    return trial.isValid() ? QString() : trial.errorString();
}

} // namespace

OutputFolder::OutputFolder(const QString &path)
    : folder(path)
{
}

OutputFolder::~OutputFolder()
{
    removeMade();
}

bool OutputFolder::prepare(QString *message)
{
    // One folder at a time from the nearest one that is there, so that the
    // ones this run made are known.
    QStringList missing;
    for (QString path = QDir::cleanPath(folder); !QFileInfo::exists(path);) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    for (const QString &path : qAsConst(missing)) {
        if (!QDir().mkdir(path)) {
            *message = inTheWay(folder);
            if (message->isEmpty()) {
                const QString reason = folderRefusal(QFileInfo(path).path());
                *message = reason.isEmpty() ? tr("cannot make the folder %1").arg(folderName(folder))
                                            : tr("cannot make the folder %1: %2").arg(folderName(folder), reason);
            }
            removeMade();
            return false;
        }
        made.append(path);
    }
    // The permission bits are not the last word: root passes them on a
    // folder no one may write into, such as /proc.
    bool written = false;
    QString refusal;
    {
        // Gone with this block, before any folder made for it.
        QTemporaryFile trial(QDir(folder).filePath(QStringLiteral(".jvd-trial-XXXXXX")));
        const QByteArray bytes("jvd: a trial file, removed at once\n");
        written = QFileInfo(folder).isDir() && trial.open() && trial.write(bytes) == bytes.size() && trial.flush();
        refusal = trial.errorString();
    }
    if (written)
        return true;
    *message = inTheWay(folder);
    if (message->isEmpty())
        *message = tr("cannot write into the folder %1: %2").arg(folderName(folder), refusal);
    removeMade();
    return false;
}

void OutputFolder::removeMade()
{
    // Only an empty folder can be removed: whatever went into one keeps it.
    while (!made.isEmpty())
        QDir().rmdir(made.takeLast());
}
