/*
 * Finds the launch pulse and the reflections in each waveform file and prints them as text or
 * JSON. cmdReflections settles the options before any file is read, then takes each file's samples
 * through reflections::findEvents and describe. describe turns the events into Line values that
 * hold the derived figures, and writeText and toJson only format those, so the two outputs cannot
 * disagree on a fault or a distance. The launch pulse has to be the first event, since describe
 * takes that one as the zero of all distances.
 */
#include "cableoptions.h"
#include "cli.h"
#include "commands.h"
#include "faultwords.h"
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

// The rho limits, the resistance formula and the JSON keys are written out by hand in this text,
// so a change to the limits in faultkind or to the keys in toJson needs the same change here. The
// option descriptions are only marked for translation, while the long text is translated at each
// call.
cli::CommandHelp reflectionsHelp()
{
    return {QStringLiteral("jvd reflections FILE... [--vp V | --cable NAME] [--vp-error E] [--z0 OHMS] [--json]"),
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
               "standard error; the others are still shown.\n"
               "\n"
               "Each reflection's line goes on with its rho, the reflection coefficient of what\n"
               "sent it back (-1 a dead short, 0 no change, +1 an open), with the cable's loss\n"
               "taken out, and how far it may be off; then the fault that rho makes: dead short\n"
               "(rho -0.89 or below), short (to -0.3), resistive short (above -0.3, below -0.03),\n"
               "minor (-0.03 to 0.03: a splice or joint), partial open (above 0.03, below 0.5) or\n"
               "open (0.5 and above). An echo's rho is the share of the launch pulse it brings\n"
               "back, and it names no fault. With the cable's characteristic impedance (--z0,\n"
               "or saved with --cable) the three kinds of short also give the resistance across\n"
               "the line at the fault, R = Z0 x (-1/rho - 1) / 2, with the range rho's error\n"
               "allows: \"300 \u03a9 (250 to 370 \u03a9)\", or \"\u2265 250 \u03a9\" when rho may\n"
               "reach 0 and the shunt has no upper bound.\n"),
            {cli::vpOption(QT_TRANSLATE_NOOP("jvd", "the Vp for the distances (%1); without it each file's\n"
                                                    "stored Vp, as the Velocity box shows it")),
             cableoptions::cableOption(true),
             cli::vpErrorOption(),
             cli::z0Option(QT_TRANSLATE_NOOP("jvd", "the cable's characteristic impedance in ohms (above 0, at\n"
                                                    "most 10000) for each short's resistance; without it the\n"
                                                    "Z0 saved with --cable NAME, if any")),
             {{jsonOption}, QString(),
              QT_TRANSLATE_NOOP("jvd", "a JSON array, one object per readable file, with the keys file,\n"
                                       "vp and events, each event with kind (launch or reflection),\n"
                                       "sample, distance_m, distance_ft, distance_error_m,\n"
                                       "distance_error_ft, polarity (up or down), size, echo_of\n"
                                       "(the reflection an echo repeats, counted from 1; null for the\n"
                                       "others), rho and rho_error (null for the launch pulse),\n"
                                       "fault (the kind as the text names it; null for the launch\n"
                                       "pulse and echoes), and resistance_ohm, resistance_low_ohm\n"
                                       "and resistance_high_ohm (null without a Z0, for other kinds,\n"
                                       "and the high one when unbounded)")}},
            QString()};
}

