#ifndef STARTOPTIONS_H
#define STARTOPTIONS_H

#include <QString>
#include <QStringList>

class JV_MainWindow;

/// What the command line asks of the program.
struct StartOptions
{
    enum Outcome { Start, ShowHelp, ShowVersion, Invalid };

    Outcome outcome = Start;
    QStringList files; ///< waveform files to open, in order
    QString port;      ///< the device named with --port, or empty
    QString text;      ///< unless starting: the help, the version line or the complaint
};

/// Reads a command line; arguments.first() is the program. The help text needs
/// an application object.
StartOptions parseStartOptions(const QStringList &arguments);

/// Prints what a command line that does not start the window asked for: the
/// help or the version on standard output, a complaint on standard error.
/// Returns the exit code: 0, or 2 for a command line that cannot be read.
int reportStartOptions(const StartOptions &options);

/// Whether the window system the program would start on has a display to
/// show on, told from the environment and a -platform or -display option
/// alone, before the application object exists: without a display, making it
/// would abort the program.
bool displayAvailable(const QStringList &arguments);

/// The one line said instead of starting when there is no display.
QString noDisplayMessage();

/// Shows the window and applies the command line to it: the --port device
/// joins the port menu and is named in the link; the files open in order, as
/// "Open Waveform from Data File" opens a chosen file, once the window is up.
void startWindow(JV_MainWindow &window, const StartOptions &options);

#endif
