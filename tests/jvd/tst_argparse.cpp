/*
 * Tests how option values and whole command lines are read. The value tests preset their outputs
 * to a marker, call one parser per row and check both the result and, on refusal, the reason and
 * that the marker is still there. The command-line tests share one made-up command: a helper runs
 * the table-driven parser on it and hands back the stop code, both output texts and the values
 * read, which the tests compare with exact expectations.
 */
#include "argparse.h"
#include "cli.h"

#include <QCommandLineParser>
#include <QtTest>

namespace {

/// A command with one option of each kind the tool has.
cli::CommandHelp sampleCommand()
{
    // An entry holds the option's names, the name of its value, its description and, for --nv, a
    // flag that lets it be repeated. An empty value name makes a switch. The help and usage texts
    // expected further down repeat this table word for word, so a change here has to be made there
    // too.
    return {QStringLiteral("jvd sample FILE [-o OUT] [--vp V] [--nv RANGE] [--json]"),
            QStringLiteral("Does nothing.\n"),
            {{{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("OUT"), "where it goes,\non two lines"},
             {{QStringLiteral("vp")}, QStringLiteral("V"), "a Vp"},
             {{QStringLiteral("nv")}, QStringLiteral("RANGE"), "registers", true},
             {{QStringLiteral("json")}, QString(), "as JSON"}},
            QStringLiteral("\nThe end.\n")};
}

// What one parse left behind. The two lists are filled when parsing went through and stay empty
// when it stopped.
struct Parsed
{
    // The exit code when the command should end here: 0 after help, 2 after a refused command
    // line. Unset means the command would go on.
    std::optional<int> stop;
    QString out;
    QString err;
    QStringList outputs;
    QStringList ranges;
};

Parsed parseSample(const QStringList &words)
{
    Parsed parsed;
    QCommandLineParser parser;
    {
        // Both streams end with this block, before the texts they write to are handed back.
        QTextStream out(&parsed.out);
        QTextStream err(&parsed.err);
        // The command's own name goes in front of the words, so the test rows leave it out.
        parsed.stop = cli::parse(parser, QStringList{QStringLiteral("sample")} + words, sampleCommand(), out, err);
    }
    if (!parsed.stop) {
        // The short and long names belong to one option, so asking for "output" also finds values
        // given with -o.
        parsed.outputs = parser.values(QStringLiteral("output"));
        parsed.ranges = parser.values(QStringLiteral("nv"));
    }
    return parsed;
}

} // namespace

class tst_ArgParse : public QObject
{
    Q_OBJECT

private slots:
    void length_data();
    void length();
    void badLength_data();
    void badLength();
    void lengthUnitWord_data();
    void lengthUnitWord();
    void cursorPair_data();
    void cursorPair();
    void badCursorPair_data();
    void badCursorPair();
    void vp_data();
    void vp();
    void vpError_data();
    void vpError();
    void wholeSamples_data();
    void wholeSamples();
    void helpFromTable();
    void optionGivenTwice_data();
    void optionGivenTwice();
    void optionsAccepted_data();
    void optionsAccepted();
    void unknownOptionAsTyped_data();
    void unknownOptionAsTyped();
};

void tst_ArgParse::length_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("metres");
    QTest::newRow("metres") << "100m" << 100.0;
    QTest::newRow("decimal metres") << "133.9m" << 133.9;
    QTest::newRow("bare number is metres") << "100" << 100.0;
    QTest::newRow("space before unit") << "100 m" << 100.0;
    QTest::newRow("upper case") << "100M" << 100.0;
    QTest::newRow("surrounding spaces") << "  42.5m " << 42.5;
    QTest::newRow("leading point") << ".5m" << 0.5;
    QTest::newRow("trailing point") << "7.m" << 7.0;
    // Feet use the panel's ratio, 3.0 m per 9.843 ft.
    QTest::newRow("feet") << "328ft" << 328.0 * 3.0 / 9.843;
    // The ratio cancels out here, 9.843 * 3.0 / 9.843 = 3.0. QCOMPARE allows doubles a tiny
    // relative difference, so rounding in the last bits does not fail a row.
    QTest::newRow("feet upper case") << "9.843FT" << 3.0;
    QTest::newRow("feet with space") << "439.4 ft" << 439.4 * 3.0 / 9.843;
}

void tst_ArgParse::length()
{
    QFETCH(QString, text);
    QFETCH(double, metres);
    double result = -1.0;
    // If a length is refused without a reason being set, the failure message shows this word.
    QString error = QStringLiteral("untouched");
    QVERIFY2(parseLength(text, &result, &error), qPrintable(error));
    QCOMPARE(result, metres);
}

