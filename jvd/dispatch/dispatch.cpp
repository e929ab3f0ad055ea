/*
 * Routes the first word of the command line: the help and version options are answered here, a
 * name in the command table goes to that command's function, and anything else is a usage error.
 * run makes the two output streams, hands them on with the full argument list, and returns the
 * command's exit code as its own.
 */
#include "dispatch.h"

#include "commands.h"
#include "commandtable.h"
#include "words.h"

#include <QTextStream>

#include <cstdio>

using jvd::tr;

namespace {

void writeHelp(QTextStream &stream)
{
    stream << tr("usage: jvd COMMAND [OPTION...] [FILE...]\n"
                 "       jvd COMMAND --help\n"
                 "       jvd --help | --version\n"
                 "\n"
                 "Reads Jorvel waveform files (.jvd) and fetches them from the instrument. Results\n"
                 "go to standard output, messages to standard error; numbers always have a point\n"
                 "as decimal separator.\n"
                 "\n"
                 "Commands:\n");
    // 13 is two more than the 11 letters of "reflections", the longest name, so each summary has a
    // gap before it.
    for (const commandtable::Command &command : commandtable::all())
        stream << "  " << QString::fromLatin1(command.name).leftJustified(13) << tr(command.summary) << '\n';
    stream << tr("\n"
                 "Exit codes:\n"
                 "  0  success\n"
                 "  1  a file could not be read or written, is not a waveform file, or its\n"
                 "     stored values give no answer; the other files are still handled\n"
                 "  2  a wrong command, option or value\n"
                 "  vp, fetch, compare and locate have codes of their own: jvd vp --help,\n"
                 "  jvd fetch --help, jvd compare --help, jvd locate --help\n");
}

} // namespace

namespace dispatch {

int run(const QStringList &arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Before Qt 6 a text stream encodes in the locale's codec, which may lack the plus-minus and
    // ohm signs; Qt 6 uses UTF-8 by default.
    out.setCodec("UTF-8");
    err.setCodec("UTF-8");
#endif

    // value(0) gives an empty string for an empty list, where at(0) would be out of range; that
    // case ends at "no command given".
    const QString first = arguments.value(0);
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        writeHelp(out);
        return ExitSuccess;
    }
    if (first == QLatin1String("--version")) {
        out << "jvd " << JORVEL_VERSION << '\n';
        return ExitSuccess;
    }
    if (const commandtable::Command *command = commandtable::find(first)) {
        // Empty for a command whose module has not provided it, as report and fetch start out; the
        // table still finds those names, so they do not count as unknown.
        if (command->run)
            return command->run(arguments, out, err);
        err << tr("jvd: the command '%1' is not part of this program\n").arg(first);
        return ExitFileError;
    }
    if (first.isEmpty())
        err << tr("jvd: no command given\n");
    else
        err << tr("jvd: unknown command '%1'\n").arg(first);
    writeHelp(err);
    return ExitUsage;
}

} // namespace dispatch
