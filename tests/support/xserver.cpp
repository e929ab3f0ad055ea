/*
 * Runs a virtual X server for tests and looks at its windows through the X command-line tools.
 * start() tries display numbers until one server answers with the wanted screen and resolution;
 * environment() then points child processes at that display. The window methods call tools through
 * run() and read their text, polling where a window or the focus may take a while. Window ids
 * found by windows() or waitForWindow() are what waitForFocus() and grab() take.
 */
#include "xserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

XServer::XServer() = default;

// For a display that is served already: no process is started here, so stop() leaves that server
// alone.
XServer::XServer(const QString &display) : displayName(display) {}

XServer::~XServer()
{
    stop();
}

bool XServer::start(int dpi, QSize screen, QString *why)
{
    const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
    // Display numbers are tried from a random start, as other servers (some
    // out of sight of our lock files) may hold the first few; a server is
    // taken once it answers with the screen asked for.
    int number = 100 + QRandomGenerator::global()->bounded(800);
    for (int attempt = 0; attempt < 20; ++attempt, ++number) {
        server.setProgram(QStringLiteral("Xvfb"));
        server.setArguments({QStringLiteral(":%1").arg(number), QStringLiteral("-displayfd"), QStringLiteral("1"),
                             // Without -noreset the server starts afresh whenever its last client
                             // leaves, and refuses the next one for a moment.
                             QStringLiteral("-noreset"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                             QStringLiteral("-screen"),
                             QStringLiteral("0"), size + QStringLiteral("x24"), QStringLiteral("-dpi"),
                             QString::number(dpi)});
        server.start();
        if (!server.waitForStarted(10000)) {
            *why = QStringLiteral("Xvfb did not start: ") + server.errorString();
            return false;
        }
        // Xvfb writes its display number once clients can connect.
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        // Ends at a whole line, after 20 seconds, or as soon as the server has ended, as it does
        // when the number is taken. The short wait in the loop lets the state be looked at again.
        while (!out.contains('\n') && clock.elapsed() < 20000 && server.state() == QProcess::Running) {
            server.waitForReadyRead(100);
            out += server.readAllStandardOutput();
        }
        // Set before the checks, because run() and setResolution() take the display from it
        // through environment().
        displayName = QStringLiteral(":%1").arg(number);
        QString info;
        // The number on the output must be the one asked for, and xdpyinfo must report the size
        // and the resolution: for 1280x800 at 96 dpi, "1280x800 pixels" and "96x96 dots". The
        // resource is set only on a server that passed.
        if (out.trimmed() == QByteArray::number(number)
            && run(QStringLiteral("xdpyinfo"), {}, &info)
            && info.contains(QRegularExpression(QStringLiteral("dimensions:\\s+%1 pixels").arg(size)))
            && info.contains(QRegularExpression(QStringLiteral("resolution:\\s+%1x%1 dots").arg(dpi)))
            && setResolution(dpi))
            return true;
        *why = QString::fromLocal8Bit(server.readAllStandardError());
        // A QProcess cannot be started again while it runs, so the rejected server must be gone
        // before the next attempt.
        stop();
    }
    displayName.clear();
    *why = QStringLiteral("no Xvfb came up: ") + *why;
    return false;
}

bool XServer::setResolution(int dpi)
{
    // A desktop tells its programs the resolution through this resource as
    // well; Qt 6 takes the scale from it alone.
    QProcess xrdb;
    xrdb.setProcessEnvironment(environment());
    xrdb.start(QStringLiteral("xrdb"), {QStringLiteral("-merge")});
    if (!xrdb.waitForStarted(10000))
        return false;
    xrdb.write(QStringLiteral("Xft.dpi: %1\n").arg(dpi).toLatin1());
    // xrdb reads its standard input up to the end, so it would not finish while the channel stays
    // open.
    xrdb.closeWriteChannel();
    return xrdb.waitForFinished(20000) && xrdb.exitStatus() == QProcess::NormalExit && xrdb.exitCode() == 0;
}

void XServer::stop()
{
    if (server.state() != QProcess::NotRunning) {
        // A server asked to terminate can still remove its lock file and socket; a killed one
        // cannot.
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    }
}

QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), displayName);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Each of these could change the scale or the font size that programs would otherwise derive
    // from the display's resolution.
    for (const char *name : {"QT_SCALE_FACTOR", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                             "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI",
                             "QT_SCALE_FACTOR_ROUNDING_POLICY"})
        env.remove(QLatin1String(name));
    return env;
}

bool XServer::run(const QString &tool, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(tool, arguments);
    // Also false when the tool could not be started; `output` is then left untouched. A tool that
    // ended with an error code still has its output handed over.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QList<quint64> XServer::windows(const QString &title)
{
    QString tree;
    QList<quint64> found;
    if (!run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")}, &tree))
        return found;
    // The title is escaped and must fill the quotes, so "Trace" does not match "Trace 2". Only
    // direct children of the root window are listed.
    const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"%1\"").arg(QRegularExpression::escape(title)),
                                  QRegularExpression::MultilineOption);
    auto matches = line.globalMatch(tree);
    while (matches.hasNext()) {
        // The id is read as hexadecimal and passed on in decimal: 0x1a00007 becomes 27262983.
        const quint64 id = matches.next().captured(1).toULongLong(nullptr, 16);
        QString info;
        // Windows that exist but are not shown are left out.
        if (run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)}, &info)
            && info.contains(QLatin1String("Map State: IsViewable")))
            found.append(id);
    }
    return found;
}

quint64 XServer::waitForWindow(const QString &title, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Looks at least once, even with a timeout of 0. The result 0 for "none" cannot be mistaken
    // for a window, as no X window has that id.
    do {
        const QList<quint64> found = windows(title);
        if (!found.isEmpty())
            return found.first();
        QTest::qWait(100);
    } while (clock.elapsed() < timeoutMs);
    return 0;
}

bool XServer::waitForFocus(quint64 window, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QString focused;
        // xdotool prints the id in decimal, unlike the window list of xwininfo.
        if (run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, &focused)
            && focused.trimmed().toULongLong() == window)
            return true;
        QTest::qWait(50);
    } while (clock.elapsed() < timeoutMs);
    return false;
}

QImage XServer::grab(quint64 window)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return QImage();
    const QString path = folder.filePath(QStringLiteral("shot.png"));
    QProcess helper;
    QProcessEnvironment env = environment();
    // The picture in the server's own pixels, whatever the Qt version.
    env.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
    helper.setProcessEnvironment(env);
    helper.start(QStringLiteral(XWINDOWSHOT_BINARY), {QString::number(window), path});
    if (!helper.waitForFinished(20000) || helper.exitCode() != 0)
        return QImage();
    // The picture is loaded before the temporary folder and its file go away on return.
    // distinctColours() relies on this format's 32 bits per pixel.
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        // Reads each pixel as a whole QRgb, so the image must have a 32-bit format such as the one
        // grab() returns. A null image has no rows and gives 0.
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            colours.insert(row[x]);
    }
    return colours.size();
}
