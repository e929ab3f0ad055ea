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

struct Command
{
    const char *name;
    const char *summary;           ///< untranslated; one line in `jvd --help`
    Run run;
    cli::CommandHelp (*help)();    ///< its usage line, help and options
    bool needsGui;                 ///< draws pages, so needs more than a QCoreApplication
};

/// Every command, in the order `jvd --help` lists them.
const QVector<Command> &all();

/// The command of that name; nullptr when there is none.
const Command *find(const QString &name);

} // namespace commandtable

#endif
