// The archive page's plain pieces: escaping, link addresses, the trace's
// points, the order of the rows, the header, and the page's own policy.
#include "htmltext.h"
#include "indexpage.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

using indexpage::Baseline;
using indexpage::Page;
using indexpage::Row;

// QtTest keeps the values of a data column in QVariant, so this function type has to be known to
// the meta-type system before addColumn and QFETCH can use it. The macro has to stand outside
// every namespace. It covers the alias Placing below too, since an alias names the same type.
Q_DECLARE_METATYPE(std::function<void(Page &, const QString &)>)

namespace {

using Placing = std::function<void(Page &, const QString &)>;

// A row as a file that could be read gives it. The baseline state, the changes, the verdict and
// the problem keep their defaults; a test sets the one it is about, so a failure points at that
// field.
Row readableRow(const QString &name)
{
    Row row;
    row.fileName = name;
    row.link = name;
    row.title = QStringLiteral("Feeder ") + name;
    row.fault = QStringLiteral("Open");
    // The values climb from 20000 to 20490 and start again every 50 samples (k = 49 gives 20490, k
    // = 50 gives 20000), so the trace has a real span to be scaled by.
    for (int k = 0; k < 508; ++k)
        row.samples.append(quint16(20000 + (k % 50) * 10));
    row.cursor1 = 8;
    row.cursor2 = 112;
    row.distanceMetres = QStringLiteral("418.1 m ± 4.1 m");
    row.distanceFeet = QStringLiteral("1371.7 ft ± 13.2 ft");
    row.distanceKey = 418.08;
    row.modified = QDateTime(QDate(2026, 3, 4), QTime(5, 6), Qt::UTC);
    return row;
}

// A page with a fixed moment, program and folder, which madeMoment() looks for word for word. The
// baseline folder is left unset: a test that wants a comparison sets it.
Page pageOf(const QVector<Row> &rows)
{
    Page page;
    page.folder = QStringLiteral("/archive");
    page.made = QDateTime(QDate(2026, 12, 16), QTime(14, 3), Qt::UTC);
    page.program = QStringLiteral("jvd 5.0.0");
    page.rows = rows;
    return page;
}

// The page is built as UTF-8 bytes. It is decoded here so that the tests can search it with
// QString, letters beyond ASCII included.
QString text(const Page &page)
{
    return QString::fromUtf8(indexpage::html(page));
}

/// What stands between the first <tag> and its </tag>.
QString element(const QString &page, const QString &tag)
{
    // Matches the tag without attributes: a <style> or <script> that gained one would not be
    // found, and the hash check in ownPolicy() would then fail.
    const int open = page.indexOf(QStringLiteral("<%1>").arg(tag));
    const int close = page.indexOf(QStringLiteral("</%1>").arg(tag));
    // A missing end tag gives -1, which lies below any valid start, so the second condition covers
    // that case as well.
    if (open < 0 || close < open)
        return QString();
    // The two extra characters are the angle brackets: for "style" the text begins 5 + 2 = 7
    // characters after the start of the tag.
    const int from = open + tag.size() + 2;
    return page.mid(from, close - from);
}

} // namespace

// QtTest runs a slot once for each row its _data partner adds and finds that partner by name, so
// the two have to be renamed together.
class tst_IndexPage : public QObject
{
    Q_OBJECT

private slots:
    void escaped_data();
    void escaped();
    void pathLink_data();
    void pathLink();
    void tracePoints_data();
    void tracePoints();
    void listed_data();
    void listed();
    void ownPolicy();
    void hostileText_data();
    void hostileText();
    void madeMoment_data();
    void madeMoment();
    void counts_data();
    void counts();
};

