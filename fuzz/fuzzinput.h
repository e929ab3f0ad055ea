#ifndef FUZZINPUT_H
#define FUZZINPUT_H

#include <QByteArray>
#include <QVector>

/// How the bytes of a fuzz input become the values the reflection finder,
/// the comparison and the archive page take: the same for the fuzz targets
/// and the regression test, so a kept input means the same to both.
namespace fuzzinput {

/// Reads an input front to back; past its end every byte reads as 0.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes);

    quint8 byte();
    quint16 word();         ///< two bytes, the high one first
    int remaining() const;
    QByteArray rest();      ///< all that is left; the reader is at the end after it

private:
    QByteArray bytes_;
    int position_ = 0;
};

/// Samples in a record.
constexpr int recordSamples = 508;

/// `count` samples of two bytes each, the high one first, as a record holds
/// them. A trace that the input cuts short carries on at its last sample (at
/// 0 when it has none), so a short input is still a whole trace.
QVector<quint16> samples(Reader &reader, int count = recordSamples);

/// A Vp as a file stores it, in signed thousandths, read back as the Velocity
/// box shows it: any Vp a file can hold, 0 and negative ones among them.
double storedVp(quint16 stored);

/// A Vp error from 0 to 1, as jvd accepts one.
double vpError(quint8 byte);

} // namespace fuzzinput

#endif
