// The plain pieces of `jvd fetch`: register ranges, file names, the order of
// the registers, the figures of its progress line, and the command it shows
// for running it again.
#include "fetchplan.h"
#include "fetchprogress.h"
#include "registerfiles.h"

#include <QProcess>
#include <QtTest>

using commandframing::Memory;
using registerfiles::Slot;

// Qt Test runs each private slot as one test and first calls the slot of the same name ending in
// _data, whose rows it then feeds in one at a time. The class has no fields, so no test depends on
// another having run.
class tst_FetchPlan : public QObject
{
    Q_OBJECT

private slots:
    void range_data();
    void range();
    void names_data();
    void names();
    void order();
    void notRegisterFiles_data();
    void notRegisterFiles();
    void archiveOrder();
    void clockText_data();
    void clockText();
    void bar_data();
    void bar();
    void remaining_data();
    void remaining();
    void commandLine_data();
    void commandLine();
    void rangeWords_data();
    void rangeWords();
};

void tst_FetchPlan::range_data()
{
    // Columns are fetched by name and exact type in range(), so renaming or retyping one here
    // means changing its QFETCH there too.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("highest");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    // A single number counts as a range of one, so both ends come back as 7.
    QTest::newRow("one register") << "7" << 255 << true << 7 << 7;
    QTest::newRow("whole memory") << "1-255" << 255 << true << 1 << 255;
    QTest::newRow("spaces") << " 3 - 5 " << 255 << true << 3 << 5;
    // The upper limit is inclusive: with highest at 8, register 8 is still accepted, while 9 with
    // the same limit is refused below.
    QTest::newRow("A equals B") << "8-8" << 8 << true << 8 << 8;
    // Numbers are read as decimal whatever their zeros; taken as octal, 010 would give 8 instead
    // of 10.
    QTest::newRow("leading zeros") << "007-010" << 255 << true << 7 << 10;
    // In the refused rows the two zeros only fill the columns, because range() looks at first and
    // last only when ok is true.
    QTest::newRow("0") << "0" << 255 << false << 0 << 0;
    QTest::newRow("256") << "256" << 255 << false << 0 << 0;
    QTest::newRow("volatile 9") << "9" << 8 << false << 0 << 0;
    QTest::newRow("B below A") << "5-3" << 255 << false << 0 << 0;
    QTest::newRow("open end") << "5-" << 255 << false << 0 << 0;
    QTest::newRow("two ranges in one") << "1-3,5" << 255 << false << 0 << 0;
    // This is more than a 32-bit int can hold, so it must be refused as a failed conversion and
    // not wrap round to some number that might be in range.
    QTest::newRow("huge") << "99999999999" << 255 << false << 0 << 0;
    QTest::newRow("fraction") << "2.5" << 255 << false << 0 << 0;
}

void tst_FetchPlan::range()
{
    QFETCH(QString, text);
    QFETCH(int, highest);
    QFETCH(bool, ok);
    QFETCH(int, first);
    QFETCH(int, last);
    // No register is numbered -1, so this start value shows afterwards whether parseRange wrote to
    // its outputs.
    int a = -1, b = -1;
    QString error;

    QCOMPARE(fetchplan::parseRange(text, highest, &a, &b, &error), ok);

    if (ok) {
        QCOMPARE(a, first);
        QCOMPARE(b, last);
        QVERIFY(error.isEmpty());
    } else {
        // A refused text must leave both outputs as they were, even for "5-3" or "5-", where the
        // first number alone could be read.
        QCOMPARE(a, -1);
        QCOMPARE(b, -1);
        // The message has to quote the text exactly as given, so for "5-" it must contain '5-'
        // with its quotes.
        QVERIFY2(error.contains(QLatin1Char('\'') + text + QLatin1Char('\'')), qPrintable(error));
    }
}

void tst_FetchPlan::names_data()
{
    // The memory travels as an int, which needs no meta-type declaration for the enum; names()
    // casts it back.
    QTest::addColumn<int>("memory");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");

    // Non-volatile numbers are padded to three digits in the file name but not in the shown name;
    // volatile ones have a single digit in both.
    QTest::newRow("NV 1") << int(Memory::NonVolatile) << 1 << "nv001.jvd" << "NV Slot: 1";
    QTest::newRow("NV 42") << int(Memory::NonVolatile) << 42 << "nv042.jvd" << "NV Slot: 42";
    QTest::newRow("NV 255") << int(Memory::NonVolatile) << 255 << "nv255.jvd" << "NV Slot: 255";
    QTest::newRow("volatile 1") << int(Memory::Volatile) << 1 << "vol1.jvd" << "V Slot: 1";
    QTest::newRow("volatile 8") << int(Memory::Volatile) << 8 << "vol8.jvd" << "V Slot: 8";
}

