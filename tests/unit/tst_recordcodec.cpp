/*
 * Checks how a record sent as decimal text is decoded: seven header numbers, then 508 samples of
 * two numbers each, high byte first. NumberReader splits the text, decodeRecord() takes each
 * number as a byte and builds velocity, cursors, fault type and samples, and normaliseReply()
 * turns a framed reply into text that decodeRecord() reads. Damaged or short text raises no error:
 * what can't be read counts as 0, and the sample list still has its full length. The helpers at
 * the top build input texts and expected values.
 */
#include "recordcodec.h"
#include "recordfixtures.h"

#include <QtTest>

using recordcodec::decodeRecord;
using recordcodec::DecodedRecord;
using recordcodec::NumberReader;

namespace {

/// Record text holding these numbers, each ended by a line feed.
QByteArray numbers(std::initializer_list<quint64> values)
{
    QByteArray text;
    // The values are 64 bits wide so that a row can write numbers too large for 32 bits.
    for (quint64 v : values)
        text += QByteArray::number(v) + '\n';
    return text;
}

// Takes ints because a value such as 148 in a braced list of char would be a narrowing error where
// char is signed. The cast keeps the bit pattern, so 255 is stored as byte 0xFF.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

/// 508 samples, all 0 except the given (index, value) pairs.
QVector<int> samplesWith(std::initializer_list<std::pair<int, int>> set = {})
{
    // Starting from zeros mirrors a decoder that reads 0 past the end of the text, so a row lists
    // just the samples its text reaches. Each index must be below 508.
    QVector<int> s(recordcodec::sampleCount, 0);
    for (const auto &p : set)
        s[p.first] = p.second;
    return s;
}

QVector<int> fixtureSamples(const fixtures::Record &record)
{
    QVector<int> s;
    for (int k = 0; k < recordcodec::sampleCount; ++k)
        s.append(record.sample(k));
    return s;
}

// Widened to int so that both sides of QCOMPARE have one type and samples above 32767 stay
// positive.
QVector<int> asInts(const QVector<quint16> &samples)
{
    QVector<int> s;
    for (quint16 v : samples)
        s.append(v);
    return s;
}

/// A complete record whose samples differ from one another, so a shifted or
/// misread pair shows.
fixtures::Record rampRecord()
{
    fixtures::Record record;
    record.velocity = 660;
    record.cursor1 = 7;
    record.cursor2 = 197;
    record.faultCode = 2;
    // The values fit 16 bits up to the last one: 1000 + 97 x 507 = 50179. Neighbours also differ
    // in their low bytes, so a shift by one number can't go unnoticed.
    record.sample = [](int k) { return quint16(1000 + 97 * k); };
    return record;
}

} // namespace

class tst_RecordCodec : public QObject
{
    Q_OBJECT

private slots:
    void nextNumber_data();
    void nextNumber();
    void decode_data();
    void decode();
    void onlyTheFirst1023NumbersMatter_data();
    void onlyTheFirst1023NumbersMatter();
    void normaliseReply_data();
    void normaliseReply();
};

void tst_RecordCodec::nextNumber_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<quint32>>("reads");

    // The zeros at the end of the expected lists are reads past the end of the text: the reader
    // keeps giving 0 there.
    QTest::newRow("space and line feed end numbers")
        << QByteArray("12 3\n456 ") << QList<quint32>{12, 3, 456, 0, 0};
    QTest::newRow("two separators in a row are an empty number")
        << QByteArray("5\n\n6 \n7\n") << QList<quint32>{5, 0, 6, 0, 7, 0};
    QTest::newRow("separator at the very start")
        << QByteArray("\n9\n") << QList<quint32>{0, 9, 0};
    // A carriage return or a letter discards the number it touches and ends the reading: the 7 is
    // lost and the 6 is never reached. The plain end of the text is different, as the 148 without
    // a separator shows below.
    QTest::newRow("carriage return stops the reader for good")
        << QByteArray("8\n7\r\n6\n") << QList<quint32>{8, 0, 0, 0};
    QTest::newRow("a letter stops the reader for good")
        << QByteArray("1\nx2\n3\n") << QList<quint32>{1, 0, 0, 0};
    QTest::newRow("last number without separator keeps its value")
        << QByteArray("4\n148") << QList<quint32>{4, 148, 0, 0};
    QTest::newRow("empty text") << QByteArray() << QList<quint32>{0, 0};
    QTest::newRow("values above 255 are not reduced by the reader")
        << QByteArray("300\n65535\n") << QList<quint32>{300, 65535};
}

