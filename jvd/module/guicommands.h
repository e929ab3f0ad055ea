#ifndef JVD_GUICOMMANDS_H
#define JVD_GUICOMMANDS_H

#include "cli.h"

#include <QStringList>

class QTextStream;

/// The commands that draw or talk to the instrument, kept out of the `jvd`
/// program so that it loads QtCore alone; they run as the commands of
/// commands.h do.
int cmdReport(const QStringList &arguments, QTextStream &out, QTextStream &err);
int cmdFetch(const QStringList &arguments, QTextStream &out, QTextStream &err);
cli::CommandHelp reportHelp();
cli::CommandHelp fetchHelp();

namespace guicommands {

/// Fills in their run and help in the command table.
void provide();

} // namespace guicommands

#endif
