/*
 * Checks how a waveform file is built, parsed, written and loaded. A file is the record's text
 * followed by a line that starts with <Title>; the tests first join and split such bytes in
 * memory, then send them through real files in temporary folders. Loading adds two checks to
 * parsing, a size limit and a test that the text holds 1024 numbers, and the later tests pin which
 * error each refusal gives and how it is worded. Most inputs come from a default fixture record,
 * cut, padded or given other line ends to suit the case.
 */
#include "jvdfile.h"
#include "recordcodec.h"
#include "recordfixtures.h"
#include "samplefiles.h"
#include "testfiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

// Lets QTest keep a LoadError in a table column, which stores its values as QVariant. It must
// stand at global scope, before the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(jvdfile::LoadError)

using testfiles::readAll;
using testfiles::writeBytes;

namespace {

/// 300 bytes of title in UTF-8, with two-byte letters straddling every
/// short-line boundary a reader might use.
QString longTitle()
{
    QString title;
    // Three letters take four bytes, two of them for the accented one, so the loop stops at 225
    // letters and exactly 300 bytes.
    for (int i = 0; title.toUtf8().size() < 300; ++i)
        title += (i % 3 == 0) ? QStringLiteral("\u00e9") : QString::number(i % 10);
    return title;
}

/// The first `count` numbers of a record's text, one per line.
QByteArray firstNumbers(const QByteArray &text, int count)
{
    // `end` is the offset just past the last line feed found. The text must hold at least `count`
    // line feeds: when none is left, indexOf gives -1, `end` falls back to 0 and the search starts
    // over.
    int end = 0;
    for (int i = 0; i < count; ++i)
        end = text.indexOf('\n', end) + 1;
    return text.left(end);
}

QString sourceFile(const QString &relative)
{
    // The samples folder's parent is the base for `relative`; cleanPath then folds the ".." away
    // in the text of the path.
    return QDir::cleanPath(QStringLiteral(JORVEL_SAMPLES_DIR "/../") + relative);
}

// A fixed seed gives the same bytes on each run, so a failure can be repeated.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, '\0');
    for (char &b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

} // namespace

// Where a test uses a QTemporaryDir, it makes one in its own body, so each row starts with an
// empty folder and nothing is left for the next.
class tst_JvdFile : public QObject
{
    Q_OBJECT

private slots:
    void fileBytes_data();
    void fileBytes();
    void parse_data();
    void parse();
    void roundTrip_data();
    void roundTrip();
    void crlfReadsLikeLf();
    void readFromFile();
    void writeReplacesFile();
    void failedWrite_data();
    void failedWrite();
    void oneLine_data();
    void oneLine();
    void safeFileName_data();
    void safeFileName();
    void holdsWaveform_data();
    void holdsWaveform();
    void load_data();
    void load();
    void loadSizeLimit_data();
    void loadSizeLimit();
    void sparseFileRefusedUnread();
    void endlessDeviceRefused();
    void loadErrorMessage_data();
    void loadErrorMessage();
};

// In each row the result is the record text, a line feed, the marker and the title. The line feed
// is added whether or not the text ends in one: after "7\n" it makes an empty line, after "148" it
// only ends that number's line.
void tst_JvdFile::fileBytes_data()
{
    QTest::addColumn<QByteArray>("rawText");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("record with title")
        << QByteArray("2\n148\n7\n") << QStringLiteral("Cable")
        << QByteArray("2\n148\n7\n\n<Title>Cable");
    QTest::newRow("empty title")
        << QByteArray("2\n148\n7\n") << QString() << QByteArray("2\n148\n7\n\n<Title>");
    // The byte string is split after \xa4 because a hex escape takes in all hex digits that
    // follow, and the "b" and "e" of "bel" are such digits.
    QTest::newRow("title is UTF-8")
        << QByteArray("1\n") << QStringLiteral("K\u00e4bel \u03a9")
        << QByteArray("1\n\n<Title>K\xc3\xa4" "bel \xce\xa9");
    QTest::newRow("record text without final line feed")
        << QByteArray("2\n148") << QStringLiteral("T") << QByteArray("2\n148\n<Title>T");
    QTest::newRow("empty record text")
        << QByteArray() << QStringLiteral("T") << QByteArray("\n<Title>T");
}

void tst_JvdFile::fileBytes()
{
    QFETCH(QByteArray, rawText);
    QFETCH(QString, title);
    QFETCH(QByteArray, bytes);

    QCOMPARE(jvdfile::fileBytes(rawText, title), bytes);
}

// The rows fix one rule: a line holding the marker becomes the title, with the marker taken out
// wherever it stands, and the other lines stay in the record text unchanged and in order.
void tst_JvdFile::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("rawText");
    QTest::addColumn<QString>("title");

