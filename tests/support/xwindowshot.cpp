// Saves a picture of one X window, as the X server holds it, to a PNG file:
//   xwindowshot WINDOW-ID OUT.png
// Tests run it with DISPLAY naming the server the window is on.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        QTextStream(stderr) << "usage: xwindowshot WINDOW-ID OUT.png\n";
        return 2;
    }
    bool ok = false;
    const WId window = WId(QString::fromLatin1(argv[1]).toULongLong(&ok, 0));
    if (!ok || !QGuiApplication::primaryScreen()) {
        QTextStream(stderr) << "xwindowshot: no window id or no screen\n";
        return 2;
    }
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        QTextStream(stderr) << "xwindowshot: could not grab or save\n";
        return 1;
    }
    return 0;
}
