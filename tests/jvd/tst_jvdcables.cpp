/*
 * Tests how calibrated cables are saved, listed, used and removed by the jvd commands, and the
 * store that keeps them. Most tests run a command within this process, then check its exit code,
 * both outputs and the bytes of the store file; a few call the store directly, and the last one
 * starts real processes. Every test gets an empty configuration folder from init(), and the
 * environment variable set there leads both the code under test and the started processes to it. A
 * recurring rule is that a refused or failed command leaves the store byte for byte as it was.
 */
#include "cablestore.h"
#include "commands.h"
#include "commandtable.h"
#include "filesizelimit.h"
#include "guicommands.h"
#include "jvdtesthelpers.h"
#include "samplefiles.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

using jvdtest::run;

namespace {

// Gives null for a name the table does not hold. The report command is found once initTestCase()
// has provided it.
jvdtest::Command commandNamed(const QString &name)
{
    const commandtable::Command *command = commandtable::find(name);
    return command ? command->run : nullptr;
}

// The words begin with the command's name, which picks the function and is also passed on to it.
// The list must not be empty.
jvdtest::Result runWords(const QStringList &words)
{
    return run(commandNamed(words.first()), words);
}

QString sample(const char *file)
{
    return samplefiles::path(QLatin1String(file));
}

/// Saves a cable through jvd vp.
jvdtest::Result save(const QString &name, const char *file, const QString &length)
{
    return run(cmdVp, {QStringLiteral("vp"), sample(file), QStringLiteral("--length"), length,
                       QStringLiteral("--save"), name});
}

/// The cable the commands are given: the short sample's cursors, 36 samples
/// apart, at 150 m give Vp 0.69 where the file holds 0.62; a gap of 35
/// samples would give 0.7143, 0.0243 off.
const QString feeder = QStringLiteral("Feeder 7");
// Kept as text, since it is compared with what the commands print and also given to them as --vp.
// cableGivesItsVp() checks that a save still yields both figures, so a change in the sample or the
// rounding shows up there.
const QString feederVp = QStringLiteral("0.69");
const QString feederVpError = QStringLiteral("0.0243");

// Empty lines are dropped, the one after the last line break included. A test that needs exactly
// one line therefore counts the line breaks instead, as a blank line would go unnoticed here.
QStringList lines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Two temporary folders with different lives stand behind the tests: dir lasts for the whole run
// and is shared by all rows, while config is replaced before each row.
class tst_JvdCables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void saveFromVp_data();
    void saveFromVp();
    void saveReplacesSameName();
    void saveKeepsOnlyCableVps_data();
    void saveKeepsOnlyCableVps();
    void listing();
    void listingNothingSaved();
    void remove();
    void cableGivesItsVp_data();
    void cableGivesItsVp();
    void vpAndCableTogether_data();
    void vpAndCableTogether();
    void unknownCable_data();
    void unknownCable();
    void badName_data();
    void badName();
    void wrongUsage_data();
    void wrongUsage();
    void damagedStore_data();
    void damagedStore();
    void failedWriteKeepsStore_data();
    void failedWriteKeepsStore();
    void keepRefusesWhatCannotBeRead_data();
    void keepRefusesWhatCannotBeRead();
    void calibrationOfTwoFiles();
    void concurrentChangesLoseNothing();

private:
    // Spelled out here and not asked of cablestore, so that init() can hold the two against each
    // other.
    QString storePath() const { return config->filePath(QStringLiteral("ZEV/Jorvel/cables.json")); }
    // Reads the file itself and not through cablestore, so that the tests see what was written and
    // not what the store makes of it.
    QJsonArray storedCables() const;

    // Holds the pages and copies the commands work with. What one row leaves here the next one
    // finds, so rows that expect a file to be absent rely on no earlier row having written it.
    QTemporaryDir dir;
    // A pointer, so that a new folder can take the place of the old one; the old folder is deleted
    // with its object, store included.
    std::unique_ptr<QTemporaryDir> config;
};

void tst_JvdCables::initTestCase()
{
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    // The report command reaches the table as the module gives it.
    guicommands::provide();
}

// Every test starts with a configuration folder of its own and no cables.
void tst_JvdCables::init()
{
    // The new folder is made before the old one goes, so the two never share a path.
    config = std::make_unique<QTemporaryDir>();
    QVERIFY2(config->isValid(), qPrintable(config->errorString()));
    // Has to come before anything asks for the store's path. Without it the tests would change the
    // cables of whoever runs them.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
    // Stops the test before it starts if the store would lie anywhere else: QtTest does not run a
    // test function whose init() has failed.
    QCOMPARE(cablestore::path(), storePath());
}

QJsonArray tst_JvdCables::storedCables() const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(testfiles::readAll(storePath()), &error);
    // Just a warning, because the checking macros return without a value and cannot be used in a
    // function that has to give one. The caller gets an empty list and fails on its own
    // comparison.
    if (error.error != QJsonParseError::NoError)
        qWarning("the store is not JSON: %s", qPrintable(error.errorString()));
    return document.object().value(QStringLiteral("cables")).toArray();
}

// The Vp is the length over 6 times the samples between the cursors, rounded to two decimals. For
// the short sample with its 36 samples, 133.9 / 216 is 0.6199, saved as 0.62. One sample fewer
// gives 133.9 / 210 = 0.6376, which is 0.01762 away, one more gives 0.6032, which is nearer; the
// larger distance is rounded up to 0.0177.
void tst_JvdCables::saveFromVp_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("vp");
    // The furthest the Vp of a gap one sample shorter or longer (L / (6 (N ± 1)),
    // N the samples between the cursors) lies from the Vp saved, rounded up.
    QTest::addColumn<double>("vpError");
    // What the store has to hold, whatever unit was typed. 439.4 ft come to 133.92 m, a little
    // more than the 133.9 m of the first row, and that is enough to lift the error from 0.0177 to
    // 0.0178.
    QTest::addColumn<double>("metres");
    // The length as the message says it: in the unit given, though kept in metres.
    QTest::addColumn<QString>("shown");
    QTest::newRow("short, metres") << "short-135m.jvd" << "133.9m" << "0.62" << 0.0177 << 133.9 << "133.9 m";
    QTest::newRow("short, feet") << "short-135m.jvd" << "439.4ft" << "0.62" << 0.0178 << 439.4 * 3.0 / 9.843
                                 << "439.4 ft";
    // A number without a unit is taken as metres, and the message adds the unit. The rows below
    // vary the spelling: a space before the unit, and the unit in capitals.
    QTest::newRow("open, bare metres") << "open-420m.jvd" << "420" << "0.67" << 0.0097 << 420.0 << "420 m";
    QTest::newRow("resistive") << "resistive-880m.jvd" << "880 m" << "0.69" << 0.0047 << 880.0 << "880 m";
    QTest::newRow("good, feet") << "good-1450m.jvd" << "4757FT" << "0.66" << 0.0021 << 4757 * 3.0 / 9.843
                                << "4757 ft";
    QTest::newRow("dead short") << "deadshort-610m.jvd" << "610m" << "0.56" << 0.0045 << 610.0 << "610 m";
    // The upper end of what can be saved. The shorter gap would give 216 / 210 = 1.0286, above 1,
    // and the error still counts that neighbour in full.
    QTest::newRow("Vp 1") << "short-135m.jvd" << "216m" << "1.00" << 0.0286 << 216.0 << "216 m";
}

