#ifndef XSERVER_H
#define XSERVER_H

#include <QImage>
#include <QObject>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

/// A private X server (Xvfb) for tests that run real programs: it starts on a
/// free display at the resolution asked for, and finds, pictures and drives
/// windows there through the X tools (xwininfo, xdotool) as any other client
/// on that display would. The server ends with the object.
class XServer
{
public:
    XServer();
    /// An X server that is already running on `display`, such as the one the
    /// test itself runs on: start() is not called, and it does not end with
    /// the object.
    explicit XServer(const QString &display);
    ~XServer();

    /// Starts Xvfb with one screen of `screen` pixels at `dpi` dots per inch,
    /// told to programs as the X resource Xft.dpi too; false, with the reason
    /// in `why`, when it does not come up.
    bool start(int dpi, QSize screen, QString *why);
    QString display() const { return displayName; }

    /// The environment for a program on this server: the test's own, with
    /// DISPLAY set, the xcb platform, and no scaling asked for by variables.
    QProcessEnvironment environment() const;

    /// The id of the top-level window with exactly this title, waiting up to
    /// `timeoutMs`; 0 when none appears.
    quint64 waitForWindow(const QString &title, int timeoutMs);
    /// Top-level windows with exactly this title that are mapped.
    QList<quint64> windows(const QString &title);
    /// Waits up to `timeoutMs` until `window` holds the keyboard focus, so
    /// that typed keys reach it; false when it never does.
    bool waitForFocus(quint64 window, int timeoutMs);
    /// The window as the server holds it; a null image when it cannot be had.
    QImage grab(quint64 window);
    /// Runs an X tool (xdotool, xwininfo ...) on this display; its output
    /// goes to `output`. True when it ran and exited with 0.
    bool run(const QString &tool, const QStringList &arguments, QString *output = nullptr);

private:
    bool setResolution(int dpi);
    void stop();

    QProcess server;
    QString displayName;
};

/// Number of distinct colours in an image; a window that has not painted yet
/// has very few.
int distinctColours(const QImage &image);

#endif
