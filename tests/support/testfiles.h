#ifndef TESTFILES_H
#define TESTFILES_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

/// Whole files read and written by tests, and the paths a writer must refuse.
namespace testfiles {

/// The file's bytes; empty when it cannot be read.
QByteArray readAll(const QString &path);

/// Writes `bytes` as the whole file; false when any of them did not reach it.
bool writeBytes(const QString &path, const QByteArray &bytes);

/// Everything in the folder, hidden files and left-over temporary files
/// included, sorted.
QStringList entries(const QString &folder);

/// Rows of paths no file can be written to, for a writer's test: the column
/// "relativePath", a path inside a RefusedPathFolder (empty for the empty
/// path). Root may write anywhere, so the failures come from the paths
/// themselves.
void refusedPathRows();

/// A fresh folder laid out for the refused paths: a file "old.jvd" and an
/// empty folder "folder", both of which a refused write must leave alone.
class RefusedPathFolder
{
public:
    RefusedPathFolder();

    /// False when the folder could not be laid out; errorString() says why.
    bool isReady() const { return error.isEmpty(); }
    QString errorString() const { return error; }

    QString path() const { return dir.path(); }
    /// The path a refusedPathRows() row names here.
    QString pathFor(const QString &relativePath) const;
    /// What has changed in the folder since it was laid out; empty when nothing has.
    QString changes() const;

private:
    QTemporaryDir dir;
    QString error;
};

} // namespace testfiles

#endif
