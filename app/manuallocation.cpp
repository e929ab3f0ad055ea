/*
 * Finds the manual by testing a short list of paths in order of precedence; the first that is an
 * existing file wins.
 */
#include "manuallocation.h"

#include <QDir>
#include <QFileInfo>

namespace manuallocation {

QString installedFromProgram()
{
    return QStringLiteral(JORVEL_MANUAL_FROM_PROGRAM);
}

QString locate(const QString &workingDirectory, const QString &programDirectory,
               const QString &sourceManual)
{
    const QString document = QDir(workingDirectory).absoluteFilePath(QStringLiteral("Jorvel_Manual.doc"));
    const QString installed =
        QDir::cleanPath(QDir(programDirectory).absoluteFilePath(installedFromProgram()));
    // An empty sourceManual is skipped, and isFile() refuses a folder that bears the manual's
    // name.
    for (const QString &candidate : {document, installed, sourceManual}) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isFile())
            return candidate;
    }
    return document;
}

} // namespace manuallocation
