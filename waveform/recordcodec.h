#ifndef RECORDCODEC_H
#define RECORDCODEC_H

#include "jv_faulttypes.h"

#include <QByteArray>
#include <QVector>

/// Record text: decimal numbers, each ended by a space or a line feed; each
/// number modulo 256 is one byte of the 1024-byte waveform record.
namespace recordcodec {

constexpr int recordBytes = 1024;
constexpr int headerBytes = 7;
constexpr int sampleCount = 508;

/// Turns an instrument reply into record text: drops the framing byte at each
/// end and puts one number on each line.
QByteArray normaliseReply(const QByteArray &reply);

/// Reads numbers from record text front to back.
class NumberReader
{
public:
    explicit NumberReader(const QByteArray &text) : text(text) {}

    /// The next number. An empty number (a separator standing alone) reads 0;
    /// any other character stops the reader for good, so it and every later
    /// read give 0. A number running to the end of the text keeps its value.
    /// The value wraps at 2^32, which keeps it right modulo 256.
    quint32 next();
    int position() const { return pos; }

private:
    const QByteArray text;
    int pos = 0;
};

/// Stored velocity of propagation in thousandths, from the header's first
/// two bytes (high byte first).
quint16 velocity(const QByteArray &header);

struct DecodedRecord
{
    QByteArray header;          ///< record bytes 0 to 6
    QVector<quint16> samples;   ///< 508 samples, sample k drawn at x = k
    qint16 cursor1 = 0;
    qint16 cursor2 = 0;
    JV_FaultTypes faultType = NoFault;

    quint16 velocity() const;
};

/// Decodes the first 1024 numbers of the record text; never fails.
DecodedRecord decodeRecord(const QByteArray &text);

} // namespace recordcodec

#endif