void tst_JvdCables::saveFromVp()
{
    QFETCH(QString, file);
    QFETCH(QString, length);
    QFETCH(QString, vp);
    QFETCH(double, vpError);
    QFETCH(double, metres);
    QFETCH(QString, shown);
    // An en dash and an umlaut, so that the name has to come through the message and the file
    // unharmed.
    const QString name = QStringLiteral("Feeder 3 \u2013 S\u00fcd");
    // The store keeps the absolute path, so an entry still names its file when jvd is later run
    // from another folder.
    const QString path = QDir::toNativeSeparators(QFileInfo(samplefiles::path(file)).absoluteFilePath());
    QDateTime before = QDateTime::currentDateTimeUtc();
    // The store keeps whole seconds. Without cutting the milliseconds off, a save at 10:00:00.9
    // would be stored as 10:00:00 and seem to lie before a start taken at 10:00:00.7.
    before = before.addMSecs(-before.time().msec());

    const jvdtest::Result r = run(cmdVp, {QStringLiteral("vp"), samplefiles::path(file), QStringLiteral("--length"),
                                          length, QStringLiteral("--save"), name});
    const QDateTime after = QDateTime::currentDateTimeUtc();

    QCOMPARE(r.code, 0);
    // Scripts read the Vp alone, as without --save.
    QCOMPARE(r.out, vp + QLatin1Char('\n'));
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    // All three texts go into one arg() call, so a % in the name would not be taken for a place to
    // fill. The Vp passes through a number and loses its trailing zeros: "1.00" on standard output
    // is "Vp 1" in this message.
    const QString said = QStringLiteral("jvd: cable '%1' saved: Vp %2 \u00b1 %3 from ")
                             .arg(name, QString::number(vp.toDouble()), QString::number(vpError, 'g', 6));
    QVERIFY2(r.err.startsWith(said), qPrintable(r.err));
    QVERIFY2(r.err.endsWith(QStringLiteral(" from ") + shown + QStringLiteral(" on ") + path + QLatin1Char('\n')),
             qPrintable(r.err));

    const QJsonArray cables = storedCables();
    QCOMPARE(cables.size(), 1);
    const QJsonObject cable = cables.first().toObject();
    QCOMPARE(cable.value(QStringLiteral("name")).toString(), name);
    QCOMPARE(cable.value(QStringLiteral("vp")).toDouble(), vp.toDouble());
    QCOMPARE(cable.value(QStringLiteral("vp_error")).toDouble(), vpError);
    // Compared with a tolerance, since a length given in feet has been through a conversion and
    // may differ in its last digits.
    QVERIFY(qFuzzyCompare(cable.value(QStringLiteral("length_m")).toDouble(), metres));
    QCOMPARE(cable.value(QStringLiteral("files")).toArray(), QJsonArray{path});
    const QDateTime saved = QDateTime::fromString(cable.value(QStringLiteral("saved")).toString(), Qt::ISODate);
    // The time has to be marked as UTC in the file. A time without a zone would be read as local
    // and shift when the computer's zone changes.
    QVERIFY2(saved.isValid() && saved.timeSpec() == Qt::UTC, qPrintable(cable.value(QStringLiteral("saved")).toString()));
    QVERIFY2(saved >= before && saved <= after, qPrintable(saved.toString(Qt::ISODate)));
    // Only the store itself is left in its folder.
    QCOMPARE(testfiles::entries(QFileInfo(storePath()).absolutePath()), QStringList{"cables.json"});
}

// At 216 m for Vp 1, the lengths are the wanted Vp times 216: 0.39 * 216 = 84.24 and 0.40 * 216 =
// 86.4. The two stand on either side of the lower limit, and both limits themselves are kept.
void tst_JvdCables::saveKeepsOnlyCableVps_data()
{
    QTest::addColumn<QString>("length");   // the short sample's cursors stand 36 samples apart: 216 m at Vp 1
    QTest::addColumn<QString>("vp");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("refusal");  // empty when it is kept

    QTest::newRow("Vp 0.2") << "43.2m" << "0.20" << int(ExitChanged)
                            << "Vp 0.20 lies outside 0.4 to 1, what a real cable has";
    QTest::newRow("Vp 0.39") << "84.24m" << "0.39" << int(ExitChanged)
                             << "Vp 0.39 lies outside 0.4 to 1, what a real cable has";
    QTest::newRow("Vp 0.40") << "86.4m" << "0.40" << 0 << "";
    QTest::newRow("Vp 1") << "216m" << "1.00" << 0 << "";
}

// jvd vp prints any Vp the program computes with, but --save keeps only what
// a real cable has; a refused one leaves the store as it was.
void tst_JvdCables::saveKeepsOnlyCableVps()
{
    QFETCH(QString, length);
    QFETCH(QString, vp);
    QFETCH(int, code);
    QFETCH(QString, refusal);
    // Puts one good cable in the store first, so that a refused save has something it could
    // damage.
    QCOMPARE(save(feeder, "short-135m.jvd", QStringLiteral("150m")).code, 0);
    const QByteArray before = testfiles::readAll(storePath());

    const jvdtest::Result r = save(QStringLiteral("Slow"), "short-135m.jvd", length);

    QCOMPARE(r.code, code);
    // The Vp is printed whether or not it is kept; the refusal shows in the exit code and on
    // standard error.
    QCOMPARE(r.out, vp + QLatin1Char('\n'));
    cablestore::Calibration kept;
    // Asks the store within this process, which follows the same environment variable as the
    // command did.
    const cablestore::Outcome found = cablestore::find(QStringLiteral("Slow"), &kept);
    if (refusal.isEmpty()) {
        QVERIFY2(found.ok(), qPrintable(found.message));
        QCOMPARE(kept.vp, vp.toDouble());
        // The rest of the function is about a refused save.
        return;
    }
    QCOMPARE(r.err, QStringLiteral("jvd: cable 'Slow' not saved: ") + refusal + QLatin1Char('\n'));
    QCOMPARE(int(found.status), int(cablestore::Status::Unknown));
    QCOMPARE(testfiles::readAll(storePath()), before);
}

