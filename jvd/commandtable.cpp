/*
 * Holds the fixed list of commands and looks one up by name. all() builds the list on its first
 * call and it never changes afterwards, so the pointers that find returns into it stay valid while
 * the program runs. Each entry has its run and help functions filled in from the start.
 */
#include "commandtable.h"

#include "commands.h"

#include <QCoreApplication>

namespace commandtable {

const QVector<Command> &all()
{
    static const QVector<Command> commands = {
        {"info", QT_TRANSLATE_NOOP("jvd", "title, Vp, fault, cursors, distance and amplitudes of each file"),
         cmdInfo, infoHelp, false},
        {"csv", QT_TRANSLATE_NOOP("jvd", "the samples as CSV with their distances from cursor 1"), cmdCsv,
         csvHelp, false},
        {"vp", QT_TRANSLATE_NOOP("jvd", "the Vp that makes the cursor distance a known length"), cmdVp, vpHelp,
         false},
        {"reflections", QT_TRANSLATE_NOOP("jvd", "the launch pulse and the reflections found in the trace itself"),
         cmdReflections, reflectionsHelp, false},
        {"compare", QT_TRANSLATE_NOOP("jvd", "what changed on a cable since a baseline trace: reflections moved, new, gone"),
         cmdCompare, compareHelp, false},
        {"report", QT_TRANSLATE_NOOP("jvd", "one PDF or PNG page with the waveforms, cursors and readouts"),
         cmdReport, reportHelp, true},
        {"fetch", QT_TRANSLATE_NOOP("jvd", "every waveform of a range of registers from the instrument, one file each"),
         cmdFetch, fetchHelp, false},
    };
    return commands;
}

// Compares whole names, case included, so "Info" or "inf" finds nothing.
const Command *find(const QString &name)
{
    for (const Command &command : all()) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

} // namespace commandtable
