/*
 * Builds a command's options and help from one description, parses its words, and reads waveform
 * files for it. An Invocation joins a split length unit, runs parse once and keeps the outcome; a
 * command looks at stop() first and then fetches values through the read methods. These return an
 * exit code when the command must end and nothing when it may go on. Messages go to the error
 * stream handed in, and answers and help to the output stream.
 */
#include "cli.h"

#include "argparse.h"
#include "jvdfile.h"
#include "measurement.h"
#include "optioncomplaint.h"
#include "optionnames.h"
#include "words.h"

#include <QCommandLineParser>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>

namespace cli {

using jvd::tr;

namespace {

/// An option's name with its dashes: "-o", "--output".
QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

/// How the help names an option: "-o, --output OUT".
QString optionLabel(const Option &option)
{
    QStringList names;
    for (const QString &name : option.names)
        names.append(dashed(name));
    QString label = names.join(QLatin1String(", "));
    if (!option.valueName.isEmpty())
        label += QLatin1Char(' ') + option.valueName;
    return label;
}

} // namespace

Option vpOption(const char *description)
{
    // The false is `repeatable`; the last entry is the range that helpText puts in for the
    // description's %1.
    return {{optionname::vp}, QStringLiteral("V"), description, false, measurement::computedVpRange()};
}

Option vpErrorOption()
{
    // QT_TRANSLATE_NOOP only marks the words for translation and leaves a plain literal. helpText
    // translates it when the help is printed, so the literal must stay the same text that was
    // marked.
    return {{optionname::vpError}, QStringLiteral("E"),
            QT_TRANSLATE_NOOP("jvd", "how far the Vp may be off (0 to 1, such as 0.01): each\n"
                                     "distance's error grows by E / Vp of the distance; without it\n"
                                     "the error is one sample step")};
}

Option lengthOption()
{
    return {{optionname::length}, QStringLiteral("L"),
            QT_TRANSLATE_NOOP("jvd", "the cable's length in metres or feet: 850m, 2790ft; a bare\n"
                                     "number is metres")};
}

Option z0Option(const char *description)
{
    return {{optionname::z0}, QStringLiteral("OHMS"), description};
}

// Works on a copy, so the command's own help never lists -h itself. parse later asks for "help" by
// name and depends on this entry.
QVector<Option> allOptions(const CommandHelp &help)
{
    QVector<Option> options = help.options;
    options.append({{QStringLiteral("h"), QStringLiteral("help")}, QString(), QT_TRANSLATE_NOOP("jvd", "this text")});
    return options;
}

QString helpText(const CommandHelp &help)
{
    const QVector<Option> options = allOptions(help);
    // A first pass finds the widest label, so that the descriptions printed in the second pass
    // start in one column.
    int width = 0;
    for (const Option &option : options)
        width = std::max(width, int(optionLabel(option).size()));
    QString text = help.details + QLatin1Char('\n') + tr("Options:") + QLatin1Char('\n');
    for (const Option &option : options) {
        // arg is called only when there is a figure, because Qt warns about an arg without a place
        // marker to fill. The figure goes in after translation, so the translated text must keep
        // its %1.
        const QString words = option.figure.isEmpty() ? tr(option.description)
                                                      : tr(option.description).arg(option.figure);
        const QStringList lines = words.split(QLatin1Char('\n'));
        text += QLatin1String("  ") + optionLabel(option).leftJustified(width) + QLatin1String("  ")
                + lines.first() + QLatin1Char('\n');
        // The 4 is the two spaces before the label plus the two after it: with a width of 20,
        // following lines begin after 24 spaces.
        for (const QString &line : lines.mid(1))
            text += QString(width + 4, QLatin1Char(' ')) + line + QLatin1Char('\n');
    }
    return text + help.notes;
}

// Repeated options are checked before the help, so a command line with both a doubled value and
// --help ends as a usage error. An empty result differs from one holding 0: callers must test
// whether there is a code, not whether it is zero.
std::optional<int> parse(QCommandLineParser &parser, const QStringList &arguments,
                         const CommandHelp &help, QTextStream &out, QTextStream &err)
{
    const QVector<Option> options = allOptions(help);
    for (const Option &option : options)
        parser.addOption(QCommandLineOption(option.names, QString(), option.valueName));
    if (!parser.parse(arguments))
        return usageError(help, optionComplaint(parser, arguments), err);
    // The parser keeps every value of an option; a command reading one would
    // silently take the last.
    QStringList seen;
    // optionNames lists an option as often as it was typed, under the spelling used, which is what
    // makes repeats visible here.
    for (const QString &typed : parser.optionNames()) {
        for (const Option &option : options) {
            if (option.valueName.isEmpty() || option.repeatable || !option.names.contains(typed))
                continue;
            // The last name stands for the option whichever spelling was used, so "-o a --output
            // b" counts as a repeat. Switches are skipped above, since giving one twice changes
            // nothing.
            const QString name = option.names.constLast();
            if (seen.contains(name))
                return usageError(help, tr("option %1 given more than once").arg(dashed(typed)), err);
            seen.append(name);
        }
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out << tr("usage: ") << help.usage << '\n' << helpText(help);
        out.flush();
        return ExitSuccess;
    }
    return std::nullopt;
}

int usageError(const CommandHelp &help, const QString &message, QTextStream &err)
{
    report(message, err);
    err << tr("usage: ") << help.usage << '\n';
    err.flush();
    return ExitUsage;
}

// Keeps its own copy of the help but only a reference to the error stream, which must therefore
// outlive the object. The parser is a member, so the values stay readable after parsing.
Invocation::Invocation(const CommandHelp &help, const QStringList &arguments, QTextStream &out, QTextStream &err)
    : help(help), err(err)
{
    stopCode = parse(parser, joinLengthUnit(arguments, optionname::length), help, out, err);
}

// Searches the command's own list, so "help", which allOptions adds later, is not found.
bool Invocation::takes(const QString &option) const
{
    return std::any_of(help.options.cbegin(), help.options.cend(),
                       [&](const Option &known) { return known.names.contains(option); });
}

std::optional<int> Invocation::readLength(double *metres) const
{
    if (!isSet(optionname::length))
        return usageError(tr("no length given (--length)"));
    QString reason;
    if (!parseLength(value(optionname::length), metres, &reason))
        return usageError(reason);
    return std::nullopt;
}

// Parses the value again just for its wording. A missing or wrong value leaves asTyped empty, and
// no reason is asked for, since readLength reports it.
QString Invocation::givenLength() const
{
    double metres = 0.0;
    QString asTyped;
    parseLength(value(optionname::length), &metres, nullptr, &asTyped);
    return asTyped;
}

void Invocation::report(const QString &message) const
{
    cli::report(message, err);
}

int Invocation::usageError(const QString &message) const
{
    // The cli:: is needed: inside the class the plain name finds the member, which takes only a
    // message.
    return cli::usageError(help, message, err);
}

std::optional<int> Invocation::readVpError(double *vpError) const
{
    *vpError = 0.0;
    QString reason;
    if (isSet(optionname::vpError) && !parseVpError(value(optionname::vpError), vpError, &reason))
        return usageError(reason);
    return std::nullopt;
}

// Cleared first, so a value left from before cannot pass for a given one. An empty result in ohms
// means the option was absent, which a plain number could not tell apart.
std::optional<int> Invocation::readZ0(std::optional<double> *ohms) const
{
    ohms->reset();
    if (!isSet(optionname::z0))
        return std::nullopt;
    double given = 0.0;
    QString reason;
    if (!parseZ0(value(optionname::z0), &given, &reason))
        return usageError(reason);
    *ohms = given;
    return std::nullopt;
}

void report(const QString &message, QTextStream &err)
{
    err << "jvd: " << message << '\n';
    err.flush();
}

bool loadWaveform(const QString &path, Waveform *waveform, QTextStream &err)
{
    const jvdfile::Loaded loaded = jvdfile::load(path);
    // Returns before the waveform is touched, so its fields are filled together or not at all.
    if (loaded.error != jvdfile::LoadError::None) {
        report(jvdfile::loadErrorMessage(path, loaded), err);
        return false;
    }
    waveform->path = path;
    waveform->title = loaded.contents.title;
    waveform->rawText = loaded.contents.rawText;
    waveform->record = recordcodec::decodeRecord(loaded.contents.rawText);
    return true;
}

// An unreadable file sets the status for the whole run, and later successes do not reset it. With
// json the array is written even when nothing loaded, so the output is still valid JSON.
int eachWaveform(const QStringList &files, bool json, QTextStream &out, QTextStream &err,
                 const std::function<QJsonObject(const Waveform &)> &asJson,
                 const std::function<void(const Waveform &, QTextStream &)> &asText)
{
    int status = ExitSuccess;
    QJsonArray array;
    bool first = true;
    for (const QString &path : files) {
        Waveform waveform;
        if (!loadWaveform(path, &waveform, err)) {
            status = ExitFileError;
            continue;
        }
        if (json) {
            array.append(asJson(waveform));
            continue;
        }
        // The empty line goes before a block, not after it, and `first` changes only once a file
        // has loaded. Unreadable files therefore leave no stray empty lines.
        if (!first)
            out << '\n';
        first = false;
        asText(waveform, out);
        // Kept in step with the messages on standard error.
        out.flush();
    }
    if (json)
        out << QString::fromUtf8(QJsonDocument(array).toJson());
    out.flush();
    return status;
}

// The cast turns a count past 32767 negative: 40000 becomes -25536.
double storedVp(const recordcodec::DecodedRecord &record)
{
    // The window holds the stored count as signed 16 bits and reads the box's
    // text back, so the figures here go through the same text.
    return measurement::vpText(qint16(record.velocity())).toDouble();
}

} // namespace cli
