#include "cableoptions.h"
#include "cli.h"
#include "commands.h"
#include "measurement.h"
#include "reflections.h"
#include "words.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

using jvd::tr;

namespace {

const QString jsonOption = QStringLiteral("json");

} // namespace

cli::CommandHelp reflectionsHelp()
{
    return {QStringLiteral("jvd reflections FILE... [--vp V | --cable NAME] [--vp-error E] [--json]"),
            tr("Finds, without the stored cursors, the launch pulse and every reflection that\n"
               "stands out of the trace's noise, and prints one line for each: its kind, the\n"
               "sample where it starts, its distance from the launch pulse in metres and feet\n"
               "(one decimal, as the window shows distances) with its worst-case error, its\n"
               "polarity (up: open-like, down: short-like) and its size against the launch\n"
               "pulse. Each start is found within half a sample, so a distance is good to one\n"
               "sample step (6 x Vp metres); the launch pulse's own line reads 0 with no\n"
               "error, as it is the point the others are measured from. The baseline and the\n"
               "noise are taken from the trace itself; a pulse's own decay and ringing are not\n"
               "reflections, nor is a spike of a single sample. A weaker pulse at twice the\n"
               "delay of a strong reflection is that reflection's echo from the instrument end:\n"
               "its line ends in \"echo of #N\", N counting the reflections from 1. A trace\n"
               "without a launch pulse, such as a flat record, gives no lines. Each file's\n"
               "lines come under a line with its name. Files that cannot be read are named on\n"
               "standard error; the others are still shown.\n"),
            {cli::vpOption(QT_TRANSLATE_NOOP("jvd", "the Vp for the distances (%1); without it each file's\n"
                                                    "stored Vp, as the Velocity box shows it")),
             cableoptions::cableOption(true),
             cli::vpErrorOption(),
             {{jsonOption}, QString(),
              QT_TRANSLATE_NOOP("jvd", "a JSON array, one object per readable file, with the keys file,\n"
                                       "vp and events, each event with kind (launch or reflection),\n"
                                       "sample, distance_m, distance_ft, distance_error_m,\n"
                                       "distance_error_ft, polarity (up or down), size and echo_of\n"
                                       "(the reflection an echo repeats, counted from 1; null for the\n"
                                       "others)")}},
            QString()};
}

namespace {

struct Line
{
    bool launch = false;
    int sample = 0;
    measurement::DistanceWithError distance;
    QString polarity;
    double size = 0.0;
    int echoOf = -1; ///< the reflection this one echoes, counted from 1
};

QVector<Line> describe(const QVector<reflections::Event> &events, double vp, double vpError)
{
    QVector<Line> lines;
    if (events.isEmpty())
        return lines;
    const int launch = events.first().sample;
    for (const reflections::Event &event : events) {
        Line line;
        line.launch = lines.isEmpty();
        line.sample = event.sample;
        const double gap = measurement::cursorDistance(launch, event.sample);
        line.distance = measurement::distanceWithError(gap, vp, vpError);
        // The launch pulse is the point every distance starts from: its own is 0 exactly.
        if (line.launch)
            line.distance.error = {measurement::distanceText(0.0), measurement::distanceText(0.0)};
        line.polarity = event.polarity == reflections::Polarity::Up ? QStringLiteral("up")
                                                                     : QStringLiteral("down");
        line.size = event.size;
        line.echoOf = event.echoOf;
        lines.append(line);
    }
    return lines;
}

QString kind(const Line &line)
{
    return line.launch ? QStringLiteral("launch") : QStringLiteral("reflection");
}

void writeText(const QVector<Line> &lines, QTextStream &out)
{
    for (const Line &line : lines) {
        out << kind(line).leftJustified(10) << "  " << tr("sample") << ' '
            << QString::number(line.sample).rightJustified(3) << "  "
            << line.distance.distance.metres.rightJustified(7) << QStringLiteral(" m \u00b1 ")
            << line.distance.error.metres.rightJustified(4) << " m  "
            << line.distance.distance.feet.rightJustified(7) << QStringLiteral(" ft \u00b1 ")
            << line.distance.error.feet.rightJustified(5) << " ft  "
            << line.polarity.leftJustified(4) << "  " << tr("size") << ' '
            << QString::number(line.size, 'f', 2);
        if (line.echoOf > 0)
            out << "  " << tr("echo of #%1").arg(line.echoOf);
        out << '\n';
    }
}

QJsonObject toJson(const QString &file, double vp, const QVector<Line> &lines)
{
    QJsonArray events;
    for (const Line &line : lines) {
        events.append(QJsonObject{
            {QStringLiteral("kind"), kind(line)},
            {QStringLiteral("sample"), line.sample},
            {QStringLiteral("distance_m"), line.distance.distance.metres.toDouble()},
            {QStringLiteral("distance_ft"), line.distance.distance.feet.toDouble()},
            {QStringLiteral("distance_error_m"), line.distance.error.metres.toDouble()},
            {QStringLiteral("distance_error_ft"), line.distance.error.feet.toDouble()},
            {QStringLiteral("polarity"), line.polarity},
            {QStringLiteral("size"), QString::number(line.size, 'f', 3).toDouble()},
            {QStringLiteral("echo_of"), line.echoOf > 0 ? QJsonValue(line.echoOf) : QJsonValue()},
        });
    }
    return QJsonObject{
        {QStringLiteral("file"), file},
        {QStringLiteral("vp"), vp},
        {QStringLiteral("events"), events},
    };
}

} // namespace

int cmdReflections(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const cli::Invocation call(reflectionsHelp(), arguments, out, err);
    if (const auto stop = call.stop())
        return *stop;
    const QStringList files = call.operands();
    if (files.isEmpty())
        return call.usageError(tr("no waveform file given"));
    cableoptions::GivenVp given;
    if (const auto stop = cableoptions::readVp(call, &given))
        return *stop;

    const auto found = [&](const cli::Waveform &waveform) {
        const double vp = given.given ? given.vp : cli::storedVp(waveform.record);
        return qMakePair(vp, describe(reflections::findEvents(waveform.record.samples), vp, given.vpError));
    };
    return cli::eachWaveform(
        files, call.isSet(jsonOption), out, err,
        [&](const cli::Waveform &waveform) {
            const auto [vp, lines] = found(waveform);
            return toJson(QDir::toNativeSeparators(waveform.path), vp, lines);
        },
        [&](const cli::Waveform &waveform, QTextStream &text) {
            text << (tr("file") + QLatin1Char(':')).leftJustified(11) << QDir::toNativeSeparators(waveform.path) << '\n';
            writeText(found(waveform).second, text);
        });
}
