/*
 * Turns a Record into the forms tests need, each built on the one before: 1024 bytes, those bytes
 * as decimal text, then a framed reply or a waveform file.
 */
#include "recordfixtures.h"

#include "testfiles.h"

#include <QDir>

namespace fixtures {

Record flat(quint16 level, quint16 velocity)
{
    Record record;
    record.velocity = velocity;
    record.sample = [level](int) { return level; };
    return record;
}

Record ramp(int low, int high)
{
    // Integer division drops the fraction, but sample 507 is exactly `high`: ramp(0, 1000) gives
    // 0, 1, 3 and ends at 1000.
    Record record;
    record.sample = [low, high](int k) { return quint16(low + (high - low) * k / 507); };
    return record;
}

QVector<quint8> recordBytes(const Record &record)
{
    // Bytes 5 and 1023 are never set and stay 0.
    QVector<quint8> bytes(1024, 0);
    const int r1 = 2 * record.cursor1 + 6;
    const int r2 = 2 * record.cursor2 + 6;
    bytes[0] = quint8(record.velocity >> 8);
    bytes[1] = quint8(record.velocity & 0xFF);
    bytes[2] = quint8((r2 >> 8) & 0xFF);
    bytes[3] = quint8(r2 & 0xFF);
    // Cursor 1 has a single byte, so it fits up to sample 124 (2 * 124 + 6 = 254); cursor 2 has
    // two.
    bytes[4] = quint8(r1 & 0xFF);
    bytes[6] = quint8(record.faultCode);
    for (int k = 0; k < 508; ++k) {
        const quint16 s = record.sample(k);
        bytes[7 + 2 * k] = quint8(s >> 8);
        bytes[8 + 2 * k] = quint8(s & 0xFF);
    }
    return bytes;
}

QByteArray recordText(const Record &record, char separator)
{
    QByteArray text;
    for (quint8 b : recordBytes(record)) {
        text += QByteArray::number(b);
        text += separator;
    }
    return text;
}

QByteArray instrumentReply(const Record &record)
{
    QByteArray reply;
    reply += '\x02';
    reply += recordText(record, ' ');
    // The record takes at most 4097 bytes with its framing byte, so filler always follows; each
    // number adds four bytes.
    for (int i = 0; reply.size() < 7100; ++i) {
        reply += QByteArray::number(100 + (i * 37) % 150);
        reply += ' ';
    }
    reply += '\x03';
    return reply;
}

QByteArray replyRecordText(const Record &record)
{
    const QByteArray reply = instrumentReply(record);
    // Only the framing bytes go; the filler numbers stay in the text.
    QByteArray text = reply.mid(1, reply.size() - 2);
    text.replace(' ', '\n');
    return text;
}

QString writeRecordFile(const QString &folder, const QString &fileName, const Record &record,
                        const QString &title)
{
    const QString path = QDir(folder).filePath(fileName);
    // The record text already ends in a line feed, so a blank line precedes the marker.
    if (!testfiles::writeBytes(path, recordText(record) + "\n<Title>" + title.toUtf8()))
        return QString();
    return path;
}

} // namespace fixtures
