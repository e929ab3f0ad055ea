/*
 * Runs the command that draws up to eight waveform files, or a fault located from both ends, on
 * one PDF or PNG page. cmdReport checks the command line, then either hands over to reportTwoEnds
 * or loads the files itself in the order given. Both ways fill a reportpage::Content and end in
 * writePage, which renders the page in memory before the output file is touched. The first
 * waveform that loads supplies the page's defaults and the trace a baseline is compared with;
 * later ones add only their trace. The exit code can report a file error even when a page was
 * written.
 */
#include "argparse.h"
#include "cableoptions.h"
#include "checkedwriter.h"
#include "cli.h"
#include "guicommands.h"
#include "comparison.h"
#include "faultwords.h"
#include "jvdfile.h"
#include "measurement.h"
#include "optionnames.h"
#include "reflections.h"
#include "reportpage.h"
#include "tracecolors.h"
#include "twoendsrequest.h"
#include "words.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

using jvd::tr;

namespace {

// The option table in reportHelp and the isSet and value lookups share these constants, so both
// follow a changed name. The usage line in reportHelp spells the names out and has to be changed
// by hand.
const QString outputOption = QStringLiteral("output");
const QString titleOption = QStringLiteral("title");
const QString cursorsOption = QStringLiteral("cursors");
const QString referenceOption = QStringLiteral("reference");
const QString twoEndsOption = QStringLiteral("two-ends");

} // namespace

// cmdReport builds its Invocation from this same result, so the option list here matters to the
// parsing as well as to the help text.
cli::CommandHelp reportHelp()
{
    return {QStringLiteral("jvd report FILE... -o OUT [--title T] [--cursors A,B] [--vp V | --cable NAME] [--vp-error E] "
                           "[--z0 OHMS] [--reference BASELINE | --two-ends B --length L [--at-a N] [--at-b N]]"),
            tr("Draws one page for reading: the waveforms overlaid in the window's colours (red,\n"
               "blue, green, black, cyan, magenta, dark yellow, then gray) with a legend of\n"
               "their file names, the two cursor lines, the title and under the plot the\n"
               "readouts: the distance between the cursors in metres and feet with its\n"
               "worst-case error (one sample step, more with --vp-error), the Vp, the fault type\n"
               "and the date, and on a line under them the first fault the first file's trace\n"
               "shows past its launch pulse (not an echo, not minor), as jvd reflections names\n"
               "it: its kind, sample and rho, and for a short its resistance when the cable's\n"
               "Z0 is known. Cursors, Vp, fault type and title are the first file's unless\n"
               "given. A file that cannot be read is named on standard error and left out; the\n"
               "others still make the page (exit code 1). OUT is only replaced by a complete\n"
               "new page. At most 8 files, as the window holds 8 waveforms.\n"
               "\n"
               "With --reference, the page compares the first file with a trace stored when the\n"
               "cable was good, as jvd compare does: the baseline is drawn gray and dashed under\n"
               "the traces, moved and scaled onto the first file's launch pulse; a smaller plot\n"
               "under the traces shows the difference, the first file minus the baseline; and\n"
               "under the readouts stands the comparison's table. Only the first file is\n"
               "compared; the others are drawn as they are. A baseline that cannot be read, or\n"
               "a baseline or first file without a launch pulse, writes no page (exit code 1).\n"
               "\n"
               "With --two-ends, the page shows a fault located from both ends of a cable of\n"
               "known length, as jvd locate finds it: A, the one FILE, taken at end A and B at\n"
               "end B, drawn along the cable in metres from end A at the Vp the two imply, B's\n"
               "from the far end back, so the fault's two reflections meet where the fault is;\n"
               "the fault is marked there, and the readouts give its distance from each end\n"
               "with their error, the length and the implied Vp. When the two ends disagree,\n"
               "no page is written and the exit code is jvd locate's 3.\n"),
            {{{QStringLiteral("o"), outputOption}, QStringLiteral("OUT"),
              QT_TRANSLATE_NOOP("jvd", "the page: OUT ending in .pdf gives an A4 landscape PDF\n"
                                       "(vector lines, real text), .png a 2338 x 1654 image")},
             {{titleOption}, QStringLiteral("T"),
              QT_TRANSLATE_NOOP("jvd", "the title instead of the first file's")},
             {{cursorsOption}, QStringLiteral("A,B"),
              QT_TRANSLATE_NOOP("jvd", "the cursor positions in samples instead of the first\n"
                                       "file's stored ones; none beyond the last sample")},
             cli::vpOption(QT_TRANSLATE_NOOP("jvd", "the Vp (%1) instead of the first file's stored one")),
             cableoptions::cableOption(true),
             cli::vpErrorOption(),
             cli::z0Option(QT_TRANSLATE_NOOP("jvd", "the cable's characteristic impedance in ohms (above 0, at\n"
                                                    "most 10000) for the fault's resistance when it is a short;\n"
                                                    "without it the Z0 saved with --cable NAME, if any")),
             {{referenceOption}, QStringLiteral("BASELINE"),
              QT_TRANSLATE_NOOP("jvd", "a waveform file stored when the cable was good, to compare\n"
                                       "the first file with")},
             {{twoEndsOption}, QStringLiteral("B"),
              QT_TRANSLATE_NOOP("jvd", "the trace taken at the cable's other end, for the fault\n"
                                       "located from both ends; needs --length")},
             cli::lengthOption(), twoendsrequest::atOption(0), twoendsrequest::atOption(1)},
            QString()};
}