void tst_JvdCables::saveReplacesSameName()
{
    QCOMPARE(save(QStringLiteral("other"), "deadshort-610m.jvd", QStringLiteral("610m")).code, 0);
    QCOMPARE(save(feeder, "short-135m.jvd", QStringLiteral("150m")).code, 0);
    // Saved first but found second: the store keeps its cables by name, and "Feeder 7" sorts
    // before "other".
    const QJsonObject other = storedCables().at(1).toObject();
    QCOMPARE(other.value(QStringLiteral("name")).toString(), QStringLiteral("other"));

    // The same name with another file and length. The new calibration takes the place of the old
    // one as a whole: Vp, length and file are all checked below.
    const jvdtest::Result again = save(feeder, "open-420m.jvd", QStringLiteral("420m"));
    QCOMPARE(again.code, 0);
    QCOMPARE(again.out, QStringLiteral("0.67\n"));
    QVERIFY2(again.err.startsWith(QStringLiteral("jvd: cable 'Feeder 7' saved, replacing the earlier one: Vp 0.67 ")),
             qPrintable(again.err));

    const QJsonArray cables = storedCables();
    QCOMPARE(cables.size(), 2);
    const QJsonObject replaced = cables.at(0).toObject();
    QCOMPARE(replaced.value(QStringLiteral("name")).toString(), feeder);
    QCOMPARE(replaced.value(QStringLiteral("vp")).toDouble(), 0.67);
    QCOMPARE(replaced.value(QStringLiteral("length_m")).toDouble(), 420.0);
    QVERIFY(replaced.value(QStringLiteral("files")).toArray().first().toString().endsWith(QLatin1String("open-420m.jvd")));
    // The neighbour has to be the same in every field, its date included, although the whole list
    // was written anew.
    QCOMPARE(cables.at(1).toObject(), other);
    // A name differing only in case is another cable.
    QCOMPARE(save(QStringLiteral("feeder 7"), "short-135m.jvd", QStringLiteral("150m")).code, 0);
    QCOMPARE(storedCables().size(), 3);
}

void tst_JvdCables::listing()
{
    // Saved in the reverse of the expected order, and with the capital on the other name, so that
    // neither the order of saving nor the character codes could give the right list by themselves.
    QCOMPARE(save(QStringLiteral("b long cable name"), "open-420m.jvd", QStringLiteral("420m")).code, 0);
    QCOMPARE(save(QStringLiteral("A"), "short-135m.jvd", QStringLiteral("133.9m")).code, 0);

    const jvdtest::Result text = run(cmdCables, {QStringLiteral("cables")});
    QCOMPARE(text.code, 0);
    QCOMPARE(text.err, QString());
    const QStringList rows = lines(text.out);
    QCOMPARE(rows.size(), 3);
    QVERIFY2(rows.at(0).startsWith(QStringLiteral("cable ")), qPrintable(text.out));
    // By name, whatever the case.
    QVERIFY2(rows.at(1).startsWith(QStringLiteral("A ")), qPrintable(text.out));
    QVERIFY2(rows.at(2).startsWith(QStringLiteral("b long cable name ")), qPrintable(text.out));
    // The stored order is the listed order, so entry i - 1 belongs to row i; row 0 holds the
    // headings.
    const QJsonArray cables = storedCables();
    for (int i = 1; i <= 2; ++i) {
        const QJsonObject cable = cables.at(i - 1).toObject();
        const QDateTime saved = QDateTime::fromString(cable.value(QStringLiteral("saved")).toString(), Qt::ISODate);
        const QString row = rows.at(i);
        // The expected cells are built from the stored values in the order of the columns. The
        // date is shown in local time though stored in UTC, which lets the test pass in any zone.
        const QStringList cells{QString::number(cable.value(QStringLiteral("vp")).toDouble()),
                                QString::number(cable.value(QStringLiteral("vp_error")).toDouble()),
                                QString::number(cable.value(QStringLiteral("length_m")).toDouble(), 'f', 1)
                                    + QStringLiteral(" m"),
                                saved.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                cable.value(QStringLiteral("files")).toArray().first().toString()};
        const QStringList headings{QStringLiteral("vp "), QStringLiteral("vp error"), QStringLiteral("length"),
                                   QStringLiteral("saved"), QStringLiteral("from")};
        // Each value stands under its heading.
        for (int column = 0; column < cells.size(); ++column) {
            // The space before the cell ties the match to the start of a word, and adding 1 steps
            // over it. A cell that is not found gives -1 + 1 = 0, which no heading in this list
            // matches, since the row of headings begins with "cable ".
            QVERIFY2(row.indexOf(QLatin1Char(' ') + cells.at(column)) + 1 == rows.at(0).indexOf(headings.at(column)),
                     qPrintable(QStringLiteral("%1 not under %2:\n%3").arg(cells.at(column), headings.at(column), text.out)));
        }
    }
    // The error has to be shown with all its figures, and not rounded to the two decimals of the
    // Vp.
    QVERIFY(rows.at(1).contains(QStringLiteral("  0.62  0.0177  ")));
    QVERIFY(rows.at(1).contains(QStringLiteral("  133.9 m  ")));

    const jvdtest::Result json = run(cmdCables, {QStringLiteral("cables"), QStringLiteral("--json")});
    QCOMPARE(json.code, 0);
    QCOMPARE(json.err, QString());
    // The JSON listing holds the very entries of the store, without the object around them, so a
    // field added to the store appears there too.
    QCOMPARE(QJsonDocument::fromJson(json.out.toUtf8()).array(), cables);
}

void tst_JvdCables::listingNothingSaved()
{
    // Having nothing to list is no error: the exit code is 0, standard output stays empty for
    // scripts, and the hint goes to standard error.
    const jvdtest::Result text = run(cmdCables, {QStringLiteral("cables")});
    QCOMPARE(text.code, 0);
    QCOMPARE(text.out, QString());
    QVERIFY2(text.err.startsWith(QStringLiteral("jvd: no cables are saved")), qPrintable(text.err));
    const jvdtest::Result json = run(cmdCables, {QStringLiteral("cables"), QStringLiteral("--json")});
    QCOMPARE(json.code, 0);
    QCOMPARE(json.err, QString());
    // Checked apart from the emptiness below, because text that is not JSON would also give an
    // empty array.
    QVERIFY(QJsonDocument::fromJson(json.out.toUtf8()).isArray());
    QVERIFY(QJsonDocument::fromJson(json.out.toUtf8()).array().isEmpty());
    // Listing writes nothing.
    QCOMPARE(testfiles::entries(config->path()), QStringList());
}