void tst_ArgParse::badLength_data()
{
    // A refusal has one of three reasons: the text does not have the form of a length, the number
    // is not above zero, or it does not fit a double.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reasonPart");
    QTest::newRow("empty") << "" << "not a length";
    QTest::newRow("unit only") << "m" << "not a length";
    QTest::newRow("kilometres") << "1km" << "not a length";
    QTest::newRow("yards") << "100yd" << "not a length";
    QTest::newRow("decimal comma") << "133,9m" << "not a length";
    QTest::newRow("two numbers") << "1 2m" << "not a length";
    QTest::newRow("exponent") << "1e3m" << "not a length";
    // QChar::isDigit is true for these digits as well; only 0 to 9 may count as digits in a
    // length.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0661\u0662m") << "not a length";
    QTest::newRow("nan") << "nan" << "not a length";
    QTest::newRow("inf") << "inf m" << "not a length";
    QTest::newRow("zero") << "0m" << "more than 0";
    QTest::newRow("zero feet") << "0.0ft" << "more than 0";
    // A minus sign is well formed, so the reason speaks of the value and not of the notation.
    QTest::newRow("negative") << "-5m" << "more than 0";
    QTest::newRow("negative bare") << "-100" << "more than 0";
    // 400 nines lie far beyond the largest double, about 1.8e308, and must be refused instead of
    // becoming infinity.
    QTest::newRow("too large") << QString(400, QLatin1Char('9')) + QLatin1Char('m') << "too large";
}

void tst_ArgParse::badLength()
{
    QFETCH(QString, text);
    QFETCH(QString, reasonPart);
    // Not a value from any row, so the last comparison shows that a refusal leaves the caller's
    // variable alone.
    double result = 123.0;
    QString error;
    QVERIFY(!parseLength(text, &result, &error));
    QVERIFY2(error.contains(reasonPart), qPrintable(error));
    QCOMPARE(result, 123.0);
}

void tst_ArgParse::lengthUnitWord_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("joined");

    // A unit word is joined when it directly follows a bare number that is the value of the length
    // option. The rows further down break one of these conditions at a time and expect the words
    // back unchanged.
    QTest::newRow("metres as a word") << QStringList{"vp", "a.jvd", "--length", "135", "m"}
                                      << QStringList{"vp", "a.jvd", "--length", "135m"};
    QTest::newRow("feet as a word, upper case") << QStringList{"vp", "--length", "439.4", "FT", "a.jvd"}
                                                << QStringList{"vp", "--length", "439.4FT", "a.jvd"};
    QTest::newRow("after an equals sign") << QStringList{"vp", "--length=135", "m", "a.jvd"}
                                          << QStringList{"vp", "--length=135m", "a.jvd"};
    // "-5" counts as the option's value although it starts with a dash. Joined to "-5m", it gets
    // the parser's "more than 0" answer instead of leaving a stray "m" behind.
    QTest::newRow("a negative number") << QStringList{"vp", "a.jvd", "--length", "-5", "m"}
                                       << QStringList{"vp", "a.jvd", "--length", "-5m"};
    // The value already has its unit, so the second "m" stays a word of its own and can still be a
    // file name.
    QTest::newRow("unit already attached") << QStringList{"vp", "a.jvd", "--length", "135m", "m"}
                                           << QStringList{"vp", "a.jvd", "--length", "135m", "m"};
    QTest::newRow("not a unit") << QStringList{"vp", "a.jvd", "--length", "135", "km"}
                                << QStringList{"vp", "a.jvd", "--length", "135", "km"};
    QTest::newRow("no value") << QStringList{"vp", "a.jvd", "--length"} << QStringList{"vp", "a.jvd", "--length"};
    QTest::newRow("a value with its unit, then a file named m")
        << QStringList{"vp", "--length", "135m", "m"} << QStringList{"vp", "--length", "135m", "m"};
    // Joining is tied to the option named in the call; a number after --vp keeps its distance from
    // "m".
    QTest::newRow("another option's value") << QStringList{"csv", "a.jvd", "--vp", "0.6", "m"}
                                            << QStringList{"csv", "a.jvd", "--vp", "0.6", "m"};
    // Words after "--" are plain arguments, even one that looks like the length option.
    QTest::newRow("after the end of options") << QStringList{"vp", "--", "--length", "135", "m"}
                                              << QStringList{"vp", "--", "--length", "135", "m"};
}

