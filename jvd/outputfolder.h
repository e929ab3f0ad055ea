#ifndef JVD_OUTPUTFOLDER_H
#define JVD_OUTPUTFOLDER_H

#include <QString>

/// The folder a command writes its files into, made with its missing
/// parents when the first file goes in.
namespace outputfolder {

/// What stands in the way of making `folder` and writing files into it, as a
/// whole message ("cannot make the folder a/b: a is a file, not a folder");
/// empty when nothing does. Looks only: makes and writes nothing.
QString problem(const QString &folder);

/// Makes `folder` with its missing parents; true when it is there already.
/// False with the message when it cannot be made.
bool make(const QString &folder, QString *message);

} // namespace outputfolder

#endif