void tst_RecordCodec::nextNumber()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<quint32>, reads);

    // One reader serves the whole row, since its position and its stopped state carry over from
    // call to call.
    NumberReader reader(text);
    for (int i = 0; i < reads.size(); ++i) {
        const quint32 value = reader.next();
        QVERIFY2(value == reads.at(i),
                 qPrintable(QStringLiteral("read %1 gave %2, expected %3")
                                .arg(i).arg(value).arg(reads.at(i))));
    }
}

void tst_RecordCodec::decode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("velocity");
    QTest::addColumn<int>("cursor1");
    QTest::addColumn<int>("cursor2");
    QTest::addColumn<int>("faultType");
    QTest::addColumn<QVector<int>>("samples");

    // Header bytes: velocity hi/lo, R2 hi/lo, R1, unused, fault code.
    QTest::newRow("header fields")
        << numbers({2, 148, 1, 144, 20, 0, 1}) << bytes({2, 148, 1, 144, 20, 0, 1})
        << 660 << 7 << 197 << int(Open) << samplesWith();
    // A cursor is (R - 6) / 2, cut toward zero: R1 5 gives -1 / 2 = 0, R1 4 gives -1 and R1 0
    // gives -3. Halving first, as R / 2 - 3, would turn 5 into -1. cursor1 comes from the single
    // byte R1 and cursor2 from the two bytes of R2: 1 x 256 + 144 = 400 gives 197.
    QTest::newRow("R1 5 truncates to 0")
        << numbers({0, 0, 0, 6, 5, 0, 0}) << bytes({0, 0, 0, 6, 5, 0, 0})
        << 0 << 0 << 0 << int(DeadShort) << samplesWith();
    QTest::newRow("R1 4 gives -1")
        << numbers({0, 0, 0, 6, 4, 0, 0}) << bytes({0, 0, 0, 6, 4, 0, 0})
        << 0 << -1 << 0 << int(DeadShort) << samplesWith();
    QTest::newRow("R1 0 gives -3")
        << numbers({0, 0, 0, 6, 0, 0, 0}) << bytes({0, 0, 0, 6, 0, 0, 0})
        << 0 << -3 << 0 << int(DeadShort) << samplesWith();
    QTest::newRow("R1 255 gives 124, R2 5 truncates to 0")
        << numbers({0, 0, 0, 5, 255, 0, 0}) << bytes({0, 0, 0, 5, 255, 0, 0})
        << 0 << 124 << 0 << int(DeadShort) << samplesWith();
    // The bytes 255 and 255 make 65535, and (65535 - 6) / 2 = 32764. Read as a signed 16-bit
    // number they would be -1, and the cursor -3.
    QTest::newRow("R2 65535 is unsigned")
        << numbers({0, 0, 255, 255, 6, 0, 0}) << bytes({0, 0, 255, 255, 6, 0, 0})
        << 0 << 0 << 32764 << int(DeadShort) << samplesWith();
    QTest::newRow("velocity 65535 is unsigned")
        << numbers({255, 255, 0, 6, 6, 0, 2}) << bytes({255, 255, 0, 6, 6, 0, 2})
        << 65535 << 0 << 0 << int(Short) << samplesWith();
    QTest::newRow("fault code 4 is ResistiveShort")
        << numbers({0, 0, 0, 6, 6, 0, 4}) << bytes({0, 0, 0, 6, 6, 0, 4})
        << 0 << 0 << 0 << int(ResistiveShort) << samplesWith();
    QTest::newRow("fault code 3 is NoFault")
        << numbers({0, 0, 0, 6, 6, 0, 3}) << bytes({0, 0, 0, 6, 6, 0, 3})
        << 0 << 0 << 0 << int(NoFault) << samplesWith();
    // Codes above 4, here 5 and 200, are folded into NoFault, while the header keeps the byte as
    // it came.
    QTest::newRow("fault code 5 is NoFault")
        << numbers({0, 0, 0, 6, 6, 0, 5}) << bytes({0, 0, 0, 6, 6, 0, 5})
        << 0 << 0 << 0 << int(NoFault) << samplesWith();
    QTest::newRow("fault code 200 is NoFault")
        << numbers({0, 0, 0, 6, 6, 0, 200}) << bytes({0, 0, 0, 6, 6, 0, 200})
        << 0 << 0 << 0 << int(NoFault) << samplesWith();
    // Only the lowest 8 bits of a number count: 300 becomes 44, so the velocity is 2 x 256 + 44 =
    // 556; 259 becomes fault code 3; 257 and 258 become 1 and 2, so the first sample is 258.
    QTest::newRow("numbers count modulo 256")
        << numbers({2, 300, 256, 6, 262, 511, 259, 257, 258})
        << bytes({2, 44, 0, 6, 6, 255, 3})
        << 556 << 0 << 0 << int(NoFault) << samplesWith({{0, 258}});
    // Wrapping at 32 bits does no harm, because 2^32 is a multiple of 256: 4294967340 is 2^32 + 44
    // and still gives 44. The long number is one below a multiple of 256 and gives 255.
    QTest::newRow("numbers beyond 32 bits still count modulo 256")
        << numbers({0, 4294967340ull, 0, 6, 6, 0, 0, 99999999999999999ull, 1})
        << bytes({0, 44, 0, 6, 6, 0, 0})
        << 44 << 0 << 0 << int(DeadShort) << samplesWith({{0, 256 * 255 + 1}});
    // The empty line takes a place of its own, so R2 is made of 148 and 1: 148 x 256 + 1 = 37889,
    // and cursor2 is 18941. The final 1 slips out of the header and becomes the high byte of
    // sample 0.
    QTest::newRow("an empty number reads 0 and shifts later values")
        << QByteArray("2\n\n148\n1\n144\n20\n0\n1\n")
        << bytes({2, 0, 148, 1, 144, 20, 0})
        << 512 << 69 << 18941 << int(DeadShort) << samplesWith({{0, 256 * 1}});
    QTest::newRow("carriage return zeroes that number and every later one")
        << QByteArray("2\n148\n1\r\n144\n20\n0\n1\n")
        << bytes({2, 148, 0, 0, 0, 0, 0})
        << 660 << -3 << -3 << int(DeadShort) << samplesWith();
    // A sample cut in half keeps its high byte: the final 5 gives 5 x 256 + 0 = 1280.
    QTest::newRow("text shorter than a record reads 0 for the rest")
        << numbers({1, 0, 0, 26, 16, 0, 1, 1, 2, 3, 4, 5})
        << bytes({1, 0, 0, 26, 16, 0, 1})
        << 256 << 5 << 10 << int(Open) << samplesWith({{0, 258}, {1, 772}, {2, 1280}});
    QTest::newRow("last number at the very end keeps its value")
        << QByteArray("2\n148\n1\n144\n20\n0\n4") << bytes({2, 148, 1, 144, 20, 0, 4})
        << 660 << 7 << 197 << int(ResistiveShort) << samplesWith();
    QTest::newRow("last sample byte at the very end keeps its value")
        << QByteArray("0\n0\n0\n6\n6\n0\n0\n1\n2") << bytes({0, 0, 0, 6, 6, 0, 0})
        << 0 << 0 << 0 << int(DeadShort) << samplesWith({{0, 258}});
    QTest::newRow("empty text")
        << QByteArray() << bytes({0, 0, 0, 0, 0, 0, 0})
        << 0 << -3 << -3 << int(DeadShort) << samplesWith();

    const fixtures::Record ramp = rampRecord();
    const QByteArray rampHeader = bytes({2, 148, 1, 144, 20, 0, 2});
    QTest::newRow("exactly 1024 numbers")
        << fixtures::recordText(ramp) << rampHeader
        << 660 << 7 << 197 << int(Short) << fixtureSamples(ramp);
    QTest::newRow("space separated record")
        << fixtures::recordText(ramp, ' ') << rampHeader
        << 660 << 7 << 197 << int(Short) << fixtureSamples(ramp);
    QTest::newRow("more than 1024 numbers")
        << fixtures::recordText(ramp) + numbers({9, 9, 9, 9}) << rampHeader
        << 660 << 7 << 197 << int(Short) << fixtureSamples(ramp);
    // The text ends in a line feed, so the search starts one character before it and finds the end
    // of number 1023. Nothing is lost by the cut, as 7 + 2 x 508 = 1023.
    QTest::newRow("1023 numbers")
        << fixtures::recordText(ramp).left(fixtures::recordText(ramp).lastIndexOf('\n', -2) + 1)
        << rampHeader << 660 << 7 << 197 << int(Short) << fixtureSamples(ramp);
}

