/*
 * Runs commands in process or as a child process, and reads or patches waveform files by line
 * position, with two lines per sample, high byte first.
 */
#include "jvdtesthelpers.h"

#include "testfiles.h"

#include <QProcess>
#include <QTextStream>

#include <cmath>

namespace jvdtest {

Result run(Command command, const QStringList &arguments)
{
    Result result;
    {
        // The block ends both streams before the strings they write to are returned.
        QTextStream out(&result.out);
        QTextStream err(&result.err);
        result.code = command(arguments, out, err);
    }
    return result;
}

QString errorUp(double error)
{
    // A tenth exactly, a little off in binary, stays itself.
    return QString::number(std::ceil(error * 10.0 - 1e-6) / 10.0, 'f', 1);
}

Result runProgram(const QString &program, const QStringList &arguments)
{
    Result result;
    QProcess process;
    process.start(program, arguments);
    // A failed start, a crash or a timeout returns code -1 with both texts empty; partial output
    // is dropped.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.code = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QVector<int> plainSamples(const QString &path)
{
    QVector<int> bytes;
    for (const QByteArray &line : testfiles::readAll(path).split('\n')) {
        if (bytes.size() == 1024 || line.contains("<Title>"))
            break;
        bytes.append(line.toInt() % 256);
    }
    QVector<int> samples;
    for (int k = 0; 8 + 2 * k < bytes.size(); ++k)
        samples.append(256 * bytes.at(7 + 2 * k) + bytes.at(8 + 2 * k));
    return samples;
}

bool writeWithSamples(const QString &source, const QVector<int> &samples, const QString &path)
{
    QList<QByteArray> lines = testfiles::readAll(source).split('\n');
    if (lines.size() < 1024 || samples.size() > 508)
        return false;
    for (int k = 0; k < samples.size(); ++k) {
        lines[7 + 2 * k] = QByteArray::number(samples[k] / 256);
        lines[8 + 2 * k] = QByteArray::number(samples[k] % 256);
    }
    return testfiles::writeBytes(path, lines.join('\n'));
}

} // namespace jvdtest
