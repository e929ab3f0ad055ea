#include "outputfolder.h"

#include "words.h"

#include <QDir>
#include <QFileInfo>

namespace outputfolder {

using jvd::tr;

namespace {

/// A path as the user wrote it, or the current folder in full for ".".
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path == QLatin1String(".") ? QDir::currentPath() : path);
}

/// Files can be made in the folder: it may be written and entered.
bool open(const QFileInfo &folder)
{
    return folder.isWritable() && folder.isExecutable();
}

} // namespace

QString problem(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.exists()) {
        if (!info.isDir())
            return tr("cannot write into %1: it is a file, not a folder").arg(shown(folder));
        if (!open(info))
            return tr("cannot write into the folder %1: no permission").arg(shown(folder));
        return QString();
    }
    // The nearest part of the path that is there decides, read as the user
    // wrote the path, so the message names what the user named.
    QString path = QDir::cleanPath(folder);
    for (;;) {
        const QString parent = QFileInfo(path).path();
        const QFileInfo part(path);
        if (part.isSymLink() && !part.exists())
            return tr("cannot make the folder %1: %2 is a link to something that is not there")
                .arg(shown(folder), shown(path));
        if (part.exists()) {
            if (!part.isDir())
                return tr("cannot make the folder %1: %2 is a file, not a folder").arg(shown(folder), shown(path));
            if (!open(part))
                return tr("cannot make the folder %1: no permission to make a folder in %2")
                    .arg(shown(folder), shown(path));
            return QString();
        }
        if (parent == path)
            return QString();
        path = parent;
    }
}

bool make(const QString &folder, QString *message)
{
    if (QDir().mkpath(folder) && QFileInfo(folder).isDir())
        return true;
    *message = problem(folder);
    if (message->isEmpty())
        *message = tr("cannot make the folder %1").arg(shown(folder));
    return false;
}

} // namespace outputfolder