void tst_RecordCodec::decode()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, header);
    QFETCH(int, velocity);
    QFETCH(int, cursor1);
    QFETCH(int, cursor2);
    QFETCH(int, faultType);
    QFETCH(QVector<int>, samples);

    const DecodedRecord record = decodeRecord(text);
    QCOMPARE(record.header, header);
    QCOMPARE(int(record.velocity()), velocity);
    QCOMPARE(int(record.cursor1), cursor1);
    QCOMPARE(int(record.cursor2), cursor2);
    QCOMPARE(int(record.faultType), faultType);
    QCOMPARE(record.samples.size(), recordcodec::sampleCount);
    QCOMPARE(asInts(record.samples), samples);
}

void tst_RecordCodec::onlyTheFirst1023NumbersMatter_data()
{
    QTest::addColumn<int>("changedNumber");
    QTest::addColumn<bool>("changesDecoding");

    // Numbered from 1: number 1023 is the low byte of sample 507, number
    // 1024 is read but dropped, later ones are never read.
    QTest::newRow("number 1023") << 1023 << true;
    QTest::newRow("number 1024") << 1024 << false;
    QTest::newRow("number 1025") << 1025 << false;
    QTest::newRow("number 1030") << 1030 << false;
}

void tst_RecordCodec::onlyTheFirst1023NumbersMatter()
{
    QFETCH(int, changedNumber);
    QFETCH(bool, changesDecoding);

    // Eight more numbers follow the record, so that numbers 1025 and 1030 exist and can be
    // changed.
    const QByteArray base = fixtures::recordText(rampRecord()) + numbers({0, 0, 0, 0, 0, 0, 0, 0});
    QList<QByteArray> lines = base.split('\n');
    lines[changedNumber - 1] = "77";
    const QByteArray changed = lines.join('\n');
    // Guards the rows that expect no change: if the number were 77 already, they would pass
    // without testing anything.
    QVERIFY2(changed != base, "the changed text must differ from the base text");

    const DecodedRecord a = decodeRecord(base);
    const DecodedRecord b = decodeRecord(changed);
    QCOMPARE(b.header, a.header);
    const bool differs = a.samples != b.samples;
    QVERIFY2(differs == changesDecoding,
             qPrintable(QStringLiteral("changing number %1 %2 the samples")
                            .arg(changedNumber)
                            .arg(differs ? "changed" : "did not change")));
}

