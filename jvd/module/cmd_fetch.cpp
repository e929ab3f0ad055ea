/*
 * Carries out the fetch command from its words to its exit code. Words and ranges are checked
 * first, then registers whose files exist are dropped, then the folder is tried and the port
 * opened, so that a run which cannot succeed ends before a register is asked for. Fetcher does the
 * reading and reports each register by its index in toFetch; the handlers here turn that into
 * progress, counts and a record of what was written. After the run, that record yields the summary
 * and the command that continues the work.
 */
#include "cli.h"
#include "console.h"
#include "fetchcommand.h"
#include "fetcher.h"
#include "fetchplan.h"
#include "fetchprogress.h"
#include "guicommands.h"
#include "outputfolder.h"
#include "registerfiles.h"
#include "words.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QVector>

using jvd::tr;

namespace {

// Shared by the option table in fetchHelp() and the lookups in runFetch(), so both use one
// spelling.
const QString portOption = QStringLiteral("port");
const QString nvOption = QStringLiteral("nv");
const QString volOption = QStringLiteral("vol");
const QString outputOption = QStringLiteral("output");
const QString forceOption = QStringLiteral("force");

} // namespace

// Describes the options as data, which runFetch() hands to cli::Invocation together with the
// arguments. The trailing true on the two range options goes with their being allowed more than
// once, which runFetch() reads with values() instead of value(). QT_TRANSLATE_NOOP only marks a
// text for translation and leaves the literal as it is, while tr() translates at once. The limits,
// times and exit codes in the text are written out by hand, so a change to the behaviour has to be
// repeated here.
cli::CommandHelp fetchHelp()
{
    return {QStringLiteral("jvd fetch --port DEVICE [--nv RANGE] [--vol RANGE] -o DIR [--force]"),
            tr("Fetches waveforms from the instrument into the folder DIR, one file per register:\n"
               "nv001.jvd to nv255.jvd from the non-volatile memory, vol1.jvd to vol8.jvd from\n"
               "the volatile memory, each as the window's Save writes a waveform it retrieved\n"
               "(with the title \"Jorvel Title\"). The link works as the window's does: one command\n"
               "byte every 90 ms, a reply ends after 1500 ms of silence, and a refused reply is\n"
               "asked for again up to three times; each register has all three retries. A\n"
               "waveform takes about 4 s. The volatile registers come first, as the instrument\n"
               "loses them when it is switched off.\n"
               "\n"
               "A register whose file is already in DIR is skipped, so a run that stopped (Ctrl-C,\n"
               "an unplugged adapter, a flat battery) goes on when the same command is run again.\n"
               "Ctrl-C stops at once; every file in DIR is then complete. A run with --force\n"
               "that stops names the files it did not replace, still from an earlier fetch, and\n"
               "gives the command that fetches again exactly the registers it did not write.\n"),
            {{{QStringLiteral("p"), portOption}, QStringLiteral("DEVICE"),
              QT_TRANSLATE_NOOP("jvd", "the instrument's serial port, e.g. /dev/ttyUSB0 or COM3")},
             {{nvOption}, QStringLiteral("RANGE"),
              QT_TRANSLATE_NOOP("jvd", "non-volatile registers: one (7) or a range (1-255)"), true},
             {{volOption}, QStringLiteral("RANGE"),
              QT_TRANSLATE_NOOP("jvd", "volatile registers: one (3) or a range (1-8)\n"
                                       "at least one of the two; each may be given more than once"), true},
             {{QStringLiteral("o"), outputOption}, QStringLiteral("DIR"),
              QT_TRANSLATE_NOOP("jvd", "the folder for the files, made with its missing parents and\n"
                                       "removed again when no file is written into it")},
             {{forceOption}, QString(),
              QT_TRANSLATE_NOOP("jvd", "fetch registers whose files exist again, replacing them")}},
            tr("\n"
               "Progress goes to standard error: on a terminal one line with a bar, the register,\n"
               "done/total, elapsed and remaining time; otherwise one line per register. At the\n"
               "end it says how many waveforms were fetched, skipped and failed, and names each\n"
               "failed register with its message, e.g. \"NV Slot: 12: Communication Error: 0\".\n"
               "\n"
               "Exit codes:\n"
               "  0    every register was fetched or skipped\n"
               "  1    nothing was fetched: DIR cannot be made or written, or the port cannot\n"
               "       be opened (with the reason); DIR is made and a file written into it\n"
               "       before the port is opened\n"
               "  2    a wrong option or value, such as a bad range\n"
               "  3    some registers failed, or the run stopped early because the port went away\n"
               "       or a file could not be written\n"
               "  130  stopped by Ctrl-C\n")};
}