namespace {

enum class Format { Pdf, Png };

// The window holds eight waveforms; a page shows what the window can.
constexpr int mostWaveforms = 8;

} // namespace

namespace {

/// The page's title: --title, else the waveform's own on one line, else its
/// file's name.
QString pageTitle(const cli::Invocation &call, const cli::Waveform &waveform)
{
    // A given --title wins even when it is empty, and the page then takes the file's name, not the
    // stored title. Only the stored title goes through oneLine.
    const QString title = call.isSet(titleOption) ? call.value(titleOption) : jvdfile::oneLine(waveform.title);
    return title.isEmpty() ? QFileInfo(waveform.path).fileName() : title;
}

/// Adds a waveform's trace in the colour the window would give it next.
void addTrace(reportpage::Content *content, const cli::Waveform &waveform)
{
    // The next colour is worked out from the colours already on the page, so the order of the
    // calls decides who gets which. A file that was left out uses up no colour.
    QVector<QColor> taken;
    for (const reportpage::Trace &trace : qAsConst(content->traces))
        taken.append(trace.color);
    content->traces.append(
        {QFileInfo(waveform.path).fileName(), waveform.record.samples, QColor(tracecolors::next(taken))});
}

/// The page and its file, once the content is made.
int writePage(const reportpage::Content &content, const QString &output, Format format, int status,
              QTextStream &err)
{
    // An empty array is how a failed drawing shows. It is caught before writeFile, so an existing
    // output file is not replaced by nothing.
    const QByteArray page = format == Format::Pdf ? reportpage::pdf(content) : reportpage::png(content);
    if (page.isEmpty()) {
        cli::report(tr("%1 not written: the page could not be drawn").arg(QDir::toNativeSeparators(output)), err);
        return ExitFileError;
    }
    QString reason;
    if (!checkedwriter::writeFile(output, page, &reason)) {
        cli::report(tr("%1 not written: %2").arg(QDir::toNativeSeparators(output), reason), err);
        return ExitFileError;
    }
    // The caller's status passes through unchanged: a page written after one of three files could
    // not be read still ends with ExitFileError.
    return status;
}

/// The page of a fault located from both ends of a cable.
int reportTwoEnds(const cli::Invocation &call, const QString &fileA, const QString &output, Format format,
                  QTextStream &err)
{
    // These options would have no effect on a two-ends page, so they are refused rather than
    // ignored. The first one set, in this order, is named: with both --cursors and --z0 given, the
    // message is about --cursors. The title is not in the list because pageTitle uses it here too.
    for (const QString &alone : {cursorsOption, cli::optionname::vp, cli::optionname::cable, cli::optionname::vpError,
                                 cli::optionname::z0, referenceOption}) {
        if (call.isSet(alone))
            return call.usageError(tr("--%1 does not go with --two-ends").arg(alone));
    }
    twoendsrequest::Request request;
    // A value in the optional is an exit code to return at once; an empty one means the request
    // was filled in and the work goes on.
    if (const auto stop = twoendsrequest::readRequest(call, &request))
        return *stop;
    twoendsrequest::Ends ends;
    if (!twoendsrequest::read(fileA, call.value(twoEndsOption), request, &ends, err)) {
        cli::report(tr("%1 not written: a trace cannot be read").arg(QDir::toNativeSeparators(output)), err);
        return ExitFileError;
    }
    const twoendsrequest::Findings findings = twoendsrequest::findings(ends);
    // Without a location there is nothing to mark, so every message is passed on and the findings'
    // own status becomes the exit code, which keeps it distinct from a file error.
    if (findings.status != ExitSuccess) {
        for (const QString &message : findings.messages)
            cli::report(message, err);
        cli::report(tr("%1 not written").arg(QDir::toNativeSeparators(output)), err);
        return findings.status;
    }
    reportpage::Content content;
    content.title = pageTitle(call, ends.a);
    // A goes in before B, so A gets the first colour and stands first in the traces.
    addTrace(&content, ends.a);
    addTrace(&content, ends.b);
    content.twoEnds = ends.location;
    content.date = QDate::currentDate();
    return writePage(content, output, format, ExitSuccess, err);
}

} // namespace