// A unit parted from its number by a space is put back to it.
void tst_ArgParse::lengthUnitWord()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, joined);
    // The option is named without its dashes.
    QCOMPARE(joinLengthUnit(words, QStringLiteral("length")), joined);
}

void tst_ArgParse::cursorPair_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::newRow("plain") << "8,44" << 8.0 << 44.0;
    QTest::newRow("spaces") << " 8 , 44 " << 8.0 << 44.0;
    // The pair comes back in the order typed; the parser does not sort it.
    QTest::newRow("reversed") << "44,8" << 44.0 << 8.0;
    QTest::newRow("negative") << "-3,12" << -3.0 << 12.0;
    QTest::newRow("fractional") << "2.4,4.0" << 2.4 << 4.0;
    // Two cursors on one spot are a valid pair.
    QTest::newRow("same") << "7,7" << 7.0 << 7.0;
    QTest::newRow("plus sign") << "+1,-.5" << 1.0 << -0.5;
}

void tst_ArgParse::cursorPair()
{
    QFETCH(QString, text);
    QFETCH(double, a);
    QFETCH(double, b);
    double first = 0.0;
    double second = 0.0;
    QString error;
    QVERIFY2(parseCursorPair(text, &first, &second, &error), qPrintable(error));
    QCOMPARE(first, a);
    QCOMPARE(second, b);
}

void tst_ArgParse::badCursorPair_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("one number") << "8";
    QTest::newRow("three numbers") << "8,44,60";
    QTest::newRow("missing second") << "8,";
    QTest::newRow("missing first") << ",44";
    QTest::newRow("semicolon") << "8;44";
    // The comma separates the two numbers and is not a decimal sign, so this text has four parts
    // and is refused.
    QTest::newRow("decimal commas") << "8,5,44,5";
    QTest::newRow("letters") << "a,b";
    QTest::newRow("too large") << QStringLiteral("1,") + QString(400, QLatin1Char('9'));
}

void tst_ArgParse::badCursorPair()
{
    QFETCH(QString, text);
    // A refusal must write neither cursor. In the row "8,", a parser that stored 8 before noticing
    // that the second number is missing would fail the comparison with 1.0.
    double first = 1.0;
    double second = 2.0;
    QString error;
    QVERIFY(!parseCursorPair(text, &first, &second, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(first, 1.0);
    QCOMPARE(second, 2.0);
}

void tst_ArgParse::vp_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("value");
    QTest::newRow("0.62") << "0.62" << true << 0.62;
    // Both ends of the range belong to it: 0.01 and 1 are accepted, while 0.009 and 1.01 just
    // outside are not.
    QTest::newRow("lowest") << "0.01" << true << 0.01;
    QTest::newRow("highest") << "1" << true << 1.0;
    QTest::newRow("spaces") << " .5 " << true << 0.5;
    QTest::newRow("below") << "0.009" << false << 0.0;
    QTest::newRow("zero") << "0" << false << 0.0;
    QTest::newRow("above") << "1.01" << false << 0.0;
    QTest::newRow("negative") << "-0.5" << false << 0.0;
    QTest::newRow("decimal comma") << "0,62" << false << 0.0;
    QTest::newRow("percent") << "62%" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
}

void tst_ArgParse::vp()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, value);
    // Outside the accepted range, so it can't be mistaken for a parsed value when a refusal should
    // have left it as it was.
    double vp = -1.0;
    QString error;
    QCOMPARE(parseVp(text, &vp, &error), accepted);
    if (accepted) {
        QCOMPARE(vp, value);
    } else {
        QCOMPARE(vp, -1.0);
        QVERIFY2(error.contains(QLatin1String("0.01 to 1")), qPrintable(error));
    }
}

void tst_ArgParse::vpError_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("value");
    QTest::newRow("a hundredth") << "0.01" << true << 0.01;
    // Zero is valid for an error, though not for a Vp itself; the lower end of this range is 0.
    QTest::newRow("none") << "0" << true << 0.0;
    QTest::newRow("highest") << "1" << true << 1.0;
    QTest::newRow("spaces, leading point") << " .05 " << true << 0.05;
    QTest::newRow("above") << "1.001" << false << 0.0;
    QTest::newRow("negative") << "-0.01" << false << 0.0;
    QTest::newRow("percent") << "1%" << false << 0.0;
    QTest::newRow("decimal comma") << "0,01" << false << 0.0;
    // Equal to the accepted 0.01 in value, but refused for its notation.
    QTest::newRow("exponent") << "1e-2" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
}

