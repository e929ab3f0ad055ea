/*
 * Decodes record text into header, samples, cursors and fault type, reading numbers one at a time
 * through NumberReader. Text that is short or broken still gives a full record, its remaining
 * bytes 0.
 */
#include "recordcodec.h"

namespace recordcodec {

namespace {
bool isSeparator(char c) { return c == ' ' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}

QByteArray normaliseReply(const QByteArray &reply)
{
    if (reply.size() < 2)
        return QByteArray();
    QByteArray text = reply.mid(1, reply.size() - 2);
    text.replace(' ', '\n');
    return text;
}

quint32 NumberReader::next()
{
    const int size = text.size();
    quint32 value = 0;
    int p = pos;
    while (p < size && isDigit(text.at(p))) {
        value = value * 10u + quint32(text.at(p) - '0');
        ++p;
    }
    // This test must precede the separator test, which would read past the end.
    if (p == size) {
        // Digits running to the end of the text count; nothing left reads 0.
        pos = p;
        return value;
    }
    if (isSeparator(text.at(p))) {
        pos = p + 1;
        return value;
    }
    // The position stays put, so later reads meet the same character again; "12x" gives 0, not 12.
    return 0;
}

quint16 velocity(const QByteArray &header)
{
    // The casts keep bytes above 127 from counting as negative where char is signed; bytes 2 and
    // 38 give 550.
    return quint16(256u * quint8(header.at(0)) + quint8(header.at(1)));
}

quint16 DecodedRecord::velocity() const
{
    return recordcodec::velocity(header);
}

DecodedRecord decodeRecord(const QByteArray &text)
{
    DecodedRecord record;
    record.samples.reserve(sampleCount);
    NumberReader reader(text);
    quint8 high = 0;
    for (int n = 1; n <= recordBytes; ++n) {
        const quint8 b = quint8(reader.next() & 0xFFu);
        if (n <= headerBytes) {
            record.header.append(char(b));
        } else if (n % 2 == 0) {
            // Samples start at byte 8, high byte first; byte 1024 is a high byte without a partner
            // and is dropped.
            high = b;
        } else {
            record.samples.append(quint16(256u * high + b));
        }
    }
    const auto byteAt = [&record](int i) { return int(quint8(record.header.at(i))); };
    // Stored cursor positions are 2 * sample + 6; integer division truncates toward zero.
    record.cursor2 = qint16((256 * byteAt(2) + byteAt(3) - 6) / 2);
    record.cursor1 = qint16((byteAt(4) - 6) / 2);
    const int code = byteAt(6);
    // The test relies on ResistiveShort being the highest code.
    record.faultType = code <= ResistiveShort ? JV_FaultTypes(code) : NoFault;
    return record;
}

} // namespace recordcodec