namespace {

/// Every register of the option's ranges; false with the reason when one is bad.
bool registersOf(const QStringList &ranges, int highest, QList<int> *registers, QString *error)
{
    // Stops at the first bad range and may leave earlier ones in the list, which the caller then
    // does not use. Overlapping ranges append a register twice: 1-3 and 2-4 give 1, 2, 3, 2, 3, 4.
    for (const QString &range : ranges) {
        int first = 0, last = 0;
        if (!fetchplan::parseRange(range, highest, &first, &last, error))
            return false;
        for (int r = first; r <= last; ++r)
            registers->append(r);
    }
    return true;
}

} // namespace

int runFetch(const QStringList &arguments, QTextStream &out, QTextStream &err, const FetchSettings &settings)
{
    const cli::Invocation call(fetchHelp(), arguments, out, err);
    // A value here is already the exit code, so the command ends before it looks at its own
    // options.
    if (const auto stop = call.stop())
        return *stop;
    if (!call.operands().isEmpty())
        return call.usageError(tr("unexpected argument '%1'").arg(call.operands().constFirst()));
    // An empty value, as from --port "", counts as no port at all; the folder below is treated the
    // same way.
    if (!call.isSet(portOption) || call.value(portOption).isEmpty())
        return call.usageError(tr("no port given (--port)"));
    if (!call.isSet(outputOption) || call.value(outputOption).isEmpty())
        return call.usageError(tr("no folder given (-o)"));
    if (!call.isSet(nvOption) && !call.isSet(volOption))
        return call.usageError(tr("no registers given (--nv, --vol)"));

    QList<int> nonVolatile, volatileRegisters;
    QString badRange;
    // The non-volatile ranges are read first and the || stops at a failure, so badRange holds the
    // reason for the first bad range only.
    if (!registersOf(call.values(nvOption), commandframing::highestNonVolatile, &nonVolatile, &badRange)
        || !registersOf(call.values(volOption), commandframing::highestVolatile, &volatileRegisters, &badRange))
        return call.usageError(badRange);

    const QString folder = call.value(outputOption);
    // For messages only; file paths and the suggested command use the folder as it was given.
    const QString nativeFolder = QDir::toNativeSeparators(folder);
    const QList<registerfiles::Slot> wanted = registerfiles::slotsOf(nonVolatile, volatileRegisters);
    QList<registerfiles::Slot> toFetch;
    for (const registerfiles::Slot &slot : wanted) {
        // Only the file's existence counts, not its content. This is what lets a stopped run go
        // on, and it relies on a file being there only once its waveform is written.
        if (call.isSet(forceOption) || !QFileInfo::exists(QDir(folder).filePath(registerfiles::fileName(slot))))
            toFetch.append(slot);
    }
    const int skipped = wanted.size() - toFetch.size();
    // Returns before the folder is tried or the port opened, so this works with no instrument
    // connected.
    if (toFetch.isEmpty()) {
        cli::report(wanted.size() == 1
                        ? tr("nothing to fetch: the register's file is in %1 (--force fetches it again)").arg(nativeFolder)
                        : tr("nothing to fetch: the files of all %1 registers are in %2 (--force fetches them again)")
                              .arg(QString::number(wanted.size()), nativeFolder),
                    err);
        return ExitSuccess;
    }
    // Known before the port is opened, rather than once a waveform has come in.
    OutputFolder output(folder);
    QString folderProblem;
    // output has to live until this function returns: its destructor removes the folders made here
    // that are still empty, so the returns below need no clean-up of their own.
    if (!output.prepare(&folderProblem)) {
        cli::report(folderProblem, err);
        return FetchNothingStarted;
    }

    // Set up before the port is opened and kept until the return. Fetcher asks caught() every 50
    // ms during the run and leaves its loop when it says true, so Ctrl-C still leads to the
    // summary and the advice below.
    const console::InterruptCatcher interruptCatcher;
    Fetcher fetcher(settings.byteMs, settings.silenceMs, &console::InterruptCatcher::caught);
    QString reason;
    // Leaving here also takes away the folders prepare() made, as nothing has been written into
    // them.
    if (!fetcher.open(call.value(portOption), &reason)) {
        cli::report(QCoreApplication::translate("jv_Comm", "Unable to Open Serial Port") + QLatin1String(": ")
                        + reason, err);
        return FetchNothingStarted;
    }

    // Figures as text and one arg() for all, so that no marker in the
    // folder's name is taken for one of the message's own.
    const QString fetching = toFetch.size() == 1
                                 ? tr("fetching 1 register into %1").arg(nativeFolder)
                                 : tr("fetching %1 registers into %2").arg(QString::number(toFetch.size()), nativeFolder);
    if (skipped > 0)
        cli::report(skipped == 1 ? tr("%1; 1 skipped, its file is there").arg(fetching)
                                 : tr("%1; %2 skipped, their files are there").arg(fetching, QString::number(skipped)),
                    err);
    else
        cli::report(fetching, err);

    // Counts only what is to be fetched; skipped registers are in neither the bar nor the
    // estimate.
    FetchProgress progress(err, settings.terminal, toFetch.size());
    // Indexed like toFetch. The index in Fetcher's signals is a position in the list passed to
    // run(), so that has to be this same list, unchanged.
    QVector<bool> written(toFetch.size(), false);
    int fetched = 0;
    QStringList failures;
    // The handlers hold references to locals, some of which are destroyed before fetcher. That
    // works because Fetcher emits these signals only while run() is executing.
    QObject::connect(&fetcher, &Fetcher::started, [&](int i) {
        progress.started(fetchplan::slotName(toFetch.at(i)));
    });
    QObject::connect(&fetcher, &Fetcher::fetched, [&](int i, const QString &path) {
        ++fetched;
        // Fetcher emits this signal after the file has been written, so true means the register's
        // file comes from this run.
        written[i] = true;
        progress.fetched(fetchplan::slotName(toFetch.at(i)), QDir::toNativeSeparators(path));
    });
    QObject::connect(&fetcher, &Fetcher::failed, [&](int i, const QString &message) {
        const QString name = fetchplan::slotName(toFetch.at(i));
        // written stays false for this register, which puts it among those to fetch again.
        failures.append(tr("%1: %2").arg(name, message));
        progress.failed(name, message);
    });

    // Blocks in an event loop of its own until the registers are done or the run stops; the
    // progress line's ticker runs on that loop too.
    const Fetcher::Stop stop = fetcher.run(toFetch, folder);
    // Ends the line being rewritten before the reports below go to the same stream.
    progress.close();

    switch (stop) {
    // Means that the end of the list was reached, not that each register succeeded; failures are
    // counted separately.
    case Fetcher::Stop::Completed:
        break;
    case Fetcher::Stop::Interrupted:
        cli::report(tr("interrupted"), err);
        break;
    case Fetcher::Stop::PortLost:
        cli::report(tr("the port went away and cannot be opened again: %1").arg(fetcher.stopReason()), err);
        break;
    case Fetcher::Stop::WriteFailed:
        // The reason is a whole message that already names the file.
        cli::report(fetcher.stopReason(), err);
        break;
    }
    // What neither arrived nor failed: of 10 registers, 6 fetched and 1 failed leave 3. The
    // register under way at an interrupt, or whose file could not be written, is counted here; the
    // one during which the port was lost is counted as failed.
    const int notFetched = toFetch.size() - fetched - failures.size();
    QString summary = tr("fetched %1, skipped %2, failed %3").arg(fetched).arg(skipped).arg(failures.size());
    if (notFetched > 0)
        summary += tr(", not fetched %1").arg(notFetched);
    cli::report(summary, err);
    for (const QString &failure : qAsConst(failures))
        err << "  " << failure << '\n';
    // Decided by the counts and not by stop, so an interrupt that comes after the last file was
    // written still ends in success.
    if (failures.isEmpty() && notFetched == 0) {
        err.flush();
        return ExitSuccess;
    }
    // Holds the failed and the unreached registers alike. Keeping the order of toFetch leaves
    // neighbours side by side, which rangeWords() needs to join them into ranges.
    QList<registerfiles::Slot> notWritten;
    for (int i = 0; i < toFetch.size(); ++i) {
        if (!written.at(i))
            notWritten.append(toFetch.at(i));
    }
    // A register this run did not write keeps whatever file it had: with
    // --force, one of an earlier fetch that the same command run again
    // would skip.
    QStringList earlier;
    // Without --force the run began with registers that had no file, so this normally finds
    // something only with --force.
    for (const registerfiles::Slot &slot : qAsConst(notWritten)) {
        const QString file = registerfiles::fileName(slot);
        if (QFileInfo::exists(QDir(folder).filePath(file)))
            earlier.append(tr("%1: %2").arg(fetchplan::slotName(slot), file));
    }
    if (!earlier.isEmpty()) {
        cli::report(earlier.size() == 1
                        ? tr("still from an earlier fetch, this file in %1 was not replaced:").arg(nativeFolder)
                        : tr("still from an earlier fetch, these files in %1 were not replaced:").arg(nativeFolder),
                    err);
        for (const QString &line : qAsConst(earlier))
            err << "  " << line << '\n';
    }
    // The same command with --force would fetch every register again, so the suggested one names
    // only those left: with NV 4 failed and NV 8 to 10 not reached it holds "--nv 4 --nv 8-10".
    // "fetch" is given as a word because commandLine() adds only "jvd".
    if (call.isSet(forceOption)) {
        const QStringList again = QStringList{QStringLiteral("fetch"), QStringLiteral("--port"), call.value(portOption)}
                                  + fetchplan::rangeWords(notWritten)
                                  + QStringList{QStringLiteral("-o"), folder, QStringLiteral("--force")};
        err << (notWritten.size() == 1 ? tr("To fetch the register this run did not write, run:\n  %1\n")
                                       : tr("To fetch the registers this run did not write, run:\n  %1\n"))
                   .arg(fetchplan::commandLine(again));
    } else {
        // Here the check for existing files narrows the work, so the arguments can be repeated
        // unchanged.
        err << tr("To go on, run the same command again; it skips the files already in %1:\n  %2\n")
                   .arg(nativeFolder, fetchplan::commandLine(arguments));
    }
    err.flush();
    // An interrupt has a code of its own, even when registers failed before it; failed registers,
    // a lost port and a failed write share the other.
    return stop == Fetcher::Stop::Interrupted ? FetchInterrupted : FetchIncomplete;
}

// Runs the command with the default link times from FetchSettings and finds out only whether
// standard error is a terminal. runFetch() takes both from its settings, so a caller can run it
// with other times or another kind of output.
int cmdFetch(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    FetchSettings settings;
    settings.terminal = console::standardErrorIsTerminal();
    return runFetch(arguments, out, err, settings);
}
