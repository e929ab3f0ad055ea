#include "porterror.h"

#include <QCoreApplication>

namespace porterror {

QString describe(const QString &portName, QSerialPort::SerialPortError error, const QString &errorString)
{
    QString text = QCoreApplication::translate("porterror", "%1: %2").arg(portName, errorString);
#ifdef Q_OS_LINUX
    // Serial devices belong to the dialout group, which a new account is not in. Another
    // program holding the port is reported as a permission error too, hence the "if".
    if (error == QSerialPort::PermissionError) {
        text += QLatin1String("\n\n")
                + QCoreApplication::translate(
                      "porterror",
                      "If no other program is using the port, your account may not use serial "
                      "ports yet: join the dialout group, for example with\n"
                      "    sudo usermod -aG dialout $USER\n"
                      "then log out and in again.");
    }
#else
    Q_UNUSED(error);
#endif
    return text;
}

}
