/*
 * Lists the launch pulse and the reflections found in one waveform file, as text lines or as a
 * JSON object. The command parses its options, loads the file together with the Vp to use, and
 * hands the samples to the event search. The events become display-ready lines, with distances
 * already rounded to text, and one of two writers prints them. Both writers read the same lines,
 * so a change to a distance or a polarity word shows in both outputs.
 */
#include "cli.h"
#include "commands.h"
#include "measurement.h"
#include "reflections.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("jvd", text);
}

cli::CommandHelp help()
{
    return {QStringLiteral("jvd reflections FILE [--vp V] [--json]"),
            tr("Finds, without the stored cursors, the launch pulse and every reflection that\n"
               "stands out of the trace's noise, and prints one line for each: its kind, the\n"
               "sample where it starts, its distance from the launch pulse in metres and feet\n"
               "(one decimal, as the window shows distances), its polarity (up: open-like,\n"
               "down: short-like) and its size against the launch pulse. The baseline and the\n"
               "noise are taken from the trace itself; a pulse's own decay and ringing are not\n"
               "reflections. A trace without a launch pulse, such as a flat record, gives no\n"
               "lines.\n"
               "\n"
               "Options:\n"
               "  --vp V      the Vp for the distances (0.01 to 1); without it the file's stored\n"
               "              Vp, as the Velocity box shows it\n"
               "  --json      one JSON object with the keys file, vp and events, each event\n"
               "              with kind (launch or reflection), sample, distance_m,\n"
               "              distance_ft, polarity (up or down) and size\n"
               "  -h, --help  this text\n")};
}

// One event ready for output. The distances stay as the rounded text that measurement returns, so
// the JSON figures, parsed back from that text, cannot differ from the printed ones.
struct Line
{
    bool launch = false;
    int sample = 0;
    QString metres;
    QString feet;
    QString polarity;
    double size = 0.0;
};

// Takes the first event as the launch pulse and measures every distance from its sample, so the
// launch line itself has a gap of nothing. The events must therefore arrive with the launch pulse
// in front; an empty list gives no lines.
QVector<Line> describe(const QVector<reflections::Event> &events, double vp)
{
    QVector<Line> lines;
    if (events.isEmpty())
        return lines;
    const int launch = events.first().sample;
    for (const reflections::Event &event : events) {
        Line line;
        // True for the first event only, because nothing has been appended yet at that point.
        line.launch = lines.isEmpty();
        line.sample = event.sample;
        const double gap = measurement::cursorDistance(launch, event.sample);
        const measurement::MetresAndFeet distance = measurement::metresAndFeet(gap, vp);
        line.metres = distance.metres;
        line.feet = distance.feet;
        line.polarity = event.polarity == reflections::Polarity::Up ? QStringLiteral("up")
                                                                     : QStringLiteral("down");
        line.size = event.size;
        lines.append(line);
    }
    return lines;
}

// Left untranslated because the JSON output carries these words as values that programs compare.
QString kind(const Line &line)
{
    return line.launch ? QStringLiteral("launch") : QStringLiteral("reflection");
}

void writeText(const QVector<Line> &lines, QTextStream &out)
{
    for (const Line &line : lines) {
        // The width of 10 is the length of "reflection", so "launch" is padded to match. Padding
        // does not cut: a longer figure widens its line and loses no digits.
        out << kind(line).leftJustified(10) << "  " << tr("sample") << ' '
            << QString::number(line.sample).rightJustified(3) << "  "
            << line.metres.rightJustified(7) << " m  " << line.feet.rightJustified(7) << " ft  "
            << line.polarity.leftJustified(4) << "  " << tr("size") << ' '
            << QString::number(line.size, 'f', 2) << '\n';
    }
}

QJsonObject toJson(const QString &file, double vp, const QVector<Line> &lines)
{
    QJsonArray events;
    for (const Line &line : lines) {
        // The size goes through text to be rounded to three decimals: 0.62489 becomes 0.625 here,
        // while the text output shows 0.62.
        events.append(QJsonObject{
            {QStringLiteral("kind"), kind(line)},
            {QStringLiteral("sample"), line.sample},
            {QStringLiteral("distance_m"), line.metres.toDouble()},
            {QStringLiteral("distance_ft"), line.feet.toDouble()},
            {QStringLiteral("polarity"), line.polarity},
            {QStringLiteral("size"), QString::number(line.size, 'f', 3).toDouble()},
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
    QCommandLineParser parser;
    const QCommandLineOption vpOption(QStringLiteral("vp"), QString(), QStringLiteral("V"));
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    parser.addOption(vpOption);
    parser.addOption(jsonOption);
    const cli::CommandHelp usage = help();
    // A value in stop is the exit code to leave with at once; an empty one means that the command
    // goes on.
    if (const auto stop = cli::parse(parser, arguments, usage, out, err))
        return *stop;
    cli::Waveform waveform;
    double vp = 0.0;
    // Fills both the waveform and the Vp, so neither may be used before this has returned empty.
    if (const auto stop = cli::loadSingleWaveform(parser, vpOption.names().constFirst(), usage,
                                                  &waveform, &vp, err))
        return *stop;
    // A trace without events is no failure: the text output is then empty, the JSON has an empty
    // events array, and the exit code is still ExitSuccess.
    const QVector<Line> lines = describe(reflections::findEvents(waveform.record.samples), vp);
    if (parser.isSet(jsonOption))
        out << QString::fromUtf8(QJsonDocument(toJson(QDir::toNativeSeparators(waveform.path), vp, lines)).toJson());
    else
        writeText(lines, out);
    out.flush();
    return ExitSuccess;
}