    // The empty line the writer puts before the marker is not removed, so the text read back is
    // one line feed longer than the text written.
    QTest::newRow("the writer's own file")
        << QByteArray("2\n148\n7\n\n<Title>Cable") << QByteArray("2\n148\n7\n\n")
        << QStringLiteral("Cable");
    QTest::newRow("no title line")
        << QByteArray("2\n148\n7\n") << QByteArray("2\n148\n7\n") << QString();
    QTest::newRow("no title line, no final line feed")
        << QByteArray("2\n148\n7") << QByteArray("2\n148\n7") << QString();
    QTest::newRow("marker twice in one line")
        << QByteArray("1\n<Title>ab<Title>cd") << QByteArray("1\n") << QStringLiteral("abcd");
    QTest::newRow("text before the marker stays in the title")
        << QByteArray("1\nx<Title>y") << QByteArray("1\n") << QStringLiteral("xy");
    // The title line goes as a whole, its line feed included, so "1" and "2" become neighbours and
    // the title is "T\n". Code that shows a title on one line has to allow for this.
    QTest::newRow("title line in the middle keeps its line feed")
        << QByteArray("1\n<Title>T\n2\n") << QByteArray("1\n2\n") << QStringLiteral("T\n");
    // The earlier title line is lost altogether: it is neither added to the title nor left in the
    // record text.
    QTest::newRow("last title line wins")
        << QByteArray("<Title>first\n1\n<Title>second") << QByteArray("1\n")
        << QStringLiteral("second");
    QTest::newRow("marker is case-sensitive")
        << QByteArray("1\n<title>T") << QByteArray("1\n<title>T") << QString();
    QTest::newRow("empty title")
        << QByteArray("1\n\n<Title>") << QByteArray("1\n\n") << QString();
    // Together with the next row this guards against a reader with a fixed line length, which
    // would split a long line and take its tail for record text.
    QTest::newRow("long title comes back whole")
        << QByteArray("1\n\n<Title>") + longTitle().toUtf8() << QByteArray("1\n\n") << longTitle();
    QTest::newRow("long record line stays in the record text")
        << QByteArray("1\n") + QByteArray(120, '7') + "\n<Title>T"
        << QByteArray("1\n") + QByteArray(120, '7') + "\n" << QStringLiteral("T");
    QTest::newRow("empty file") << QByteArray() << QByteArray() << QString();
}

void tst_JvdFile::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, rawText);
    QFETCH(QString, title);

    const jvdfile::Contents contents = jvdfile::parse(bytes);
    QCOMPARE(contents.rawText, rawText);
    QCOMPARE(contents.title, title);
}

void tst_JvdFile::roundTrip_data()
{
    QTest::addColumn<QString>("title");

    QTest::newRow("ASCII") << QStringLiteral("Feeder 7, north end");
    // The last character lies outside the 16-bit range: it is two units in a QString and four
    // bytes in UTF-8, so a conversion letter by letter would break it.
    QTest::newRow("letters outside ASCII") << QStringLiteral("Stra\u00dfe \u00c5 \u03a9 \u4e2d\u6587 \U0001F50C");
    QTest::newRow("empty") << QString();
    QTest::newRow("300 bytes") << longTitle();
}

void tst_JvdFile::roundTrip()
{
    QFETCH(QString, title);

    const QByteArray rawText = fixtures::recordText(fixtures::Record());
    const jvdfile::Contents contents = jvdfile::parse(jvdfile::fileBytes(rawText, title));
    QCOMPARE(contents.title, title);
    // The line feed before the marker comes back as an empty line of its own.
    QCOMPARE(contents.rawText, rawText + '\n');
}