void tst_FetchPlan::names()
{
    QFETCH(int, memory);
    QFETCH(int, number);
    QFETCH(QString, file);
    QFETCH(QString, name);
    const Slot slot{Memory(memory), number};

    QCOMPARE(registerfiles::fileName(slot), file);
    QCOMPARE(fetchplan::slotName(slot), name);
    // Reading the file name back must give the slot it was made from, so a change to the naming in
    // fileName needs the same change in slotOf.
    const std::optional<Slot> back = registerfiles::slotOf(file);
    QVERIFY(back.has_value());
    QVERIFY(*back == slot);
}

void tst_FetchPlan::order()
{
    // The non-volatile list is the first argument, yet volatile registers come first in the
    // result. Each memory is sorted and loses its duplicates: 12, 3, 4, 3, 255 becomes 3, 4, 12,
    // 255, and 8, 1, 8 becomes 1, 8, six slots in all.
    const QList<Slot> slotList = registerfiles::slotsOf({12, 3, 4, 3, 255}, {8, 1, 8});

    const QList<Slot> expected{{Memory::Volatile, 1},    {Memory::Volatile, 8},      {Memory::NonVolatile, 3},
                               {Memory::NonVolatile, 4}, {Memory::NonVolatile, 12}, {Memory::NonVolatile, 255}};
    // A failed QCOMPARE leaves the function, so the loop below cannot index past the end of a list
    // that is too short.
    QCOMPARE(slotList.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(slotList.at(i) == expected.at(i), qPrintable(QStringLiteral("place %1: %2")
                                                                  .arg(i).arg(fetchplan::slotName(slotList.at(i)))));
}

void tst_FetchPlan::notRegisterFiles_data()
{
    QTest::addColumn<QString>("file");

    // These are near misses. slotOf takes only the exact spelling that fileName produces, so a
    // register has one file name and no second file can claim the same slot.
    QTest::newRow("NV without its zeros") << "nv7.jvd";
    QTest::newRow("volatile with a zero") << "vol03.jvd";
    QTest::newRow("NV 0") << "nv000.jvd";
    QTest::newRow("NV 256") << "nv256.jvd";
    QTest::newRow("volatile 9") << "vol9.jvd";
    QTest::newRow("volatile 0") << "vol0.jvd";
    QTest::newRow("capitals") << "NV007.jvd";
    QTest::newRow("capital extension") << "nv007.JVD";
    QTest::newRow("four digits") << "nv0007.jvd";
    QTest::newRow("more after the number") << "nv007-open.jvd";
    QTest::newRow("in a folder") << "a/nv007.jvd";
    QTest::newRow("other name") << "short-135m.jvd";
}

void tst_FetchPlan::notRegisterFiles()
{
    QFETCH(QString, file);

    QVERIFY(!registerfiles::slotOf(file).has_value());
}

void tst_FetchPlan::archiveOrder()
{
    // The mix includes nv7.jvd, which looks like a register file but lacks its zeros and must be
    // sorted with the other names.
    const QStringList names{"nv010.jvd", "b.jvd", "vol2.jvd", "nv002.jvd", "A.jvd", "nv7.jvd", "vol8.jvd",
                            "a.jvd", "vol1.jvd", "nv255.jvd", "nv001.jvd", "Z.jvd"};

    // Register files lead in slot order, volatile before non-volatile. The rest follow by
    // character code, which puts the capitals A and Z before a and b.
    const QStringList expected{"vol1.jvd", "vol2.jvd", "vol8.jvd", "nv001.jvd", "nv002.jvd", "nv010.jvd",
                               "nv255.jvd", "A.jvd",    "Z.jvd",    "a.jvd",     "b.jvd",     "nv7.jvd"};
    QCOMPARE(registerfiles::archiveOrder(names), expected);
}

void tst_FetchPlan::clockText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");

    // The values are cast to qint64 because the data must have exactly the type of its column; a
    // plain int would be rejected.
    QTest::newRow("zero") << qint64(0) << "0:00";
    // Part seconds are cut off, not rounded, so 999 ms still shows 0:00 and 3599999 ms shows
    // 59:59.
    QTest::newRow("under a second") << qint64(999) << "0:00";
    QTest::newRow("one waveform") << qint64(4000) << "0:04";
    QTest::newRow("a minute") << qint64(60000) << "1:00";
    QTest::newRow("just under an hour") << qint64(3599999) << "59:59";
    QTest::newRow("an hour") << qint64(3600000) << "1:00:00";
    // 263 times 4000 ms is 1052 s, which is 17 minutes and 32 seconds.
    QTest::newRow("263 waveforms") << qint64(263) * 4000 << "17:32";
    // 36061000 ms is 10 h, 1 min and 1 s. Once hours are shown the minutes take two digits, where
    // 1:00 and 0:04 above have only one.
    QTest::newRow("long") << qint64(36000000) + 61000 << "10:01:01";
}

