/*
 * Recomputes by simple means what the record decoders, reply tests, file reader and argument
 * parsers should give for an input, and returns the first mismatch as text, or an empty string
 * when all agree. A caller picks a check by target name through checkFor and hands it raw bytes.
 * The record text check runs in a fixed order: the number reader is walked first, and the bytes
 * and end position it yields are the yardstick for the decoder. The argument checks turn an
 * accepted value back into text and parse it again, which has to give the identical number. No
 * state is kept between calls; results travel by return value and out parameters.
 */
#include "properties.h"

#include "argparse.h"
#include "commandframing.h"
#include "jvdfile.h"
#include "recordcodec.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>

using recordcodec::DecodedRecord;
using recordcodec::NumberReader;

namespace fuzzproperties {

namespace {

// Compares plain characters, so bytes above 0x7F, which are negative where char is signed, are
// simply not digits.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Only these two bytes end a number; a tab or a carriage return does not, and so stops the
// reading.
bool isSeparator(char c) { return c == ' ' || c == '\n'; }

/// Printable form of a few bytes for a failure message.
QString excerpt(const QByteArray &bytes, int from = 0, int length = 24)
{
    // mid() cuts the range at the end of the data, so a start near the end gives a shorter
    // excerpt.
    const QByteArray part = bytes.mid(from, length);
    // Percent-encoding keeps control bytes visible, a line feed showing as %0A; the dots appear
    // only when bytes follow the excerpt.
    return QString::fromLatin1(part.toPercentEncoding()) + (bytes.size() > from + length ? "..." : "");
}

/// A read either consumes a number and its separator (the separator may be
/// missing only at the end of the text) and yields that number, or it does not
/// move, yields 0 and stays put for good. On the way, the first 1024 reads
/// give the record bytes, each number modulo 256, and the position after them.
QString checkNumberReader(const QByteArray &text, QByteArray *recordBytes, int *recordEnd)
{
    const int size = text.size();
    const char *const data = text.constData();
    NumberReader reader(text);
    int previous = reader.position();
    // Later steps take the text before the position as already consumed, so they need a start at
    // 0.
    if (previous != 0)
        return QStringLiteral("reader starts at %1, not 0").arg(previous);
    recordBytes->clear();
    recordBytes->reserve(recordcodec::recordBytes);
    // -1 until a read first leaves the position unchanged; then the position where that happened.
    int stoppedAt = -1;
    // Every read that moves takes at least one byte, so the reader must have
    // come to rest after size + 1 reads; one read more shows it stays there.
    const int reads = size + 2;
    // For the text "7", read 0 moves to position 1 and reads 1 and 2 stay there: size + 2 = 3
    // reads are just enough to see both the stop and its confirmation.
    for (int n = 0; n < reads; ++n) {
        const quint32 value = reader.next();
        const int now = reader.position();
        if (n < recordcodec::recordBytes)
            recordBytes->append(char(value % 256u));
        // With 1024 numbers or more, this is the end of the record: the position just after the
        // last number that counts.
        if (n == recordcodec::recordBytes - 1)
            *recordEnd = now;
        // This test and the next must come before the scans below, which index the text from these
        // positions and rely on previous <= now <= size.
        if (now < previous)
            return QStringLiteral("read %1 moved the position back from %2 to %3").arg(n).arg(previous).arg(now);
        if (now > size)
            return QStringLiteral("read %1 moved the position to %2, past the end %3").arg(n).arg(now).arg(size);
        if (now == previous) {
            if (value != 0)
                return QStringLiteral("read %1 stayed at %2 but yielded %3").arg(n).arg(now).arg(value);
            // Stopping short of the end is right only when a byte that is neither digit nor
            // separator blocks the number: "12x" may stop at 0, "12 x" may not. A separator
            // standing right at the position counts as readable too.
            if (stoppedAt < 0 && now < size) {
                int p = now;
                while (p < size && isDigit(data[p]))
                    ++p;
                if (p == size || isSeparator(data[p]))
                    return QStringLiteral("reader stopped at %1 before a readable number: %2")
                        .arg(now).arg(excerpt(text, now));
            }
            // The second read in a row without movement confirms the stop. The bytes are filled up
            // with zeros to the full record length, because checkDecoding indexes them without
            // testing the size.
            if (stoppedAt >= 0) {
                // At rest for good: the remaining record bytes read 0.
                if (n < recordcodec::recordBytes)
                    *recordEnd = now;
                recordBytes->append(QByteArray(recordcodec::recordBytes - recordBytes->size(), '\0'));
                return QString();
            }
            // The first read without movement only notes the place; the next read has to confirm
            // it or is reported as a move after the stop.
            stoppedAt = now;
        } else {
            if (stoppedAt >= 0)
                return QStringLiteral("reader moved from %1 to %2 after it had stopped").arg(previous).arg(now);
            int p = previous;
            // The low byte is reduced at each digit, so a number of any length cannot overflow
            // here: "300" goes 3, 30, 300 % 256 = 44. As 256 divides 2 to the 32nd, a 32-bit value
            // that wrapped round would still have this low byte.
            quint32 lowByte = 0;
            while (p < now && isDigit(data[p])) {
                lowByte = (lowByte * 10u + quint32(data[p] - '0')) % 256u;
                ++p;
            }
            // The scan may have met no digit at all: a separator on its own is accepted as a
            // number and has to read 0.
            const bool endedBySeparator = p == now - 1 && isSeparator(data[p]);
            // Without a separator the digits must reach the end of the text; as the position
            // moved, there is at least one digit.
            const bool ranToEnd = p == now && now == size;
            if (!endedBySeparator && !ranToEnd)
                return QStringLiteral("read %1 consumed %2, which is not a number and its separator")
                    .arg(n).arg(excerpt(text, previous, now - previous));
            if (value % 256u != lowByte)
                return QStringLiteral("read %1 of %2 yielded %3, whose low byte is not %4")
                    .arg(n).arg(excerpt(text, previous, now - previous)).arg(value).arg(lowByte);
        }
        previous = now;
    }
    return QStringLiteral("reader did not come to rest within %1 reads").arg(reads);
}

/// A stored raw cursor position R is 2 x cursor + 6; the cursor is half of
/// R - 6 with the remainder dropped toward zero.
bool cursorMatches(int cursor, int raw)
{
    // The two conditions pin down one cursor. For raw 9, twice is 3: cursor 1 passes, while 2 is
    // as near but fails because 4 > 3. For raw 5, twice is -1: cursor 0 passes and -1 fails, which
    // is the rounding toward zero.
    const int twice = raw - 6;
    return std::abs(twice - 2 * cursor) <= 1 && std::abs(2 * cursor) <= std::abs(twice);
}

// Needs the full set of record bytes and the end position from a checkNumberReader call that found
// no fault, and rebuilds the record's fields from them.
QString checkDecoding(const QByteArray &text, const QByteArray &bytes, int recordEnd)
{
    const DecodedRecord record = recordcodec::decodeRecord(text);
    if (record.header.size() != recordcodec::headerBytes)
        return QStringLiteral("%1 header bytes instead of 7").arg(record.header.size());
    if (record.samples.size() != recordcodec::sampleCount)
        return QStringLiteral("%1 samples instead of 508").arg(record.samples.size());

    // The cast through quint8 matters where char is signed: byte 0xFF has to count as 255, not -1,
    // in the sums below.
    const auto byteAt = [&bytes](int i) { return int(quint8(bytes.at(i))); };
    for (int i = 0; i < recordcodec::headerBytes; ++i) {
        if (record.header.at(i) != bytes.at(i))
            return QStringLiteral("header byte %1 is %2, number %1 reads %3")
                .arg(i).arg(quint8(record.header.at(i))).arg(byteAt(i));
    }
    for (int k = 0; k < recordcodec::sampleCount; ++k) {
        // Samples follow the 7 header bytes, high byte first: sample 0 is bytes 7 and 8, sample
        // 507 is bytes 1021 and 1022. The last of the 1024 bytes belongs to no sample and is not
        // compared.
        const int expected = 256 * byteAt(7 + 2 * k) + byteAt(8 + 2 * k);
        if (record.samples.at(k) != expected)
            return QStringLiteral("sample %1 is %2, its numbers give %3").arg(k).arg(record.samples.at(k)).arg(expected);
    }
    if (record.velocity() != 256 * byteAt(0) + byteAt(1))
        return QStringLiteral("velocity %1 from bytes %2 %3").arg(record.velocity()).arg(byteAt(0)).arg(byteAt(1));

    // The limits are the extremes of the raw values: two bytes span 0 to 65535, giving (0 - 6) / 2
    // = -3 and 65529 / 2 = 32764; the single byte of cursor 1 ends at 255, giving 249 / 2 = 124.
    const int raw2 = 256 * byteAt(2) + byteAt(3);
    if (record.cursor2 < -3 || record.cursor2 > 32764 || !cursorMatches(record.cursor2, raw2))
        return QStringLiteral("cursor 2 is %1 for the raw position %2").arg(record.cursor2).arg(raw2);
    if (record.cursor1 < -3 || record.cursor1 > 124 || !cursorMatches(record.cursor1, byteAt(4)))
        return QStringLiteral("cursor 1 is %1 for the raw position %2").arg(record.cursor1).arg(byteAt(4));

    const int code = byteAt(6);
    // Codes 0 to 4 stand for themselves; any higher byte has to decode to NoFault rather than to a
    // value outside the enumeration's range.
    const int expectedFault = code <= 4 ? code : int(NoFault);
    if (int(record.faultType) < 0 || int(record.faultType) > 4 || int(record.faultType) != expectedFault)
        return QStringLiteral("fault type %1 for the code %2").arg(int(record.faultType)).arg(code);

    // Text after the 1024th number (or after where reading stopped) is never decoded.
    if (recordEnd == text.size())
        return QString();
    // Cutting the text right after the last number used must leave header and samples as they
    // were. When that position is the end of the text, the cut would be the same text, hence the
    // early return above.
    const DecodedRecord cut = recordcodec::decodeRecord(text.left(recordEnd));
    if (cut.header != record.header || cut.samples != record.samples)
        return QStringLiteral("the text after position %1 changed the decoded record").arg(recordEnd);
    return QString();
}

/// A reply built to sit on the acceptance limits: 6990 to 7009 bytes long,
/// holding its byte at offset 2 exactly 3990 to 4009 times.
QString checkBuiltReply(const QByteArray &seed)
{
    // Four bytes are needed: one each for length, repeat count, repeated byte and run start. The
    // fourth also begins the filler pattern, which is therefore never empty.
    if (seed.size() < 4)
        return QString();
    const int length = 6990 + quint8(seed.at(0)) % 20;
    const int repeats = 3990 + quint8(seed.at(1)) % 20;
    const char repeated = seed.at(2);
    // Adding one always gives a different byte, since 255 wraps to 0; it replaces the repeated
    // byte wherever the pattern holds it, so that only the run adds to the count.
    const char other = char(quint8(repeated) + 1);
    const QByteArray pattern = seed.mid(3);
    // The repeated byte fills a run of positions, wrapping round the end,
    // that covers offset 2; the seed's bytes fill the rest without it.
    const int start = (2 - quint8(seed.at(3)) + length) % length;
    QByteArray reply(length, '\0');
    for (int i = 0; i < length; ++i) {
        const char c = pattern.at(i % pattern.size());
        reply[i] = c == repeated ? other : c;
    }
    // Written after the filler so that the run overwrites it; the count of the repeated byte is
    // then exactly repeats.
    for (int j = 0; j < repeats; ++j)
        reply[(start + j) % length] = repeated;
    // Both limits are inclusive: 7000 bytes with 4000 repeats is accepted, 6999 bytes or 4001
    // repeats is refused.
    const bool expected = length >= 7000 && repeats <= 4000;
    if (commandframing::replyIsPlausible(reply) != expected)
        return QStringLiteral("a reply of %1 bytes holding its offset-2 byte %2 times is %3")
            .arg(length).arg(repeats).arg(expected ? "refused" : "accepted");
    return QString();
}

bool sameContents(const jvdfile::Contents &a, const jvdfile::Contents &b)
{
    return a.rawText == b.rawText && a.title == b.title;
}

/// Writing a record text and title and reading the bytes back.
QString checkRoundTrip(const QByteArray &text, const QString &title)
{
    // Inputs that meet neither condition below are still written and read, but their results are
    // not compared.
    const jvdfile::Contents back = jvdfile::parse(jvdfile::fileBytes(text, title));
    const QString marker = QLatin1String(jvdfile::titleMarker);
    const bool oneLineTitle = !title.contains(QLatin1Char('\n'));
    const bool plainTitle = oneLineTitle && !title.contains(QLatin1Char('\r')) && !title.contains(marker);
    if (plainTitle && back.title != title)
        return QStringLiteral("title %1 read back as %2")
            .arg(excerpt(title.toUtf8()), excerpt(back.title.toUtf8()));
    // The writer's line feed before the marker ends up in the record text;
    // a title of several lines would add its later lines to it.
    const bool plainLines = oneLineTitle && (text.isEmpty() || text.endsWith('\n'))
                            && !text.contains('\r') && !text.contains(jvdfile::titleMarker);
    // For the text "12\n" and a one-line title, the text read back has to be "12\n\n".
    if (plainLines && back.rawText != text + '\n')
        return QStringLiteral("record text of %1 bytes read back as %2 bytes, not with one line feed more")
            .arg(text.size()).arg(back.rawText.size());
    return QString();
}

/// A number written back with all the digits it needs and no exponent.
QString plain(double value)
{
    // The shortest form still reads back as the very same double, which is what lets the checks
    // compare with == and no margin.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString checkLength(const QString &text)
{
    // An accepted length is above zero, so -1 can only mean that the parser left the result alone.
    double metres = -1.0;
    QString error;
    if (!parseLength(text, &metres, &error)) {
        if (error.isEmpty())
            return QStringLiteral("length %1 refused without a reason").arg(excerpt(text.toUtf8()));
        if (metres != -1.0)
            return QStringLiteral("refused length %1 still set the result").arg(excerpt(text.toUtf8()));
        return QString();
    }
    if (!error.isEmpty())
        return QStringLiteral("length %1 accepted with the reason %2").arg(excerpt(text.toUtf8()), error);
    if (!std::isfinite(metres) || !(metres > 0.0))
        return QStringLiteral("length %1 gave %2 m").arg(excerpt(text.toUtf8())).arg(metres);

    // The value written back in metres, bare or with a unit, reads the same.
    for (const QString &again : {plain(metres) + QLatin1Char('m'), plain(metres), QLatin1Char(' ') + plain(metres) + QStringLiteral(" M ")}) {
        double back = -1.0;
        // The null error pointer is part of the check: the parsers have to work for a caller who
        // wants no reason.
        if (!parseLength(again, &back, nullptr) || back != metres)
            return QStringLiteral("%1 m from %2 reads back as %3").arg(plain(metres), excerpt(text.toUtf8()), plain(back));
    }
    // Spaces around it and upper case change nothing.
    double other = -1.0;
    if (!parseLength(QLatin1Char(' ') + text.toUpper() + QLatin1Char('	'), &other, nullptr) || other != metres)
        return QStringLiteral("length %1 reads otherwise with spaces and in upper case").arg(excerpt(text.toUtf8()));
    // Feet are the same number in metres scaled by 3.0 / 9.843; a bare number is metres.
    const QString trimmed = text.trimmed();
    // The number is isolated independently of the parser: "ft" is tested before "m", and the
    // spaces between number and unit go with the second trim.
    QString number = trimmed;
    const bool feet = trimmed.endsWith(QLatin1String("ft"), Qt::CaseInsensitive);
    if (feet)
        number.chop(2);
    else if (trimmed.endsWith(QLatin1Char('m'), Qt::CaseInsensitive))
        number.chop(1);
    bool ok = false;
    const double value = number.trimmed().toDouble(&ok);
    if (!ok)
        return QStringLiteral("accepted length %1 has no number before its unit").arg(excerpt(text.toUtf8()));
    // "10 ft" has to give 10 * 3.0 / 9.843, about 3.048 m. The comparison is exact, so multiplying
    // and dividing in another order could differ in the last bit and fail.
    const double expected = feet ? value * 3.0 / 9.843 : value;
    if (metres != expected)
        return QStringLiteral("length %1 gave %2 m, not %3").arg(excerpt(text.toUtf8()), plain(metres), plain(expected));
    return QString();
}

QString checkCursorPair(const QString &text)
{
    // A marker value in both results shows whether a refusal wrote to either of them, for instance
    // after reading only the first number.
    double a = -7.0;
    double b = -7.0;
    QString error;
    if (!parseCursorPair(text, &a, &b, &error)) {
        if (error.isEmpty() || a != -7.0 || b != -7.0)
            return QStringLiteral("refused cursor pair %1 gave no reason or set a result").arg(excerpt(text.toUtf8()));
        return QString();
    }
    if (!error.isEmpty() || !std::isfinite(a) || !std::isfinite(b))
        return QStringLiteral("cursor pair %1 gave %2 and %3").arg(excerpt(text.toUtf8()), plain(a), plain(b));
    double c = 0.0;
    double d = 0.0;
    // Swapping proves that the parser keeps the order given and does not sort: "1.5,20" is written
    // back as "20 , 1.5" and has to yield 20 first. It also covers spaces around the comma.
    if (!parseCursorPair(plain(b) + QStringLiteral(" , ") + plain(a), &c, &d, nullptr) || c != b || d != a)
        return QStringLiteral("cursor pair %1 written back swapped reads %2,%3").arg(excerpt(text.toUtf8()), plain(c), plain(d));
    return QString();
}

QString checkVp(const QString &text)
{
    double vp = -1.0;
    QString error;
    if (!parseVp(text, &vp, &error)) {
        if (error.isEmpty() || vp != -1.0)
            return QStringLiteral("refused Vp %1 gave no reason or set a result").arg(excerpt(text.toUtf8()));
        return QString();
    }
    // Written as a negated range so that NaN, for which both comparisons are false, is reported as
    // well. Both ends of the range are allowed.
    if (!error.isEmpty() || !(vp >= 0.01 && vp <= 1.0))
        return QStringLiteral("Vp %1 accepted as %2").arg(excerpt(text.toUtf8()), plain(vp));
    double back = -1.0;
    if (!parseVp(plain(vp), &back, nullptr) || back != vp)
        return QStringLiteral("Vp %1 reads back as %2").arg(plain(vp), plain(back));
    return QString();
}

QString checkVpError(const QString &text)
{
    double vpError = -1.0;
    QString error;
    if (!parseVpError(text, &vpError, &error)) {
        if (error.isEmpty() || vpError != -1.0)
            return QStringLiteral("refused Vp error %1 gave no reason or set a result").arg(excerpt(text.toUtf8()));
        return QString();
    }
    // Unlike a Vp, an error may be 0; the marker -1 lies outside the range and cannot be mistaken
    // for an accepted value.
    if (!error.isEmpty() || !(vpError >= 0.0 && vpError <= 1.0))
        return QStringLiteral("Vp error %1 accepted as %2").arg(excerpt(text.toUtf8()), plain(vpError));
    double back = -1.0;
    if (!parseVpError(plain(vpError), &back, nullptr) || back != vpError)
        return QStringLiteral("Vp error %1 reads back as %2").arg(plain(vpError), plain(back));
    // Every Vp is also a Vp error; the two read a number alike.
    double vp = -1.0;
    // A text that parseVp refuses is no failure here, because a value such as 0.005 is within the
    // range of an error but below the least Vp.
    if (parseVp(text, &vp, nullptr) && vp != vpError)
        return QStringLiteral("%1 reads as Vp %2 but as Vp error %3").arg(excerpt(text.toUtf8()), plain(vp), plain(vpError));
    return QString();
}

/// A tolerance is a whole number of samples: digits, a plus sign at most,
/// spaces around them.
QString checkTolerance(const QString &text)
{
    // The largest tolerance is the index of the last sample, 507 for 508 samples.
    constexpr int largest = recordcodec::sampleCount - 1;
    int samples = -1;
    QString error;
    if (!parseTolerance(text, largest, &samples, &error)) {
        if (error.isEmpty() || samples != -1)
            return QStringLiteral("refused tolerance %1 gave no reason or set a result").arg(excerpt(text.toUtf8()));
        return QString();
    }
    if (!error.isEmpty() || samples < 0 || samples > largest)
        return QStringLiteral("tolerance %1 accepted as %2").arg(excerpt(text.toUtf8())).arg(samples);
    QString digits = text.trimmed();
    // Only one plus sign is taken off: in "++5" the second one stays and the loop below reports
    // it.
    if (digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    for (const QChar c : qAsConst(digits)) {
        // The bounds are the ASCII digits, so digits of other scripts, a minus sign or an inner
        // space count as failures in an accepted tolerance.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QStringLiteral("tolerance %1 accepted with %2 in it").arg(excerpt(text.toUtf8())).arg(c);
    }
    int back = -1;
    if (digits.toInt() != samples || !parseTolerance(QString::number(samples), largest, &back, nullptr) || back != samples)
        return QStringLiteral("tolerance %1 read as %2").arg(excerpt(text.toUtf8())).arg(samples);
    // One more than the largest is refused.
    if (parseTolerance(QString::number(largest + 1), largest, &back, nullptr))
        return QStringLiteral("tolerance past the largest accepted");
    return QString();
}

/// Record text holds a waveform when 1024 numbers stand before the first byte
/// that is neither a digit nor a separator: counted here as the separators
/// before that byte, and a last number when it runs to the very end.
QString checkHoldsWaveform(const QByteArray &text)
{
    int end = 0;
    int separators = 0;
    while (end < text.size() && (isDigit(text.at(end)) || isSeparator(text.at(end)))) {
        // A separator closes a number even when no digit precedes it, as in checkNumberReader: "1
        // 2 " counts as three.
        separators += isSeparator(text.at(end)) ? 1 : 0;
        ++end;
    }
    // "1 2 3" has two separators and a last number that reaches the end, so three numbers; in "1 2
    // 3x" the 3 is cut off by the x and only two count.
    const bool lastRunsToEnd = end == text.size() && end > 0 && isDigit(text.at(end - 1));
    const int numbers = separators + (lastRunsToEnd ? 1 : 0);
    const bool expected = numbers >= recordcodec::recordBytes;
    if (jvdfile::holdsWaveform(text) != expected)
        return QStringLiteral("text with %1 numbers before byte %2 judged %3")
            .arg(numbers).arg(end).arg(expected ? "no waveform" : "a waveform");
    return QString();
}

} // namespace

QString checkRecordText(const QByteArray &text)
{
    QByteArray bytes;
    int recordEnd = 0;
    // Has to pass before the decoder is checked, since after a failure the bytes and the end
    // position may be incomplete.
    const QString reader = checkNumberReader(text, &bytes, &recordEnd);
    if (!reader.isEmpty())
        return reader;
    const QString decoding = checkDecoding(text, bytes, recordEnd);
    return decoding.isEmpty() ? checkHoldsWaveform(text) : decoding;
}

QString checkReply(const QByteArray &reply)
{
    const QByteArray text = recordcodec::normaliseReply(reply);
    // Normalising drops the first and the last byte and turns spaces into line feeds: "A1 2B"
    // becomes "1\n2". Replies of fewer than two bytes give empty text.
    const int expectedSize = reply.size() >= 2 ? reply.size() - 2 : 0;
    if (text.size() != expectedSize)
        return QStringLiteral("a reply of %1 bytes gave %2 bytes of text").arg(reply.size()).arg(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char in = reply.at(i + 1);
        const char expected = in == ' ' ? '\n' : in;
        if (text.at(i) != expected)
            return QStringLiteral("text byte %1 is %2 for the reply byte %3")
                .arg(i).arg(int(quint8(text.at(i)))).arg(int(quint8(in)));
    }

    int repeats = 0;
    // Guards the access to offset 2. Leaving the count at 0 for shorter replies does no harm, as
    // they fail the length limit anyway.
    if (reply.size() > 2) {
        // The byte at offset 2 counts itself, so the limit of 4000 includes it.
        for (const char c : reply)
            repeats += c == reply.at(2);
    }
    const bool plausible = reply.size() >= 7000 && repeats <= 4000;
    if (commandframing::replyIsPlausible(reply) != plausible)
        return QStringLiteral("a reply of %1 bytes holding its offset-2 byte %2 times is %3")
            .arg(reply.size()).arg(repeats).arg(plausible ? "refused" : "accepted");

    // Only the first two bytes decide, in upper case; whatever follows them is ignored.
    const bool cleared = reply.size() >= 2 && reply.at(0) == 'C' && reply.at(1) == 'L';
    if (commandframing::clearSucceeded(reply) != cleared)
        return QStringLiteral("clear reply %1 judged %2").arg(excerpt(reply), cleared ? "failed" : "succeeded");

    // A reply under 7000 bytes is refused for its length whatever it repeats; building one from
    // its first bytes lets even a four-byte input reach both limits.
    return checkBuiltReply(reply);
}

QString checkJvdFile(const QByteArray &bytes)
{
    const jvdfile::Contents contents = jvdfile::parse(bytes);
    if (contents.rawText.contains(jvdfile::titleMarker))
        return QStringLiteral("record text holds the title marker");
    if (contents.rawText.size() > bytes.size())
        return QStringLiteral("record text of %1 bytes from a file of %2").arg(contents.rawText.size()).arg(bytes.size());

    // Without any carriage return in the input, replacing each line feed gives clean CR LF line
    // ends; otherwise existing ones would be doubled or mixed in.
    if (!bytes.contains('\r')) {
        if (!bytes.contains(jvdfile::titleMarker) && (contents.rawText != bytes || !contents.title.isEmpty()))
            return QStringLiteral("a file without title line did not read whole into the record text");
        QByteArray crlf = bytes;
        crlf.replace("\n", "\r\n");
        if (!sameContents(jvdfile::parse(crlf), contents))
            return QStringLiteral("the file with CR LF line ends reads differently");
    }

    // What was just parsed is used as a record text and title of its own, so this covers pairs
    // that the reader itself can produce.
    const QString reread = checkRoundTrip(contents.rawText, contents.title);
    if (!reread.isEmpty())
        return reread;
    // Any text and any title: the input split at its first NUL byte.
    const int split = bytes.indexOf('\0');
    // "12\n", a NUL and "abc" give the text "12\n" and the title "abc". The title is built with an
    // explicit length, so further NUL bytes stay in it, and a NUL at the very end gives an empty
    // title.
    if (split >= 0)
        return checkRoundTrip(bytes.left(split), QString::fromUtf8(bytes.constData() + split + 1, bytes.size() - split - 1));
    return QString();
}

QString checkArguments(const QByteArray &input)
{
    const QString text = QString::fromUtf8(input);
    // The same text goes to all five parsers, whichever it was meant for, since refusing it
    // properly is checked too. The list needs functions of one signature.
    for (const auto check : {checkLength, checkCursorPair, checkVp, checkVpError, checkTolerance}) {
        const QString failure = check(text);
        if (!failure.isEmpty())
            return failure;
    }
    return QString();
}

// These names have to match the comparisons in checkFor; a name listed only here would get a null
// check.
QStringList targetNames()
{
    return {QStringLiteral("recordtext"), QStringLiteral("reply"), QStringLiteral("jvdfile"),
            QStringLiteral("arguments"), QStringLiteral("reflections"), QStringLiteral("comparison"),
            QStringLiteral("indexpage")};
}

// Names are compared exactly, including case. The caller has to test the result for null before
// calling it.
Check checkFor(const QString &target)
{
    if (target == QLatin1String("recordtext"))
        return checkRecordText;
    if (target == QLatin1String("reply"))
        return checkReply;
    if (target == QLatin1String("jvdfile"))
        return checkJvdFile;
    if (target == QLatin1String("arguments"))
        return checkArguments;
    if (target == QLatin1String("reflections"))
        return checkReflections;
    if (target == QLatin1String("comparison"))
        return checkComparison;
    if (target == QLatin1String("indexpage"))
        return checkIndexPage;
    return nullptr;
}

} // namespace fuzzproperties