void tst_JvdCables::remove()
{
    // Three cables, so that the one removed has a neighbour on either side.
    for (const char *name : {"a", "b", "c"})
        QCOMPARE(save(QLatin1String(name), "short-135m.jvd", QStringLiteral("150m")).code, 0);
    const QJsonArray before = storedCables();

    const jvdtest::Result removed = run(cmdCables, {QStringLiteral("cables"), QStringLiteral("--remove"), QStringLiteral("b")});
    QCOMPARE(removed.code, 0);
    QCOMPARE(removed.out, QString());
    QCOMPARE(removed.err, QStringLiteral("jvd: cable 'b' removed\n"));
    // The outer parentheses keep the macro from splitting the braced list at its comma.
    QCOMPARE(storedCables(), (QJsonArray{before.at(0), before.at(2)}));

    const QByteArray kept = testfiles::readAll(storePath());
    // The second removal finds nothing by that name. It ends with 2, as wrong usage does, and
    // names the cables there are.
    const jvdtest::Result again = run(cmdCables, {QStringLiteral("cables"), QStringLiteral("--remove"), QStringLiteral("b")});
    QCOMPARE(again.code, 2);
    QCOMPARE(lines(again.err).first(), QStringLiteral("jvd: no cable named 'b' is saved; the saved ones are 'a', 'c'"));
    QCOMPARE(testfiles::readAll(storePath()), kept);

    for (const char *name : {"a", "c"})
        QCOMPARE(run(cmdCables, {QStringLiteral("cables"), QStringLiteral("--remove"), QLatin1String(name)}).code, 0);
    // Removing the last cable leaves a store with an empty list, not a deleted file. A later
    // command then has to treat that the same as having no store, which the message below shows.
    QVERIFY(QFileInfo::exists(storePath()));
    QCOMPARE(storedCables(), QJsonArray());
    const jvdtest::Result none = run(cmdCables, {QStringLiteral("cables"), QStringLiteral("--remove"), QStringLiteral("a")});
    QCOMPARE(none.code, 2);
    QVERIFY2(none.err.startsWith(QStringLiteral("jvd: no cable named 'a' is saved, nor any other")), qPrintable(none.err));
}

// For each row the test runs the words three times: with the cable, with the same figures by hand,
// and with words that have to give something else. An empty last list means the command alone,
// which then uses the Vp of the file, 0.62 in the short sample against the cable's 0.69.
void tst_JvdCables::cableGivesItsVp_data()
{
    QTest::addColumn<QStringList>("words");          // the command without a Vp
    QTest::addColumn<QStringList>("withCable");
    QTest::addColumn<QStringList>("withVp");         // the same Vp and error given by hand
    QTest::addColumn<QStringList>("differentFrom");  // words to add for a run that must differ
    QTest::addColumn<QString>("page");               // the file the command writes; empty: standard output

    const QString shortSample = sample("short-135m.jvd");
    const QStringList cable{QStringLiteral("--cable"), feeder};
    // No error is given by hand here, in contrast to the rows below: the output has to be the same
    // with the Vp alone.
    QTest::newRow("csv") << QStringList{"csv", shortSample} << cable << QStringList{"--vp", feederVp} << QStringList()
                         << QString();
    QTest::newRow("reflections") << QStringList{"reflections", sample("resistive-880m.jvd"), "--json"} << cable
                                 << QStringList{"--vp", feederVp, "--vp-error", feederVpError} << QStringList()
                                 << QString();
    // An error given by hand wins over the saved one, while the Vp still comes from the cable. The
    // run to differ from is the cable alone, with its 0.0243 instead of 0.05.
    QTest::newRow("reflections, --vp-error replaces the cable's")
        << QStringList{"reflections", shortSample} << (cable + QStringList{"--vp-error", "0.05"})
        << QStringList{"--vp-error", "0.05", "--vp", feederVp} << cable << QString();
    QTest::newRow("compare") << QStringList{"compare", sample("open-420m.jvd"), sample("open-420m.jvd")} << cable
                             << QStringList{"--vp", feederVp, "--vp-error", feederVpError} << QStringList()
                             << QString();
    // QtTest calls this function before init(), so it may name paths but cannot count on a store.
    // The test itself fills the folder.
    const QString folder = dir.filePath(QStringLiteral("index"));
    const QString page = dir.filePath(QStringLiteral("index.html"));
    QTest::newRow("index") << QStringList{"index", folder, "-o", page} << cable
                           << QStringList{"--vp", feederVp, "--vp-error", feederVpError} << QStringList() << page;
}

// --cable NAME gives what --vp and --vp-error with the saved figures give.
void tst_JvdCables::cableGivesItsVp()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, withCable);
    QFETCH(QStringList, withVp);
    QFETCH(QStringList, differentFrom);
    QFETCH(QString, page);
    QDir(dir.path()).mkpath(QStringLiteral("index"));
    const QString copy = dir.filePath(QStringLiteral("index/short-135m.jvd"));
    // The folder outlives the row, and QFile::copy refuses to overwrite, so a copy from an earlier
    // row is accepted.
    QVERIFY(QFileInfo::exists(copy) || QFile::copy(sample("short-135m.jvd"), copy));
    const jvdtest::Result saved = save(feeder, "short-135m.jvd", QStringLiteral("150m"));
    // The rows give these figures by hand. Had the save come to others, the outputs would differ
    // for a reason that has nothing to do with --cable.
    QCOMPARE(saved.out, feederVp + QLatin1Char('\n'));
    QVERIFY2(saved.err.contains(QStringLiteral(" \u00b1 ") + feederVpError + QLatin1Char(' ')), qPrintable(saved.err));

    // What the command gives: its standard output, or the page it wrote
    // without the moment it was made.
    const auto result = [&](const QStringList &extra, int *code) {
        const jvdtest::Result r = runWords(words + extra);
        *code = r.code;
        if (page.isEmpty())
            return r.out;
        QStringList kept;
        for (const QString &line : QString::fromUtf8(testfiles::readAll(page)).split(QLatin1Char('\n'))) {
            // Two pages written in different minutes differ in this line alone. Any line with the
            // word is left out, for all three runs alike.
            if (!line.contains(QLatin1String("Made")))
                kept.append(line);
        }
        // Removed after reading, so that a run that wrote nothing cannot pass on the page of the
        // run before.
        QFile::remove(page);
        return kept.join(QLatin1Char('\n'));
    };
    int code = -1;
    const QString byCable = result(withCable, &code);
    QCOMPARE(code, 0);
    const QString byHand = result(withVp, &code);
    QCOMPARE(code, 0);
    const QString other = result(differentFrom, &code);
    QCOMPARE(code, 0);
    // Two empty outputs would be equal too and prove nothing.
    QVERIFY(!byCable.isEmpty());
    QCOMPARE(byCable, byHand);
    // Shows that the Vp matters to this command at all; if it ignored both options, the comparison
    // above would still hold.
    QVERIFY2(byCable != other, "the cable changed nothing");
}

