#ifndef CHECKEDWRITER_H
#define CHECKEDWRITER_H

#include <QByteArray>
#include <QString>

/// The one way the program writes a file: all of it or nothing.
namespace checkedwriter {

/// Writes bytes to path through a QSaveFile: every write and a flush are checked before
/// commit(); on any error the write is cancelled (cancelWriting()) so an earlier file of that
/// name stays byte for byte as it was. False with a reason (file name not included) when it failed.
bool writeFile(const QString &path, const QByteArray &bytes, QString *errorText);

} // namespace checkedwriter

#endif
