/*
 * Compares two stored traces of a cable and reports which reflections stayed, moved, appeared or
 * went. The options are read first, then both files, and comparison::compare does the aligning and
 * matching on the samples alone. Vp and its error come in only afterwards, to turn sample gaps
 * into distances, so they cannot alter the verdict. The text and the JSON writer both work from
 * the one comparison result, and that result also decides the exit code, whichever writer ran.
 */
#include "argparse.h"
#include "cableoptions.h"
#include "cli.h"
#include "commands.h"
#include "faultwords.h"
#include "comparison.h"
#include "measurement.h"
#include "recordcodec.h"
#include "words.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using jvd::tr;

namespace {

const QString toleranceOption = QStringLiteral("tolerance");
const QString jsonOption = QStringLiteral("json");

} // namespace

// This table is also what cmdCompare parses with, so the options and their help stay together. The
// key names in the --json text have to be kept in step with toJson and addPlace by hand.
cli::CommandHelp compareHelp()
{
    return {QStringLiteral("jvd compare BASELINE CURRENT [--tolerance N] [--vp V | --cable NAME] [--vp-error E] [--json]"),
            tr("Compares today's trace of a cable (CURRENT) with one stored when it was good\n"
               "(BASELINE). The two are aligned on their launch pulses, in time and in size, so a\n"
               "launch a sample or two later or a weaker battery is no change. Then the\n"
               "reflections of both are matched on their distance from the launch pulse, and\n"
               "each is listed as unchanged (on both, within the tolerance), moved (on both,\n"
               "further apart, of one polarity and within a factor of two in size; from \u2192 to),\n"
               "new (only on CURRENT) or gone (only on BASELINE), with its polarity, its samples\n"
               "(each file's own), its distance from the launch pulse in metres and feet with\n"
               "its worst-case error, its size and its rho with its error (as jvd reflections\n"
               "gives them; \"rho -0.31 \u00b1 0.02 \u2192 -0.62 \u00b1 0.03\" when on both). Last\n"
               "comes the largest deviation of the difference trace (CURRENT minus the aligned\n"
               "BASELINE) past the launch pulse: its sample, its counts and how many standard\n"
               "deviations of the difference's noise it stands.\n"),
            {{{toleranceOption}, QStringLiteral("N"),
              QT_TRANSLATE_NOOP("jvd", "how many samples two reflections may lie apart and still be\n"
                                       "one (0 to 507); without it the launch pulse's width at half\n"
                                       "its height on BASELINE")},
             cli::vpOption(QT_TRANSLATE_NOOP("jvd", "the Vp for the distances (%1); without it CURRENT's\n"
                                                   "stored Vp")),
             cableoptions::cableOption(true),
             cli::vpErrorOption(),
             {{jsonOption}, QString(),
              QT_TRANSLATE_NOOP("jvd", "one JSON object with the keys baseline and current (file,\n"
                                       "launch; current also gain), vp, vp_error, tolerance,\n"
                                       "reflections (change, rho_changed, polarity, and for each\n"
                                       "side it is on baseline_ or current_ sample, distance_m,\n"
                                       "distance_error_m, distance_ft, distance_error_ft, size, rho\n"
                                       "and rho_error),\n"
                                       "difference (sample, counts, deviations, noise; null past a\n"
                                       "short overlap) and changed")}},
            tr("\n"
               "Exit codes:\n"
               "  0  nothing changed\n"
               "  1  a file could not be read, is not a waveform file, or has no launch pulse\n"
               "  2  a wrong option or value\n"
               "  3  something changed: a reflection moved, is new or is gone, or its rho\n"
               "     changed where it stands\n")};
}

