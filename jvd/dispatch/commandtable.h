#ifndef JVD_COMMANDTABLE_H
#define JVD_COMMANDTABLE_H

#include "cli.h"

#include <QString>
#include <QStringList>
#include <QVector>

class QTextStream;

/// The commands of the tool, as `jvd` dispatches to them and lists them.
namespace commandtable {

using Run = int (*)(const QStringList &arguments, QTextStream &out, QTextStream &err);

using Help = cli::CommandHelp (*)();

/// What a command needs beyond QtCore and the record layer. `jvd` itself
/// carries only what a Core command needs, so those start fast; the others
/// are in a module it loads for them.
enum class Needs {
    Core,
    Instrument,  ///< the serial link
    Drawing      ///< pages drawn with the plot, so a GUI application
};

struct Command
{
    const char *name;
    const char *summary;           ///< untranslated; one line in `jvd --help`
    Run run;                       ///< nullptr until the module provides it
    Help help;                     ///< its usage line, help and options; nullptr as run
    Needs needs;
};

/// Every command, in the order `jvd --help` lists them.
const QVector<Command> &all();

/// The command of that name; nullptr when there is none.
const Command *find(const QString &name);

/// Gives a command that is not a Core one its run and help, from the module
/// that holds it.
void provide(const char *name, Run run, Help help);

} // namespace commandtable

#endif
