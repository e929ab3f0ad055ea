#include "porterror.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace porterror {

namespace {

#ifdef Q_OS_LINUX
/// The device file of a port named as the port list names it ("ttyUSB0") or
/// by its path, as QSerialPort reads the name.
QString deviceOf(const QString &portName)
{
    if (portName.startsWith(QLatin1Char('/')) || portName.startsWith(QLatin1String("./"))
        || portName.startsWith(QLatin1String("../")))
        return portName;
    return QStringLiteral("/dev/") + portName;
}
#endif

} // namespace

QString describe(const QString &portName, QSerialPort::SerialPortError error, const QString &errorString)
{
    QString text = QCoreApplication::translate("porterror", "%1: %2").arg(portName, errorString);
#ifdef Q_OS_LINUX
    if (error == QSerialPort::PermissionError) {
        // A port another program holds, by its lock file or the device's
        // exclusive mode, is reported as a permission error too. On a device
        // this account may read and write, that is what it is; any other
        // needs the dialout group, which serial devices belong to and a new
        // account is not in.
        const QFileInfo device(deviceOf(portName));
        if (device.isReadable() && device.isWritable())
            text += QLatin1String("\n\n")
                    + QCoreApplication::translate("porterror",
                                                  "Another program is using the port. Close that program, or "
                                                  "wait until it is done, and try again.");
        else
            text += QLatin1String("\n\n")
                    + QCoreApplication::translate(
                          "porterror",
                          "Your account may not use serial ports yet: join the dialout group, for example with\n"
                          "    sudo usermod -aG dialout $USER\n"
                          "then log out and in again.");
    }
#else
    Q_UNUSED(error);
#endif
    return text;
}

}
