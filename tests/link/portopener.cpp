// Picks the port named on the command line in a fresh link, as the
// "Communications Port" menu does, and prints the message box that follows as
// one JSON object: {"boxes": n, "text": ..., "informativeText": ...}.
// The permission test runs it as an unprivileged user.
#include "jv_comm.h"
#include "modalcatcher.h"

#include <QAction>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: portopener PORT\n";
        return 2;
    }
    jv_Comm comm;
    ModalCatcher catcher;
    QAction port(QString::fromLocal8Bit(argv[1]));
    comm.setPortName(&port);

    QJsonObject result;
    result.insert(QStringLiteral("boxes"), catcher.seen());
    result.insert(QStringLiteral("text"), catcher.texts.value(0));
    result.insert(QStringLiteral("informativeText"), catcher.informativeTexts.value(0));
    QTextStream(stdout) << QJsonDocument(result).toJson(QJsonDocument::Compact) << '\n';
    return 0;
}
