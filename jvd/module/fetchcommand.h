#ifndef JVD_FETCHCOMMAND_H
#define JVD_FETCHCOMMAND_H

#include "jv_comm.h"

#include <QStringList>

class QTextStream;

/// Exit codes of `jvd fetch` beyond those every command has.
enum FetchExit {
    FetchNothingStarted = 1,   ///< a folder that cannot be made, a port that cannot be opened
    FetchIncomplete = 3,       ///< some registers failed, or the run stopped before the end
    FetchInterrupted = 130     ///< Ctrl-C, as shells report a program ended by it
};

/// How `jvd fetch` runs apart from its words.
struct FetchSettings
{
    /// The link's byte pacing and reply silence; only tests shorten them.
    int byteMs = jv_Comm::byteIntervalMs;
    int silenceMs = jv_Comm::silenceMs;
    /// Progress as one line rewritten in place rather than a line per register.
    bool terminal = false;
};

/// `jvd fetch` as cmdFetch runs it, with these settings.
int runFetch(const QStringList &arguments, QTextStream &out, QTextStream &err, const FetchSettings &settings);

#endif