// The same record is read with both kinds of line end, and compared first as text and then as
// decoded numbers.
void tst_JvdFile::crlfReadsLikeLf()
{
    fixtures::Record record;
    record.faultCode = 4;
    // Neighbouring samples differ by 13, so a lost or shifted number changes the decoded curve.
    record.sample = [](int k) { return quint16(60000 - 13 * k); };
    const QByteArray lf = jvdfile::fileBytes(fixtures::recordText(record), QStringLiteral("CR LF"));
    QByteArray crlf = lf;
    // This also changes the line feed before the marker. The title has none, so the file still
    // ends in plain text.
    crlf.replace("\n", "\r\n");

    const jvdfile::Contents fromLf = jvdfile::parse(lf);
    const jvdfile::Contents fromCrlf = jvdfile::parse(crlf);
    QCOMPARE(fromCrlf.rawText, fromLf.rawText);
    QCOMPARE(fromCrlf.title, fromLf.title);

    const recordcodec::DecodedRecord a = recordcodec::decodeRecord(fromLf.rawText);
    const recordcodec::DecodedRecord b = recordcodec::decodeRecord(fromCrlf.rawText);
    QCOMPARE(b.header, a.header);
    QCOMPARE(b.samples, a.samples);
    // Two readings that are wrong in the same way would still be equal, so fixed values are
    // checked too: sample 507 must be 60000 - 6591 = 53409.
    QCOMPARE(int(b.faultType), int(ResistiveShort));
    QCOMPARE(int(b.samples.at(507)), 60000 - 13 * 507);
}

void tst_JvdFile::readFromFile()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("wave.jvd"));
    const QByteArray rawText = fixtures::recordText(fixtures::Record());
    QVERIFY(writeBytes(path, jvdfile::fileBytes(rawText, longTitle())));

    QFile file(path);
    // read() is given a file that is already open. Text mode makes Qt turn CR LF into LF before
    // the parser sees the bytes.
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.errorString()));
    const jvdfile::Contents contents = jvdfile::read(file);
    QCOMPARE(contents.title, longTitle());
    QCOMPARE(contents.rawText, rawText + '\n');
}

void tst_JvdFile::writeReplacesFile()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("wave.jvd"));
    // The old file is far longer than the 21 bytes that replace it, so writing over it without
    // truncating would leave a tail of x.
    QVERIFY(writeBytes(path, QByteArray(5000, 'x')));

    QString reason;
    QVERIFY2(jvdfile::write(path, "2\n148\n7\n", QStringLiteral("Cable"), &reason),
             qPrintable(reason));
    QCOMPARE(readAll(path), QByteArray("2\n148\n7\n\n<Title>Cable"));
    // Hidden files are listed as well, so a temporary file left behind would show even if its name
    // began with a dot.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"wave.jvd"});
}

// The checked writer's own test uses these same rows, so both ways of writing must refuse the same
// paths.
void tst_JvdFile::failedWrite_data()
{
    testfiles::refusedPathRows();
}

void tst_JvdFile::failedWrite()
{
    QFETCH(QString, relativePath);

    const testfiles::RefusedPathFolder folder;
    QVERIFY2(folder.isReady(), qPrintable(folder.errorString()));
    const QString path = folder.pathFor(relativePath);

    QString reason;
    const bool written = jvdfile::write(path, "3\n", QStringLiteral("new"), &reason);
    QVERIFY2(!written, qPrintable(QStringLiteral("writing %1 succeeded").arg(path)));
    QVERIFY2(!reason.isEmpty(), "a failed write must give a reason");
    // An empty string means the folder is as it was before the attempt; otherwise the text says
    // what differs and becomes the failure message.
    const QString changes = folder.changes();
    QVERIFY2(changes.isEmpty(), qPrintable(changes));
}