void tst_IndexPage::escaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "Feeder 3 open at 420 m" << "Feeder 3 open at 420 m";
    QTest::newRow("script element") << "<script>alert(1)</script>" << "&lt;script&gt;alert(1)&lt;/script&gt;";
    // The quote would end an attribute value and the bracket its tag, so both have to become
    // references wherever the text lands.
    QTest::newRow("leaving an attribute") << "\"><img src=x onerror=alert(1)>"
                                          << "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;";
    QTest::newRow("single quote") << "O'Neill's cable" << "O&#39;Neill&#39;s cable";
    // The ampersand is escaped even where it already seems to begin a reference. Text that holds
    // "&lt;" is then shown as those four characters and not as a bracket.
    QTest::newRow("ampersand before a reference") << "&lt; &amp; &#60;" << "&amp;lt; &amp;amp; &amp;#60;";
    QTest::newRow("white space kept") << QString("a\tb\nc\rd\fe") << QString("a\tb\nc\rd\fe");
    // The length is given because the text holds a NUL, at which fromUtf16 would otherwise stop:
    // a, NUL, b, U+0001, c, U+001B, d make 7 units. Each control becomes one U+FFFD, unlike the
    // white space of the row above.
    QTest::newRow("NUL and other controls") << QString::fromUtf16(u"a\u0000b\u0001c\u001bd", 7)
                                            << QString::fromUtf16(u"a\uFFFDb\uFFFDc\uFFFDd");
    QTest::newRow("DEL and C1 controls") << QString::fromUtf16(u"a\u007Fb\u0085c\u009Fd")
                                         << QString::fromUtf16(u"a\uFFFDb\uFFFDc\uFFFDd");
    QTest::newRow("noncharacters") << QString::fromUtf16(u"a\uFDD0b\uFFFEc\uFFFFd")
                                   << QString::fromUtf16(u"a\uFFFDb\uFFFDc\uFFFDd");
    // U+1FFFF takes two UTF-16 units, yet one U+FFFD is expected for it: the pair has to be judged
    // as one character, not unit by unit.
    QTest::newRow("noncharacter beyond the first plane") << QString::fromUcs4(U"a\U0001FFFFb")
                                                         << QString::fromUtf16(u"a\uFFFDb");
    QTest::newRow("pair kept") << QString::fromUcs4(U"a\U0001F50Cb") << QString::fromUcs4(U"a\U0001F50Cb");
    // Built from a QChar, since a string literal cannot name a lone surrogate. The b after it has
    // to survive: it is no second half of a pair and must not be swallowed with the first.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + "b" << QString::fromUtf16(u"\uFFFDb");
    QTest::newRow("lone low surrogate at the end") << "a" + QString(QChar(0xDD0C)) << QString::fromUtf16(u"a\uFFFD");
    QTest::newRow("letters beyond ASCII") << QString::fromUtf16(u"Kabel Süd µ ±") << QString::fromUtf16(u"Kabel Süd µ ±");
    QTest::newRow("empty") << "" << "";
}

void tst_IndexPage::escaped()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QCOMPARE(htmltext::escaped(text), expected);
}

// The addresses are relative paths. Slashes and dots stay as they are, so that a link can lead
// through folders; what has a meaning of its own in an address is percent-encoded.
void tst_IndexPage::pathLink_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "nv001.jvd" << "nv001.jvd";
    QTest::newRow("folders") << "../archive/vol1.jvd" << "../archive/vol1.jvd";
    QTest::newRow("space") << "pump house.jvd" << "pump%20house.jvd";
    // Left bare, # would begin a fragment and ? a query, and the link would lead to a file named
    // "a".
    QTest::newRow("hash and question mark") << "a#b?c.jvd" << "a%23b%3Fc.jvd";
    // A bare % would be read as the start of an encoded byte, so it has to be encoded itself.
    QTest::newRow("percent") << "100%.jvd" << "100%25.jvd";
    // With the colon encoded, the part before it cannot be taken for a scheme, and the whole stays
    // a file name.
    QTest::newRow("colon, not a scheme") << "javascript:alert(1).jvd" << "javascript%3Aalert%281%29.jvd";
    QTest::newRow("quotes and brackets") << "\"'<>.jvd" << "%22%27%3C%3E.jvd";
    // The letter ü is encoded by its two UTF-8 bytes, C3 and BC, not by its code point FC.
    QTest::newRow("beyond ASCII, as UTF-8") << QString::fromUtf16(u"Süd.jvd") << "S%C3%BCd.jvd";
}

void tst_IndexPage::pathLink()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);

    QCOMPARE(htmltext::pathLink(path), expected);
}