// The two options come in either order among the rows, since the clash must not depend on which is
// read first.
void tst_JvdCables::vpAndCableTogether_data()
{
    const QString good = sample("short-135m.jvd");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("csv") << QStringList{"csv", good, "--vp", "0.5", "--cable", feeder};
    QTest::newRow("reflections") << QStringList{"reflections", good, "--cable", feeder, "--vp", "0.5"};
    QTest::newRow("compare") << QStringList{"compare", good, good, "--vp", "0.5", "--cable", feeder};
    QTest::newRow("report") << QStringList{"report", good, "-o", dir.filePath("written.pdf"), "--cable", feeder,
                                           "--vp", "0.5"};
    QTest::newRow("index") << QStringList{"index", dir.path(), "-o", dir.filePath("written.html"), "--vp", "0.5",
                                          "--cable", feeder};
}

void tst_JvdCables::vpAndCableTogether()
{
    QFETCH(QStringList, words);
    // The cable exists, so the refusal can come from nothing but the two options together.
    QCOMPARE(save(feeder, "short-135m.jvd", QStringLiteral("150m")).code, 0);
    const jvdtest::Result r = runWords(words);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QString());
    // The whole of standard error: the message and the usage line of the same command, taken from
    // the table so that the text is not repeated here.
    QCOMPARE(lines(r.err),
             (QStringList{QStringLiteral("jvd: give either --vp or --cable, not both"),
                          QStringLiteral("usage: ") + commandtable::find(words.first())->help().usage}));
    // The refusal has to come before any output is begun; a command that opened its file first
    // would leave one behind.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("written.pdf"))));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("written.html"))));
}

void tst_JvdCables::unknownCable_data()
{
    const QString good = sample("short-135m.jvd");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("anySaved");
    QTest::addColumn<QString>("message");
    // The names are listed without regard to case: by character code "Feeder 7" would come before
    // "aux".
    const QString known = QStringLiteral("jvd: no cable named 'Feeder 8' is saved; the saved ones are 'aux', 'Feeder 7'");
    const QString none = QStringLiteral("jvd: no cable named 'Feeder 8' is saved, nor any other "
                                        "(jvd vp --save or jvd locate --save saves one)");
    QTest::newRow("csv") << QStringList{"csv", good, "--cable", "Feeder 8"} << true << known;
    QTest::newRow("reflections") << QStringList{"reflections", good, "--cable", "Feeder 8"} << true << known;
    QTest::newRow("compare") << QStringList{"compare", good, good, "--cable", "Feeder 8"} << true << known;
    QTest::newRow("report") << QStringList{"report", good, "-o", dir.filePath("written.pdf"), "--cable", "Feeder 8"}
                            << true << known;
    QTest::newRow("index") << QStringList{"index", dir.path(), "-o", dir.filePath("written.html"), "--cable",
                                          "Feeder 8"}
                           << true << known;
    QTest::newRow("cables --remove") << QStringList{"cables", "--remove", "Feeder 8"} << true << known;
    QTest::newRow("csv, nothing saved") << QStringList{"csv", good, "--cable", "Feeder 8"} << false << none;
    QTest::newRow("cables --remove, nothing saved") << QStringList{"cables", "--remove", "Feeder 8"} << false << none;
}

void tst_JvdCables::unknownCable()
{
    QFETCH(QStringList, words);
    QFETCH(bool, anySaved);
    QFETCH(QString, message);
    // Saved in the test and not in the data function, as init() empties the configuration in
    // between.
    if (anySaved) {
        QCOMPARE(save(feeder, "short-135m.jvd", QStringLiteral("150m")).code, 0);
        QCOMPARE(save(QStringLiteral("aux"), "open-420m.jvd", QStringLiteral("420m")).code, 0);
    }
    const QByteArray store = testfiles::readAll(storePath());
    const jvdtest::Result r = runWords(words);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QString());
    QCOMPARE(lines(r.err),
             (QStringList{message, QStringLiteral("usage: ") + commandtable::find(words.first())->help().usage}));
    QCOMPARE(testfiles::readAll(storePath()), store);
    // With nothing saved, a refused command must not create a store either, not even an empty one.
    QCOMPARE(QFileInfo::exists(storePath()), anySaved);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("written.pdf"))));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("written.html"))));
}

// The rule for names is checked on saving, on removing and on use alike. A bad name is told as
// such and not as an unknown cable.
void tst_JvdCables::badName_data()
{
    const QString good = sample("short-135m.jvd");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("message");
    const QString empty = QStringLiteral("a cable name cannot be empty");
    const QString control = QStringLiteral("a cable name cannot hold control characters or line breaks");
    const QString space = QStringLiteral("a cable name cannot begin or end with a space");
    const QStringList vp{"vp", good, "--length", "150m", "--save"};
    QTest::newRow("save, empty") << (vp + QStringList{""}) << empty;
    QTest::newRow("save, tab") << (vp + QStringList{"Feeder\t7"}) << control;
    QTest::newRow("save, two lines") << (vp + QStringList{"Feeder\n7"}) << control;
    // Names are printed in listings and messages, where an escape sequence would act on the
    // terminal instead of being shown.
    QTest::newRow("save, escape sequence") << (vp + QStringList{"\x1b[31mFeeder"}) << control;
    // U+2028 is no control character, but it does break a line, so it is refused with the same
    // words. The escape takes exactly four digits, so the 7 after it is a letter of the name.
    QTest::newRow("save, line separator") << (vp + QStringList{QStringLiteral("Feeder\u20287")}) << control;
    QTest::newRow("save, leading space") << (vp + QStringList{" Feeder 7"}) << space;
    QTest::newRow("save, trailing space") << (vp + QStringList{"Feeder 7 "}) << space;
    QTest::newRow("remove, empty") << QStringList{"cables", "--remove", ""} << empty;
    // The cable "Feeder 7" is saved by the test, so this row also shows that the name is refused
    // and not trimmed to one that fits.
    QTest::newRow("remove, carriage return") << QStringList{"cables", "--remove", "Feeder 7\r"} << control;
    QTest::newRow("csv, empty") << QStringList{"csv", good, "--cable", ""} << empty;
    QTest::newRow("reflections, bell") << QStringList{"reflections", good, "--cable", "Feeder\a7"} << control;
}

void tst_JvdCables::badName()
{
    QFETCH(QStringList, words);
    QFETCH(QString, message);
    QCOMPARE(save(feeder, "short-135m.jvd", QStringLiteral("150m")).code, 0);
    const QByteArray store = testfiles::readAll(storePath());
    const jvdtest::Result r = runWords(words);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QString());
    QCOMPARE(lines(r.err),
             (QStringList{QStringLiteral("jvd: ") + message,
                          QStringLiteral("usage: ") + commandtable::find(words.first())->help().usage}));
    QCOMPARE(testfiles::readAll(storePath()), store);
}

