#ifndef PORTERROR_H
#define PORTERROR_H

#include <QSerialPort>
#include <QString>

namespace porterror {

/// Why a port could not be opened, for a person: the port's name, the port's own error text and,
/// for a permission error on Linux, what to do: wait for the program that holds the port when
/// this account may read and write the device, else how to get access.
QString describe(const QString &portName, QSerialPort::SerialPortError error, const QString &errorString);

}

#endif
