// The baseline of bench_jvdstart: a bare QCoreApplication program that reads
// the file jvd reads and prints its size.
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QFile file(app.arguments().value(1));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QTextStream(stdout) << file.readAll().size() << '\n';
    return 0;
}
