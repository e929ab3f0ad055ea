#include "jv_mainwindow.h"
#include "startoptions.h"

#include <QApplication>
#include <QIcon>
#include <QTextStream>

int main(int argc, char *argv[])
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 always scales to the screen; Qt 5 must be asked before the
    // application exists, or a high-resolution screen shows a tiny window.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
    {
        // Help and version answer without a display. Anything else waits for
        // the window system, which takes its own options (-platform, -style)
        // off the command line first.
        QCoreApplication console(argc, argv);
        const StartOptions early = parseStartOptions(QCoreApplication::arguments());
        if (early.outcome == StartOptions::ShowHelp || early.outcome == StartOptions::ShowVersion)
            return reportStartOptions(early);
        if (!displayAvailable(QCoreApplication::arguments())) {
            QTextStream(stderr) << noDisplayMessage() << '\n';
            return 1;
        }
    }
    QApplication app(argc, argv);
    const StartOptions options = parseStartOptions(QCoreApplication::arguments());
    if (options.outcome != StartOptions::Start)
        return reportStartOptions(options);
    JV_MainWindow window;
    window.setWindowIcon(QIcon(QStringLiteral(":/icons/ZEV.png")));
    startWindow(window, options);
    return app.exec();
}
