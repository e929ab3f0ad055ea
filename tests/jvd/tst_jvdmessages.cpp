// What jvd's messages say, run through the commands themselves: paths as the
// user gave them, lengths in the unit given, counts with their singular, and
// a cable store that cannot be made with the system's reason, the latter
// from the built program as a user whose file modes count.
#include "commands.h"
#include "jvdtesthelpers.h"
#include "recordfixtures.h"
#include "samplefiles.h"
#include "testfiles.h"
#include "twoendedcable.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using jvdtest::run;

namespace {

/// File names that hold what QString::arg() would read as its own markers.
const char *const markedNames[] = {"50%1x.jvd", "%2 then %1.jvd", "%L1 trace.jvd", "100%%1 %9.jvd"};

/// Gives `path` to the user the program runs as, with these modes.
bool handOver(const QString &path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    const uid_t user = unprivileged::user();
    return ::lchown(name.constData(), user, user) == 0 && ::chmod(name.constData(), mode) == 0;
}

} // namespace

class tst_JvdMessages : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void pathsAsGiven_data();
    void pathsAsGiven();
    void lengthInUnitGiven_data();
    void lengthInUnitGiven();
    void countsInTheSingular_data();
    void countsInTheSingular();
    void storeCannotBeMade_data();
    void storeCannotBeMade();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

// Every case with folders of its own: its files, and a configuration folder
// for what --save keeps.
void tst_JvdMessages::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY2(dir->isValid(), qPrintable(dir->errorString()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir->filePath(QStringLiteral("config"))));
}

void tst_JvdMessages::pathsAsGiven_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("stream");   // "out" or "err"
    // PATH stands for the file's path, as the message must show it.
    QTest::addColumn<QString>("said");

    for (const char *name : markedNames) {
        const auto row = [name](const char *command) -> QTestData & {
            return QTest::addRow("%s, %s", command, name) << QString::fromUtf8(name) << QString::fromLatin1(command);
        };
        row("info") << 0 << "out" << "file:      PATH\n";
        row("vp, cursors together") << 1 << "err"
                                    << "jvd: PATH: both cursors stand at sample 30, so no Vp gives a length\n";
        row("vp, no Vp") << 1 << "err"
                         << "jvd: PATH: a length of 1 m between samples 8 and 44 needs Vp 0.00, outside 0.01 to 1, the Vps the program computes with\n";
        row("vp, saved") << 0 << "err"
                         << QString::fromUtf8("jvd: cable 'C %1' saved: Vp 0.62 \u00b1 0.0177 from 133.9 m on PATH\n");
        row("compare") << 0 << "out" << "baseline:   PATH, launch at sample ";
        row("locate") << 0 << "out" << "A:            PATH, launch at sample ";
        row("csv, not written") << 1 << "err" << "jvd: could not write PATH: ";
    }
}

