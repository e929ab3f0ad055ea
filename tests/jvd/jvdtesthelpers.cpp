#include "jvdtesthelpers.h"

#include "testfiles.h"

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

} // namespace jvdtest
