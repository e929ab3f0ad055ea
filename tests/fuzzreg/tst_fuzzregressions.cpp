/*
 * Replays stored fuzz inputs as ordinary unit tests. One function gathers the files from folders
 * fixed at build time and tags them with target and origin; the main test's data function turns
 * that list into rows, and the test hands a row's bytes to the check of its target. The other
 * tests guard the folder layout, because a missing folder yields an empty list rather than an
 * error and would shrink the table unseen.
 */
#include "properties.h"

#include <QtTest>

namespace {

// Lists regular files sorted by name, so the row order is stable. No patterns means any name. A
// missing folder gives an empty list, as an empty one does, so callers that care must test for
// that.
QFileInfoList filesIn(const QString &folder, const QStringList &patterns = {})
{
    return QDir(folder).entryInfoList(patterns, QDir::Files, QDir::Name);
}

QString seedFolder(const QString &target)
{
    // The macro has to be a string literal, since it is joined to the "/" at compile time.
    return QStringLiteral(JORVEL_FUZZ_CORPUS_DIR "/") + target;
}

QString keptFolder(const QString &target)
{
    return QStringLiteral(JORVEL_FUZZ_REGRESSIONS_DIR "/") + target;
}

/// One input the input test feeds through its target's check.
struct Input
{
    QString target;
    QString kind;   // "seed", "kept" or "sample"
    QFileInfo file;
};

QList<Input> inputs()
{
    QList<Input> list;
    for (const QString &target : fuzzproperties::targetNames()) {
        for (const QFileInfo &file : filesIn(seedFolder(target)))
            list.append({target, QStringLiteral("seed"), file});
        for (const QFileInfo &file : filesIn(keptFolder(target)))
            list.append({target, QStringLiteral("kept"), file});
    }
    // Sample files belong to no target folder; they are added once, after the loop, as extra input
    // for the file parser's target.
    for (const QFileInfo &file : filesIn(QStringLiteral(JORVEL_SAMPLES_DIR), {QStringLiteral("*.jvd")}))
        list.append({QStringLiteral("jvdfile"), QStringLiteral("sample"), file});
    return list;
}

} // namespace

class tst_FuzzRegressions : public QObject
{
    Q_OBJECT

private slots:
    void seedsPresent_data();
    void seedsPresent();
    void keptFolders();
    void keptRead_data();
    void keptRead();
    void input_data();
    void input();
};

void tst_FuzzRegressions::seedsPresent_data()
{
    QTest::addColumn<QString>("target");
    for (const QString &target : fuzzproperties::targetNames())
        QTest::newRow(qPrintable(target)) << target;
}

// A misplaced corpus would leave the input table empty and prove nothing.
void tst_FuzzRegressions::seedsPresent()
{
    QFETCH(QString, target);
    QVERIFY2(fuzzproperties::checkFor(target), qPrintable("no check for target " + target));
    QVERIFY2(!filesIn(seedFolder(target)).isEmpty(), qPrintable("no seed inputs in " + seedFolder(target)));
}

// The kept inputs are read from a folder per target: a moved or misnamed
// folder would drop them from the input table without a failure.
void tst_FuzzRegressions::keptFolders()
{
    const QDir kept(QStringLiteral(JORVEL_FUZZ_REGRESSIONS_DIR));
    QVERIFY2(kept.exists(), qPrintable("no folder " + kept.path()));
    // Hidden entries are listed too, so a stray dot file at this level fails the folder test
    // below.
    const QStringList folders = kept.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QVERIFY2(!folders.isEmpty(), qPrintable("nothing in " + kept.path()));
    for (const QString &name : folders) {
        QVERIFY2(QFileInfo(kept.filePath(name)).isDir(), qPrintable(kept.filePath(name) + " is not a folder"));
        QVERIFY2(fuzzproperties::targetNames().contains(name), qPrintable(name + " is not a fuzz target"));
        // Hidden files are not counted here, so a folder holding nothing but a dot file is
        // reported as empty.
        QVERIFY2(!filesIn(keptFolder(name)).isEmpty(), qPrintable("no inputs in " + keptFolder(name)));
    }
}

void tst_FuzzRegressions::keptRead_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("name");
    // Inputs that once broke a property; each must stay in the input table.
    QTest::newRow("NUL in a file's title") << "jvdfile" << "nul-in-title";
    QTest::newRow("launch pulse at the first sample") << "reflections" << "pulse-at-first-sample";
    QTest::newRow("crest on a flat top after a pulse") << "reflections" << "flat-top-after-a-pulse";
}

void tst_FuzzRegressions::keptRead()
{
    QFETCH(QString, target);
    QFETCH(QString, name);
    QStringList kept;
    // Searches the list that also fills the input table instead of probing the path, so a pass
    // shows that the file is really replayed, for example as "jvdfile/nul-in-title".
    for (const Input &input : inputs()) {
        if (input.kind == QLatin1String("kept"))
            kept << input.target + QLatin1Char('/') + input.file.fileName();
    }
    QVERIFY2(kept.contains(target + QLatin1Char('/') + name),
             qPrintable(QStringLiteral("%1/%2 is not among the kept inputs read: %3")
                            .arg(target, name, kept.join(QLatin1String(", ")))));
}

void tst_FuzzRegressions::input_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("path");
    for (const Input &input : inputs()) {
        // The row name carries target, origin and file, as in "jvdfile/kept/nul-in-title", so a
        // failure points to its file.
        QTest::addRow("%s/%s/%s", qPrintable(input.target), qPrintable(input.kind), qPrintable(input.file.fileName()))
            << input.target << input.file.filePath();
    }
}

void tst_FuzzRegressions::input()
{
    QFETCH(QString, target);
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path + ": " + file.errorString()));
    const fuzzproperties::Check check = fuzzproperties::checkFor(target);
    QVERIFY2(check, qPrintable("no check for target " + target));
    // A check answers with text: empty when the property holds, otherwise the reason, which
    // becomes the failure message.
    const QString failure = check(file.readAll());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(tst_FuzzRegressions)
#include "tst_fuzzregressions.moc"