// A path holding %1, %2 or %L1 comes out as it went in, whatever the
// message's other figures are.
void tst_JvdMessages::pathsAsGiven()
{
    QFETCH(QString, name);
    QFETCH(QString, command);
    QFETCH(int, code);
    QFETCH(QString, stream);
    QFETCH(QString, said);
    const QString shortSample = samplefiles::path(QStringLiteral("short-135m.jvd"));
    const QString path = dir->filePath(name);
    QString shown = QDir::toNativeSeparators(path);

    jvdtest::Result r;
    if (command == QLatin1String("info")) {
        QVERIFY(QFile::copy(shortSample, path));
        r = run(cmdInfo, {QStringLiteral("info"), path});
    } else if (command.startsWith(QLatin1String("vp, cursors"))) {
        fixtures::Record record;
        record.cursor1 = record.cursor2 = 30;
        QVERIFY(!fixtures::writeRecordFile(dir->path(), name, record, QStringLiteral("fixture")).isEmpty());
        r = run(cmdVp, {QStringLiteral("vp"), path, QStringLiteral("--length"), QStringLiteral("100m")});
    } else if (command == QLatin1String("vp, no Vp")) {
        fixtures::Record record;
        record.cursor1 = 8;
        record.cursor2 = 44;
        QVERIFY(!fixtures::writeRecordFile(dir->path(), name, record, QStringLiteral("fixture")).isEmpty());
        r = run(cmdVp, {QStringLiteral("vp"), path, QStringLiteral("--length"), QStringLiteral("1")});
    } else if (command == QLatin1String("vp, saved")) {
        QVERIFY(QFile::copy(shortSample, path));
        r = run(cmdVp, {QStringLiteral("vp"), path, QStringLiteral("--length"), QStringLiteral("133.9m"),
                        QStringLiteral("--save"), QStringLiteral("C %1")});
    } else if (command == QLatin1String("compare")) {
        QVERIFY(QFile::copy(shortSample, path));
        r = run(cmdCompare, {QStringLiteral("compare"), path, path});
        QVERIFY2(r.out.contains(QStringLiteral("\ncurrent:    ") + shown + QStringLiteral(", launch at sample ")),
                 qPrintable(r.out));
    } else if (command == QLatin1String("locate")) {
        const cabletest::Cable cable;
        QCOMPARE(cable.writeFile(0, dir->path(), name, 660, QStringLiteral("A")), path);
        const QString other = cable.writeFile(1, dir->path(), QStringLiteral("b.jvd"), 660, QStringLiteral("B"));
        QVERIFY(!other.isEmpty());
        r = run(cmdLocate, {QStringLiteral("locate"), path, other, QStringLiteral("--length"),
                            QString::number(cable.length())});
    } else {
        const QString nowhere = dir->filePath(QStringLiteral("missing/") + name);
        shown = QDir::toNativeSeparators(nowhere);
        r = run(cmdCsv, {QStringLiteral("csv"), shortSample, QStringLiteral("-o"), nowhere});
    }
    QCOMPARE(r.code, code);
    const QString text = stream == QLatin1String("out") ? r.out : r.err;
    QVERIFY2(text.contains(said.replace(QLatin1String("PATH"), shown)),
             qPrintable(QStringLiteral("no \"%1\" in:\n%2").arg(said, text)));
}

void tst_JvdMessages::lengthInUnitGiven_data()
{
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("save");   // empty: no --save
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");

    // The short sample: cursors 36 samples apart, 216 m at Vp 1.
    QTest::newRow("saved, feet") << "439.4ft" << "F" << 0
                                 << QString::fromUtf8("jvd: cable 'F' saved: Vp 0.62 \u00b1 0.0178 from 439.4 ft on ");
    QTest::newRow("saved, feet as a word apart") << "439.4 FT" << "F" << 0
                                                 << QString::fromUtf8("jvd: cable 'F' saved: Vp 0.62 \u00b1 0.0178 "
                                                                      "from 439.4 ft on ");
    QTest::newRow("saved, metres") << "133.9 m" << "M" << 0
                                   << QString::fromUtf8("jvd: cable 'M' saved: Vp 0.62 \u00b1 0.0177 from 133.9 m on ");
    QTest::newRow("no Vp, a bare number") << "300" << "" << 1
                                          << ": a length of 300 m between samples 8 and 44 needs Vp 1.39";
    QTest::newRow("no Vp, feet") << "3ft" << "" << 1 << ": a length of 3 ft between samples 8 and 44 needs Vp 0.00";
    QTest::newRow("no Vp, feet above light") << "720ft" << "" << 1
                                             << ": a length of 720 ft between samples 8 and 44 needs Vp 1.02";
    // A Vp of cable only from 0.4: 0.39 is said as it was judged.
    QTest::newRow("not a cable's Vp") << "84.24m" << "S" << 3
                                      << "jvd: cable 'S' not saved: Vp 0.39 lies outside 0.4 to 1, what a real cable has\n";
}

// A length is said in the unit the user gave, though it is kept in metres.
void tst_JvdMessages::lengthInUnitGiven()
{
    QFETCH(QString, length);
    QFETCH(QString, save);
    QFETCH(int, code);
    QFETCH(QString, said);
    const QString path = samplefiles::path(QStringLiteral("short-135m.jvd"));
    QStringList words{QStringLiteral("vp"), path, QStringLiteral("--length")};
    words += length.split(QLatin1Char(' '));
    if (!save.isEmpty())
        words += QStringList{QStringLiteral("--save"), save};
    const jvdtest::Result r = run(cmdVp, words);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QVERIFY2(!r.err.contains(QLatin1String("270.0")), qPrintable(r.err));
}

