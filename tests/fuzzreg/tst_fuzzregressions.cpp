#include "properties.h"

#include <QtTest>

namespace {

QFileInfoList filesIn(const QString &folder, const QStringList &patterns = {})
{
    return QDir(folder).entryInfoList(patterns, QDir::Files, QDir::Name);
}

QString seedFolder(const QString &target)
{
    return QStringLiteral(JORVEL_FUZZ_CORPUS_DIR "/") + target;
}

QString keptFolder(const QString &target)
{
    return QStringLiteral(JORVEL_FUZZ_REGRESSIONS_DIR "/") + target;
}

} // namespace

class tst_FuzzRegressions : public QObject
{
    Q_OBJECT

private slots:
    void seedsPresent_data();
    void seedsPresent();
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

void tst_FuzzRegressions::input_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("path");
    for (const QString &target : fuzzproperties::targetNames()) {
        for (const QFileInfo &file : filesIn(seedFolder(target)))
            QTest::addRow("%s/seed/%s", qPrintable(target), qPrintable(file.fileName())) << target << file.filePath();
        for (const QFileInfo &file : filesIn(keptFolder(target)))
            QTest::addRow("%s/kept/%s", qPrintable(target), qPrintable(file.fileName())) << target << file.filePath();
    }
    for (const QFileInfo &file : filesIn(QStringLiteral(JORVEL_SAMPLES_DIR), {QStringLiteral("*.jvd")}))
        QTest::addRow("jvdfile/sample/%s", qPrintable(file.fileName())) << QStringLiteral("jvdfile") << file.filePath();
}

void tst_FuzzRegressions::input()
{
    QFETCH(QString, target);
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path + ": " + file.errorString()));
    const fuzzproperties::Check check = fuzzproperties::checkFor(target);
    QVERIFY2(check, qPrintable("no check for target " + target));
    const QString failure = check(file.readAll());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(tst_FuzzRegressions)
#include "tst_fuzzregressions.moc"
