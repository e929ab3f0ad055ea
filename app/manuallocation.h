#ifndef MANUALLOCATION_H
#define MANUALLOCATION_H

#include <QString>

namespace manuallocation {

/// Where the installed manual lies, seen from the folder of the program.
QString installedFromProgram();

/// The document "Software Manual" opens, as an absolute path: a
/// "Jorvel_Manual.doc" in the working directory when there is one, else the
/// manual installed beside the program, else `sourceManual` (the copy in the
/// source tree, for a program run from its build folder). When none of them
/// exists it is the .doc path, which the desktop then fails to open as before.
QString locate(const QString &workingDirectory, const QString &programDirectory,
               const QString &sourceManual);

} // namespace manuallocation

#endif
