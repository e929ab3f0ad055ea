#include "jvdtesthelpers.h"

#include <QFile>
#include <QTextStream>

namespace jvdtest {

Result run(Command command, const QStringList &arguments)
{
    Result result;
    {
        QTextStream out(&result.out);
        QTextStream err(&result.err);
        result.code = command(arguments, out, err);
    }
    return result;
}

QString samplePath(const QString &name)
{
    return QStringLiteral(JORVEL_SAMPLES_DIR "/") + name;
}

QVector<int> plainSamples(const QString &path)
{
    QVector<int> bytes;
    for (const QByteArray &line : readFile(path).split('\n')) {
        if (bytes.size() == 1024 || line.contains("<Title>"))
            break;
        bytes.append(line.toInt() % 256);
    }
    QVector<int> samples;
    for (int k = 0; 8 + 2 * k < bytes.size(); ++k)
        samples.append(256 * bytes.at(7 + 2 * k) + bytes.at(8 + 2 * k));
    return samples;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace jvdtest