void tst_FetchPlan::clockText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(FetchProgress::clockText(ms), text);
}

void tst_FetchPlan::bar_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");

    QTest::newRow("none") << 0 << 3 << "[----------]";
    // The filled part is rounded down: 1 * 10 / 3 gives 3 marks.
    QTest::newRow("a third") << 1 << 3 << "[###-------]";
    QTest::newRow("all") << 3 << 3 << "[##########]";
    // 25 * 10 / 263 is just under 1, so no mark appears yet; the first would come at 27 of 263.
    QTest::newRow("not yet one of 263") << 25 << 263 << "[----------]";
    // With a total of zero there is nothing to divide by, and the bar counts as full.
    QTest::newRow("nothing to do") << 0 << 0 << "[##########]";
}

void tst_FetchPlan::bar()
{
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(QString, text);
    QCOMPARE(FetchProgress::bar(done, total, 10), text);
}

void tst_FetchPlan::remaining_data()
{
    QTest::addColumn<qint64>("doneMs");
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<qint64>("left");

    // With nothing done there is no average to go by, and -1 stands for no estimate.
    QTest::newRow("nothing done yet") << qint64(0) << 0 << 10 << qint64(3000) << qint64(-1);
    QTest::newRow("just finished one") << qint64(4000) << 1 << 10 << qint64(4000) << qint64(36000);
    // Two took 8000 ms, so the eight left need 32000 ms. Of that, 9500 - 8000 = 1500 ms have
    // already passed since the last one finished, leaving 30500.
    QTest::newRow("counting down") << qint64(8000) << 2 << 10 << qint64(9500) << qint64(30500);
    // The one left was expected to take 4000 ms but 5000 have passed since the last finished; the
    // result stops at 0 instead of going to -1000, which matters because a negative value means no
    // estimate.
    QTest::newRow("slower than so far") << qint64(4000) << 1 << 2 << qint64(9000) << qint64(0);
    QTest::newRow("all done") << qint64(40000) << 10 << 10 << qint64(40000) << qint64(0);
}

void tst_FetchPlan::remaining()
{
    QFETCH(qint64, doneMs);
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(qint64, elapsedMs);
    QFETCH(qint64, left);
    QCOMPARE(FetchProgress::remainingMs(doneMs, done, total, elapsedMs), left);
}

void tst_FetchPlan::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("line");

    QTest::newRow("plain words")
        << QStringList{"fetch", "--port", "/dev/ttyUSB0", "--nv", "1-255", "-o", "archive"}
        << "jvd fetch --port /dev/ttyUSB0 --nv 1-255 -o archive";
    // A word made only of these characters stays unquoted; this row holds the list of punctuation
    // that needs no quotes.
    QTest::newRow("every plain character") << QStringList{"-o", "a_Z.9/b:c=d,e+f@g%h-i"}
                                           << "jvd -o a_Z.9/b:c=d,e+f@g%h-i";
    QTest::newRow("spaces") << QStringList{"-o", "Cable runs/May 2024"} << "jvd -o 'Cable runs/May 2024'";
    // Nothing can be escaped inside single quotes in the shell, so the word is closed, a backslash
    // and quote are added, and it is opened again: 'Bob'\''s cables'.
    QTest::newRow("single quote") << QStringList{"-o", "Bob's cables"} << "jvd -o 'Bob'\\''s cables'";
    QTest::newRow("quote and spaces at the ends") << QStringList{"-o", "' x '"} << "jvd -o ''\\'' x '\\'''";
    QTest::newRow("two quotes") << QStringList{"-o", "a''b"} << "jvd -o 'a'\\'''\\''b'";
    // Without the quotes the shell would see no word at all and -o would lose its argument.
    QTest::newRow("empty word") << QStringList{"-o", ""} << "jvd -o ''";
    QTest::newRow("shell syntax") << QStringList{"-o", "$HOME;rm *|`id`&"} << "jvd -o '$HOME;rm *|`id`&'";
    QTest::newRow("double quotes and backslash") << QStringList{"-o", "say \"hi\"\\"}
                                                 << "jvd -o 'say \"hi\"\\'";
    // Left bare, a leading tilde would be expanded to the home folder, while the argument holds
    // the character itself.
    QTest::newRow("tilde") << QStringList{"-o", "~/archive"} << "jvd -o '~/archive'";
    QTest::newRow("line feed inside") << QStringList{"-o", "a\nb"} << "jvd -o 'a\nb'";
    // A pattern ending in $ can also match just before a final line feed, so a check built that
    // way would take this word for a plain one.
    QTest::newRow("line feed at the end") << QStringList{"-o", "archive\n"} << "jvd -o 'archive\n'";
    QTest::newRow("letters beyond ASCII") << QStringList{"-o", "Kabelgr\u00f6\u00dfe"}
                                          << "jvd -o 'Kabelgr\u00f6\u00dfe'";
}