// A run of white space with a line break in it becomes one space, and a run without a break is
// kept as it is: "A \t\n \n  B" gives "A B", but two spaces or a tab within a line stay. White
// space at the ends goes in both cases.
void tst_JvdFile::oneLine_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("line");

    QTest::newRow("one line stays") << QStringLiteral("Feeder 3") << QStringLiteral("Feeder 3");
    QTest::newRow("spaces within a line stay")
        << QStringLiteral("Feeder  3\tnorth") << QStringLiteral("Feeder  3\tnorth");
    QTest::newRow("final line feed dropped") << QStringLiteral("North\n") << QStringLiteral("North");
    QTest::newRow("ends trimmed") << QStringLiteral("\r\n  North \n") << QStringLiteral("North");
    QTest::newRow("line feed") << QStringLiteral("A\nB") << QStringLiteral("A B");
    QTest::newRow("empty line between") << QStringLiteral("A\n\nB") << QStringLiteral("A B");
    QTest::newRow("CR LF and CR") << QStringLiteral("A\r\nB\rC") << QStringLiteral("A B C");
    QTest::newRow("spaces around a break") << QStringLiteral("A \t\n \n  B") << QStringLiteral("A B");
    QTest::newRow("line breaks only") << QStringLiteral("\n\r\n") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void tst_JvdFile::oneLine()
{
    QFETCH(QString, title);
    QFETCH(QString, line);

    QCOMPARE(jvdfile::oneLine(title), line);
}

// Each refused character is replaced by one underscore, so the length stays the same and
// neighbouring ones are not merged. An empty title gives an empty name, for which the caller needs
// a name of its own.
void tst_JvdFile::safeFileName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << QStringLiteral("Feeder 7-north.a") << QStringLiteral("Feeder 7-north.a");
    QTest::newRow("refused punctuation")
        << QStringLiteral("a<b>c:d\"e/f\\g|h?i*j") << QStringLiteral("a_b_c_d_e_f_g_h_i_j");
    // 0x7f counts as a control character too. The literal is split because "d" would otherwise be
    // read as part of the hex escape.
    QTest::newRow("control characters")
        << QStringLiteral("a\nb\tc\x7f" "d") << QStringLiteral("a_b_c_d");
    QTest::newRow("letters outside ASCII stay")
        << QStringLiteral("K\u00e4bel \u03a9") << QStringLiteral("K\u00e4bel \u03a9");
    QTest::newRow("empty") << QString() << QString();
}

void tst_JvdFile::safeFileName()
{
    QFETCH(QString, title);
    QFETCH(QString, name);

    QCOMPARE(jvdfile::safeFileName(title), name);
}

// A number here is a run of digits, possibly empty, ended by a line feed or a space; the end of
// the text also ends one that has digits. 1024 of them are enough, their size is not looked at,
// and what follows is ignored.
void tst_JvdFile::holdsWaveform_data()
{
    QTest::addColumn<QByteArray>("rawText");
    QTest::addColumn<bool>("holds");

    const QByteArray record = fixtures::recordText(fixtures::Record());
    QTest::newRow("1024 numbers") << record << true;
    QTest::newRow("separated by spaces") << fixtures::recordText(fixtures::Record(), ' ') << true;
    QTest::newRow("the 1024th number runs to the end") << record.left(record.size() - 1) << true;
    QTest::newRow("text after the 1024th number") << record + "rest of the acquisition" << true;
    QTest::newRow("1024 empty numbers") << QByteArray(1024, '\n') << true;
    QTest::newRow("numbers above 255") << QByteArray("70000\n").repeated(1024) << true;
    QTest::newRow("1023 numbers") << firstNumbers(record, 1023) << false;
    QTest::newRow("cut after 1000 numbers") << firstNumbers(record, 1000) << false;
    // The end of the text does not add an empty number: 1023 line feeds are 1023 numbers, one too
    // few.
    QTest::newRow("1023 empty numbers") << QByteArray(1023, '\n') << false;
    QTest::newRow("empty") << QByteArray() << false;
    // The other 1024 numbers are all still there, so only the letter can cause the refusal.
    QTest::newRow("a letter after 500 numbers")
        << firstNumbers(record, 500) + "x\n" + record.mid(firstNumbers(record, 500).size()) << false;
    // A carriage return is refused here although CR LF files load, because the parser has taken
    // the carriage returns out before this check. The extra "12" brings the count to 1025, so a
    // shortage is not the reason.
    QTest::newRow("carriage return after a number")
        << QByteArray("12\r\n") + record << false;
    QTest::newRow("text") << QByteArray("# Jorvel Interface\n\nThe PC front end\n") << false;
}

