#ifndef OPTIONCOMPLAINT_H
#define OPTIONCOMPLAINT_H

#include <QString>
#include <QStringList>

class QCommandLineParser;

/// Why a parser refused a command line, in the programs' own style (lower
/// case, no full stop): an unknown option named with its dashes as it was
/// typed ("unknown option '--bogus'", "unknown options '--a', '-x'"), where
/// Qt names it bare; any other complaint in Qt's words.
QString optionComplaint(const QCommandLineParser &parser, const QStringList &arguments);

#endif
