#ifndef JVD_OPTIONNAMES_H
#define JVD_OPTIONNAMES_H

#include <QString>

/// The names, without their dashes, of the options that more than one part
/// of jvd reads: written once, so that a command and the help it prints
/// cannot disagree.
namespace cli::optionname {

inline const QString vp = QStringLiteral("vp");
inline const QString vpError = QStringLiteral("vp-error");
inline const QString cable = QStringLiteral("cable");
inline const QString z0 = QStringLiteral("z0");
inline const QString save = QStringLiteral("save");
inline const QString length = QStringLiteral("length");

} // namespace cli::optionname

#endif
