/*
 * Reads a command's words and loads the waveform file it works on, turning failures into messages
 * on the error stream and an exit code. An empty optional lets the command go on, while one that
 * holds a code, even the 0 after the help, ends it. parse adds only the help option, so a
 * command's own options must be in the parser before the call, and loadSingleWaveform must come
 * after it because it reads the parsed words.
 */
#include "cli.h"

#include "argparse.h"

#include "commands.h"
#include "jvdfile.h"
#include "measurement.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace cli {

std::optional<int> parse(QCommandLineParser &parser, const QStringList &arguments,
                         const CommandHelp &help, QTextStream &out, QTextStream &err)
{
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(helpOption);
    if (!parser.parse(arguments))
        return usageError(help, parser.errorText(), err);
    if (parser.isSet(helpOption)) {
        out << QCoreApplication::translate("jvd", "usage: ") << help.usage << '\n' << help.details;
        out.flush();
        return ExitSuccess;
    }
    return std::nullopt;
}

int usageError(const CommandHelp &help, const QString &message, QTextStream &err)
{
    report(message, err);
    err << QCoreApplication::translate("jvd", "usage: ") << help.usage << '\n';
    err.flush();
    return ExitUsage;
}

void report(const QString &message, QTextStream &err)
{
    err << "jvd: " << message << '\n';
    err.flush();
}

bool loadWaveform(const QString &path, Waveform *waveform, QTextStream &err)
{
    const jvdfile::Loaded loaded = jvdfile::load(path);
    if (loaded.error != jvdfile::LoadError::None) {
        report(jvdfile::loadErrorMessage(path, loaded), err);
        return false;
    }
    // Filled only once the file has loaded, so a failed load leaves the caller's waveform as it
    // was.
    waveform->path = path;
    waveform->title = loaded.contents.title;
    waveform->rawText = loaded.contents.rawText;
    waveform->record = recordcodec::decodeRecord(loaded.contents.rawText);
    return true;
}

double storedVp(const recordcodec::DecodedRecord &record)
{
    // The window holds the stored count as signed 16 bits and reads the box's
    // text back, so the figures here go through the same text.
    return measurement::vpText(qint16(record.velocity())).toDouble();
}

// Checks the number of files, then the Vp option, and only then opens the file, so a wrong command
// line ends as a usage error even if the file is unreadable too. The record's own Vp is used only
// when the option is absent.
std::optional<int> loadSingleWaveform(const QCommandLineParser &parser, const QString &vpOption,
                                      const CommandHelp &help, Waveform *waveform, double *vp,
                                      QTextStream &err)
{
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return usageError(help, QCoreApplication::translate("jvd", "give exactly one waveform file"), err);
    const bool vpGiven = parser.isSet(vpOption);
    if (vpGiven) {
        QString reason;
        if (!parseVp(parser.value(vpOption), vp, &reason))
            return usageError(help, reason, err);
    }
    if (!loadWaveform(files.first(), waveform, err))
        return ExitFileError;
    if (!vpGiven)
        *vp = storedVp(waveform->record);
    return std::nullopt;
}

} // namespace cli