int cmdReport(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const cli::Invocation call(reportHelp(), arguments, out, err);
    // Help and parsing outcomes that end the command are returned here, before any operand or
    // option value is used.
    if (const auto stop = call.stop())
        return *stop;

    const QStringList files = call.operands();
    if (files.isEmpty())
        return call.usageError(tr("no waveform file given"));
    // The names given are counted, not the files that load: nine names are refused even if one of
    // them could not be read.
    if (files.size() > mostWaveforms)
        return call.usageError(tr("%1 waveform files given; a page holds at most %2, as the window does")
                                   .arg(QString::number(files.size()), QString::number(mostWaveforms)));
    if (!call.isSet(outputOption))
        return call.usageError(tr("no output file given (-o)"));
    const QString output = call.value(outputOption);
    Format format;
    // Only the ending decides the format, in either case: "Page.PDF" gives a PDF, while
    // "page.pdf.txt" is refused. This stands before any loading, so a wrong name costs no work.
    if (output.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        format = Format::Pdf;
    else if (output.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        format = Format::Png;
    else
        return call.usageError(tr("the output file must end in .pdf or .png: %1").arg(output));
    // The branch comes before the cursors and the Vp are read, because reportTwoEnds refuses those
    // options with its own message.
    if (call.isSet(twoEndsOption)) {
        if (files.size() != 1)
            return call.usageError(tr("give one waveform file, A, with --two-ends B"));
        return reportTwoEnds(call, files.first(), output, format, err);
    }
    if (twoendsrequest::anyGiven(call))
        return call.usageError(tr("--length, --at-a and --at-b go with --two-ends"));
    double cursor1 = 0.0;
    double cursor2 = 0.0;
    QString reason;
    // Only the form of the pair can be judged here. Whether the cursors lie within the traces is
    // checked after the files are loaded.
    if (call.isSet(cursorsOption) && !parseCursorPair(call.value(cursorsOption), &cursor1, &cursor2, &reason))
        return call.usageError(reason);
    cableoptions::GivenVp given;
    if (const auto stop = cableoptions::readVp(call, &given))
        return *stop;
    // This value holds only when given.given is true; otherwise the first loaded waveform replaces
    // it in the loop below.
    double vp = given.vp;
    const std::optional<double> z0 = given.z0;

    int status = ExitSuccess;
    reportpage::Content content;
    // The first trace's reflections, fitted once for its fault line and its comparison.
    QVector<reflections::Event> firstEvents;
    cli::Waveform baseline;
    // The baseline is loaded ahead of the other files, so an unreadable one ends the command
    // before any of them is opened.
    if (call.isSet(referenceOption) && !cli::loadWaveform(call.value(referenceOption), &baseline, err)) {
        cli::report(tr("%1 not written: the baseline cannot be read").arg(QDir::toNativeSeparators(output)), err);
        return ExitFileError;
    }
    for (const QString &path : files) {
        cli::Waveform waveform;
        if (!cli::loadWaveform(path, &waveform, err)) {
            // The failure is remembered and the loop goes on, so the remaining files still make a
            // page while the exit code tells of the loss.
            status = ExitFileError;
            continue;
        }
        // No traces yet means this is the first waveform that loaded, which need not be the first
        // one named: if a is unreadable and b loads, b supplies the title, cursors, Vp and faults.
        // The test relies on addTrace coming after this block.
        if (content.traces.isEmpty()) {
            const recordcodec::DecodedRecord &first = waveform.record;
            content.title = pageTitle(call, waveform);
            if (!call.isSet(cursorsOption)) {
                cursor1 = first.cursor1;
                cursor2 = first.cursor2;
            }
            if (!given.given)
                vp = cli::storedVp(first);
            content.faultType = measurement::faultTypeText(first.faultType);
            firstEvents = reflections::findEvents(first.samples);
            // When no fault is found, traceFault keeps its initial value. The Z0 may be absent as
            // well, and is passed on as an optional.
            if (const auto fault = faultwords::firstFault(firstEvents))
                content.traceFault = faultwords::described(*fault, z0);
        }
        addTrace(&content, waveform);
    }
    if (content.traces.isEmpty()) {
        cli::report(tr("%1 not written: no waveform to draw").arg(QDir::toNativeSeparators(output)), err);
        return ExitFileError;
    }
    if (call.isSet(cursorsOption)) {
        // The longest trace sets the limit: with traces of 500 and 1000 samples, last is 999, so a
        // cursor at 999 passes and one at 1000 is refused. Starting from 0 keeps the limit from
        // going negative when a trace is empty. Cursors stored in a file are not checked here.
        int last = 0;
        for (const reportpage::Trace &trace : qAsConst(content.traces))
            last = qMax(last, int(trace.samples.size()) - 1);
        if (cursor1 > last || cursor2 > last)
            return call.usageError(tr("--cursors %1: a cursor stands beyond the last sample, %2")
                                       .arg(call.value(cursorsOption), QString::number(last)));
    }
    if (call.isSet(referenceOption)) {
        // The baseline comes first and the page's first trace second, in the samples and in the
        // events alike; swapping one pair alone would match events to the wrong trace. firstEvents
        // belongs to traces.first(), as both come from the same pass of the loop.
        reportpage::Reference reference{QFileInfo(baseline.path).fileName(),
                                        comparison::compare(baseline.record.samples, content.traces.first().samples,
                                                            reflections::findEvents(baseline.record.samples),
                                                            firstEvents)};
        // Without alignment the comparison has no common position to work from, so the command
        // stops here instead of drawing the page without its baseline.
        if (!reference.comparison.aligned) {
            cli::report(tr("%1 not written: no launch pulse to align the baseline and %2 on")
                            .arg(QDir::toNativeSeparators(output), content.traces.first().name),
                        err);
            return ExitFileError;
        }
        content.reference = reference;
    }
    content.cursor1 = cursor1;
    content.cursor2 = cursor2;
    content.vp = vp;
    // Unlike the Vp, the error is taken from the options in both cases, also when the Vp itself
    // came from the file.
    content.vpError = given.vpError;
    content.date = QDate::currentDate();

    return writePage(content, output, format, status, err);
}
