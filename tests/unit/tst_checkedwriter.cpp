#include "checkedwriter.h"
#include "filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Far below a save file's write buffer, so a small record reaches the disk
// only when the buffer is flushed at commit.
constexpr rlim_t limitBytes = 64;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

/// Numbered lines, so a cut or a shifted copy shows.
QByteArray lines(int bytes)
{
    QByteArray text;
    for (int i = 0; text.size() < bytes; ++i)
        text += QByteArray::number(i) + '\n';
    text.truncate(bytes);
    return text;
}

} // namespace

class tst_CheckedWriter : public QObject
{
    Q_OBJECT

private slots:
    void writes_data();
    void writes();
    void limitCutsPlainSaveFile();
    void cutWriteKeepsOldFile_data();
    void cutWriteKeepsOldFile();
    void refusedPath_data();
    void refusedPath();
    void readOnlyFileKept();
};

void tst_CheckedWriter::writes_data()
{
    QTest::addColumn<QByteArray>("oldBytes");   // empty: no file there before
    QTest::addColumn<QByteArray>("newBytes");

    QTest::newRow("new file") << QByteArray() << lines(300);
    QTest::newRow("replaces a longer file") << lines(5000) << QByteArray("2\n148\n");
    QTest::newRow("replaces a shorter file") << QByteArray("x") << lines(4000);
    QTest::newRow("more than the write buffer") << lines(100) << lines(200000);
    QTest::newRow("no bytes") << lines(100) << QByteArray();
}

void tst_CheckedWriter::writes()
{
    QFETCH(QByteArray, oldBytes);
    QFETCH(QByteArray, newBytes);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("wave.jvd"));
    if (!oldBytes.isEmpty())
        QVERIFY(writeBytes(path, oldBytes));

    QString reason;
    QVERIFY2(checkedwriter::writeFile(path, newBytes, &reason), qPrintable(reason));
    QCOMPARE(readAll(path), newBytes);
    QCOMPARE(QFileInfo(path).size(), qint64(newBytes.size()));
    QCOMPARE(entries(dir.path()), QStringList{"wave.jvd"});
}

// The case the checked writer exists for: under this limit a plain save file
// reports success although it replaced the old file with a cut copy.
void tst_CheckedWriter::limitCutsPlainSaveFile()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("wave.jvd"));
    const QByteArray oldBytes("old file\n");
    const QByteArray newBytes = lines(300);
    QVERIFY(writeBytes(path, oldBytes));

    bool committed = false;
    {
        FileSizeLimit limit(limitBytes);
        QVERIFY2(limit.isActive(), qPrintable(limit.errorString()));
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(newBytes), qint64(newBytes.size()));
        committed = file.commit();
    }
    if (!committed)
        QSKIP("this Qt's QSaveFile reports a failed flush at commit itself");
    QCOMPARE(readAll(path), newBytes.left(int(limitBytes)));
}

void tst_CheckedWriter::cutWriteKeepsOldFile_data()
{
    QTest::addColumn<QByteArray>("oldBytes");   // empty: no file there before
    QTest::addColumn<int>("newSize");

    // Smaller than the write buffer: the failure comes when the buffer is flushed.
    QTest::newRow("small record over a file") << QByteArray("1\n2\n\n<Title>old") << 300;
    QTest::newRow("small record, no file before") << QByteArray() << 300;
    // Larger: the write itself fails.
    QTest::newRow("large record over a file") << QByteArray("1\n2\n\n<Title>old") << 100000;
    QTest::newRow("old file larger than the limit") << lines(500) << 300;
}

void tst_CheckedWriter::cutWriteKeepsOldFile()
{
    QFETCH(QByteArray, oldBytes);
    QFETCH(int, newSize);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("wave.jvd"));
    if (!oldBytes.isEmpty())
        QVERIFY(writeBytes(path, oldBytes));

    QString reason;
    bool written = true;
    {
        FileSizeLimit limit(limitBytes);
        QVERIFY2(limit.isActive(), qPrintable(limit.errorString()));
        written = checkedwriter::writeFile(path, lines(newSize), &reason);
    }

    QVERIFY2(!written, "a write cut short by the file-size limit must fail");
    QVERIFY2(!reason.isEmpty(), "a failed write must give a reason");
    QVERIFY2(!reason.contains(QLatin1String("wave")),
             qPrintable(QStringLiteral("the reason names the file: ") + reason));
    if (oldBytes.isEmpty()) {
        QCOMPARE(entries(dir.path()), QStringList());
    } else {
        QCOMPARE(readAll(path), oldBytes);
        QCOMPARE(entries(dir.path()), QStringList{"wave.jvd"});
    }
}

void tst_CheckedWriter::refusedPath_data()
{
    QTest::addColumn<QString>("relativePath");

    // Root may write anywhere, so the failures come from the path itself.
    QTest::newRow("folder does not exist") << QStringLiteral("missing/wave.jvd");
    QTest::newRow("parent is a regular file") << QStringLiteral("old.jvd/wave.jvd");
    QTest::newRow("path is a folder") << QStringLiteral("folder");
    QTest::newRow("empty path") << QString();
}

void tst_CheckedWriter::refusedPath()
{
    QFETCH(QString, relativePath);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QByteArray oldBytes("1\n2\n\n<Title>old");
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("old.jvd")), oldBytes));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QString path = relativePath.isEmpty() ? QString() : dir.filePath(relativePath);

    QString reason;
    QVERIFY2(!checkedwriter::writeFile(path, "3\n", &reason),
             qPrintable(QStringLiteral("writing %1 succeeded").arg(path)));
    QVERIFY2(!reason.isEmpty(), "a failed write must give a reason");
    QVERIFY2(relativePath.isEmpty() || !reason.contains(dir.path()),
             qPrintable(QStringLiteral("the reason names the file: ") + reason));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("old.jvd"))), oldBytes);
    QCOMPARE(entries(dir.path()), (QStringList{"folder", "old.jvd"}));
    QVERIFY2(QDir(dir.filePath(QStringLiteral("folder"))).isEmpty(),
             "nothing may be left in the folder");
}

void tst_CheckedWriter::readOnlyFileKept()
{
    if (geteuid() == 0)
        QSKIP("root writes read-only files");
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("wave.jvd"));
    const QByteArray oldBytes("kept\n");
    QVERIFY(writeBytes(path, oldBytes));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));

    QString reason;
    QVERIFY2(!checkedwriter::writeFile(path, "new\n", &reason), "a read-only file must not be replaced");
    QVERIFY2(!reason.isEmpty() && !reason.contains(QLatin1String("wave")),
             qPrintable(QStringLiteral("reason: ") + reason));
    QCOMPARE(readAll(path), oldBytes);
    QCOMPARE(entries(dir.path()), QStringList{"wave.jvd"});
}

QTEST_GUILESS_MAIN(tst_CheckedWriter)
#include "tst_checkedwriter.moc"
