#ifndef JVDTESTHELPERS_H
#define JVDTESTHELPERS_H

#include <QString>
#include <QStringList>
#include <QVector>

class QTextStream;

/// Running the tool's commands in this process and reading sample files
/// without the program's own decoder.
namespace jvdtest {

using Command = int (*)(const QStringList &, QTextStream &, QTextStream &);

struct Result
{
    int code = -1;
    QString out;
    QString err;
};

/// Runs a command function on its words, collecting both streams.
Result run(Command command, const QStringList &arguments);

/// The 508 samples of a clean waveform file (one number per line, title
/// line last), read straight from its lines.
QVector<int> plainSamples(const QString &path);

} // namespace jvdtest

#endif
