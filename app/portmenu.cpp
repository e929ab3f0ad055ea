/*
 * Reduces Qt's port list to name and device pairs and looks a device up among them.
 */
#include "portmenu.h"

#include <QFileInfo>

namespace portmenu {

QList<Port> fromInfos(const QList<QSerialPortInfo> &infos)
{
    QList<Port> ports;
    for (const QSerialPortInfo &info : infos)
        ports.append({info.portName(), info.systemLocation()});
    return ports;
}

QString listedAs(const QList<Port> &ports, const QString &device)
{
    // Empty when the path does not exist; the check below keeps two missing devices from matching
    // each other.
    const QString target = QFileInfo(device).canonicalFilePath();
    for (const Port &port : ports) {
        if (device == port.name || device == port.location
            || (!target.isEmpty() && target == QFileInfo(port.location).canonicalFilePath()))
            return port.name;
    }
    return QString();
}

}