// The highest sample stands at 4 and the lowest at 96, so heights grow downwards: 96 - 92 *
// (sample - lowest) / (highest - lowest).
void tst_IndexPage::tracePoints_data()
{
    QTest::addColumn<QVector<quint16>>("samples");
    QTest::addColumn<QVector<double>>("heights");

    QVector<quint16> ramp, spike, flat;
    QVector<double> rampHeights, spikeHeights, flatHeights;
    for (int k = 0; k < 508; ++k) {
        // The ramp runs from 1000 to 2014, a span of 1014. Sample k lies 2k above the lowest, and
        // 2k / 1014 is k / 507: the first point stands at 96, the last at 4.
        ramp.append(quint16(1000 + 2 * k));
        rampHeights.append(96.0 - 92.0 * k / 507.0);
        // Two single samples set the scale, 60000 and 100. The others lie at 96 - 92 * 29900 /
        // 59900, about 50.08. Thinning or averaging the points would lose the spike and fail here.
        spike.append(k == 40 ? 60000 : k == 41 ? 100 : 30000);
        spikeHeights.append(k == 40 ? 4.0 : k == 41 ? 96.0 : 96.0 - 92.0 * (30000.0 - 100.0) / 59900.0);
        // With the highest equal to the lowest there is no span to divide by; the line then runs
        // through the middle, at 50. One sample alone is the same case.
        flat.append(31000);
        flatHeights.append(50.0);
    }
    QTest::newRow("ramp") << ramp << rampHeights;
    QTest::newRow("spike up and down") << spike << spikeHeights;
    QTest::newRow("flat") << flat << flatHeights;
    QTest::newRow("one sample") << QVector<quint16>{5} << QVector<double>{50.0};
    QTest::newRow("none") << QVector<quint16>() << QVector<double>();
}

void tst_IndexPage::tracePoints()
{
    QFETCH(QVector<quint16>, samples);
    QFETCH(QVector<double>, heights);

    const QString points = indexpage::tracePoints(samples);

    // Without SkipEmptyParts the empty text for no samples would split into one empty part, and
    // the count would be 1 instead of 0.
    const QStringList pairs = points.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QCOMPARE(pairs.size(), heights.size());
    for (int k = 0; k < pairs.size(); ++k) {
        const QStringList xy = pairs.at(k).split(QLatin1Char(','));
        QCOMPARE(xy.size(), 2);
        QCOMPARE(xy.at(0), QString::number(k));
        // A height written with one decimal can be off by up to 0.05: 50.077 written as 50.1 is
        // off by 0.023.
        QVERIFY2(qAbs(xy.at(1).toDouble() - heights.at(k)) <= 0.05,
                 qPrintable(QStringLiteral("sample %1 at %2, not %3").arg(k).arg(xy.at(1)).arg(heights.at(k))));
    }
}

void tst_IndexPage::listed_data()
{
    QTest::addColumn<bool>("compared");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("expected");

    // One letter a row: u unchanged, c changed, x unreadable, n not compared.
    QTest::newRow("without a baseline") << false << "nnxn" << "0 1 2 3";
    // Rows 1, 3 and 4 are changed and move ahead of 0 and 2; within both groups the earlier order
    // stays. Unreadable rows, as the next case shows, go with the changed ones.
    QTest::newRow("changed first, in their order") << true << "ucucc" << "1 3 4 0 2";
    QTest::newRow("unreadable among the changed") << true << "uxcu" << "1 2 0 3";
    QTest::newRow("nothing changed") << true << "uuu" << "0 1 2";
    QTest::newRow("all changed") << true << "ccx" << "0 1 2";
}

void tst_IndexPage::listed()
{
    QFETCH(bool, compared);
    QFETCH(QString, marks);
    QFETCH(QString, expected);
    QVector<Row> rows;
    for (int i = 0; i < marks.size(); ++i) {
        // The file name is the row's first position, so the names read in the new order spell out
        // how the rows were moved.
        Row row = readableRow(QString::number(i));
        const QChar mark = marks.at(i);
        // A row marked x is NotCompared just as one marked n is; the problem set below is what
        // tells them apart.
        row.baseline = mark == 'c' ? Baseline::Changed : mark == 'u' ? Baseline::Unchanged : Baseline::NotCompared;
        if (mark == 'x')
            row.problem = QStringLiteral("not a waveform");
        rows.append(row);
    }

    QStringList order;
    for (const Row &row : indexpage::listed(rows, compared))
        order.append(row.fileName);
    QCOMPARE(order.join(QLatin1Char(' ')), expected);
}

