#ifndef RECORDFIXTURES_H
#define RECORDFIXTURES_H

#include <QByteArray>
#include <QVector>
#include <functional>

/// Builds waveform record text and instrument replies for tests.
namespace fixtures {

struct Record
{
    quint16 velocity = 550;     ///< thousandths
    int cursor1 = 10;           ///< sample index; stored as 2 * x + 6
    int cursor2 = 100;
    int faultCode = 1;
    std::function<quint16(int)> sample = [](int k) { return quint16(20000 + 10 * k); };
};

/// The 1024 record bytes.
QVector<quint8> recordBytes(const Record &record);

/// Record text: the 1024 numbers, each followed by `separator`.
QByteArray recordText(const Record &record, char separator = '\n');

/// An instrument reply: a framing byte, the numbers separated by spaces, a
/// tail of further numbers so it is at least 7000 bytes long, a framing byte.
QByteArray instrumentReply(const Record &record);

} // namespace fixtures

#endif
