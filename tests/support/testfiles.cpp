/*
 * Reads and writes whole files for tests and lays out a folder in which a writer must fail.
 * refusedPathRows() gives relative paths, pathFor() turns each into a path inside a
 * RefusedPathFolder, and changes() then compares the folder with what the constructor put there.
 * The rows and the constructor must agree on the names "old.jvd" and "folder".
 */
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace testfiles {

namespace {

const QByteArray oldBytes("1\n2\n\n<Title>old");

} // namespace

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The flush pushes buffered bytes out, so an error that shows only then still gives false.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QStringList entries(const QString &folder)
{
    // QDir leaves out broken links and special files unless System is given.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

void refusedPathRows()
{
    QTest::addColumn<QString>("relativePath");

    QTest::newRow("folder does not exist") << QStringLiteral("missing/wave.jvd");
    QTest::newRow("parent is a regular file") << QStringLiteral("old.jvd/wave.jvd");
    QTest::newRow("path is a folder") << QStringLiteral("folder");
    QTest::newRow("empty path") << QString();
}

RefusedPathFolder::RefusedPathFolder()
{
    if (!dir.isValid())
        error = dir.errorString();
    else if (!writeBytes(dir.filePath(QStringLiteral("old.jvd")), oldBytes))
        error = QStringLiteral("cannot write old.jvd in ") + dir.path();
    else if (!QDir(dir.path()).mkdir(QStringLiteral("folder")))
        error = QStringLiteral("cannot make a folder in ") + dir.path();
}

QString RefusedPathFolder::pathFor(const QString &relativePath) const
{
    // QDir-style joining would turn an empty path into one inside the folder, and the row for it
    // would test something else.
    return relativePath.isEmpty() ? QString() : dir.filePath(relativePath);
}

QString RefusedPathFolder::changes() const
{
    QStringList changed;
    const QStringList found = entries(dir.path());
    // entries() sorts its names, so this list must be in sorted order as well.
    if (found != QStringList{QStringLiteral("folder"), QStringLiteral("old.jvd")})
        changed << QStringLiteral("the folder holds %1").arg(found.join(QLatin1String(", ")));
    const QByteArray old = readAll(dir.filePath(QStringLiteral("old.jvd")));
    if (old != oldBytes)
        changed << QStringLiteral("old.jvd holds '%1'").arg(QString::fromLatin1(old.left(60)));
    const QStringList inFolder = entries(dir.filePath(QStringLiteral("folder")));
    if (!inFolder.isEmpty())
        changed << QStringLiteral("\"folder\" holds %1").arg(inFolder.join(QLatin1String(", ")));
    return changed.join(QLatin1String("; "));
}

} // namespace testfiles
