#include "runtimefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

RuntimeFolder::RuntimeFolder()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    QString parent = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!QFileInfo(parent).isDir())
        parent = QDir::homePath();
    // Made with no one else let in, as a runtime folder must be.
    auto folder = std::make_unique<QTemporaryDir>(QDir(parent).filePath(QStringLiteral(".jvd-runtime-XXXXXX")));
    // A home folder of another user's (HOME kept by sudo) is not this user's to use.
    if (!folder->isValid() || QFileInfo(folder->path()).ownerId() != QFileInfo(parent).ownerId())
        return;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder->path()));
    made = std::move(folder);
#endif
}

RuntimeFolder::~RuntimeFolder()
{
    if (made)
        qunsetenv("XDG_RUNTIME_DIR");
}
