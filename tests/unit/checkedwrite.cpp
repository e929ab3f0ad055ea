// Writes the text given on the command line to the file named there through
// the checked writer, as the programs write their files. Exit code 0 when it
// was written, 1 with the reason on standard output when it was refused.
// The permission test runs it as an unprivileged user when the tests run as
// root, which may write any file.
#include "checkedwriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        QTextStream(stderr) << "usage: checkedwrite FILE TEXT\n";
        return 2;
    }
    QString reason;
    if (!checkedwriter::writeFile(QFile::decodeName(argv[1]), QByteArray(argv[2]), &reason)) {
        QTextStream(stdout) << reason;
        return 1;
    }
    return 0;
}