void tst_RecordCodec::normaliseReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("header");

    // The literal is split because a \x escape takes in every hex digit that follows: written in
    // one piece, the 12 would become part of the escape.
    QTest::newRow("framed numbers")
        << QByteArray("\x02" "12 3 300 7 " "\x03") << QByteArray("12\n3\n300\n7\n")
        << bytes({12, 3, 44, 7, 0, 0, 0});
    QTest::newRow("framing bytes are dropped whatever they are")
        << QByteArray("912 3 300 7 4") << QByteArray("12\n3\n300\n7\n")
        << bytes({12, 3, 44, 7, 0, 0, 0});
    QTest::newRow("line feeds stay")
        << QByteArray("x1\n2 3x") << QByteArray("1\n2\n3")
        << bytes({1, 2, 3, 0, 0, 0, 0});
    // The carriage return is passed on, so it still stops the reader: the 2 before it is lost and
    // just the 1 reaches the header.
    QTest::newRow("other characters stay")
        << QByteArray("x1 2\r3 x") << QByteArray("1\n2\r3\n")
        << bytes({1, 0, 0, 0, 0, 0, 0});
    // Replies of two, one and no bytes all leave an empty text, so taking off the two framing
    // bytes must not assume that both are there.
    QTest::newRow("two bytes") << QByteArray("\x02\x03") << QByteArray()
                               << bytes({0, 0, 0, 0, 0, 0, 0});
    QTest::newRow("one byte") << QByteArray("\x02") << QByteArray()
                              << bytes({0, 0, 0, 0, 0, 0, 0});
    QTest::newRow("empty") << QByteArray() << QByteArray() << bytes({0, 0, 0, 0, 0, 0, 0});
}

void tst_RecordCodec::normaliseReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, header);

    const QByteArray normalised = recordcodec::normaliseReply(reply);
    QCOMPARE(normalised, text);
    const DecodedRecord record = decodeRecord(normalised);
    QCOMPARE(record.header, header);
    // No reply in the table holds more than four numbers, so none reaches past the header and the
    // samples stay 0.
    QCOMPARE(asInts(record.samples), samplesWith());
}

QTEST_GUILESS_MAIN(tst_RecordCodec)
#include "tst_recordcodec.moc"
