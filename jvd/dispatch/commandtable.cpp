/*
 * Keeps the list of commands, some of which get their functions only later. table() owns the one
 * list; all() and find give read-only access to it, and provide writes run and help into an
 * existing entry. The drawing and instrument commands start with both empty, so they are listed
 * and found before they can run, and a caller has to test run before calling it.
 */
#include "commandtable.h"

#include "commands.h"

namespace commandtable {

namespace {

QVector<Command> &table()
{
    // Entries are changed in place and none is added or removed, so a pointer from find stays
    // valid and shows what provide fills in later.
    static QVector<Command> commands = {
        {"info", QT_TRANSLATE_NOOP("jvd", "title, Vp, fault, cursors, distance and amplitudes of each file"),
         cmdInfo, infoHelp, Needs::Core},
        {"csv", QT_TRANSLATE_NOOP("jvd", "the samples as CSV with their distances from cursor 1"), cmdCsv,
         csvHelp, Needs::Core},
        {"vp", QT_TRANSLATE_NOOP("jvd", "the Vp that makes the cursor distance a known length"), cmdVp, vpHelp,
         Needs::Core},
        {"cables", QT_TRANSLATE_NOOP("jvd", "the cables saved by jvd vp and jvd locate --save, their Vp for --cable NAME"),
         cmdCables, cablesHelp, Needs::Core},
        {"reflections", QT_TRANSLATE_NOOP("jvd", "the launch pulse and the reflections found in the trace itself"),
         cmdReflections, reflectionsHelp, Needs::Core},
        {"compare", QT_TRANSLATE_NOOP("jvd", "what changed on a cable since a baseline trace: reflections moved, new, gone"),
         cmdCompare, compareHelp, Needs::Core},
        {"report", QT_TRANSLATE_NOOP("jvd", "one PDF or PNG page with the waveforms, cursors and readouts"),
         nullptr, nullptr, Needs::Drawing},
        {"fetch", QT_TRANSLATE_NOOP("jvd", "every waveform of a range of registers from the instrument, one file each"),
         nullptr, nullptr, Needs::Instrument},
        {"index", QT_TRANSLATE_NOOP("jvd", "one HTML page of every waveform in a folder, for any browser"),
         cmdIndex, indexHelp, Needs::Core},
        {"locate", QT_TRANSLATE_NOOP("jvd", "a fault from both ends of a cable of known length, and its true Vp"),
         cmdLocate, locateHelp, Needs::Core},
    };
    return commands;
}

} // namespace

const QVector<Command> &all()
{
    return table();
}

const Command *find(const QString &name)
{
    for (const Command &command : all()) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

// Has to be called before the command is dispatched, or run is still nullptr then. The name must
// equal the table's, case included; with no match the table stays as it is.
void provide(const char *name, Run run, Help help)
{
    for (Command &command : table()) {
        if (qstrcmp(name, command.name) == 0) {
            command.run = run;
            command.help = help;
        }
    }
}

} // namespace commandtable