void tst_IndexPage::ownPolicy()
{
    const QString page = text(pageOf({readableRow(QStringLiteral("nv001.jvd"))}));

    // Counted without the closing bracket, so that an element with attributes is counted too.
    QCOMPARE(page.count(QStringLiteral("<script")), 1);
    QCOMPARE(page.count(QStringLiteral("<style")), 1);
    const QRegularExpression policy(QStringLiteral(
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'sha256-([A-Za-z0-9+/=]+)'; script-src 'sha256-([A-Za-z0-9+/=]+)'\">"));
    const QRegularExpressionMatch match = policy.match(page);
    QVERIFY2(match.hasMatch(), qPrintable(page.left(600)));
    // A browser hashes the text between the tags, as UTF-8 and without the tags themselves, and
    // compares it in base64. One changed space in the style or script without a new hash in the
    // policy, and the browser ignores that block.
    const auto hash = [](const QString &source) {
        return QString::fromLatin1(QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha256).toBase64());
    };
    QCOMPARE(match.captured(1), hash(element(page, QStringLiteral("style"))));
    QCOMPARE(match.captured(2), hash(element(page, QStringLiteral("script"))));
    // Nothing is fetched from anywhere: no address but the links to the files.
    QVERIFY(!page.contains(QStringLiteral("src=")));
    QVERIFY(!page.contains(QStringLiteral("url(")));
    QVERIFY(!page.contains(QStringLiteral("@import")));
    // This also rules out a line comment within the page's own script, which is part of the text
    // searched.
    QVERIFY(!page.contains(QStringLiteral("//")));
}

void tst_IndexPage::hostileText_data()
{
    QTest::addColumn<Placing>("place");

    // The lambda is wrapped in Placing because QtTest checks that a value has the very type of its
    // column, and a bare lambda has a type of its own.
    QTest::newRow("title") << Placing([](Page &p, const QString &t) { p.rows[0].title = t; });
    QTest::newRow("fault") << Placing([](Page &p, const QString &t) { p.rows[0].fault = t; });
    QTest::newRow("file name") << Placing([](Page &p, const QString &t) { p.rows[0].fileName = t; });
    QTest::newRow("distance") << Placing([](Page &p, const QString &t) { p.rows[0].distanceMetres = t; });
    QTest::newRow("reflection") << Placing([](Page &p, const QString &t) {
        p.rows[0].reflectionMetres = t;
        p.rows[0].reflectionFeet = t;
        p.rows[0].reflectionDetail = t;
    });
    QTest::newRow("problem") << Placing([](Page &p, const QString &t) { p.rows[0].problem = t; });
    // The baseline folder and the Changed state go with the text, to make this a row of a
    // comparison, where changes have a place.
    QTest::newRow("change") << Placing([](Page &p, const QString &t) {
        p.baselineFolder = QStringLiteral("/before");
        p.rows[0].baseline = Baseline::Changed;
        p.rows[0].changes = QStringList{t};
    });
    QTest::newRow("verdict") << Placing([](Page &p, const QString &t) {
        p.baselineFolder = QStringLiteral("/before");
        p.rows[0].baseline = Baseline::Changed;
        p.rows[0].verdict = t;
    });
    QTest::newRow("folder") << Placing([](Page &p, const QString &t) { p.folder = t; });
    QTest::newRow("baseline folder") << Placing([](Page &p, const QString &t) { p.baselineFolder = t; });
    QTest::newRow("only in the baseline") << Placing([](Page &p, const QString &t) {
        p.baselineFolder = QStringLiteral("/before");
        p.onlyInBaseline = QStringList{t};
    });
    QTest::newRow("program") << Placing([](Page &p, const QString &t) { p.program = t; });
}

void tst_IndexPage::hostileText()
{
    QFETCH(Placing, place);
    // The first begins an element in plain text, the second leaves a double-quoted attribute, the
    // third a single-quoted one. All are put in every field, wherever that field ends up on the
    // page.
    const QStringList hostile{QStringLiteral("<script>alert(1)</script>"),
                              QStringLiteral("\"><img src=x onerror=alert(2)>"),
                              QStringLiteral("'><svg onload=alert(3)>")};
    for (const QString &attack : hostile) {
        // A new page for each text, so that nothing placed before is still on it.
        Page page = pageOf({readableRow(QStringLiteral("nv001.jvd"))});
        place(page, attack);

        const QString html = text(page);
        QVERIFY2(!html.contains(attack), qPrintable(attack));
        // The escaped form has to be there as well: a field that was left off the page would pass
        // the check above without having been tested.
        QVERIFY2(html.contains(htmltext::escaped(attack)), qPrintable(attack));
        QCOMPARE(html.count(QStringLiteral("<script")), 1);
        QVERIFY(!html.contains(QStringLiteral("<img")));
        // Looked for with its handler, so that a plain svg element of the page itself would not
        // fail the test.
        QVERIFY(!html.contains(QStringLiteral("<svg onload")));
    }
}

