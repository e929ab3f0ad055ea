// The serial-lock support of the tests plants stale locks and clears them
// again: it removes what it planted, and never another program's lock,
// whether that program still runs or has ended.
#include "seriallock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <cerrno>
#include <memory>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// A device name of this test alone, so its lock files are no one else's.
QString ownDevice()
{
    static int made = 0;
    return QStringLiteral("/dev/jorvel-lock-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++made);
}

/// The id of a process that has ended and been reaped.
qint64 endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    if (child < 0 || ::waitpid(child, nullptr, 0) != child)
        return 0;
    return child;
}

QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// A lock file this test writes as another program would, removed with this object.
struct ForeignLock
{
    QString file;
    bool written = false;
    ForeignLock(const QString &at, const QByteArray &contents) : file(at)
    {
        QFile f(file);
        written = f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.write(contents) == contents.size();
    }
    ~ForeignLock()
    {
        if (written)
            QFile::remove(file);
    }
};

} // namespace

class tst_SerialLock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void otherProgramsLockKept_data();
    void otherProgramsLockKept();
    void plantedLockRemoved();
    void plantedLockGoesWithItsObject();

private:
    QProcess running;   ///< another program that holds locks in the rows that say so
};

void tst_SerialLock::initTestCase()
{
    running.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    QVERIFY2(running.waitForStarted(), qPrintable(running.errorString()));
}

void tst_SerialLock::cleanupTestCase()
{
    running.kill();
    running.waitForFinished();
}

void tst_SerialLock::otherProgramsLockKept_data()
{
    QTest::addColumn<bool>("alive");          // the process the lock names runs
    QTest::addColumn<QString>("format");      // %1: its process id
    QTest::addColumn<int>("width");           // of the process id, right-aligned

    const QString qtLock = QStringLiteral("%1\nsleep\n") + QSysInfo::machineHostName() + QLatin1Char('\n');
    // UUCP locks right-align the process id in ten columns.
    const QString uucpLock = QStringLiteral("%1\n");
    QTest::newRow("a running program's lock, as QLockFile writes it") << true << qtLock << 0;
    // No program name to compare: QLockFile would take it for one whose
    // process id another program has taken since.
    QTest::newRow("a running program's lock, its process id alone") << true << uucpLock << 10;
    QTest::newRow("a lock another program left, its process gone") << false << qtLock << 0;
    QTest::newRow("a lock another program left, its process id alone") << false << uucpLock << 10;
}

// Neither clearing stale locks nor planting one touches a lock file some
// other program made: it stays, with what it holds, and a lock left by an
// ended process is named as left.
void tst_SerialLock::otherProgramsLockKept()
{
    QFETCH(bool, alive);
    QFETCH(QString, format);
    QFETCH(int, width);
    const qint64 pid = alive ? running.processId() : endedProcess();
    QVERIFY(pid > 0);
    const QString device = ownDevice();
    const QString file = seriallock::path(device);
    QVERIFY2(!file.isEmpty(), "no lock folder");
    const QByteArray contents = format.arg(pid, width).toLatin1();
    const ForeignLock lock(file, contents);
    QVERIFY2(lock.written, qPrintable(file));

    const QString left = seriallock::removeStale(device);

    QCOMPARE(readAll(file), contents);
    if (alive)
        QCOMPARE(left, QString());
    else
        QVERIFY2(left.contains(file) && left.contains(QStringLiteral("another program left it")), qPrintable(left));

    {
        const seriallock::StaleLock planted(device);
        QVERIFY2(planted.errorString().contains(file), qPrintable(planted.errorString()));
        QCOMPARE(readAll(file), contents);
    }
    QCOMPARE(readAll(file), contents);
}

// A lock planted here names an ended process, stands where a serial port
// would take it, and is what removeStale clears.
void tst_SerialLock::plantedLockRemoved()
{
    const QString device = ownDevice();
    const seriallock::StaleLock planted(device);
    QVERIFY2(planted.errorString().isEmpty(), qPrintable(planted.errorString()));
    QCOMPARE(planted.fileName(), seriallock::path(device));
    const QByteArray contents = readAll(planted.fileName());
    QVERIFY(contents.startsWith(QByteArray::number(planted.processId()) + '\n'));
    QVERIFY(planted.processId() != QCoreApplication::applicationPid());
    QCOMPARE(::kill(pid_t(planted.processId()), 0), -1);

    const QString left = seriallock::removeStale(device);

    QVERIFY2(left.isEmpty(), qPrintable(left));
    QVERIFY(!QFileInfo::exists(planted.fileName()));
}

// Left alone, a planted lock goes when its object does; one that another
// program's lock has replaced meanwhile stays.
void tst_SerialLock::plantedLockGoesWithItsObject()
{
    const QString device = ownDevice();
    const QString file = seriallock::path(device);
    {
        const seriallock::StaleLock planted(device);
        QVERIFY2(planted.errorString().isEmpty(), qPrintable(planted.errorString()));
        QVERIFY(QFileInfo::exists(file));
    }
    QVERIFY(!QFileInfo::exists(file));

    const QByteArray replaced = QByteArray::number(running.processId()) + "\nsleep\n";
    auto planted = std::make_unique<seriallock::StaleLock>(device);
    QVERIFY2(planted->errorString().isEmpty(), qPrintable(planted->errorString()));
    QVERIFY(QFile::remove(file));
    const ForeignLock lock(file, replaced);
    QVERIFY(lock.written);

    planted.reset();

    QCOMPARE(readAll(file), replaced);
    QCOMPARE(seriallock::removeStale(device), QString());
    QCOMPARE(readAll(file), replaced);
}

QTEST_GUILESS_MAIN(tst_SerialLock)
#include "tst_seriallock.moc"
