/*
 * Locates a fault on a cable of known length from two traces, one taken at each end. The command
 * line becomes a Request, reading the two files with it gives the Ends, and the findings derived
 * from these supply the messages, the exit code and the reason for not saving. The answer is
 * printed before the outcome is judged, so two ends that disagree still show their figures. The
 * implied Vp is saved as a cable last, and just when the findings report success. Text and JSON
 * both take their main figures from twoends::rounded and so agree.
 */
#include "cableoptions.h"
#include "cli.h"
#include "commands.h"
#include "measurement.h"
#include "twoendsrequest.h"
#include "words.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using jvd::tr;

namespace {

const QString jsonOption = QStringLiteral("json");

} // namespace

cli::CommandHelp locateHelp()
{
    // Fetched once and put into both the description and the exit codes, so the two quote the same
    // range.
    const QString cableVps = measurement::cableVpRange();
    return {QStringLiteral("jvd locate A B --length L [--at-a N] [--at-b N] [--json] [--save NAME [--z0 OHMS]]"),
            tr("Locates a fault from both ends of a cable of known length L: A and B are traces\n"
               "of the cable taken at its two ends. The fault's reflection stands gA samples\n"
               "past the launch pulse on A and gB on B, so it lies L x gA / (gA + gB) from end\n"
               "A whatever the Vp, and the two traces give the cable's own Vp. By default the\n"
               "fault is, on each trace, the first reflection past the launch pulse that is\n"
               "not an echo.\n"
               "\n"
               "Prints each trace's launch pulse and fault, the length, the fault's distance\n"
               "from each end in metres and feet (the two add up to the length) with their\n"
               "worst-case error, which comes from the onsets' sample steps alone, the Vp the\n"
               "two traces imply with its error beside the Vp stored in each file, and the\n"
               "single-ended distance each file's own Vp would have given.\n"
               "\n"
               "The two ends disagree, and the command says why, when the implied Vp lies\n"
               "outside %1, what a real cable has, when the reflections have opposite\n"
               "polarity, when a trace shows no reflection past its launch pulse, or when a\n"
               "trace shows the cable's far end at a gap that does not fit the two faults'\n"
               "gaps. A and B with the same samples are one trace, not the two ends.\n")
                .arg(cableVps),
            {cli::lengthOption(), twoendsrequest::atOption(0), twoendsrequest::atOption(1),
             {{jsonOption}, QString(),
              QT_TRANSLATE_NOOP("jvd", "one JSON object with the keys from_a_m, from_b_m, from_a_ft,\n"
                                       "from_b_ft, error_m, error_ft, length_m, length_ft, vp,\n"
                                       "vp_error, onset_a, onset_b, agree, problems, and a and b\n"
                                       "(file, launch, onset, polarity, far_end, stored_vp and the\n"
                                       "single-ended distance: single_ended_m, single_ended_error_m,\n"
                                       "single_ended_ft, single_ended_error_ft); a figure that\n"
                                       "cannot be had, without a fault on both traces, is null")},
             cableoptions::Save::option(QT_TRANSLATE_NOOP("jvd", "also save the implied Vp as the cable NAME (see jvd cables),\n"
                                                                 "when the two ends agree; otherwise standard error says\n"
                                                                 "why it was not saved")),
             cableoptions::Save::z0Option()},
            tr("\n"
               "Exit codes:\n"
               "  0  the two ends agree\n"
               "  1  a file could not be read, is not a waveform file or has no launch pulse,\n"
               "     or the cable could not be saved\n"
               "  2  a wrong option or value, or no reflection starts near a sample named\n"
               "  3  the two ends disagree or are the same trace (why is said on standard\n"
               "     error); with --save, also a Vp outside %1, what a real cable has:\n"
               "     nothing is saved\n")
                .arg(cableVps)};
}

