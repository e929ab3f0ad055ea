/*
 * Turns the command line into a StartOptions record and carries it out, either as printed text
 * with an exit code or as a shown window with its port and files. parseStartOptions() neither
 * prints nor exits, so the caller can look at the outcome before it decides what to create.
 * displayAvailable() scans the arguments by itself, since the parser here does not declare the
 * window system's options.
 */
#include "startoptions.h"

#include "jv_mainwindow.h"
#include "jvdataset.h"
#include "optioncomplaint.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

namespace {

// A free function has no class to take a translation context from, so it is named here;
// translations are looked up under exactly this name.
QString tr(const char *text)
{
    return QCoreApplication::translate("StartOptions", text);
}

} // namespace

StartOptions parseStartOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("PC front end of the Jorvel cable fault locator: fetches, measures, prints and keeps its waveforms."));
    // Qt's own help option would also offer --help-all, the window system's options.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                                  tr("Shows this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption port(
        QStringLiteral("port"),
        tr("Adds DEVICE to the \"Communications Port\" menu, after the ports found, and uses it: for a "
           "serial device the port list misses, such as the instrument simulator's link."),
        QStringLiteral("DEVICE"));
    parser.addOption(port);
    parser.addPositionalArgument(QStringLiteral("FILE"), tr("Waveform files (.jvd) to open, in order."),
                                 QStringLiteral("[FILE...]"));

    StartOptions options;
    // parse() only reports an error, where process() would print it and end the program. The order
    // of the branches settles mixed command lines: an error beats help, help beats version, and
    // files and port are read only when none of these applies.
    if (!parser.parse(arguments)) {
        options.outcome = StartOptions::Invalid;
        options.text = tr("jorvel: %1\nTry 'jorvel --help' for more information.").arg(optionComplaint(parser, arguments));
    } else if (parser.isSet(help)) {
        options.outcome = StartOptions::ShowHelp;
        options.text = parser.helpText();
    } else if (parser.isSet(version)) {
        options.outcome = StartOptions::ShowVersion;
        options.text = QStringLiteral("jorvel " JORVEL_VERSION "\n");
    } else {
        options.files = parser.positionalArguments();
        options.port = parser.value(port);
    }
    return options;
}

namespace {

// A window-system option of Qt's own, "-name value" or "--name value"; the
// last one counts, as it does for Qt.
QString windowSystemOption(const QStringList &arguments, const QString &name)
{
    QString value;
    // Starts after the program's name and stops one word before the end, so an option that comes
    // last without a value is ignored.
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        if (word == QLatin1Char('-') + name || word == QLatin1String("--") + name)
            value = arguments.at(i + 1);
    }
    return value;
}

} // namespace

bool displayAvailable(const QStringList &arguments)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    const bool x11 = !windowSystemOption(arguments, QStringLiteral("display")).isEmpty()
                     || !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    QString platforms = windowSystemOption(arguments, QStringLiteral("platform"));
    // The option on the command line goes before the environment variable.
    if (platforms.isEmpty())
        platforms = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platforms.isEmpty())
        return x11 || wayland;
    // Qt tries a list "a;b" in order; options follow a platform's name after ':'.
    const QStringList names = platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // One usable platform is enough. With "wayland;xcb" and only DISPLAY set, wayland is passed
    // over and xcb answers true.
    for (const QString &platform : names) {
        const QString name = platform.section(QLatin1Char(':'), 0, 0);
        if (name == QLatin1String("xcb")) {
            if (x11)
                return true;
        } else if (name.startsWith(QLatin1String("wayland"))) {
            if (wayland)
                return true;
        } else {
            // offscreen, minimal, vnc, eglfs, linuxfb: none of them waits for
            // a display server.
            return true;
        }
    }
    // Reached with names left only when each of them lacked its display, which gives false. A
    // value such as ";" holds no name at all and is judged like an unset platform.
    return names.isEmpty() && (x11 || wayland);
#else
    Q_UNUSED(arguments);
    return true;
#endif
}

QString noDisplayMessage()
{
    return tr("jorvel needs a graphical display and finds none; jvd, its command-line companion, works "
              "without one.");
}

int reportStartOptions(const StartOptions &options)
{
    if (options.outcome == StartOptions::Invalid) {
        QTextStream(stderr) << options.text << '\n';
        return 2;
    }
    // No line end is added here, as the version text already carries its own.
    QTextStream(stdout) << options.text;
    return 0;
}

void startWindow(JV_MainWindow &window, const StartOptions &options)
{
    if (!options.port.isEmpty())
        window.usePort(options.port);
    window.show();
    if (options.files.isEmpty())
        return;
    // Once the event loop runs the window is up, so a box about a file that
    // cannot be read stands over it.
    const QStringList files = options.files;
    // The list is captured by value, so the call does not depend on how long options lives. With
    // the window as context object, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, &window, [&window, files] { window.getDataSet()->openPaths(files); });
}