void tst_IndexPage::madeMoment_data()
{
    QTest::addColumn<int>("offsetSeconds");
    QTest::addColumn<QString>("expected");

    QTest::newRow("UTC") << 0 << "2026-12-16 14:03 UTC";
    QTest::newRow("east") << 3600 << "2026-12-16 14:03 UTC+01:00";
    // The offset is -19800 seconds, which has to come out as -05:30: the minutes are worked out
    // from the size of the offset, with the sign put in front.
    QTest::newRow("west, half hour") << -(5 * 3600 + 1800) << "2026-12-16 14:03 UTC-05:30";
    QTest::newRow("far east, quarter hour") << 12 * 3600 + 2700 << "2026-12-16 14:03 UTC+12:45";
}

void tst_IndexPage::madeMoment()
{
    QFETCH(int, offsetSeconds);
    QFETCH(QString, expected);
    Page page = pageOf({});
    // The same clock time at every offset: 14:03 is expected unchanged in all rows, so the page
    // must show the moment's own time and not convert it to UTC.
    page.made = QDateTime(QDate(2026, 12, 16), QTime(14, 3), Qt::OffsetFromUTC, offsetSeconds);

    const QString html = text(page);

    QVERIFY2(html.contains(QStringLiteral("<dt>Made</dt><dd>%1</dd>").arg(expected)), qPrintable(html));
    QVERIFY(html.contains(QStringLiteral("<dt>Program</dt><dd>jvd 5.0.0</dd>")));
    QVERIFY(html.contains(QStringLiteral("<dt>Folder</dt><dd>/archive</dd>")));
}

void tst_IndexPage::counts_data()
{
    QTest::addColumn<QString>("marks");
    QTest::addColumn<bool>("compared");
    QTest::addColumn<QString>("waveforms");
    QTest::addColumn<QString>("changed");

    QTest::newRow("none") << "" << false << "0 waveform files" << "";
    QTest::newRow("one") << "u" << false << "1 waveform file" << "";
    QTest::newRow("one unreadable of three") << "uxu" << false << "3 waveform files, 1 could not be read" << "";
    // Two rows are changed and one is unreadable. The total of 5 includes the unreadable one in
    // both texts, and it does not raise the number of changed ones to 3.
    QTest::newRow("compared") << "ucxcu" << true << "5 waveform files, 1 could not be read" << "2 of 5";
}

void tst_IndexPage::counts()
{
    QFETCH(QString, marks);
    QFETCH(bool, compared);
    QFETCH(QString, waveforms);
    QFETCH(QString, changed);
    QVector<Row> rows;
    for (int i = 0; i < marks.size(); ++i) {
        Row row = readableRow(QString::number(i));
        if (marks.at(i) == 'x')
            row.problem = QStringLiteral("not a waveform");
        row.baseline = marks.at(i) == 'c' ? Baseline::Changed : Baseline::Unchanged;
        rows.append(row);
    }
    Page page = pageOf(rows);
    if (compared)
        page.baselineFolder = QStringLiteral("/before");

    const QString html = text(page);

    QVERIFY2(html.contains(QStringLiteral("<dt>Waveforms</dt><dd>%1</dd>").arg(waveforms)), qPrintable(html));
    // Compared with the flag, so one line checks both ways: the entry has to be there in a
    // comparison and absent without one, even as an empty entry.
    QCOMPARE(html.contains(QStringLiteral("<dt>Changed</dt><dd>%1</dd>").arg(changed)), compared);
    QCOMPARE(html.contains(QStringLiteral("<dt>Compared with</dt><dd>/before</dd>")), compared);
    QCOMPARE(html.contains(QStringLiteral("This folder holds no waveform files.")), rows.isEmpty());
    QCOMPARE(html.contains(QStringLiteral("<table")), !rows.isEmpty());
}

QTEST_APPLESS_MAIN(tst_IndexPage)
#include "tst_indexpage.moc"
