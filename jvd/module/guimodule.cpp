// The module `jvd` loads for a command that is not a Core one. It makes the
// application object the command needs, as `jvd` itself made none.
#include "commandtable.h"
#include "dispatch.h"
#include "guicommands.h"
#include "runtimefolder.h"

#include <QApplication>

extern "C" Q_DECL_EXPORT int jvdModuleMain(int argc, char *argv[])
{
    guicommands::provide();
    const commandtable::Command *command = argc > 1 ? commandtable::find(QString::fromLatin1(argv[1])) : nullptr;
    if (command && command->needs == commandtable::Needs::Drawing) {
        // Drawing needs a platform, also on a machine without any display.
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
            && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Nor does it need a desktop session.
        const RuntimeFolder runtime;
        QApplication app(argc, argv);
        return dispatch::run(app.arguments().mid(1));
    }
    QCoreApplication app(argc, argv);
    return dispatch::run(app.arguments().mid(1));
}