void tst_JvdFile::holdsWaveform()
{
    QFETCH(QByteArray, rawText);
    QFETCH(bool, holds);

    QCOMPARE(jvdfile::holdsWaveform(rawText), holds);
}

void tst_JvdFile::load_data()
{
    QTest::addColumn<QString>("source");      // a file of the source tree, or empty
    QTest::addColumn<QByteArray>("bytes");    // written to a file when there is no source
    QTest::addColumn<jvdfile::LoadError>("error");
    QTest::addColumn<QString>("title");

    for (const samplefiles::Sample &sample : samplefiles::all())
        QTest::newRow(qPrintable(sample.file)) << samplefiles::path(sample.file) << QByteArray()
                                               << jvdfile::LoadError::None << sample.title;

    // Takes the path of a record that came from the instrument: the raw reply is normalised first
    // and only then saved with a title.
    const QByteArray replyText = recordcodec::normaliseReply(fixtures::instrumentReply(fixtures::Record()));
    QTest::newRow("saved from a reply") << QString()
                                        << jvdfile::fileBytes(replyText, QStringLiteral("NV Slot: 3"))
                                        << jvdfile::LoadError::None << QStringLiteral("NV Slot: 3");
    QByteArray crlf = jvdfile::fileBytes(fixtures::recordText(fixtures::Record()), QStringLiteral("CR LF"));
    crlf.replace("\n", "\r\n");
    QTest::newRow("CR LF line ends") << QString() << crlf << jvdfile::LoadError::None
                                     << QStringLiteral("CR LF");

    QTest::newRow("empty file") << QString() << QByteArray() << jvdfile::LoadError::NotWaveform << QString();
    QTest::newRow("text") << sourceFile(QStringLiteral("README.md")) << QByteArray()
                          << jvdfile::LoadError::NotWaveform << QString();
    QTest::newRow("picture") << sourceFile(QStringLiteral("resources/icons/ZEV.png")) << QByteArray()
                             << jvdfile::LoadError::NotWaveform << QString();
    QTest::newRow("random bytes") << QString() << randomBytes(6000, 20261216)
                                  << jvdfile::LoadError::NotWaveform << QString();
    // Well formed and with a title, this file fails only on its count, which shows that a title
    // does not make a file a waveform.
    QTest::newRow("cut after 1000 numbers") << QString()
        << jvdfile::fileBytes(firstNumbers(fixtures::recordText(fixtures::Record()), 1000),
                              QStringLiteral("Cut"))
        << jvdfile::LoadError::NotWaveform << QString();
}

void tst_JvdFile::load()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);
    QFETCH(jvdfile::LoadError, error);
    QFETCH(QString, title);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QString path = source;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("wave.jvd"));
        QVERIFY(writeBytes(path, bytes));
    }
    // A source file missing from the tree would otherwise show up as a wrong load error, without
    // its path.
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));

    const jvdfile::Loaded loaded = jvdfile::load(path);
    QCOMPARE(loaded.error, error);
    // The rows that expect a refusal end here; reason and contents are compared only for files
    // that load.
    if (error != jvdfile::LoadError::None)
        return;
    QCOMPARE(loaded.reason, QString());
    QCOMPARE(loaded.contents.title, title);
    // What the reader gives, no more and no less.
    QFile file(path);
    // Opened without Text mode, so the CR LF row reaches the parser with its carriage returns and
    // parse() itself has to remove them.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(loaded.contents.rawText, jvdfile::parse(file.readAll()).rawText);
}

// The limit is inclusive: a file of exactly maxFileBytes loads, and one more byte is refused.
void tst_JvdFile::loadSizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<jvdfile::LoadError>("error");

    QTest::newRow("exactly the limit") << jvdfile::maxFileBytes << jvdfile::LoadError::None;
    QTest::newRow("one byte over") << jvdfile::maxFileBytes + 1 << jvdfile::LoadError::TooLarge;
}