void tst_ArgParse::vpError()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, value);
    double vpError = -1.0;
    QString error;
    QCOMPARE(parseVpError(text, &vpError, &error), accepted);
    if (accepted) {
        QCOMPARE(vpError, value);
        QCOMPARE(error, QString());
    } else {
        QCOMPARE(vpError, -1.0);
        // The reason has to state the range and also quote the refused text.
        QVERIFY2(error.contains(QLatin1String("0 to 1")) && error.contains(text), qPrintable(error));
    }
}

void tst_ArgParse::wholeSamples_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("value");
    QTest::newRow("three") << "3" << true << 3;
    QTest::newRow("none") << "0" << true << 0;
    // The test passes 507 as the largest sample, so 507 is the last number accepted and 508 the
    // first refused.
    QTest::newRow("largest") << "507" << true << 507;
    QTest::newRow("plus sign and spaces") << " +12 " << true << 12;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("past the largest") << "508" << false << 0;
    QTest::newRow("negative") << "-1" << false << 0;
    QTest::newRow("fraction") << "2.5" << false << 0;
    QTest::newRow("unit") << "3 samples" << false << 0;
    // Thirty nines overflow an int; the parser has to refuse them and not wrap round to some
    // number in range.
    QTest::newRow("past any int") << QString(30, QLatin1Char('9')) << false << 0;
    QTest::newRow("empty") << "" << false << 0;
}

// A tolerance and a sample named for a fault are both whole numbers of
// samples from 0 to the last; each says which it is when refused.
void tst_ArgParse::wholeSamples()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, value);
    // Both parsers have the same signature, so one table runs each row through the two of them and
    // only the opening words of the reason differ. A failed check returns from the test at once,
    // so the second parser is not tried after the first fails.
    const struct
    {
        bool (*parse)(const QString &, int, int *, QString *);
        const char *what;
    } parsers[] = {{parseTolerance, "the tolerance must be"}, {parseSample, "a sample must be"}};
    for (const auto &parser : parsers) {
        // Below the valid range, so a refusal that wrote a number from 0 up would be noticed.
        int samples = -1;
        QString error;
        QCOMPARE(parser.parse(text, 507, &samples, &error), accepted);
        if (accepted) {
            QCOMPARE(samples, value);
            QCOMPARE(error, QString());
        } else {
            QCOMPARE(samples, -1);
            QVERIFY2(error.startsWith(QLatin1String(parser.what)) && error.contains(QLatin1String("from 0 to 507"))
                         && error.contains(text),
                     qPrintable(error));
        }
    }
}

// The options' lines line up after the longest name, -h/--help included, and
// a description of several lines goes on under its first.
void tst_ArgParse::helpFromTable()
{
    const Parsed parsed = parseSample({QStringLiteral("--help")});
    // Help is a success: code 0, with the text on the output stream and nothing on the error
    // stream. An unset code turns into -1 and fails the comparison, as it does in the other tests
    // that expect a stop.
    QCOMPARE(parsed.stop.value_or(-1), 0);
    QCOMPARE(parsed.err, QString());
    // The longest name, "-o, --output OUT", has 16 characters. With two spaces before it and two
    // after, descriptions start at column 20 counted from 0, and so does the second line of a long
    // one. The help option is not in the command's table; the parser adds its line last.
    QCOMPARE(parsed.out, QStringLiteral("usage: jvd sample FILE [-o OUT] [--vp V] [--nv RANGE] [--json]\n"
                                        "Does nothing.\n"
                                        "\n"
                                        "Options:\n"
                                        "  -o, --output OUT  where it goes,\n"
                                        "                    on two lines\n"
                                        "  --vp V            a Vp\n"
                                        "  --nv RANGE        registers\n"
                                        "  --json            as JSON\n"
                                        "  -h, --help        this text\n"
                                        "\n"
                                        "The end.\n"));
}

void tst_ArgParse::optionGivenTwice_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("named");   // the second one as it was typed

    QTest::newRow("long twice") << QStringList{"--vp", "0.5", "--vp", "0.7", "a.jvd"} << "--vp";
    // Repeating the same value is refused as well; the parser does not compare the values.
    QTest::newRow("same value twice") << QStringList{"--vp=0.5", "a.jvd", "--vp=0.5"} << "--vp";
    // Short and long spelling are one option, so mixing them counts as giving it twice.
    QTest::newRow("short, then long") << QStringList{"-o", "a", "--output", "b"} << "--output";
    // The message names the option without its attached value: "-oa" is reported as "-o".
    QTest::newRow("long, then short") << QStringList{"--output=a", "-oa"} << "-o";
    QTest::newRow("three times") << QStringList{"-o", "a", "-o", "b", "-o", "c"} << "-o";
    // The repeated option wins over the request for help, so the result is code 2 and no help
    // text.
    QTest::newRow("before help") << QStringList{"--vp", "1", "--vp", "1", "--help"} << "--vp";
}

