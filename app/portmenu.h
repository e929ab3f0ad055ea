#ifndef PORTMENU_H
#define PORTMENU_H

#include <QList>
#include <QSerialPortInfo>
#include <QString>

namespace portmenu {

/// A serial port as the port enumeration reports it.
struct Port
{
    QString name;     ///< as the menu shows it, "ttyUSB0"
    QString location; ///< the device, "/dev/ttyUSB0"
};

QList<Port> fromInfos(const QList<QSerialPortInfo> &infos);

/// The name under which `device` is among `ports`, found by name, by device
/// path or by the device a link such as /dev/serial/by-id/... points to;
/// empty when it is not among them.
QString listedAs(const QList<Port> &ports, const QString &device);

}

#endif
