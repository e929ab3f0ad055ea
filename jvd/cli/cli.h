#ifndef JVD_CLI_H
#define JVD_CLI_H

#include "exitcodes.h"
#include "recordcodec.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

class QTextStream;

/// The pieces every command of the tool shares: its help and usage, reading
/// its words, and reading waveform files.
namespace cli {

/// One option of a command. The command's parser and the option's lines in
/// its --help are both made from it, so the two cannot differ.
struct Option
{
    QStringList names;         ///< the short name first: {"o", "output"}; without dashes
    QString valueName;         ///< the value as the help names it ("OUT"); empty for a switch
    const char *description;   ///< the help's words, untranslated; '\n' starts the next line
    bool repeatable = false;   ///< a value that may be given more than once, each one counting
    /// Put in for the description's %1 once it is translated: words made
    /// from the program's constants, such as the Vps --vp takes.
    QString figure = QString();
};

struct CommandHelp
{
    QString usage;             ///< one line, e.g. "jvd info [--json] FILE..."; shown with every wrong option
    QString details;           ///< what --help prints between the usage line and the options
    QVector<Option> options;   ///< without -h/--help, which every command has
    QString notes;             ///< what --help prints below the options; empty or beginning with an empty line
};

/// --vp V, with the command's own words for it; %1 in them is the range of
/// Vps it takes ("0.01 to 1").
Option vpOption(const char *description);

/// --vp-error E, the same in every command that prints distances.
Option vpErrorOption();

/// --length L, the cable's known length, in every command that takes one.
Option lengthOption();

/// --z0 OHMS, the cable's characteristic impedance, with the command's own
/// words for what it does with it.
Option z0Option(const char *description);

/// Every option the command's parser knows, -h/--help last.
QVector<Option> allOptions(const CommandHelp &help);

/// What --help prints below the usage line: the details, "Options:" with a
/// line or more for each option, the notes.
QString helpText(const CommandHelp &help);

/// Parses a command's words (the first is the command name) with the
/// command's options, -h/--help included; parser must have none yet.
/// Returns the exit code when the command must stop here: 0 after printing
/// the help to out, ExitUsage after a wrong option or an option of one value
/// given twice (message and usage line on err). Returns nothing when the
/// command should run.
std::optional<int> parse(QCommandLineParser &parser, const QStringList &arguments,
                         const CommandHelp &help, QTextStream &out, QTextStream &err);

/// "jvd: <message>" and the usage line on err; returns ExitUsage.
int usageError(const CommandHelp &help, const QString &message, QTextStream &err);

/// One run of a command: its words read with its options. A wrong value is
/// reported through it with the command's usage line.
class Invocation
{
public:
    /// Parses `arguments` (the first is the command name) as parse() does,
    /// with a --length's unit joined to its number ("--length 135 m" reaches
    /// the program as three words).
    Invocation(const CommandHelp &help, const QStringList &arguments, QTextStream &out, QTextStream &err);
    Invocation(const Invocation &) = delete;
    Invocation &operator=(const Invocation &) = delete;

    /// The exit code when the command must stop before it runs: after --help
    /// or a wrong option.
    std::optional<int> stop() const { return stopCode; }

    bool isSet(const QString &option) const { return parser.isSet(option); }
    QString value(const QString &option) const { return parser.value(option); }
    QStringList values(const QString &option) const { return parser.values(option); }
    /// The words that are not options: files, folders.
    QStringList operands() const { return parser.positionalArguments(); }

    /// "jvd: <message>" and the usage line; returns ExitUsage.
    int usageError(const QString &message) const;

    /// The value of --vp-error, 0 when it is not given. Returns the exit code
    /// when the value is wrong.
    std::optional<int> readVpError(double *vpError) const;

    /// The value of --z0, nothing when it is not given. Returns the exit code
    /// when the value is wrong.
    std::optional<int> readZ0(std::optional<double> *ohms) const;

    /// Whether the command takes the option (by its long name).
    bool takes(const QString &option) const;

    /// The value of --length, which must be given, in metres. Returns the
    /// exit code when it is missing or wrong.
    std::optional<int> readLength(double *metres) const;

    /// The --length value as messages show it, in the unit it was given in
    /// ("885.9 ft"); empty when it is missing or wrong.
    QString givenLength() const;

    /// "jvd: <message>" on standard error.
    void report(const QString &message) const;

private:
    QCommandLineParser parser;
    const CommandHelp help;
    QTextStream &err;
    std::optional<int> stopCode;
};

/// "jvd: <message>" on err.
void report(const QString &message, QTextStream &err);

struct Waveform
{
    QString path;                      ///< as given on the command line
    QString title;
    QByteArray rawText;
    recordcodec::DecodedRecord record;
};

/// Reads and decodes a waveform file. When it cannot, writes one line naming
/// the file and what is wrong to err and returns false.
bool loadWaveform(const QString &path, Waveform *waveform, QTextStream &err);

/// Answers for every file in `files` that loads, in order. With `json` each
/// answer is one entry of a JSON array written at the end; otherwise each
/// file writes its own block, blocks parted by an empty line. A file that
/// cannot be read is named on err and the others are still handled. Returns
/// the exit code: success, or the file error when a file could not be read.
int eachWaveform(const QStringList &files, bool json, QTextStream &out, QTextStream &err,
                 const std::function<QJsonObject(const Waveform &)> &asJson,
                 const std::function<void(const Waveform &, QTextStream &)> &asText);

/// The Vp the velocity box shows when Reset Vp takes it from this record.
double storedVp(const recordcodec::DecodedRecord &record);

} // namespace cli

#endif
