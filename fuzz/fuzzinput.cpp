/*
 * Decodes fuzz bytes into trace samples and measurement values, through one read position that
 * byte(), word() and rest() advance.
 */
#include "fuzzinput.h"

#include "measurement.h"

namespace fuzzinput {

Reader::Reader(const QByteArray &bytes)
    : bytes_(bytes)
{
}

quint8 Reader::byte()
{
    return position_ < bytes_.size() ? quint8(bytes_.at(position_++)) : 0;
}

quint16 Reader::word()
{
    // Needs its own statement: the operands of | have no fixed evaluation order.
    const quint16 high = byte();
    return quint16(high << 8 | byte());
}

int Reader::remaining() const
{
    return bytes_.size() - position_;
}

QByteArray Reader::rest()
{
    const QByteArray left = bytes_.mid(position_);
    position_ = bytes_.size();
    return left;
}

QVector<quint16> samples(Reader &reader, int count)
{
    QVector<quint16> trace;
    trace.reserve(count);
    quint16 last = 0;
    for (int k = 0; k < count; ++k) {
        // A single leftover byte stays unread, for a later byte() or rest().
        if (reader.remaining() >= 2)
            last = reader.word();
        trace.append(last);
    }
    return trace;
}

double storedVp(quint16 stored)
{
    // The cast makes 0xFFFF -1, not 65535.
    return measurement::vpText(qint16(stored)).toDouble();
}

double vpError(quint8 byte)
{
    return byte / 255.0;
}

} // namespace fuzzinput
