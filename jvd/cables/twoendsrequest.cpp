/*
 * Reads what a command was told about a cable measured from both ends, runs the location on the
 * two traces and puts its troubles into words. readRequest() takes the options, read() loads both
 * files and calls twoends::locate(), and findings() turns what was found there into messages, one
 * exit status and one short reason. In the arrays here index 0 stands for end A and 1 for end B,
 * and the side of a finding follows the same numbering.
 */
#include "twoendsrequest.h"

#include "argparse.h"
#include "measurement.h"
#include "optionnames.h"
#include "recordcodec.h"
#include "words.h"

#include <QDir>
#include <QTextStream>

namespace twoendsrequest {

using jvd::tr;

namespace {

QString polarityWords(reflections::Polarity polarity)
{
    return polarity == reflections::Polarity::Up ? tr("rises (an open)") : tr("falls (a short)");
}

/// Where a trace's reflections start: "its reflections start at samples 40,
/// 94", "its one reflection starts at sample 94", "it shows no reflection".
QString onsetWords(const QVector<int> &onsets)
{
    if (onsets.isEmpty())
        return tr("it shows no reflection");
    if (onsets.size() == 1)
        return tr("its one reflection starts at sample %1").arg(onsets.first());
    QStringList samples;
    for (const int onset : onsets)
        samples << QString::number(onset);
    return tr("its reflections start at samples %1").arg(samples.join(QLatin1String(", ")));
}

} // namespace

namespace {

const QString atNames[] = {QStringLiteral("at-a"), QStringLiteral("at-b")};

} // namespace

cli::Option atOption(int end)
{
    // Only A's text has a marker, so only A gets the reach to put in it; B's entry refers back to
    // A's.
    return {{atNames[end]}, QStringLiteral("N"),
            end == 0 ? QT_TRANSLATE_NOOP("jvd", "on A, the reflection that starts at sample N (within %1) is\n"
                                                "the fault; jvd reflections lists them")
                     : QT_TRANSLATE_NOOP("jvd", "the same on B"),
            false, end == 0 ? QString::number(twoends::reachSamples) : QString()};
}

std::optional<int> readRequest(const cli::Invocation &call, Request *request)
{
    if (const auto stop = call.readLength(&request->metres))
        return stop;
    // Kept beside the metres so that messages can repeat the length in the unit it was given in.
    request->lengthText = call.givenLength();
    QString reason;
    std::optional<int> *ats[] = {&request->atA, &request->atB};
    for (int end = 0; end < 2; ++end) {
        // An end that is not named keeps the optional it came with, so the Request should be a
        // fresh one.
        if (!call.isSet(atNames[end]))
            continue;
        int sample = 0;
        // The highest sample allowed is sampleCount - 1. The option's name is put before the
        // reason, as the same parser serves both ends and is not told which one it reads.
        if (!parseSample(call.value(atNames[end]), recordcodec::sampleCount - 1, &sample, &reason))
            return call.usageError(QStringLiteral("--%1: %2").arg(atNames[end], reason));
        *ats[end] = sample;
    }
    return std::nullopt;
}

bool anyGiven(const cli::Invocation &call)
{
    return call.isSet(cli::optionname::length) || call.isSet(atNames[0]) || call.isSet(atNames[1]);
}

bool read(const QString &fileA, const QString &fileB, const Request &request, Ends *ends, QTextStream &err)
{
    // Both are named when both are bad.
    const bool readA = cli::loadWaveform(fileA, &ends->a, err);
    const bool readB = cli::loadWaveform(fileB, &ends->b, err);
    // On false, ends may hold one loaded trace, but its location has not been set.
    if (!readA || !readB)
        return false;
    ends->lengthText = request.lengthText;
    // Trouble in the traces does not make this function return false: it is left in
    // location.findings, so callers need findings() before they rely on the location.
    ends->location = twoends::locate(ends->a.record.samples, ends->b.record.samples, request.metres, request.atA,
                                     request.atB);
    return true;
}

Findings findings(const Ends &ends)
{
    Findings result;
    const twoends::Location &location = ends.location;
    const QString paths[] = {QDir::toNativeSeparators(ends.a.path), QDir::toNativeSeparators(ends.b.path)};
    const twoends::Side *sides[] = {&location.a, &location.b};
    // A trace that cannot serve outranks a wrong sample, which outranks a
    // disagreement; the first finding of the highest rank says why.
    int rank = 0;
    const auto note = [&result, &rank](const QString &message, int status, int statusRank, const QString &why) {
        result.messages << message;
        // With findings of rank 1, 2 and 2, the first sets ExitChanged, the second raises it to
        // ExitUsage and the third adds only its message.
        if (statusRank > rank) {
            rank = statusRank;
            result.status = status;
            result.why = why;
        }
    };
    const QString disagree = tr("the two ends disagree");
    for (const twoends::Finding &finding : location.findings) {
        // Every figure is text before it goes into a message, so that one
        // arg() puts them all in and none of them, a path above all, is read
        // again for markers.
        const QString name = finding.side >= 0 ? paths[finding.side] : QString();
        // A negative side means the finding names no single end: name is then empty and side null,
        // so the cases below that use side rely on a finding that does name one.
        const twoends::Side *side = finding.side >= 0 ? sides[finding.side] : nullptr;
        switch (finding.trouble) {
        case twoends::Trouble::NoLaunch:
            note(tr("%1: no launch pulse, so nothing to measure from").arg(name), ExitFileError, 3,
                 tr("%1 has no launch pulse").arg(name));
            break;
        case twoends::Trouble::NoReflectionAt:
            // The trace's own onsets are listed so that the user can pick a sample that has a
            // reflection near it.
            note(tr("%1: no reflection starts within %2 samples of the sample named; %3")
                     .arg(name, QString::number(twoends::reachSamples), onsetWords(side->onsets)),
                 ExitUsage, 2, tr("no reflection starts near the sample named on %1").arg(name));
            break;
        case twoends::Trouble::NoReflection:
            note(tr("the two ends disagree: %1 shows no reflection past its launch pulse at sample %2")
                     .arg(name, QString::number(side->launch)),
                 ExitChanged, 1, tr("%1 shows no reflection past its launch pulse").arg(name));
            break;
        case twoends::Trouble::OppositePolarity:
            note(tr("the two ends disagree: on %1 the reflection at sample %2 %3, on %4 the one at sample %5 %6; "
                    "one fault looks the same from both ends")
                     .arg(paths[0], QString::number(location.a.fault), polarityWords(location.a.polarity), paths[1],
                          QString::number(location.b.fault), polarityWords(location.b.polarity)),
                 ExitChanged, 1, disagree);
            break;
        case twoends::Trouble::VpOutOfRange:
            // The two gaps together are taken as the whole cable in samples, so with the given
            // length they fix the Vp. Gaps of 60 and 40 are reported as 100 samples.
            note(tr("the two ends disagree: %1 over %2 samples means Vp %3, outside %4, what a real cable has; "
                    "check the length and that both traces are of this cable")
                     .arg(ends.lengthText, QString::number(location.a.gap() + location.b.gap()),
                          measurement::vpOutsideText(location.vp, measurement::lowestCableVp,
                                                     measurement::highestCableVp),
                          measurement::cableVpRange()),
                 ExitChanged, 1, disagree);
            break;
        case twoends::Trouble::FarEndMisfit:
            // Sets two lengths of the same cable side by side: a launch at 10 and a far end at 110
            // make 100 samples, while gaps of 60 and 30 make 90.
            note(tr("the two ends disagree: %1 shows the far end at sample %2, %3 samples past its launch pulse, "
                    "where the two gaps make the cable %4 samples long (within %5); the reflection taken as the "
                    "fault may not be the same one from both ends (--at-a, --at-b)")
                     .arg(name, QString::number(side->farEnd), QString::number(side->farEnd - side->launch),
                          QString::number(location.a.gap() + location.b.gap()),
                          QString::number(location.farEndTolerance)),
                 ExitChanged, 1, disagree);
            break;
        case twoends::Trouble::SameTrace:
            // The reason names the cause itself, as the shared words about ends that disagree
            // would mislead when the samples are equal.
            note(tr("the two ends are the same trace: %1 and %2 hold the same samples, where B must be the trace "
                    "taken at the cable's other end")
                     .arg(paths[0], paths[1]),
                 ExitChanged, 1, tr("the two ends are the same trace"));
            break;
        }
    }
    return result;
}

} // namespace twoendsrequest
