#include "jv_comm.h"
#include "modalcatcher.h"
#include "porterror.h"
#include "pseudoterminal.h"
#include "seriallock.h"
#include "unprivileged.h"

#include <QAction>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {

const char hintCommand[] = "sudo usermod -aG dialout $USER";
const char inUse[] = "Another program is using the port. Close that program, or wait until it is done, and try again.";

/// The box that follows picking `device` in a fresh link, as a user who is
/// not root picks it; `trouble` says why when the picker did not run.
QJsonObject pickAsUser(const QString &device, QString *trouble)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The error text comes from the C library, in the locale's language.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    QTemporaryDir folder;
    if (!folder.isValid()) {
        *trouble = folder.errorString();
        return QJsonObject();
    }
    const unprivileged::Outcome opener =
        unprivileged::run(QStringLiteral(PORTOPENER_BINARY), {device}, env, folder.path());
    *trouble = opener.trouble;
    if (trouble->isEmpty() && opener.code != 0)
        *trouble = QString::fromLocal8Bit(opener.err);
    return trouble->isEmpty() ? QJsonDocument::fromJson(opener.out).object() : QJsonObject();
}

} // namespace

/// Why a port cannot be opened: the text, and the box the link shows for a
/// port the user picks, for a missing device, one the user may not open and
/// one another program holds.
class tst_PortError : public QObject
{
    Q_OBJECT

private slots:
    void describe_data();
    void describe();
    void missingPort();
    void refusedDevice_data();
    void refusedDevice();
    void lockFile();
    void staleLock();
    void lockedPtyPassedOver();
};

void tst_PortError::describe_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("errorString");
    QTest::addColumn<QString>("advice");   // the second paragraph; empty for none

    const bool onLinux =
#ifdef Q_OS_LINUX
        true;
#else
        false;
#endif
    // A permission error on a device this account may read and write comes
    // from another program holding the port; on any other, from the account.
    const QString dialout = onLinux ? QString::fromLatin1(hintCommand) : QString();
    const QString held = onLinux ? QString::fromLatin1(inUse) : QString();
    QTest::newRow("permission, no device to use") << "/nonexistent/ttyJV0" << int(QSerialPort::PermissionError)
                                                  << "Permission denied" << dialout;
    QTest::newRow("permission, a list name") << "ttyJV-none" << int(QSerialPort::PermissionError)
                                             << "Permission denied" << dialout;
    QTest::newRow("port locked by another program")
        << "/dev/null" << int(QSerialPort::PermissionError) << "Permission error while locking the device" << held;
    QTest::newRow("port locked, a list name")
        << "null" << int(QSerialPort::PermissionError) << "Permission error while locking the device" << held;
    QTest::newRow("device busy") << "/dev/null" << int(QSerialPort::PermissionError) << "Device or resource busy"
                                 << held;
    QTest::newRow("no such device") << "ttyUSB0" << int(QSerialPort::DeviceNotFoundError)
                                    << "No such file or directory" << QString();
    QTest::newRow("resource") << "/dev/null" << int(QSerialPort::ResourceError) << "Input/output error" << QString();
    QTest::newRow("already open") << "/dev/null" << int(QSerialPort::OpenError) << "Device is already open"
                                  << QString();
    QTest::newRow("unknown") << "ttyUSB0" << int(QSerialPort::UnknownError) << "Unknown error" << QString();
}

void tst_PortError::describe()
{
    QFETCH(QString, port);
    QFETCH(int, error);
    QFETCH(QString, errorString);
    QFETCH(QString, advice);

    const QString text = porterror::describe(port, QSerialPort::SerialPortError(error), errorString);

    const QStringList paragraphs = text.split(QStringLiteral("\n\n"));
    QCOMPARE(paragraphs.first(), port + QStringLiteral(": ") + errorString);
    QCOMPARE(paragraphs.size(), advice.isEmpty() ? 1 : 2);
    if (advice.isEmpty())
        return;
    QVERIFY2(paragraphs.at(1).contains(advice), qPrintable(text));
    if (advice == QLatin1String(hintCommand))
        QVERIFY2(paragraphs.at(1).contains(QLatin1String("log out and in again")), qPrintable(text));
    else
        QVERIFY2(!text.contains(QLatin1String("dialout")), qPrintable(text));
}

void tst_PortError::missingPort()
{
    jv_Comm comm;
    ModalCatcher catcher;
    QAction missing(QStringLiteral("/nonexistent/ttyJV0"));

    comm.setPortName(&missing);

    QVERIFY2(catcher.waitFor(1, 5000), "no message");
    QCOMPARE(catcher.texts, QStringList({"Unable to Open Serial Port"}));
    const QString details = catcher.informativeTexts.value(0);
    QVERIFY2(details.startsWith(QLatin1String("/nonexistent/ttyJV0: ")), qPrintable(details));
    QVERIFY2(details.contains(QLatin1String("No such file or directory")), qPrintable(details));
    QVERIFY2(!details.contains(QLatin1String("dialout")), qPrintable(details));
}

void tst_PortError::refusedDevice_data()
{
    QTest::addColumn<int>("mode");          // the device's modes
    QTest::addColumn<bool>("held");         // another program has the port open
    QTest::addColumn<bool>("staleLock");    // a process now gone left its lock file for the device
    QTest::addColumn<QString>("reason");    // the port's own text
    QTest::addColumn<QString>("advice");

    QTest::newRow("unreadable device") << 0 << false << false << "Permission denied" << hintCommand;
    // A recycled pseudo-terminal number whose last user, root, ended without
    // closing it.
    QTest::newRow("unreadable device, a stale lock left for it")
        << 0 << false << true << "Permission denied" << hintCommand;
    QTest::newRow("held by another program") << 0600 << true << false << "Permission error while locking the device"
                                             << inUse;
}

