#include "checkedwriter.h"
#include "filesizelimit.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using testfiles::entries;
using testfiles::readAll;
using testfiles::writeBytes;

namespace {

// Far below a save file's write buffer, so a small record reaches the disk
// only when the buffer is flushed at commit.
constexpr rlim_t limitBytes = 64;

constexpr uid_t nobody = 65534;

/// What came of a write through the checked writer.
struct WriteOutcome
{
    bool written = false;
    QString reason;
    QString trouble;   ///< why the write could not be tried at all
};

/// Writes as the user a permission case is about: this process, or, when it
/// is root (which may write any file), "nobody" through the helper program,
/// copied into `helperFolder` so that it can be reached wherever the build is.
WriteOutcome writeAsUser(const QString &path, const QByteArray &bytes, const QString &helperFolder)
{
    WriteOutcome outcome;
    if (::geteuid() != 0) {
        outcome.written = checkedwriter::writeFile(path, bytes, &outcome.reason);
        return outcome;
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        outcome.trouble = QStringLiteral("setpriv (util-linux) is needed to drop root");
        return outcome;
    }
    const QString copy = helperFolder + QStringLiteral("/checkedwrite");
    const auto readExec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    if (!QFile::copy(QStringLiteral(CHECKEDWRITE_BINARY), copy) || !QFile::setPermissions(copy, readExec)
        || !QFile::setPermissions(helperFolder, readExec)) {
        outcome.trouble = QStringLiteral("cannot put the helper where nobody reaches it");
        return outcome;
    }
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A sanitizer's suppression file belongs to root and may be out of nobody's reach.
    env.remove(QStringLiteral("LSAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    writer.setProcessEnvironment(env);
    writer.start(setpriv, {QStringLiteral("--reuid=%1").arg(nobody), QStringLiteral("--regid=%1").arg(nobody),
                           QStringLiteral("--clear-groups"), QStringLiteral("--"), copy, path,
                           QString::fromLocal8Bit(bytes)});
    if (!writer.waitForFinished(30000) || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() > 1) {
        outcome.trouble = QStringLiteral("the helper failed: ") + writer.errorString() + QLatin1Char(' ')
                          + QString::fromLocal8Bit(writer.readAllStandardError());
        return outcome;
    }
    outcome.written = writer.exitCode() == 0;
    outcome.reason = QString::fromLocal8Bit(writer.readAllStandardOutput());
    return outcome;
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
    void readOnlyFileKept_data();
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
    testfiles::refusedPathRows();
}

void tst_CheckedWriter::refusedPath()
{
    QFETCH(QString, relativePath);

    const testfiles::RefusedPathFolder folder;
    QVERIFY2(folder.isReady(), qPrintable(folder.errorString()));
    const QString path = folder.pathFor(relativePath);

    QString reason;
    QVERIFY2(!checkedwriter::writeFile(path, "3\n", &reason),
             qPrintable(QStringLiteral("writing %1 succeeded").arg(path)));
    QVERIFY2(!reason.isEmpty(), "a failed write must give a reason");
    QVERIFY2(relativePath.isEmpty() || !reason.contains(folder.path()),
             qPrintable(QStringLiteral("the reason names the file: ") + reason));
    const QString changes = folder.changes();
    QVERIFY2(changes.isEmpty(), qPrintable(changes));
}

void tst_CheckedWriter::readOnlyFileKept_data()
{
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<bool>("folderWritable");

    QTest::newRow("read-only file") << false << true;
    // The save file's temporary file cannot be made beside it.
    QTest::newRow("writable file in a read-only folder") << true << false;
}

void tst_CheckedWriter::readOnlyFileKept()
{
    QFETCH(bool, fileWritable);
    QFETCH(bool, folderWritable);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cables")));
    const QString folder = dir.filePath(QStringLiteral("cables"));
    const QString path = folder + QStringLiteral("/wave.jvd");
    const QByteArray oldBytes("kept\n");
    QVERIFY(writeBytes(path, oldBytes));
    // The folder and the file belong to the user who writes, as the user's
    // own files do; only their modes refuse the write.
    if (::geteuid() == 0) {
        QVERIFY(::chown(QFile::encodeName(folder).constData(), nobody, nobody) == 0);
        QVERIFY(::chown(QFile::encodeName(path).constData(), nobody, nobody) == 0);
    }
    QVERIFY(QFile::setPermissions(path, fileWritable ? QFile::ReadOwner | QFile::WriteOwner : QFile::ReadOwner));
    const auto owner = QFile::ReadOwner | QFile::ExeOwner;
    const auto restore = qScopeGuard([&] { QFile::setPermissions(folder, owner | QFile::WriteOwner); });
    QVERIFY(QFile::setPermissions(folder, folderWritable ? owner | QFile::WriteOwner : owner));

    const WriteOutcome outcome = writeAsUser(path, "new\n", dir.path());

    QVERIFY2(outcome.trouble.isEmpty(), qPrintable(outcome.trouble));
    QVERIFY2(!outcome.written, "a write the user may not make safely must fail");
    QVERIFY2(!outcome.reason.isEmpty() && !outcome.reason.contains(QLatin1String("wave")),
             qPrintable(QStringLiteral("reason: ") + outcome.reason));
    QCOMPARE(readAll(path), oldBytes);
    QCOMPARE(entries(folder), QStringList{"wave.jvd"});
}

QTEST_GUILESS_MAIN(tst_CheckedWriter)
#include "tst_checkedwriter.moc"
