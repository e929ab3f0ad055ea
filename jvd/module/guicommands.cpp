/*
 * Enters the run and help functions of two commands in the command table.
 */
#include "guicommands.h"

#include "commands.h"
#include "commandtable.h"

namespace guicommands {

void provide()
{
    commandtable::provide("report", cmdReport, reportHelp);
    commandtable::provide("fetch", cmdFetch, fetchHelp);
}

} // namespace guicommands