namespace {

// Left out of translation because the JSON uses these words as values: a script can compare with
// "up" and "down" in any language. The text output shares them.
QString polarityName(reflections::Polarity polarity)
{
    return polarity == reflections::Polarity::Up ? QStringLiteral("up") : QStringLiteral("down");
}

/// The distance the file's own Vp gives to the fault, with its error.
measurement::DistanceWithError singleEnded(const twoends::Side &side, const cli::Waveform &waveform)
{
    // The Vp error is passed as 0, so the error shown does not include any doubt about the stored
    // Vp. The caller has to make sure that the side has a launch and a fault, since both positions
    // are used unchecked.
    return measurement::distanceWithError(measurement::cursorDistance(side.launch, side.fault),
                                          cli::storedVp(waveform.record), 0.0);
}

// Prints the fault's position on both traces without testing it, so it may be called only when the
// location is located, as cmdLocate does.
void writeText(const twoendsrequest::Ends &ends, QTextStream &out)
{
    const twoends::Location &location = ends.location;
    // The width of 14 fits the longest label: "single-ended:" has 13 characters and leaves one
    // space before the value.
    const auto line = [&out](const QString &label, const QString &value) {
        out << (label + QLatin1Char(':')).leftJustified(14) << value << '\n';
    };
    // The tuples carry pointers, so neither the sides nor the waveforms with their samples are
    // copied. They point into ends, which outlives the loop.
    for (const auto &[label, side, waveform] :
         {std::make_tuple(tr("A"), &location.a, &ends.a), std::make_tuple(tr("B"), &location.b, &ends.b)}) {
        line(label, tr("%1, launch at sample %2, fault at sample %3 (%4)")
                        .arg(QDir::toNativeSeparators(waveform->path), QString::number(side->launch),
                             QString::number(side->fault), polarityName(side->polarity)));
    }
    // The printed length, distances, errors and implied Vp come from this one rounding, and so do
    // the JSON's figures and the saved cable.
    const twoends::Rounded rounded = twoends::rounded(location);
    line(tr("length"), QStringLiteral("%1 m, %2 ft").arg(rounded.length.metres, rounded.length.feet));
    line(tr("from A"), QStringLiteral("%1 m \u00b1 %2 m, %3 ft \u00b1 %4 ft")
                           .arg(rounded.fromA.metres, rounded.error.metres, rounded.fromA.feet, rounded.error.feet));
    // End B shows the same error as end A. The two distances add up to a fixed length, so a fault
    // that lies 2 m farther from A lies 2 m nearer to B.
    line(tr("from B"), QStringLiteral("%1 m \u00b1 %2 m, %3 ft \u00b1 %4 ft")
                           .arg(rounded.fromB.metres, rounded.error.metres, rounded.fromB.feet, rounded.error.feet));
    line(tr("vp"), tr("%1 \u00b1 %2 from the two ends; stored: A %3, B %4")
                       .arg(rounded.vp, rounded.vpError, QString::number(cli::storedVp(ends.a.record)),
                            QString::number(cli::storedVp(ends.b.record))));
    // Each side is measured with its own file's Vp, which may differ between A and B. Unlike the
    // two lines above, these distances need not add up to the length.
    const measurement::DistanceWithError fromA = singleEnded(location.a, ends.a);
    const measurement::DistanceWithError fromB = singleEnded(location.b, ends.b);
    line(tr("single-ended"), tr("from A %1 at Vp %2, from B %3 at Vp %4")
                                 .arg(fromA.metresText(), QString::number(cli::storedVp(ends.a.record)),
                                      fromB.metresText(), QString::number(cli::storedVp(ends.b.record))));
}

/// A figure, or null when there is none.
QJsonValue figure(bool known, double value)
{
    // The value is still evaluated by the caller when it is not known, so it has to be computable
    // even then; it is just not passed on.
    return known ? QJsonValue(value) : QJsonValue();
}

QJsonObject sideJson(const twoends::Side &side, const cli::Waveform &waveform)
{
    // A negative launch means none was found, and the fault has to lie strictly past it. Launch 40
    // with fault 120 counts; launch 40 with fault 40 does not, and neither does launch -1 with any
    // fault.
    const bool found = side.launch >= 0 && side.fault > side.launch;
    // Without a fault a default value stands in, so that the conversions below have something to
    // work on; figure() then replaces their results with null.
    const measurement::DistanceWithError single = found ? singleEnded(side, waveform) : measurement::DistanceWithError();
    // The launch has its own test, since a trace can show a launch pulse without a fault: launch
    // is then a number while onset and the single-ended figures are null. The stored Vp needs
    // neither and is always given.
    return QJsonObject{
        {QStringLiteral("file"), QDir::toNativeSeparators(waveform.path)},
        {QStringLiteral("launch"), figure(side.launch >= 0, side.launch)},
        {QStringLiteral("onset"), figure(found, side.fault)},
        {QStringLiteral("polarity"), found ? QJsonValue(polarityName(side.polarity)) : QJsonValue()},
        {QStringLiteral("far_end"), figure(side.farEnd >= 0, side.farEnd)},
        {QStringLiteral("stored_vp"), cli::storedVp(waveform.record)},
        {QStringLiteral("single_ended_m"), figure(found, single.distance.metres.toDouble())},
        {QStringLiteral("single_ended_error_m"), figure(found, single.error.metres.toDouble())},
        {QStringLiteral("single_ended_ft"), figure(found, single.distance.feet.toDouble())},
        {QStringLiteral("single_ended_error_ft"), figure(found, single.error.feet.toDouble())},
    };
}

/// The whole answer; without a fault on both traces its figures are null.
QJsonObject toJson(const twoendsrequest::Ends &ends, const QStringList &problems)
{
    const twoends::Location &location = ends.location;
    const bool located = location.located();
    // Also called when no fault was located, because the length is given in any case. The other
    // figures taken from it mean nothing then, which is why each passes through figure() with
    // located.
    const twoends::Rounded rounded = twoends::rounded(location);
    // The keys are present whatever the outcome. The numbers are parsed from the rounded texts, so
    // a script reads the same digits as the text output shows.
    return QJsonObject{
        {QStringLiteral("a"), sideJson(location.a, ends.a)},
        {QStringLiteral("b"), sideJson(location.b, ends.b)},
        {QStringLiteral("length_m"), rounded.length.metres.toDouble()},
        {QStringLiteral("length_ft"), rounded.length.feet.toDouble()},
        {QStringLiteral("from_a_m"), figure(located, rounded.fromA.metres.toDouble())},
        {QStringLiteral("from_b_m"), figure(located, rounded.fromB.metres.toDouble())},
        {QStringLiteral("from_a_ft"), figure(located, rounded.fromA.feet.toDouble())},
        {QStringLiteral("from_b_ft"), figure(located, rounded.fromB.feet.toDouble())},
        {QStringLiteral("error_m"), figure(located, rounded.error.metres.toDouble())},
        {QStringLiteral("error_ft"), figure(located, rounded.error.feet.toDouble())},
        {QStringLiteral("vp"), figure(located, rounded.vp.toDouble())},
        {QStringLiteral("vp_error"), figure(located, rounded.vpError.toDouble())},
        {QStringLiteral("onset_a"), figure(located, location.a.fault)},
        {QStringLiteral("onset_b"), figure(located, location.b.fault)},
        {QStringLiteral("agree"), location.agree()},
        {QStringLiteral("problems"), QJsonArray::fromStringList(problems)},
    };
}

} // namespace