void tst_JvdMessages::countsInTheSingular_data()
{
    QTest::addColumn<QString>("tolerance");
    QTest::addColumn<QString>("said");
    QTest::newRow("none") << "0" << "tolerance:  0 samples\n";
    QTest::newRow("one") << "1" << "tolerance:  1 sample\n";
    QTest::newRow("two") << "2" << "tolerance:  2 samples\n";
}

void tst_JvdMessages::countsInTheSingular()
{
    QFETCH(QString, tolerance);
    QFETCH(QString, said);
    const QString path = samplefiles::path(QStringLiteral("short-135m.jvd"));
    const jvdtest::Result r =
        run(cmdCompare, {QStringLiteral("compare"), path, path, QStringLiteral("--tolerance"), tolerance});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(said), qPrintable(r.out));
}

void tst_JvdMessages::storeCannotBeMade_data()
{
    QTest::addColumn<QString>("layout");   // what stands where the store goes
    QTest::addColumn<QString>("said");     // CONFIG stands for the configuration folder

    QTest::newRow("configuration folder is a file")
        << "file" << "jvd: could not make the folder CONFIG/ZEV/Jorvel for the cable store: Not a directory\n";
    QTest::newRow("configuration folder read-only")
        << "read-only" << "jvd: could not make the folder CONFIG/ZEV/Jorvel for the cable store: Permission denied\n";
    QTest::newRow("store's folder read-only")
        << "store read-only"
        << "jvd: could not write the cable store CONFIG/ZEV/Jorvel/cables.json: its lock file cannot be made: "
           "Permission denied\n";
}

// The store that cannot be made says why in the system's words. The built
// program runs as a user whose modes apply, with its home, and so its
// configuration folder, in the copy folder.
void tst_JvdMessages::storeCannotBeMade()
{
    QFETCH(QString, layout);
    QFETCH(QString, said);
    QTemporaryDir copies;
    QVERIFY2(copies.isValid(), qPrintable(copies.errorString()));
    const QString config = copies.filePath(QStringLiteral(".config"));
    const QString sample = copies.filePath(QStringLiteral("short.jvd"));
    QVERIFY(QFile::copy(samplefiles::path(QStringLiteral("short-135m.jvd")), sample));
    QVERIFY(handOver(sample, 0644));
    if (layout == QLatin1String("file")) {
        QVERIFY(testfiles::writeBytes(config, "not a folder"));
    } else if (layout == QLatin1String("read-only")) {
        QVERIFY(QDir().mkdir(config));
        QVERIFY(handOver(config, 0555));
    } else {
        const QString store = QDir(config).filePath(QStringLiteral("ZEV/Jorvel"));
        QVERIFY(QDir().mkpath(store));
        for (const QString &folder : {config, QDir(config).filePath(QStringLiteral("ZEV"))})
            QVERIFY(handOver(folder, 0755));
        QVERIFY(handOver(store, 0555));
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    const unprivileged::Outcome r = unprivileged::run(
        QStringLiteral(JVD_BINARY),
        {QStringLiteral("vp"), sample, QStringLiteral("--length"), QStringLiteral("133.9m"), QStringLiteral("--save"),
         QStringLiteral("K")},
        environment, copies.path());
    QVERIFY2(r.trouble.isEmpty(), qPrintable(r.trouble));
    QCOMPARE(r.code, 1);
    // The Vp is printed whether or not it could be kept.
    QCOMPARE(r.out, QByteArray("0.62\n"));
    QCOMPARE(QString::fromLocal8Bit(r.err), said.replace(QLatin1String("CONFIG"), QDir::toNativeSeparators(config)));
    // Nothing was left where the store would go.
    if (layout != QLatin1String("file"))
        QCOMPARE(testfiles::entries(layout == QLatin1String("read-only") ? config
                                                                         : QDir(config).filePath(QStringLiteral("ZEV/Jorvel"))),
                 QStringList());
    ::chmod(QFile::encodeName(config).constData(), 0755);
    ::chmod(QFile::encodeName(QDir(config).filePath(QStringLiteral("ZEV/Jorvel"))).constData(), 0755);
}

QTEST_GUILESS_MAIN(tst_JvdMessages)
#include "tst_jvdmessages.moc"