// A waveform followed by further numbers up to the size; the title comes first
// so the file ends inside the record text.
void tst_JvdFile::loadSizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(jvdfile::LoadError, error);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("big.jvd"));
    QByteArray bytes = "<Title>Big\n" + fixtures::recordText(fixtures::Record());
    // The padding goes in pairs of bytes, a digit and a line feed, and an odd byte left over
    // becomes a single line feed: 5 missing bytes are two pairs and one more. The two sizes differ
    // by one, so one of the rows needs that extra byte.
    bytes += QByteArray("7\n").repeated(int((size - bytes.size()) / 2));
    if (bytes.size() < size)
        bytes += '\n';
    QCOMPARE(qint64(bytes.size()), size);
    QVERIFY(writeBytes(path, bytes));

    const jvdfile::Loaded loaded = jvdfile::load(path);
    QCOMPARE(loaded.error, error);
    // The title line is not the last one here, so its line feed stays in the title. A refused file
    // gives no title at all.
    QCOMPARE(loaded.contents.title, error == jvdfile::LoadError::None ? QStringLiteral("Big\n") : QString());
}

void tst_JvdFile::sparseFileRefusedUnread()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("huge.jvd"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4 GiB. The cast comes before the shift because the value does not fit in a 32-bit int.
        // Resizing sets the length without writing data, so on a file system with sparse files the
        // test needs hardly any disk space.
        QVERIFY2(file.resize(qint64(4) << 30), qPrintable(file.errorString()));
    }

    // A second object, made after the block above has closed the first. Passing a QFile instead of
    // a path leaves the test something to ask for its position afterwards.
    QFile file(path);
    const jvdfile::Loaded loaded = jvdfile::load(file);
    QCOMPARE(loaded.error, jvdfile::LoadError::TooLarge);
    QCOMPARE(loaded.contents.rawText, QByteArray());
    QCOMPARE(file.pos(), qint64(0));
}

// A character device has no size to look at; it is read no further than the limit.
void tst_JvdFile::endlessDeviceRefused()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/zero")))
        QSKIP("no /dev/zero here");
    // The device gives zero bytes without end, so a loader that trusted the reported size and read
    // to the end would not return. Zero bytes are no waveform either, so TooLarge also shows that
    // the limit is applied before the contents are judged.
    const jvdfile::Loaded loaded = jvdfile::load(QStringLiteral("/dev/zero"));
    QCOMPARE(loaded.error, jvdfile::LoadError::TooLarge);
}

void tst_JvdFile::loadErrorMessage_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QByteArray>("bytes");     // written unless the path lies in a missing folder
    QTest::addColumn<QString>("message");      // %1: the file's path

    // The words after the colon are the system's own error text, so this row expects them in
    // English.
    QTest::newRow("cannot read") << QStringLiteral("missing/wave.jvd") << QByteArray()
                                 << QStringLiteral("Could not open %1: No such file or directory");
    QTest::newRow("not a waveform") << QStringLiteral("notes.jvd") << QByteArray("shopping list\n")
                                    << QStringLiteral("%1 is not a Jorvel waveform file.");
    // Line feeds alone pass as empty numbers, so the contents would be accepted and only the size
    // can refuse this file.
    QTest::newRow("too large") << QStringLiteral("big.jvd") << QByteArray(int(jvdfile::maxFileBytes) + 1, '\n')
                               << QStringLiteral("%1 is too large to be a Jorvel waveform file.");
    QTest::newRow("a waveform") << QStringLiteral("wave.jvd")
                                << jvdfile::fileBytes(fixtures::recordText(fixtures::Record()), QString())
                                << QString();
}

void tst_JvdFile::loadErrorMessage()
{
    QFETCH(QString, relativePath);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(relativePath);
    // A path with a slash points into a folder that is not created, so nothing is written and
    // load() fails to open it.
    if (!relativePath.contains(QLatin1Char('/')))
        QVERIFY(writeBytes(path, bytes));

    const jvdfile::Loaded loaded = jvdfile::load(path);
    // An empty message means the file loaded. It is not passed through arg(), which warns when
    // there is no %1 to fill.
    QCOMPARE(jvdfile::loadErrorMessage(path, loaded),
             message.isEmpty() ? QString() : message.arg(QDir::toNativeSeparators(path)));
}

// Files and temporary folders need no window system, so the test runs with a QCoreApplication and
// without a display.
QTEST_GUILESS_MAIN(tst_JvdFile)
#include "tst_jvdfile.moc"
