#ifndef JVD_TWOENDSREQUEST_H
#define JVD_TWOENDSREQUEST_H

#include "cli.h"
#include "twoends.h"

#include <optional>

class QTextStream;

/// A command's request to locate a fault from both ends of a cable: its
/// options, the two trace files read, and the location's findings in words.
/// What `jvd locate` and `jvd report --two-ends` share; the arithmetic is
/// the record layer's twoends.
namespace twoendsrequest {

struct Ends
{
    cli::Waveform a;
    cli::Waveform b;
    twoends::Location location;
    QString lengthText;   ///< the length as the user gave it: "885.9 ft"
};

/// --at-a N (end 0) or --at-b N (end 1): the reflection taken as the fault.
cli::Option atOption(int end);

/// What the options ask: the length and the samples named for the fault.
struct Request
{
    double metres = 0.0;
    QString lengthText;   ///< as given, in its unit: "885.9 ft"
    std::optional<int> atA;
    std::optional<int> atB;
};

/// Reads --length (which must be given) and --at-a, --at-b. Returns the
/// exit code when a value is missing or wrong.
std::optional<int> readRequest(const cli::Invocation &call, Request *request);

/// Whether the command's words name any of the options above.
bool anyGiven(const cli::Invocation &call);

/// Reads both files and locates the fault as asked. False when a file
/// cannot be read; every such file is named on err.
bool read(const QString &fileA, const QString &fileB, const Request &request, Ends *ends, QTextStream &err);

/// Why the two ends do not give one fault, and what that makes the exit code.
struct Findings
{
    QStringList messages;   ///< one line each, none when the ends agree
    /// Success when they agree, a file error for a trace without a launch
    /// pulse, a usage error for a sample named where no reflection starts,
    /// ExitChanged when the ends disagree or are the same trace.
    int status = 0;
    /// Why nothing can be kept of it, in a few words ("the two ends
    /// disagree"); empty when they agree.
    QString why;
};
Findings findings(const Ends &ends);

} // namespace twoendsrequest

#endif