// The messages here may be a part of what is said, unlike in the tests above: for --remove with
// --json it is enough that the option is named.
void tst_JvdCables::wrongUsage_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("message");
    QTest::newRow("cables with a file") << QStringList{"cables", sample("short-135m.jvd")}
                                        << "jvd cables takes no files";
    QTest::newRow("remove with --json") << QStringList{"cables", "--remove", "Feeder 7", "--json"} << "--json";
    QTest::newRow("remove without a name") << QStringList{"cables", "--remove"} << "missing value after '--remove'";
    QTest::newRow("save twice") << QStringList{"vp", sample("short-135m.jvd"), "--length", "150m", "--save", "a",
                                               "--save", "b"}
                                << "option --save given more than once";
    // Refused even though both values are the same: the count decides, not a contradiction.
    QTest::newRow("cable twice") << QStringList{"csv", sample("short-135m.jvd"), "--cable", "a", "--cable", "a"}
                                 << "option --cable given more than once";
}

void tst_JvdCables::wrongUsage()
{
    QFETCH(QStringList, words);
    QFETCH(QString, message);
    QCOMPARE(save(feeder, "short-135m.jvd", QStringLiteral("150m")).code, 0);
    const QByteArray store = testfiles::readAll(storePath());
    const jvdtest::Result r = runWords(words);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QString());
    const QStringList said = lines(r.err);
    // One message and the usage line, and nothing more: a first mistake must not set off further
    // messages.
    QCOMPARE(said.size(), 2);
    QVERIFY2(said.at(0).startsWith(QStringLiteral("jvd: ")) && said.at(0).contains(message), qPrintable(r.err));
    QCOMPARE(said.at(1), QStringLiteral("usage: ") + commandtable::find(words.first())->help().usage);
    QCOMPARE(testfiles::readAll(storePath()), store);
}

// Each row breaks one thing in an otherwise valid store, so the reason given can be traced to it.
// The reasons are the beginnings or parts of the message, and cables are counted from 1.
void tst_JvdCables::damagedStore_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QByteArray good = R"({"name": "Feeder 7", "vp": 0.69, "vp_error": 0.0243, "length_m": 150,
                                "files": ["/cables/short.jvd"], "saved": "2026-03-01T10:00:00Z"})";
    // The value is JSON text, so a row can put in a string where a number belongs. It is wrapped
    // in a list for parsing, as a document may have to be a list or an object at the top, and then
    // taken out again: "1.5" becomes [1.5] and then 1.5. An existing key is replaced, a new one
    // such as z0_ohm added.
    const auto with = [&](const char *key, const QByteArray &value) {
        QJsonObject entry = QJsonDocument::fromJson(good).object();
        entry.insert(QLatin1String(key), QJsonDocument::fromJson("[" + value + "]").array().first());
        return QJsonDocument(QJsonObject{{QStringLiteral("cables"), QJsonArray{entry}}}).toJson();
    };
    const auto without = [&](const char *key) {
        QJsonObject entry = QJsonDocument::fromJson(good).object();
        entry.remove(QLatin1String(key));
        return QJsonDocument(QJsonObject{{QStringLiteral("cables"), QJsonArray{entry}}}).toJson();
    };
    QTest::newRow("cut short") << QByteArray(R"({"cables": [)" + good) << "not JSON: ";
    QTest::newRow("empty file") << QByteArray() << "the file is empty";
    // The length is given because the bytes hold a NUL, which would otherwise end the array after
    // two of them.
    QTest::newRow("not text") << QByteArray("\xff\xfe\x00\x01", 4) << "not JSON: ";
    QTest::newRow("a list at the top") << QByteArray("[" + good + "]") << "not an object with a list \"cables\"";
    QTest::newRow("cables not a list") << QByteArray(R"({"cables": {"Feeder 7": )" + good + "}}")
                                       << "not an object with a list \"cables\"";
    // The first cable is sound, yet the whole store is refused. Leaving out the bad entry would
    // lose it at the next write.
    QTest::newRow("a cable not an object") << QByteArray(R"({"cables": [)" + good + ", 7]}")
                                           << "cable 2: it is not an object";
    QTest::newRow("no name") << without("name") << "cable 1: it has no name";
    QTest::newRow("name with a line break") << with("name", R"("Feeder\n7")")
                                            << "cable 1: a cable name cannot hold control characters";
    // The store reads any Vp from 0.01, a wider range than the 0.4 to 1 that jvd vp agrees to
    // save.
    QTest::newRow("no vp") << without("vp") << "cable 1: vp is not a number from 0.01 to 1";
    QTest::newRow("vp as text") << with("vp", R"("0.69")") << "cable 1: vp is not a number from 0.01 to 1";
    QTest::newRow("vp above 1") << with("vp", "1.5") << "cable 1: vp is not a number from 0.01 to 1";
    QTest::newRow("vp error negative") << with("vp_error", "-0.01") << "cable 1: vp_error is not a number from 0 to 1";
    QTest::newRow("length 0") << with("length_m", "0") << "cable 1: length_m is not a number above 0";
    // The impedance may be left out, as in the entry all these rows start from, or be null; if
    // there is a value, it has to be a number within the limits.
    QTest::newRow("z0 as text") << with("z0_ohm", R"("50")") << "cable 1: z0_ohm is not a number above 0 and at most 10000, nor null";
    QTest::newRow("z0 0") << with("z0_ohm", "0") << "cable 1: z0_ohm is not a number above 0 and at most 10000, nor null";
    QTest::newRow("z0 beyond 10000") << with("z0_ohm", "12000") << "cable 1: z0_ohm is not a number above 0 and at most 10000, nor null";
    QTest::newRow("files not a list") << with("files", R"("/cables/short.jvd")")
                                      << "cable 1: files is not a list of file names";
    QTest::newRow("saved not a date") << with("saved", R"("yesterday")") << "cable 1: saved is not a date and time";
    QTest::newRow("a name twice") << QByteArray(R"({"cables": [)" + good + ", " + good + "]}")
                                  << "cable 2: the name 'Feeder 7' is there twice";
}