void tst_FetchPlan::commandLine()
{
#ifdef Q_OS_WIN
    QSKIP("quoted for cmd.exe there");
#endif
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);

    const QString shown = fetchplan::commandLine(arguments);
    QCOMPARE(shown, line);

    // What the user pastes it into: the shell must hand the program the
    // same words. printf ends each with a NUL, as a word may hold a line feed.
    QProcess shell;
    // printf uses its format again for each further word, so the shown command is split by the
    // shell and printed, and jvd itself is never started.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s\\0' ") + shown});
    QVERIFY2(shell.waitForFinished(30000), "the shell did not finish");
    const QString errors = QString::fromLocal8Bit(shell.readAllStandardError());
    QVERIFY2(shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0, qPrintable(errors));
    QList<QByteArray> output = shell.readAllStandardOutput().split('\0');
    // Splitting at NUL leaves an empty piece after the last one: "jvd", NUL, "-o", NUL gives three
    // pieces. Taking it off also proves that the last word was ended properly.
    QCOMPARE(output.takeLast(), QByteArray());
    QStringList words;
    for (const QByteArray &word : qAsConst(output))
        words << QString::fromUtf8(word);
    // commandLine puts the program name in front by itself, so it is added here before comparing.
    QCOMPARE(words, QStringList{"jvd"} + arguments);
}

void tst_FetchPlan::rangeWords_data()
{
    QTest::addColumn<QList<int>>("nonVolatile");
    QTest::addColumn<QList<int>>("volatileRegisters");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("one register") << QList<int>{2} << QList<int>() << QStringList{"--nv", "2"};
    QTest::newRow("a run") << QList<int>{2, 3, 4} << QList<int>() << QStringList{"--nv", "2-4"};
    // A new range starts wherever a number is not one more than the last: 1, then 3-4, then 9-11,
    // then 255. A lone register is written as a single number, not as 1-1.
    QTest::newRow("runs with gaps") << QList<int>{1, 3, 4, 9, 10, 11, 255} << QList<int>()
                                    << QStringList{"--nv", "1", "--nv", "3-4", "--nv", "9-11", "--nv", "255"};
    // NV 8 follows V 8 in the order fetched, but is no neighbour of it.
    QTest::newRow("both memories") << QList<int>{1, 2} << QList<int>{7, 8}
                                   << QStringList{"--vol", "7-8", "--nv", "1-2"};
    QTest::newRow("the same number in both") << QList<int>{8} << QList<int>{8} << QStringList{"--vol", "8", "--nv", "8"};
    QTest::newRow("none") << QList<int>() << QList<int>() << QStringList();
}

// The words that ask again for what a run left: read back, they are the same
// registers in the same order.
void tst_FetchPlan::rangeWords()
{
    QFETCH(QList<int>, nonVolatile);
    QFETCH(QList<int>, volatileRegisters);
    QFETCH(QStringList, words);
    const QList<Slot> registers = registerfiles::slotsOf(nonVolatile, volatileRegisters);

    QCOMPARE(fetchplan::rangeWords(registers), words);

    QList<int> nv;
    QList<int> vol;
    // The words come in pairs, an option and then its range, hence the step of two. With no words
    // the loop does not run and two empty lists are compared.
    for (int i = 0; i < words.size(); i += 2) {
        int first = 0;
        int last = 0;
        const bool isNv = words.at(i) == QLatin1String("--nv");
        QString error;
        // The limit follows the memory, 255 for non-volatile and 8 for volatile, so a range
        // written under the wrong option can be refused here.
        QVERIFY2(fetchplan::parseRange(words.at(i + 1), isNv ? 255 : 8, &first, &last, &error), qPrintable(error));
        for (int r = first; r <= last; ++r)
            (isNv ? nv : vol).append(r);
    }
    QCOMPARE(registerfiles::slotsOf(nv, vol), registers);
}

// The include below brings in the moc output, which is needed here because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(tst_FetchPlan)
#include "tst_fetchplan.moc"