namespace {

/// One side of a reflection: where it starts, how far that is, and its rho.
struct Place
{
    int sample = -1;
    measurement::DistanceWithError distance;
    double size = 0.0;
    double rho = 0.0;
    double rhoError = 0.0;
};

// The launch must be that of the same trace as the sample. With launches at samples 20 and 22, a
// reflection at 120 on one trace and 122 on the other is 100 samples away on both.
Place place(int sample, int launch, double size, double rho, double rhoError, double vp, double vpError)
{
    return {sample, measurement::distanceWithError(measurement::cursorDistance(launch, sample), vp, vpError), size,
            rho, rhoError};
}

/// "rho -0.31 ± 0.02 → -0.62 ± 0.03" on both traces, else the one rho.
QString rhoChange(const comparison::Reflection &r)
{
    QStringList sides;
    if (r.baselineSample >= 0)
        sides << faultwords::rhoText(r.baselineRho, r.baselineRhoError);
    if (r.currentSample >= 0)
        sides << faultwords::rhoText(r.currentRho, r.currentRhoError);
    return tr("rho") + QLatin1Char(' ') + sides.join(QStringLiteral(" \u2192 "));
}

// Not passed through tr, because the result is a value in the JSON output and has to be the same
// in every language.
QString polarityName(reflections::Polarity polarity)
{
    return polarity == reflections::Polarity::Up ? QStringLiteral("up") : QStringLiteral("down");
}

QString counts(double value) { return QString::number(value, 'f', 0); }
QString oneDecimal(double value) { return QString::number(value, 'f', 1); }

void writeText(const QString &baseline, const QString &current, const comparison::Result &result,
               double vp, double vpError, QTextStream &out)
{
    // Labels are padded to 12 characters with their colon, so the values line up; "difference:",
    // at 11, still leaves a space before its value.
    const auto line = [&out](const QString &label, const QString &value) {
        out << (label + QLatin1Char(':')).leftJustified(12) << value << '\n';
    };
    // Both values go into a single arg call, so a file name that happens to contain "%2" is not
    // taken for a placeholder. The line for the current file does the same.
    line(tr("baseline"), tr("%1, launch at sample %2").arg(baseline, QString::number(result.baselineLaunch)));
    line(tr("current"), tr("%1, launch at sample %2, %3 times the baseline's height")
                            .arg(current, QString::number(result.currentLaunch), QString::number(result.gain, 'f', 2)));
    line(tr("vp"), QString::number(vp, 'g', 6));
    line(tr("tolerance"), result.tolerance == 1 ? tr("1 sample") : tr("%1 samples").arg(result.tolerance));
    // rows[i] and result.reflections[i] are read as the same reflection in the loop below.
    // comparison::rows has to keep the order and give one row for each reflection, or a line would
    // show another one's rho.
    const QVector<comparison::Row> rows = comparison::rows(result, vp, vpError);
    for (int i = 0; i < rows.size(); ++i) {
        const comparison::Row &row = rows[i];
        // The widths only pad: "unchanged", at 9 letters, fits into 10, and longer text pushes the
        // rest of its line to the right without being cut.
        out << row.change.leftJustified(10) << ' ' << row.polarity.leftJustified(4) << "  " << tr("sample") << ' '
            << row.samples.leftJustified(10) << "  " << row.metres << ", " << row.feet << "  " << tr("size") << ' '
            << row.size << "  " << rhoChange(result.reflections[i]) << '\n';
    }
    line(tr("difference"), comparison::differenceText(result));
    line(tr("result"), comparison::verdictText(result));
}

// Adds one side's figures under keys that begin with the given prefix, so "baseline_" gives
// baseline_sample, baseline_distance_m and so on. The caller leaves the call out for a side that
// has no reflection.
void addPlace(QJsonObject *object, const QString &side, const Place &p)
{
    object->insert(side + QStringLiteral("sample"), p.sample);
    // Distances are parsed back from the rounded display text, so a reader of the JSON gets the
    // figures of that text and not extra digits.
    object->insert(side + QStringLiteral("distance_m"), p.distance.distance.metres.toDouble());
    object->insert(side + QStringLiteral("distance_error_m"), p.distance.error.metres.toDouble());
    object->insert(side + QStringLiteral("distance_ft"), p.distance.distance.feet.toDouble());
    object->insert(side + QStringLiteral("distance_error_ft"), p.distance.error.feet.toDouble());
    object->insert(side + QStringLiteral("size"), QString::number(p.size, 'f', 3).toDouble());
    object->insert(side + QStringLiteral("rho"), faultwords::rhoFigure(p.rho));
    object->insert(side + QStringLiteral("rho_error"), faultwords::rhoFigure(p.rhoError));
}

// Builds the object from the result itself and not from the rows of the text output. Figures are
// rounded through text, while vp and vp_error go in as they were used.
QJsonObject toJson(const QString &baseline, const QString &current, const comparison::Result &result,
                   double vp, double vpError)
{
    QJsonArray reflections;
    for (const comparison::Reflection &r : result.reflections) {
        QJsonObject object{{QStringLiteral("change"), comparison::changeName(r.change)},
                           {QStringLiteral("rho_changed"), r.rhoChanged},
                           {QStringLiteral("polarity"), polarityName(r.polarity)}};
        // A missing side adds no keys at all: a new reflection has only current_ keys and a gone
        // one only baseline_ keys. A reader must check that a key is there before using it.
        if (r.baselineSample >= 0)
            addPlace(&object, QStringLiteral("baseline_"),
                     place(r.baselineSample, result.baselineLaunch, r.baselineSize, r.baselineRho, r.baselineRhoError, vp,
                           vpError));
        if (r.currentSample >= 0)
            addPlace(&object, QStringLiteral("current_"),
                     place(r.currentSample, result.currentLaunch, r.currentSize, r.currentRho, r.currentRhoError, vp,
                           vpError));
        reflections.append(object);
    }
    // Stays null when the result has no largest deviation, which a negative sample marks. The key
    // is written either way, so its absence never has to be handled.
    QJsonValue difference = QJsonValue::Null;
    if (result.largest.sample >= 0) {
        difference = QJsonObject{
            {QStringLiteral("sample"), result.largest.sample},
            {QStringLiteral("counts"), counts(result.largest.counts).toDouble()},
            {QStringLiteral("deviations"), oneDecimal(result.largest.deviations).toDouble()},
            {QStringLiteral("noise"), oneDecimal(result.noise).toDouble()},
        };
    }
    return QJsonObject{
        {QStringLiteral("baseline"),
         QJsonObject{{QStringLiteral("file"), baseline}, {QStringLiteral("launch"), result.baselineLaunch}}},
        {QStringLiteral("current"),
         QJsonObject{{QStringLiteral("file"), current},
                     {QStringLiteral("launch"), result.currentLaunch},
                     {QStringLiteral("gain"), QString::number(result.gain, 'f', 3).toDouble()}}},
        {QStringLiteral("vp"), vp},
        {QStringLiteral("vp_error"), vpError},
        {QStringLiteral("tolerance"), result.tolerance},
        {QStringLiteral("reflections"), reflections},
        {QStringLiteral("difference"), difference},
        {QStringLiteral("changed"), result.changed()},
    };
}

} // namespace