// The box for a port picked by its path, as a user who is not root picks it:
// what to do depends on why the device would not open.
void tst_PortError::refusedDevice()
{
    QFETCH(int, mode);
    QFETCH(bool, held);
    QFETCH(bool, staleLock);
    QFETCH(QString, reason);
    QFETCH(QString, advice);
    PseudoTerminal pty;
    const QString device = pty.slavePath();
    QVERIFY2(!device.isEmpty(), "no pseudo-terminal");
    std::unique_ptr<seriallock::StaleLock> stale;
    if (staleLock) {
        stale = std::make_unique<seriallock::StaleLock>(device);
        QVERIFY2(stale->errorString().isEmpty(), qPrintable(stale->errorString()));
    }
    const QString handOver = unprivileged::handOverDevice(device, mode_t(mode));
    QVERIFY2(handOver.isEmpty(), qPrintable(handOver));
    // This process holds the port as another program would, lock file and all.
    QSerialPort holder(device);
    if (held)
        QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));
    QString trouble;

    const QJsonObject box = pickAsUser(device, &trouble);

    QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
    QCOMPARE(box.value(QStringLiteral("boxes")).toInt(), 1);
    QCOMPARE(box.value(QStringLiteral("text")).toString(), QStringLiteral("Unable to Open Serial Port"));
    const QString details = box.value(QStringLiteral("informativeText")).toString();
    // The port carries the name it was picked by.
    QVERIFY2(details.startsWith(device + QStringLiteral(": ") + reason), qPrintable(details));
#ifdef Q_OS_LINUX
    QVERIFY2(details.contains(advice), qPrintable(details));
    QVERIFY2(details.contains(QLatin1String(hintCommand)) != details.contains(QLatin1String(inUse)),
             qPrintable(details));
#endif
}

// The lock file the stale-lock cases plant is the one a serial port takes:
// there, naming this process, while the port is open, and gone once it
// closes. A running holder's lock is never taken for a stale one.
void tst_PortError::lockFile()
{
    PseudoTerminal pty;
    const QString device = pty.slavePath();
    QVERIFY2(!device.isEmpty(), "no pseudo-terminal");
    QString stale = seriallock::removeStale(device);
    QVERIFY2(stale.isEmpty(), qPrintable(stale));
    const QString lockFile = seriallock::path(device);
    QCOMPARE(QFileInfo(lockFile).fileName(), QStringLiteral("LCK..pts_") + QFileInfo(device).fileName());
    QVERIFY2(!QFileInfo::exists(lockFile), qPrintable(lockFile));

    QSerialPort port(device);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    qint64 pid = 0;
    QVERIFY2(QLockFile(lockFile).getLockInfo(&pid, nullptr, nullptr), qPrintable(lockFile));
    QCOMPARE(pid, QCoreApplication::applicationPid());
    stale = seriallock::removeStale(device);
    QVERIFY2(stale.isEmpty(), qPrintable(stale));
    QVERIFY(QFileInfo::exists(lockFile));
    port.close();
    QVERIFY2(!QFileInfo::exists(lockFile), qPrintable(lockFile));
}

// A lock root left for a device, its process gone, refuses the device to
// every other user with a locking error; handing the device over removes it.
void tst_PortError::staleLock()
{
    if (::geteuid() != 0)
        QSKIP("a lock this user left is removed by this user's own serial port");
    PseudoTerminal pty;
    const QString device = pty.slavePath();
    QVERIFY2(!device.isEmpty(), "no pseudo-terminal");
    QString handOver = unprivileged::handOverDevice(device, 0600);
    QVERIFY2(handOver.isEmpty(), qPrintable(handOver));
    const seriallock::StaleLock stale(device);
    QVERIFY2(stale.errorString().isEmpty(), qPrintable(stale.errorString()));
    QVERIFY(stale.processId() != QCoreApplication::applicationPid());
    QString trouble;

    const QJsonObject refused = pickAsUser(device, &trouble);

    QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
    const QString details = refused.value(QStringLiteral("informativeText")).toString();
    QVERIFY2(details.startsWith(device + QStringLiteral(": Permission error while locking the device")),
             qPrintable(details));
    QVERIFY2(QFileInfo::exists(stale.fileName()), qPrintable(stale.fileName()));

    handOver = unprivileged::handOverDevice(device, 0600);
    QVERIFY2(handOver.isEmpty(), qPrintable(handOver));
    QVERIFY2(!QFileInfo::exists(stale.fileName()), qPrintable(stale.fileName()));
    const QJsonObject opened = pickAsUser(device, &trouble);

    QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
    QCOMPARE(opened.value(QStringLiteral("boxes")).toInt(), 0);
}

// A pty whose lock another program keeps, one nobody here may remove, is
// passed over: the next one the tests get is free of locks. (Should another
// test take the number first, the pty is another one anyway.)
void tst_PortError::lockedPtyPassedOver()
{
    QString device;
    {
        PseudoTerminal probe;
        device = probe.slavePath();
    }
    QVERIFY2(!device.isEmpty(), "no pseudo-terminal");
    // Held by a running process (this one), so it is no stale lock.
    QLockFile held(seriallock::path(device));
    QVERIFY2(held.tryLock(0), qPrintable(seriallock::path(device)));

    PseudoTerminal pty;

    QVERIFY2(!pty.slavePath().isEmpty(), "no pseudo-terminal");
    QVERIFY2(pty.slavePath() != device, qPrintable(device + " was taken with its lock"));
    for (const QString &file : seriallock::candidates(pty.slavePath()))
        QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
}

QTEST_MAIN(tst_PortError)
#include "tst_porterror.moc"