// A damaged store is named with what is wrong, every command stops with 1,
// and nothing overwrites it: what the user kept there can still be mended.
void tst_JvdCables::damagedStore()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // The configuration folder is new and empty, so the store's own folder has to be made before
    // the file can be written by hand.
    QVERIFY(QDir().mkpath(QFileInfo(storePath()).absolutePath()));
    QVERIFY(testfiles::writeBytes(storePath(), bytes));
    const QString named = QStringLiteral("jvd: cable store %1: ").arg(QDir::toNativeSeparators(storePath()));
    const QString good = sample("short-135m.jvd");

    // The Vp jvd vp works out is printed all the same; nothing else is.
    const QVector<std::tuple<QStringList, QString, QString>> runs{
        {{"cables"}, QString(), QString()},
        {{"cables", "--json"}, QString(), QString()},
        {{"csv", good, "--cable", feeder}, QString(), QString()},
        {{"vp", good, "--length", "150m", "--save", "Feeder 8"}, "; it is left as it is, so nothing was saved",
         feederVp + QLatin1Char('\n')},
        {{"cables", "--remove", feeder}, "; it is left as it is, so nothing was removed", QString()},
    };
    for (const auto &[words, ending, out] : runs) {
        const jvdtest::Result r = runWords(words);
        const QString what = words.join(QLatin1Char(' ')) + QLatin1String(": ") + r.err;
        // The command is part of the text on failure, as the row's name alone would not tell which
        // of the five went wrong.
        QVERIFY2(r.code == 1, qPrintable(what));
        QVERIFY2(r.out == out, qPrintable(what + r.out));
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(r.err.startsWith(named) && r.err.contains(reason), qPrintable(what));
        QVERIFY2(r.err.endsWith(ending + QLatin1Char('\n')), qPrintable(what));
        // Checked after every command and not once at the end, so that the one that wrote is the
        // one reported.
        QCOMPARE(testfiles::readAll(storePath()), bytes);
        // No lock file and no half-written copy may stay beside the store either.
        QCOMPARE(testfiles::entries(QFileInfo(storePath()).absolutePath()), QStringList{"cables.json"});
    }
}

void tst_JvdCables::failedWriteKeepsStore_data()
{
    QTest::addColumn<QStringList>("words");
    const QString good = sample("short-135m.jvd");
    // The three rows make the new store longer, about as long, and shorter than the old one. For
    // the length of 140 m the Vp is 140 / 216, printed as 0.65.
    QTest::newRow("save a new cable") << QStringList{"vp", good, "--length", "140m", "--save", "d"};
    QTest::newRow("replace a cable") << QStringList{"vp", good, "--length", "140m", "--save", "b"};
    QTest::newRow("remove a cable") << QStringList{"cables", "--remove", "b"};
}

// A write cut short, as on a full disk, leaves the earlier store byte for byte.
void tst_JvdCables::failedWriteKeepsStore()
{
    QFETCH(QStringList, words);
    for (const char *name : {"a", "b", "c"})
        QCOMPARE(save(QLatin1String(name), "open-420m.jvd", QStringLiteral("420m")).code, 0);
    const QByteArray store = testfiles::readAll(storePath());
    // Far below the store's size, and above the lock file's.
    constexpr rlim_t limit = 256;
    // Makes sure that the write is cut in every row. Even with one of three similar cables
    // removed, about two thirds of more than 512 bytes are left, still above the 256 allowed.
    QVERIFY(store.size() > 2 * int(limit));

    jvdtest::Result r;
    {
        // The block ends the limit before the checks begin, so that they and the second run of the
        // command are not held to it.
        FileSizeLimit cut(limit);
        QVERIFY2(cut.isActive(), qPrintable(cut.errorString()));
        r = runWords(words);
    }
    // A failed write ends with 1, while wrong usage ends with 2, so a script can tell them apart.
    QCOMPARE(r.code, 1);
    // jvd vp prints the Vp it worked out, saved or not.
    QCOMPARE(r.out, words.first() == QLatin1String("vp") ? QStringLiteral("0.65\n") : QString());
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("jvd: could not write the cable store %1: ")
                                  .arg(QDir::toNativeSeparators(storePath()))),
             qPrintable(r.err));
    QVERIFY2(r.err.endsWith(QStringLiteral("; the earlier one is as it was\n")), qPrintable(r.err));
    QCOMPARE(testfiles::readAll(storePath()), store);
    // What was written before the limit struck must be cleared away, and the lock with it.
    QCOMPARE(testfiles::entries(QFileInfo(storePath()).absolutePath()), QStringList{"cables.json"});
    // The same command without the limit goes through.
    QCOMPARE(runWords(words).code, 0);
    // The second run did change the store, so it was the limit that made the first one fail and
    // not the command itself.
    QVERIFY(testfiles::readAll(storePath()) != store);
}

void tst_JvdCables::keepRefusesWhatCannotBeRead_data()
{
    QTest::addColumn<double>("vp");
    QTest::addColumn<double>("vpError");
    QTest::addColumn<double>("metres");
    QTest::addColumn<bool>("dated");
    // QtTest columns hold plain values here, so a negative number stands for having no impedance.
    // That leaves 0 free to be tested as a value that is refused.
    QTest::addColumn<double>("z0");   // negative: none
    // In each row one value is wrong and the others would be accepted, so no other check can cause
    // the refusal.
    QTest::newRow("Vp 0") << 0.0 << 0.01 << 100.0 << true << -1.0;
    QTest::newRow("Vp above 1") << 1.01 << 0.01 << 100.0 << true << -1.0;
    QTest::newRow("Vp not a number") << qQNaN() << 0.01 << 100.0 << true << -1.0;
    QTest::newRow("negative Vp error") << 0.6 << -0.01 << 100.0 << true << -1.0;
    QTest::newRow("length 0") << 0.6 << 0.01 << 0.0 << true << -1.0;
    QTest::newRow("endless length") << 0.6 << 0.01 << qInf() << true << -1.0;
    QTest::newRow("no date") << 0.6 << 0.01 << 100.0 << false << -1.0;
    QTest::newRow("Z0 0") << 0.6 << 0.01 << 100.0 << true << 0.0;
    QTest::newRow("Z0 beyond 10000") << 0.6 << 0.01 << 100.0 << true << 10000.5;
    QTest::newRow("Z0 not a number") << 0.6 << 0.01 << 100.0 << true << qQNaN();
}

// What the store would refuse to read is never written: a command that
// keeps a calibration cannot damage the store.
void tst_JvdCables::keepRefusesWhatCannotBeRead()
{
    QFETCH(double, vp);
    QFETCH(double, vpError);
    QFETCH(double, metres);
    QFETCH(bool, dated);
    QFETCH(double, z0);
    QCOMPARE(save(feeder, "short-135m.jvd", QStringLiteral("150m")).code, 0);
    const QByteArray store = testfiles::readAll(storePath());
    // Not a number is not below 0, so it passes the test for "none" and reaches the store as a
    // value, which is what the last row wants.
    cablestore::Calibration calibration{QStringLiteral("new"), vp, vpError, metres, {QStringLiteral("/a.jvd")},
                                        dated ? QDateTime::currentDateTimeUtc() : QDateTime(),
                                        z0 < 0.0 ? std::nullopt : std::optional<double>(z0)};
    const cablestore::Outcome outcome = cablestore::keep(calibration);
    // Invalid means the calibration was turned down, as opposed to a store that could not be read
    // or written; the message has to say why.
    QVERIFY(outcome.status == cablestore::Status::Invalid);
    QVERIFY(!outcome.message.isEmpty());
    QCOMPARE(testfiles::readAll(storePath()), store);
}