// Leaves at the first thing that is wrong: usage errors come before any file is opened, and file
// errors before any comparison. Nothing is written to the output stream until the traces have been
// aligned.
int cmdCompare(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const cli::Invocation call(compareHelp(), arguments, out, err);
    if (const auto stop = call.stop())
        return *stop;
    const QStringList files = call.operands();
    if (files.size() != 2)
        return call.usageError(tr("give two waveform files: the baseline and the current one"));
    QString reason;
    // -1 stands for no tolerance given and is handed to compare as it is. The tolerance printed
    // later is read from the result, not from this variable.
    int tolerance = -1;
    // The upper bound is the last sample index, which the help text states as 507; a change to
    // recordcodec::sampleCount has to be carried over there.
    if (call.isSet(toleranceOption)
        && !parseTolerance(call.value(toleranceOption), recordcodec::sampleCount - 1, &tolerance, &reason))
        return call.usageError(reason);
    // Has to come before the files are read, so that a wrong Vp or cable name ends the command as
    // an option error.
    cableoptions::GivenVp given;
    if (const auto stop = cableoptions::readVp(call, &given))
        return *stop;

    cli::Waveform baseline;
    cli::Waveform current;
    // Both are named when both are bad.
    const bool baselineRead = cli::loadWaveform(files[0], &baseline, err);
    // Read into a variable of its own and not joined to the first load with &&, which would skip
    // this file once the baseline had failed.
    const bool currentRead = cli::loadWaveform(files[1], &current, err);
    if (!baselineRead || !currentRead)
        return ExitFileError;
    // Without a given Vp the one stored in CURRENT serves both traces, whatever BASELINE holds, so
    // equal sample gaps print as equal distances.
    const double vp = given.given ? given.vp : cli::storedVp(current.record);
    // Taken from given even when no Vp was, since readVp handles the error along with the Vp.
    const double vpError = given.vpError;

    const comparison::Result result =
        comparison::compare(baseline.record.samples, current.record.samples, tolerance);
    const QString baselineName = QDir::toNativeSeparators(baseline.path);
    const QString currentName = QDir::toNativeSeparators(current.path);
    // Without alignment the result holds no usable matches, so neither writer may run. A negative
    // launch marks the trace that has no pulse, and both files are named if both lack one.
    if (!result.aligned) {
        for (const auto &[name, launch] : {qMakePair(baselineName, result.baselineLaunch),
                                           qMakePair(currentName, result.currentLaunch)}) {
            if (launch < 0)
                cli::report(tr("%1: no launch pulse to align on").arg(name), err);
        }
        return ExitFileError;
    }
    if (call.isSet(jsonOption))
        out << QString::fromUtf8(
            QJsonDocument(toJson(baselineName, currentName, result, vp, vpError)).toJson());
    else
        writeText(baselineName, currentName, result, vp, vpError, out);
    out.flush();
    // The output is flushed before this, and the code is the same for text and JSON, so a script
    // can rely on the exit code without reading the output.
    return result.changed() ? ExitChanged : ExitSuccess;
}
