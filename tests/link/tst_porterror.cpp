#include "jv_comm.h"
#include "modalcatcher.h"
#include "porterror.h"

#include <QAction>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char hintCommand[] = "sudo usermod -aG dialout $USER";

/// The master side of a pseudo-terminal; its slave is a real device node.
class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = QString::fromLocal8Bit(ptsname(master));
    }
    ~PseudoTerminal()
    {
        if (master >= 0)
            ::close(master);
    }
    QString slavePath() const { return slave; }

private:
    int master = -1;
    QString slave;
};

} // namespace

/// Why a port cannot be opened: the text, and the box the link shows for a
/// port the user picks, for a missing device and for one the user may not open.
class tst_PortError : public QObject
{
    Q_OBJECT

private slots:
    void describe_data();
    void describe();
    void missingPort();
    void unreadableDevice();
};

void tst_PortError::describe_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("errorString");
    QTest::addColumn<bool>("hint");

    const bool onLinux =
#ifdef Q_OS_LINUX
        true;
#else
        false;
#endif
    QTest::newRow("permission") << int(QSerialPort::PermissionError) << "Permission denied" << onLinux;
    QTest::newRow("port locked by another program")
        << int(QSerialPort::PermissionError) << "Permission error while locking the device" << onLinux;
    QTest::newRow("no such device") << int(QSerialPort::DeviceNotFoundError) << "No such file or directory"
                                    << false;
    QTest::newRow("resource") << int(QSerialPort::ResourceError) << "Input/output error" << false;
    QTest::newRow("already open") << int(QSerialPort::OpenError) << "Device is already open" << false;
    QTest::newRow("unknown") << int(QSerialPort::UnknownError) << "Unknown error" << false;
}

void tst_PortError::describe()
{
    QFETCH(int, error);
    QFETCH(QString, errorString);
    QFETCH(bool, hint);

    const QString text =
        porterror::describe(QStringLiteral("ttyUSB0"), QSerialPort::SerialPortError(error), errorString);

    const QStringList paragraphs = text.split(QStringLiteral("\n\n"));
    QCOMPARE(paragraphs.first(), QStringLiteral("ttyUSB0: ") + errorString);
    QCOMPARE(paragraphs.size(), hint ? 2 : 1);
    if (hint) {
        QVERIFY2(paragraphs.at(1).contains(QLatin1String(hintCommand)), qPrintable(text));
        QVERIFY2(paragraphs.at(1).contains(QLatin1String("log out and in again")), qPrintable(text));
    }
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

void tst_PortError::unreadableDevice()
{
    PseudoTerminal pty;
    const QString device = pty.slavePath();
    QVERIFY2(!device.isEmpty(), "no pseudo-terminal");
    QVERIFY2(::chmod(QFile::encodeName(device).constData(), 0) == 0, "cannot take the modes off the device");

    QProcess opener;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The error text comes from the C library, in the locale's language.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    if (::geteuid() == 0) {
        // Root opens any device whatever its modes, so the port is picked by
        // "nobody", from a copy of the helper it can reach wherever the build is.
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        QVERIFY2(!setpriv.isEmpty(), "setpriv (util-linux) is needed to drop root");
        const QString copy = folder.filePath(QStringLiteral("portopener"));
        QVERIFY(QFile::copy(QStringLiteral(PORTOPENER_BINARY), copy));
        const auto readExec = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                              | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(folder.path(), readExec | QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(copy, readExec));
        // The settings and runtime folders and a sanitizer's suppression file
        // belong to root and may be out of nobody's reach.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("LSAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        env.insert(QStringLiteral("HOME"), folder.path());
        opener.setProgram(setpriv);
        opener.setArguments({QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                             QStringLiteral("--clear-groups"), QStringLiteral("--"), copy, device});
    } else {
        opener.setProgram(QStringLiteral(PORTOPENER_BINARY));
        opener.setArguments({device});
    }
    opener.setProcessEnvironment(env);
    opener.start();
    QVERIFY2(opener.waitForFinished(30000), "the helper did not finish");
    const QString errors = QString::fromLocal8Bit(opener.readAllStandardError());
    QVERIFY2(opener.exitStatus() == QProcess::NormalExit && opener.exitCode() == 0, qPrintable(errors));

    const QJsonObject box = QJsonDocument::fromJson(opener.readAllStandardOutput()).object();
    QCOMPARE(box.value(QStringLiteral("boxes")).toInt(), 1);
    QCOMPARE(box.value(QStringLiteral("text")).toString(), QStringLiteral("Unable to Open Serial Port"));
    const QString details = box.value(QStringLiteral("informativeText")).toString();
    // The port carries its name without "/dev/", as the port list shows it.
    const QString name = device.mid(int(qstrlen("/dev/")));
    QVERIFY2(details.startsWith(name + QStringLiteral(": Permission denied")), qPrintable(details));
#ifdef Q_OS_LINUX
    QVERIFY2(details.contains(QLatin1String(hintCommand)), qPrintable(details));
#endif
}

QTEST_MAIN(tst_PortError)
#include "tst_porterror.moc"
