// jvd runs the commands that only read waveforms itself, on a QCoreApplication,
// and loads the module holding the others only when one of them is asked for:
// the GUI and serial libraries cost a start-up that `jvd info` should not pay.
#include "commandtable.h"
#include "dispatch.h"
#include "exitcodes.h"
#include "words.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QTextStream>

#include <cstdio>

namespace {

using ModuleMain = int (*)(int argc, char *argv[]);

/// The module's entry point, or nullptr after saying why there is none.
ModuleMain loadModule(int argc, char *argv[])
{
    QCoreApplication probe(argc, argv);
    // The module sits in the library folder, installed as in the build folder.
    QLibrary module(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(JVD_MODULE_FROM_PROGRAM)));
    if (module.load()) {
        if (auto entry = reinterpret_cast<ModuleMain>(module.resolve("jvdModuleMain")))
            return entry;
    }
    QTextStream(stderr) << jvd::tr("jvd: cannot run '%1': %2\n")
                               .arg(QString::fromLocal8Bit(argv[1]), module.errorString());
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    // Command names are plain ASCII, so the command is known before Qt has
    // decoded the arguments.
    const commandtable::Command *command = argc > 1 ? commandtable::find(QString::fromLatin1(argv[1])) : nullptr;
    if (!command || command->needs == commandtable::Needs::Core) {
        QCoreApplication app(argc, argv);
        return dispatch::run(app.arguments().mid(1));
    }
    // The probe application that found the module has gone by now: the
    // module makes the one its command needs.
    const ModuleMain moduleMain = loadModule(argc, argv);
    return moduleMain ? moduleMain(argc, argv) : ExitFileError;
}
