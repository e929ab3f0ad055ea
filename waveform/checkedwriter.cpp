#include "checkedwriter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

namespace checkedwriter {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("checkedwriter", text);
}

bool fail(QString *errorText, const QString &reason)
{
    if (errorText)
        *errorText = reason;
    return false;
}

} // namespace

bool writeFile(const QString &path, const QByteArray &bytes, QString *errorText)
{
    if (path.isEmpty())
        return fail(errorText, tr("No file name given"));
    // QSaveFile's own text for this case names the file; the caller does that.
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isDir() && !existing.isWritable())
        return fail(errorText, tr("The existing file is not writable"));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(errorText, file.errorString());
    // A record smaller than the save file's buffer reaches the disk only when
    // the buffer is flushed; Qt 5's commit() flushes it but drops a failure
    // there and renames the cut temporary file over the old one. Flushing
    // here first catches that failure while it can still be cancelled.
    if (file.write(bytes) != bytes.size() || !file.flush()
        || file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(errorText, reason);
    }
    if (!file.commit())
        return fail(errorText, file.errorString());
    return true;
}

} // namespace checkedwriter