// A calibration from two ends of a cable, as jvd locate keeps one, comes
// back from the store as it went in.
void tst_JvdCables::calibrationOfTwoFiles()
{
    // Whole seconds, as the store keeps no fractions. With milliseconds the moment read back would
    // not equal the one put in.
    const QDateTime moment(QDate(2026, 3, 1), QTime(10, 0, 5), Qt::UTC);
    const cablestore::Calibration calibration{
        QStringLiteral("Loop 7"), 0.6543, 0.0021, 1234.5,
        {QStringLiteral("/site/loop7-a.jvd"), QStringLiteral("/site/loop7-b.jvd")}, moment, std::nullopt};
    // Starts as true so that keep() has to set it: for a new name it must come back false, and a
    // flag left alone would fail the next check.
    bool replaced = true;
    QVERIFY2(cablestore::keep(calibration, &replaced).ok(), "kept");
    QVERIFY(!replaced);
    cablestore::Calibration found;
    const cablestore::Outcome outcome = cablestore::find(QStringLiteral("Loop 7"), &found);
    QVERIFY2(outcome.ok(), qPrintable(outcome.message));
    QCOMPARE(found.name, calibration.name);
    QCOMPARE(found.vp, calibration.vp);
    QCOMPARE(found.vpError, calibration.vpError);
    QCOMPARE(found.lengthMetres, calibration.lengthMetres);
    QCOMPARE(found.files, calibration.files);
    QCOMPARE(found.saved, moment);
    // The form in the file is pinned as well, because files written earlier have to stay readable:
    // reading and writing could otherwise change together unnoticed.
    QCOMPARE(storedCables().first().toObject().value(QStringLiteral("saved")).toString(),
             QStringLiteral("2026-03-01T10:00:05Z"));

    const jvdtest::Result listed = run(cmdCables, {QStringLiteral("cables")});
    // The files stand in the last column, joined by a comma in the order they were given, which
    // the line break at the end confirms.
    QVERIFY2(listed.out.contains(QStringLiteral("/site/loop7-a.jvd, /site/loop7-b.jvd\n")), qPrintable(listed.out));
    QVERIFY(cablestore::find(QStringLiteral("Loop 8"), &found).status == cablestore::Status::Unknown);
}

// Saves and removals run as processes of their own, all at once, each
// reading, changing and writing the one store: every cable saved is there,
// every one removed is gone and every other is kept.
void tst_JvdCables::concurrentChangesLoseNothing()
{
    // A store of many cables takes each process a while to read and write,
    // so that their changes overlap.
    constexpr int existing = 1500;
    // Each change is one save and one removal, so four processes run at once. The store ends with
    // 1500 - 2 + 2 = 1500 cables, as many as before; the names have to be compared, since the
    // count would not show a lost change.
    constexpr int changes = 2;
    QJsonArray entries;
    QStringList expected;
    for (int i = 0; i < existing; ++i) {
        cablestore::Calibration calibration;
        // Padded to four digits, so that every name is as long as the others and the removals
        // below can build the same name again.
        calibration.name = QStringLiteral("Existing %1").arg(i, 4, 10, QLatin1Char('0'));
        calibration.vp = 0.66;
        calibration.vpError = 0.01;
        calibration.lengthMetres = 100.0 + i;
        calibration.files = QStringList{sample("short-135m.jvd")};
        calibration.saved = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
        // The store's own function makes the entry, so the file written here has the form the
        // processes expect.
        entries.append(cablestore::toJson(calibration));
        // The first two cables are the ones to be removed, so they are not expected at the end.
        if (i >= changes)
            expected.append(calibration.name);
    }
    QVERIFY(QDir().mkpath(QFileInfo(storePath()).path()));
    // Written in one go: 1500 saves would each read and write the whole store.
    QVERIFY(testfiles::writeBytes(storePath(), QJsonDocument(QJsonObject{{QStringLiteral("cables"), entries}}).toJson()));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config->path());
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < changes; ++i) {
        const QString saved = QStringLiteral("Saved %1").arg(i);
        expected.append(saved);
        // The two commands for this round. They touch different cables, so whatever order the
        // processes get to the store in, the outcome is the same.
        for (const QStringList &words :
             {QStringList{QStringLiteral("vp"), sample("short-135m.jvd"), QStringLiteral("--length"),
                          QStringLiteral("150m"), QStringLiteral("--save"), saved},
              QStringList{QStringLiteral("cables"), QStringLiteral("--remove"),
                          QStringLiteral("Existing %1").arg(i, 4, 10, QLatin1Char('0'))}}) {
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->setProcessEnvironment(environment);
            // Returns without waiting for the process to end, so the next ones start while this
            // one is at work. Waiting here would make them run one after another and test nothing.
            processes.back()->start(QStringLiteral(JVD_BINARY), words);
        }
    }
    for (const std::unique_ptr<QProcess> &process : processes) {
        QVERIFY2(process->waitForFinished(60000), qPrintable(process->arguments().join(QLatin1Char(' '))));
        // A process that gave up because the store was in use would end with another code. It has
        // to wait its turn instead, and its own message is shown if it did not.
        QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                 qPrintable(process->arguments().join(QLatin1Char(' ')) + QStringLiteral(": ")
                            + QString::fromUtf8(process->readAllStandardError())));
    }

    QStringList names;
    for (const QJsonValue &entry : storedCables())
        names.append(entry.toObject().value(QStringLiteral("name")).toString());
    // Sorted by character code on both sides, because set_difference needs the same order in both
    // lists and the store's own order disregards case.
    std::sort(expected.begin(), expected.end());
    std::sort(names.begin(), names.end());
    QStringList lost;
    // Worked out first to name the lost cables: comparing two lists of 1500 would report little
    // more than the first difference.
    std::set_difference(expected.cbegin(), expected.cend(), names.cbegin(), names.cend(), std::back_inserter(lost));
    QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("lost: ") + lost.join(QStringLiteral(", "))));
    // Catches what the check above does not: a removed cable that came back, or one that is there
    // twice.
    QCOMPARE(names, expected);
}

// An application object without a display. The report command is run in these tests just to be
// refused, so none of them draws a page.
QTEST_GUILESS_MAIN(tst_JvdCables)
#include "tst_jvdcables.moc"
