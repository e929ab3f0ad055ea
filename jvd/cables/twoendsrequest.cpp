#include "twoendsrequest.h"

#include "argparse.h"
#include "measurement.h"
#include "recordcodec.h"
#include "words.h"

#include <QTextStream>


namespace twoendsrequest {

using jvd::tr;

namespace {

QString polarityWords(reflections::Polarity polarity)
{
    return polarity == reflections::Polarity::Up ? tr("rises (an open)") : tr("falls (a short)");
}

QString onsetList(const QVector<int> &onsets)
{
    QStringList samples;
    for (const int onset : onsets)
        samples << QString::number(onset);
    return samples.isEmpty() ? tr("none") : samples.join(QLatin1String(", "));
}

} // namespace

namespace {

const QString lengthName = QStringLiteral("length");
const QString atNames[] = {QStringLiteral("at-a"), QStringLiteral("at-b")};

} // namespace

cli::Option atOption(int end)
{
    return {{atNames[end]}, QStringLiteral("N"),
            end == 0 ? QT_TRANSLATE_NOOP("jvd", "on A, the reflection that starts at sample N (within 3) is\n"
                                                "the fault; jvd reflections lists them")
                     : QT_TRANSLATE_NOOP("jvd", "the same on B")};
}

std::optional<int> readRequest(const cli::Invocation &call, Request *request)
{
    if (const auto stop = call.readLength(&request->metres))
        return stop;
    QString reason;
    std::optional<int> *ats[] = {&request->atA, &request->atB};
    for (int end = 0; end < 2; ++end) {
        if (!call.isSet(atNames[end]))
            continue;
        int sample = 0;
        if (!parseSample(call.value(atNames[end]), recordcodec::sampleCount - 1, &sample, &reason))
            return call.usageError(QStringLiteral("--%1: %2").arg(atNames[end], reason));
        *ats[end] = sample;
    }
    return std::nullopt;
}

bool anyGiven(const cli::Invocation &call)
{
    return call.isSet(lengthName) || call.isSet(atNames[0]) || call.isSet(atNames[1]);
}

bool read(const QString &fileA, const QString &fileB, const Request &request, Ends *ends, QTextStream &err)
{
    // Both are named when both are bad.
    const bool readA = cli::loadWaveform(fileA, &ends->a, err);
    const bool readB = cli::loadWaveform(fileB, &ends->b, err);
    if (!readA || !readB)
        return false;
    ends->location = twoends::locate(ends->a.record.samples, ends->b.record.samples, request.metres, request.atA,
                                     request.atB);
    return true;
}

Findings findings(const Ends &ends)
{
    Findings result;
    const twoends::Location &location = ends.location;
    bool unreadable = false;
    bool wrongSample = false;
    bool disagree = false;
    const cli::Waveform *waveforms[] = {&ends.a, &ends.b};
    const twoends::Side *sides[] = {&location.a, &location.b};
    for (const twoends::Finding &finding : location.findings) {
        const QString name = finding.side >= 0 ? cli::nativePath(waveforms[finding.side]->path) : QString();
        const twoends::Side *side = finding.side >= 0 ? sides[finding.side] : nullptr;
        switch (finding.trouble) {
        case twoends::Trouble::NoLaunch:
            result.messages << tr("%1: no launch pulse, so nothing to measure from").arg(name);
            unreadable = true;
            break;
        case twoends::Trouble::NoReflectionAt:
            result.messages << tr("%1: no reflection starts within %2 samples of the sample named; its reflections "
                           "start at samples %3").arg(name)
                            .arg(twoends::reachSamples)
                            .arg(onsetList(side->onsets));
            wrongSample = true;
            break;
        case twoends::Trouble::NoReflection:
            result.messages << tr("the two ends disagree: %1 shows no reflection past its launch pulse at sample %2").arg(name)
                            .arg(side->launch);
            disagree = true;
            break;
        case twoends::Trouble::OppositePolarity:
            result.messages << tr("the two ends disagree: on %1 the reflection at sample %2 %3, on %4 the one at "
                                  "sample %5 %6; one fault looks the same from both ends")
                                   .arg(cli::nativePath(ends.a.path)).arg(location.a.fault).arg(polarityWords(location.a.polarity))
                                   .arg(cli::nativePath(ends.b.path)).arg(location.b.fault).arg(polarityWords(location.b.polarity));
            disagree = true;
            break;
        case twoends::Trouble::VpOutOfRange:
            result.messages << tr("the two ends disagree: %1 m over %2 samples means Vp %3, outside the %4 to %5 of any "
                           "cable; check the length and that both traces are of this cable").arg(QString::number(location.lengthMetres, 'g', 6))
                            .arg(location.a.gap() + location.b.gap())
                            .arg(QString::number(location.vp, 'f', 3))
                            .arg(measurement::lowestCableVp)
                            .arg(measurement::highestCableVp);
            disagree = true;
            break;
        case twoends::Trouble::FarEndMisfit:
            result.messages << tr("the two ends disagree: %1 shows the far end at sample %2, %3 samples past its launch "
                           "pulse, where the two gaps make the cable %4 samples long (within %5); the reflection "
                           "taken as the fault may not be the same one from both ends (--at-a, --at-b)").arg(name)
                            .arg(side->farEnd)
                            .arg(side->farEnd - side->launch)
                            .arg(location.a.gap() + location.b.gap())
                            .arg(location.farEndTolerance);
            disagree = true;
            break;
        }
    }
    // A trace that cannot serve outranks a wrong sample, which outranks a disagreement.
    result.status = unreadable ? ExitFileError : wrongSample ? ExitUsage : disagree ? ExitChanged : ExitSuccess;
    return result;
}

} // namespace twoendsrequest
