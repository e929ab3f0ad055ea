/*
 * Checks the command bytes, slot names, register limits and reply rules of the instrument's
 * protocol as plain functions, without a link or a simulator. Each test runs once for every row
 * its _data partner adds and fetches the columns by name, so a renamed column has to change in
 * both places. Enum values travel through the columns as int and are cast back just before the
 * call. The reply rows sit on both sides of each limit, so a limit moved by one fails a row.
 */
#include "commandframing.h"

#include <QtTest>

using namespace commandframing;

class tst_CommandFraming : public QObject
{
    Q_OBJECT

private slots:
    void commandBytes_data();
    void commandBytes();
    void names_data();
    void names();
    void memories_data();
    void memories();
    void plausibleReply_data();
    void plausibleReply();
    void clearReply_data();
    void clearReply();
};

// A reply of `length` bytes in which the byte at offset 2 occurs `count`
// times; the other bytes are digits that never equal it.
static QByteArray reply(int length, int count, char offset2 = ' ')
{
    QByteArray bytes(length, '0');
    // Gives '1' to '9' in turn, so neither the space nor the zero byte the rows pass as `offset2`
    // occurs by chance.
    for (int i = 0; i < length; ++i)
        bytes[i] = char('1' + i % 9);
    // Needs a length of at least 3. This byte is the first of the `count` occurrences, which is
    // why `placed` starts at 1.
    bytes[2] = offset2;
    int placed = 1;
    // Fills from the end and skips offset 2, already counted: reply(7000, 4000) sets 3999 more
    // bytes, at offsets 3001 to 6999.
    for (int i = length - 1; i >= 0 && placed < count; --i) {
        if (i != 2) {
            bytes[i] = offset2;
            ++placed;
        }
    }
    return bytes;
}

void tst_CommandFraming::commandBytes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QByteArray>("expected");

    // The length is given because the command ends in a zero byte, at which a QByteArray made from
    // the bare literal would stop.
    QTest::newRow("non-volatile 3") << int(ReadNV) << 3 << QByteArray("DD\x03\x00", 4);
    QTest::newRow("non-volatile 255") << int(ReadNV) << 255 << QByteArray("DD\xFF\x00", 4);
    QTest::newRow("volatile 8") << int(ReadVol) << 8 << QByteArray("VM\x08\x00", 4);
    // Register 7 leaves no trace: the fourth byte is zero, not 7.
    QTest::newRow("clear ignores the register") << int(ClearMemory) << 7 << QByteArray("CLR\x00", 4);
}

void tst_CommandFraming::commandBytes()
{
    QFETCH(int, kind);
    QFETCH(int, reg);
    QFETCH(QByteArray, expected);
    const QByteArray bytes = command(CommandKind(kind), quint8(reg));
    QVERIFY2(bytes == expected, qPrintable(QStringLiteral("command is %1").arg(QString::fromLatin1(bytes.toHex(' ')))));
}

void tst_CommandFraming::names_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QString>("expected");

    QTest::newRow("non-volatile 1") << int(ReadNV) << 1 << QStringLiteral("NV Slot: 1");
    QTest::newRow("non-volatile 12") << int(ReadNV) << 12 << QStringLiteral("NV Slot: 12");
    QTest::newRow("non-volatile 255") << int(ReadNV) << 255 << QStringLiteral("NV Slot: 255");
    QTest::newRow("volatile 3") << int(ReadVol) << 3 << QStringLiteral("V Slot: 3");
}

void tst_CommandFraming::names()
{
    QFETCH(int, kind);
    QFETCH(int, reg);
    QFETCH(QString, expected);
    QCOMPARE(slotName(CommandKind(kind), quint8(reg)), expected);
}

void tst_CommandFraming::memories_data()
{
    QTest::addColumn<int>("memory");
    QTest::addColumn<int>("highest");
    QTest::addColumn<QByteArray>("readHighest");   // the command for its last register

    QTest::newRow("non-volatile") << int(Memory::NonVolatile) << 255 << QByteArray("DD\xFF\x00", 4);
    QTest::newRow("volatile") << int(Memory::Volatile) << 8 << QByteArray("VM\x08\x00", 4);
}

void tst_CommandFraming::memories()
{
    QFETCH(int, memory);
    QFETCH(int, highest);
    QFETCH(QByteArray, readHighest);
    QCOMPARE(firstRegister, 1);
    QCOMPARE(highestRegister(Memory(memory)), highest);
    // The highest register must fit the command's one register byte: 255 does, while 256 would
    // wrap to 0 in the cast.
    const QByteArray bytes = command(readCommand(Memory(memory)), quint8(highestRegister(Memory(memory))));
    QCOMPARE(bytes.toHex(' '), readHighest.toHex(' '));
}

void tst_CommandFraming::plausibleReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("accepted");

    // Both limits are inclusive: 7000 bytes are enough and 4000 occurrences are still accepted.
    // The next two rows each break one of them by a single byte.
    QTest::newRow("7000 bytes, offset-2 byte 4000 times") << reply(7000, 4000) << true;
    QTest::newRow("6999 bytes") << reply(6999, 1) << false;
    QTest::newRow("7000 bytes, offset-2 byte 4001 times") << reply(7000, 4001) << false;
    QTest::newRow("offset-2 byte counts itself") << reply(7000, 1) << true;
    // The limit of 4000 is a fixed count, not a share of the length, as 4001 of 20000 bytes are
    // refused in the next row. The zero byte shows that it is counted like another value.
    QTest::newRow("long reply, 4000 times") << reply(20000, 4000, '\0') << true;
    QTest::newRow("long reply, 4001 times") << reply(20000, 4001, '\0') << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("three bytes") << QByteArray("1 2") << false;
    // Only the byte at offset 2 is counted, not the most frequent one.
    QByteArray mostlyZeros(8000, '0');
    // The space at offset 2 occurs once and the 7999 zeros are not counted, so the reply passes;
    // without this line it would be the stuck line below.
    mostlyZeros[2] = ' ';
    QTest::newRow("another byte repeated") << mostlyZeros << true;
    QTest::newRow("stuck line") << QByteArray(8000, '0') << false;
}

void tst_CommandFraming::plausibleReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, accepted);
    QVERIFY2(replyIsPlausible(reply) == accepted,
             qPrintable(QStringLiteral("%1 bytes, byte at offset 2 occurs %2 times: expected %3")
                            .arg(reply.size())
                            .arg(reply.size() > 2 ? reply.count(reply.at(2)) : 0)
                            .arg(accepted ? "accepted" : "refused")));
}

void tst_CommandFraming::clearReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("cleared");

    QTest::newRow("CL") << QByteArray("CL") << true;
    QTest::newRow("CLR OK") << QByteArray("CLR OK\r") << true;
    QTest::newRow("only C") << QByteArray("C") << false;
    QTest::newRow("nothing") << QByteArray() << false;
    QTest::newRow("lower case") << QByteArray("cl") << false;
    QTest::newRow("reversed") << QByteArray("LC") << false;
    // The literal is split because a hex escape takes in each hex digit that follows, and the C
    // would become part of it.
    QTest::newRow("CL not at the start") << QByteArray("\x02" "CL", 3) << false;
}

void tst_CommandFraming::clearReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, cleared);
    QCOMPARE(clearSucceeded(reply), cleared);
}

QTEST_APPLESS_MAIN(tst_CommandFraming)
#include "tst_commandframing.moc"