namespace {

// One event with the figures both writers need. The distances are text already rounded for
// display, while size, rho and its error stay unrounded until they are written.
struct Line
{
    bool launch = false;
    int sample = 0;
    measurement::DistanceWithError distance;
    QString polarity;
    double size = 0.0;
    int echoOf = -1; ///< the reflection this one echoes, counted from 1
    double rho = 0.0;
    double rhoError = 0.0;
    std::optional<faultkind::Kind> fault;              ///< empty for the launch pulse and echoes
    std::optional<faultkind::Resistance> resistance;   ///< a short's, with a Z0
};

// Gives one line for each event and keeps their order, so the numbers in echoOf still fit. vpError
// is used for the distances alone, and without a z0 the lines differ only in having no resistance.
QVector<Line> describe(const QVector<reflections::Event> &events, double vp, double vpError,
                       std::optional<double> z0)
{
    QVector<Line> lines;
    // first() below must not be called on an empty list. A trace without a launch pulse ends here
    // and becomes an empty events array in the JSON.
    if (events.isEmpty())
        return lines;
    const int launch = events.first().sample;
    for (const reflections::Event &event : events) {
        Line line;
        line.launch = lines.isEmpty();
        line.sample = event.sample;
        // The gap runs from the launch pulse, not from a stored cursor. With the launch at sample
        // 10 and an event at 60 it is 50 samples; at 6 x Vp metres a sample, a Vp of 0.66 puts the
        // event at 198.0 m.
        const double gap = measurement::cursorDistance(launch, event.sample);
        line.distance = measurement::distanceWithError(gap, vp, vpError);
        // The launch pulse is the point every distance starts from: its own is 0 exactly.
        if (line.launch)
            line.distance.error = {measurement::distanceText(0.0), measurement::distanceText(0.0)};
        line.polarity = event.polarity == reflections::Polarity::Up ? QStringLiteral("up")
                                                                     : QStringLiteral("down");
        line.size = event.size;
        line.echoOf = event.echoOf;
        line.rho = event.rho;
        line.rhoError = event.rhoError;
        // An echo is a reflection's pulse coming back a second time, so its rho describes no point
        // on the cable. Echoes and the launch pulse therefore keep fault and resistance empty.
        if (!line.launch && line.echoOf < 0) {
            // Only rho decides the kind, not its error: by the limits in the help, -0.28 with an
            // error of 0.05 is a resistive short, although the error reaches past -0.3.
            line.fault = faultkind::classify(event.rho);
            // Here the error does count, as it sets the range. By the help's formula a rho of
            // -0.20 on a 50 ohm cable gives 50 x (5 - 1) / 2 = 100 ohms, and an error of 0.05
            // gives a range of 75 to 142 ohms.
            if (z0)
                line.resistance = faultkind::shuntResistance(event.rho, event.rhoError, *z0);
        }
        lines.append(line);
    }
    return lines;
}

QString kind(const Line &line)
{
    return line.launch ? QStringLiteral("launch") : QStringLiteral("reflection");
}

// The column widths are minimums: a longer value is not cut, so it shifts the rest of its line and
// loses no digits. What follows the size is added only where the line has it, so lines differ in
// length.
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
        if (!line.launch)
            out << "  " << tr("rho") << ' ' << faultwords::rhoText(line.rho, line.rhoError);
        if (line.fault)
            out << "  " << faultkind::name(*line.fault);
        if (line.resistance)
            out << "  " << faultwords::resistanceText(*line.resistance);
        if (line.echoOf > 0)
            out << "  " << tr("echo of #%1").arg(line.echoOf);
        out << '\n';
    }
}

/// Ohms as the text shows them, or null.
QJsonValue ohms(const std::optional<double> &value)
{
    return value ? QJsonValue(faultwords::ohmsText(*value).toDouble()) : QJsonValue();
}

QJsonObject toJson(const QString &file, double vp, const QVector<Line> &lines)
{
    QJsonArray events;
    for (const Line &line : lines) {
        // The distances are parsed back from their display text, which therefore has to stay a
        // plain number with a decimal point. Size has one decimal more than in the text: 0.1234 is
        // 0.123 here and 0.12 there. QJsonObject sorts its keys, so their order in this list does
        // not reach the output.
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
            {QStringLiteral("rho"), line.launch ? QJsonValue() : QJsonValue(faultwords::rhoFigure(line.rho))},
            {QStringLiteral("rho_error"),
             line.launch ? QJsonValue() : QJsonValue(faultwords::rhoFigure(line.rhoError))},
            {QStringLiteral("fault"), line.fault ? QJsonValue(faultkind::name(*line.fault)) : QJsonValue()},
            {QStringLiteral("resistance_ohm"),
             ohms(line.resistance ? std::optional<double>(line.resistance->ohms) : std::nullopt)},
            {QStringLiteral("resistance_low_ohm"),
             ohms(line.resistance ? std::optional<double>(line.resistance->lowest) : std::nullopt)},
            {QStringLiteral("resistance_high_ohm"), ohms(line.resistance ? line.resistance->highest : std::nullopt)},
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
    const std::optional<double> z0 = given.z0;

    // Both writers below call this, so text and JSON come from the same search. It captures by
    // reference, so it must not be kept beyond this function's return.
    const auto found = [&](const cli::Waveform &waveform) {
        // A given Vp counts for all files; otherwise each file uses its own, and the same 50
        // samples read as 198 m in a file with 0.66 and 240 m in one with 0.80.
        const double vp = given.given ? given.vp : cli::storedVp(waveform.record);
        return qMakePair(vp, describe(reflections::findEvents(waveform.record.samples), vp, given.vpError, z0));
    };
    return cli::eachWaveform(
        files, call.isSet(jsonOption), out, err,
        [&](const cli::Waveform &waveform) {
            const auto [vp, lines] = found(waveform);
            return toJson(QDir::toNativeSeparators(waveform.path), vp, lines);
        },
        [&](const cli::Waveform &waveform, QTextStream &text) {
            // Written before the events are known, so a trace with no events still shows its name.
            text << (tr("file") + QLatin1Char(':')).leftJustified(11) << QDir::toNativeSeparators(waveform.path) << '\n';
            writeText(found(waveform).second, text);
        });
}