int cmdLocate(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const cli::Invocation call(locateHelp(), arguments, out, err);
    if (const auto stop = call.stop())
        return *stop;
    const QStringList files = call.operands();
    // The order counts: the first file is end A, and the distances from A and from B follow from
    // it.
    if (files.size() != 2)
        return call.usageError(tr("give two waveform files: the traces from end A and from end B"));
    twoendsrequest::Request request;
    if (const auto stop = twoendsrequest::readRequest(call, &request))
        return *stop;
    // The name is checked before the files are read, so a bad one ends the command before any work
    // is done or output written.
    const cableoptions::Save save(call);
    if (const auto stop = save.checkName())
        return *stop;

    twoendsrequest::Ends ends;
    // From here on a failure leaves through save.refuse, which is handed the reason and the exit
    // code, so that a requested save is not dropped without a word.
    if (!twoendsrequest::read(files[0], files[1], request, &ends, err))
        return save.refuse(tr("a trace cannot be read"), ExitFileError);
    const twoendsrequest::Findings findings = twoendsrequest::findings(ends);
    // The messages go to standard error in both output forms, which keeps the JSON on standard
    // output parseable.
    for (const QString &message : findings.messages)
        cli::report(message, err);
    // A script reading the JSON gets an answer whenever both files were read.
    if (call.isSet(jsonOption))
        out << QString::fromUtf8(QJsonDocument(toJson(ends, findings.messages)).toJson());
    else if (ends.location.located())
        writeText(ends, out);
    // In text form without a located fault neither branch has written anything, and the messages
    // above are the whole answer.
    out.flush();
    // This test has to come before the saving: it keeps a Vp from traces that disagree out of the
    // stored cables. It applies without --save as well, where it supplies the exit code.
    if (findings.status != ExitSuccess)
        return save.refuse(findings.why, findings.status);
    if (!save.asked())
        return ExitSuccess;
    const twoends::Rounded rounded = twoends::rounded(ends.location);
    // The rounded Vp is saved, so the cable holds exactly the figure the user was shown, together
    // with its error, the length in metres and the paths of both traces.
    return save.keep(rounded.vp.toDouble(), rounded.vpError.toDouble(), request.metres, {ends.a.path, ends.b.path});
}
