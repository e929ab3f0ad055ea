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

/// An error as the tool prints it: one decimal, rounded up, never to the
/// nearest (3.72 gives "3.8").
QString errorUp(double error);

/// Runs a program as its own process, collecting both streams; code -1 when
/// it did not finish normally within a minute.
Result runProgram(const QString &program, const QStringList &arguments);

/// The 508 samples of a clean waveform file (one number per line, title
/// line last), read straight from its lines.
QVector<int> plainSamples(const QString &path);

/// Writes a copy of a clean waveform file with its record's samples
/// replaced; header, cursors, the rest of the acquisition and the title stay.
/// False when the source is not such a file or the copy cannot be written.
bool writeWithSamples(const QString &source, const QVector<int> &samples, const QString &path);

} // namespace jvdtest

#endif