void tst_ArgParse::optionGivenTwice()
{
    QFETCH(QStringList, words);
    QFETCH(QString, named);
    const Parsed parsed = parseSample(words);
    QCOMPARE(parsed.stop.value_or(-1), 2);
    QCOMPARE(parsed.out, QString());
    // The whole error text is compared: one line with the reason, then the usage line. With three
    // uses the complaint still appears once.
    QCOMPARE(parsed.err, QStringLiteral("jvd: option %1 given more than once\n"
                                        "usage: jvd sample FILE [-o OUT] [--vp V] [--nv RANGE] [--json]\n")
                             .arg(named));
}

void tst_ArgParse::optionsAccepted_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QStringList>("ranges");

    QTest::newRow("each once") << QStringList{"-o", "a", "--vp", "1", "--nv", "3", "--json"} << QStringList{"a"}
                               << QStringList{"3"};
    // Values of a repeatable option keep their order, and duplicates are not merged: "1-3", "7",
    // "1-3".
    QTest::newRow("a repeatable option") << QStringList{"--nv", "1-3", "--nv=7", "--nv", "1-3"} << QStringList()
                                         << QStringList{"1-3", "7", "1-3"};
    // A switch has no value that could conflict, so giving it twice is accepted without the
    // repeatable flag.
    QTest::newRow("a switch twice") << QStringList{"--json", "x.jvd", "--json", "--output", "b"}
                                    << QStringList{"b"} << QStringList();
}

void tst_ArgParse::optionsAccepted()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, outputs);
    QFETCH(QStringList, ranges);
    const Parsed parsed = parseSample(words);
    // An unset code means success here; otherwise the failure message shows what the parser
    // printed.
    QVERIFY2(!parsed.stop, qPrintable(parsed.err));
    QCOMPARE(parsed.err, QString());
    QCOMPARE(parsed.outputs, outputs);
    QCOMPARE(parsed.ranges, ranges);
}

void tst_ArgParse::unknownOptionAsTyped_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("message");

    QTest::newRow("long") << QStringList{"--jsn", "a.jvd"} << "unknown option '--jsn'";
    // The name ends at the equals sign, so "red" is not part of the message.
    QTest::newRow("long with a value") << QStringList{"a.jvd", "--colour=red"} << "unknown option '--colour'";
    QTest::newRow("short") << QStringList{"-x", "a.jvd"} << "unknown option '-x'";
    // Qt by default reads "-jsn" as the three short options j, s and n; the message must still
    // show the one word that was typed.
    QTest::newRow("one dash, several letters") << QStringList{"-jsn", "a.jvd"} << "unknown option '-jsn'";
    // Unknown options are collected into one message in the order typed, with "options" in the
    // plural. The known --json is not listed.
    QTest::newRow("two of them") << QStringList{"--jsn", "a.jvd", "-x", "--json"}
                                 << "unknown options '--jsn', '-x'";
    // A name is listed once however often it was typed, which also keeps the wording in the
    // singular.
    QTest::newRow("the same one twice") << QStringList{"--jsn", "--jsn"} << "unknown option '--jsn'";
    // "--other" stands after "--" and is a file name, so it is not reported.
    QTest::newRow("after the end of options, a file") << QStringList{"--jsn", "--", "--other"}
                                                      << "unknown option '--jsn'";
    // Qt's other complaints in the same style: lower case, no full stop.
    QTest::newRow("a value missing") << QStringList{"a.jvd", "--vp"} << "missing value after '--vp'";
}

// The message names an unknown option with its dashes, as the user typed it.
void tst_ArgParse::unknownOptionAsTyped()
{
    QFETCH(QStringList, words);
    QFETCH(QString, message);
    const Parsed parsed = parseSample(words);
    QCOMPARE(parsed.stop.value_or(-1), 2);
    QCOMPARE(parsed.out, QString());
    // Nothing goes to the output stream, and the usage line follows the reason, as it does for an
    // option given twice.
    QCOMPARE(parsed.err, QStringLiteral("jvd: %1\n"
                                        "usage: jvd sample FILE [-o OUT] [--vp V] [--nv RANGE] [--json]\n")
                             .arg(message));
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include must stay
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_ArgParse)
#include "tst_argparse.moc"
