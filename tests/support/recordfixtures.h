#ifndef RECORDFIXTURES_H
#define RECORDFIXTURES_H

#include <QByteArray>
#include <QString>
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

/// A record whose 508 samples all read `level`: a flat trace.
Record flat(quint16 level, quint16 velocity = 550);

/// A record whose samples climb evenly from `low` (sample 0) to `high` (sample 507).
Record ramp(int low, int high);

/// The 1024 record bytes.
QVector<quint8> recordBytes(const Record &record);

/// Record text: the 1024 numbers, each followed by `separator`.
QByteArray recordText(const Record &record, char separator = '\n');

/// An instrument reply: a framing byte, the numbers separated by spaces, a
/// tail of further numbers so it is at least 7000 bytes long, a framing byte.
QByteArray instrumentReply(const Record &record);

/// The record text a waveform set keeps for the reply of `record`: the reply
/// without its framing bytes, one number per line.
QByteArray replyRecordText(const Record &record);

/// Writes a waveform file (record text, line feed, marker, title) and returns
/// its path; empty when it could not be written.
QString writeRecordFile(const QString &folder, const QString &fileName, const Record &record,
                        const QString &title);

} // namespace fixtures

#endif
