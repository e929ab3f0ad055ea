// What `jvd fetch` checks before it asks the instrument for anything, run as
// the built program: the output folder (made only with the first file) and
// the port, named as the user gave it. Permission cases run as a user the
// modes apply to: this one, or "nobody" when the tests run as root.
#include "pseudoterminal.h"
#include "seriallock.h"
#include "unprivileged.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char anotherProgram[] =
    "Another program is using the port. Close that program, or wait until it is done, and try again.";
const char dialoutHint[] = "sudo usermod -aG dialout $USER";

/// Everything under `folder`, as paths inside it.
QStringList tree(const QString &folder)
{
    QStringList paths;
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        paths.append(QDir(folder).relativeFilePath(walk.next()));
    paths.sort();
    return paths;
}

/// Gives `path` to the user the program runs as, with these modes.
bool handOver(const QString &path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    const uid_t user = unprivileged::user();
    return ::lchown(name.constData(), user, user) == 0 && ::chmod(name.constData(), mode) == 0;
}

/// The test's folders: `work` (entered by everyone), in it `out` that the
/// user may write, a regular file `plain`, a link `dangling` to nothing, and
/// `readonly`, the user's own folder without write permission; apart from
/// it, `copies` for the program's copy.
struct Layout
{
    QTemporaryDir work;
    QTemporaryDir copies;
    QString error;

    Layout()
    {
        const QString folder = work.path();
        if (!work.isValid() || !copies.isValid()) {
            error = work.errorString() + copies.errorString();
            return;
        }
        QFile plain(path("plain"));
        const bool made = QDir(folder).mkdir(QStringLiteral("out"))
                          && QDir(folder).mkdir(QStringLiteral("readonly")) && plain.open(QIODevice::WriteOnly)
                          && QFile::link(path("nowhere"), path("dangling"));
        if (!made || ::chmod(QFile::encodeName(folder).constData(), 0755) != 0 || !handOver(path("out"), 0755)
            || !handOver(path("readonly"), 0555))
            error = QStringLiteral("cannot lay out the folders in %1").arg(folder);
    }
    ~Layout()
    {
        // The temporary folder is removed with what is in it.
        ::chmod(QFile::encodeName(path("readonly")).constData(), 0755);
    }

    QString path(const char *inside) const { return work.filePath(QLatin1String(inside)); }
};

/// `jvd fetch` on the port for volatile register 1 into `folder`, as the
/// user the modes apply to, with the C library's messages in English.
unprivileged::Outcome fetch(const Layout &layout, const QString &port, const QString &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return unprivileged::run(QStringLiteral(JVD_BINARY),
                             {QStringLiteral("fetch"), QStringLiteral("--port"), port, QStringLiteral("--vol"),
                              QStringLiteral("1"), QStringLiteral("-o"), folder},
                             environment, layout.copies.path(), {QStringLiteral(JVD_MODULE_FROM_PROGRAM)});
}

} // namespace

class tst_JvdFetchStart : public QObject
{
    Q_OBJECT

private slots:
    void folderRefused_data();
    void folderRefused();
    void portRefused_data();
    void portRefused();
};

void tst_JvdFetchStart::folderRefused_data()
{
    QTest::addColumn<QString>("folder");     // inside the layout
    QTest::addColumn<QString>("message");    // %1 the layout's folder

    QTest::newRow("under a regular file") << "plain/archive"
                                          << "cannot make the folder %1/plain/archive: %1/plain is a file, not a folder";
    QTest::newRow("two levels under a regular file")
        << "plain/archive/2026" << "cannot make the folder %1/plain/archive/2026: %1/plain is a file, not a folder";
    QTest::newRow("a regular file") << "plain" << "cannot write into %1/plain: it is a file, not a folder";
    QTest::newRow("under a link to nothing")
        << "dangling/archive"
        << "cannot make the folder %1/dangling/archive: %1/dangling is a link to something that is not there";
    QTest::newRow("a link to nothing")
        << "dangling" << "cannot make the folder %1/dangling: %1/dangling is a link to something that is not there";
    QTest::newRow("in a read-only folder")
        << "readonly/archive" << "cannot make the folder %1/readonly/archive: no permission to make a folder in %1/readonly";
    QTest::newRow("deep in a read-only folder")
        << "readonly/a/b" << "cannot make the folder %1/readonly/a/b: no permission to make a folder in %1/readonly";
    QTest::newRow("a read-only folder") << "readonly" << "cannot write into the folder %1/readonly: no permission";
}

// A folder that cannot be made or written is said with its reason before the
// port is even opened (this one cannot be), and nothing is made.
void tst_JvdFetchStart::folderRefused()
{
    QFETCH(QString, folder);
    QFETCH(QString, message);
    Layout layout;
    QVERIFY2(layout.error.isEmpty(), qPrintable(layout.error));
    const QStringList before = tree(layout.work.path());

    const unprivileged::Outcome r = fetch(layout, QStringLiteral("/dev/ttyJVD-none"), layout.work.filePath(folder));

    QVERIFY2(r.trouble.isEmpty(), qPrintable(r.trouble));
    QCOMPARE(r.code, 1);
    QCOMPARE(QString::fromUtf8(r.err),
             QStringLiteral("jvd: ") + message.arg(QDir::toNativeSeparators(layout.work.path())) + QLatin1Char('\n'));
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(tree(layout.work.path()), before);
}

void tst_JvdFetchStart::portRefused_data()
{
    QTest::addColumn<QString>("holder");   // how another program holds the port: "", "lock", "exclusive"
    QTest::addColumn<bool>("staleLock");   // a process now gone left its lock file for the device
    QTest::addColumn<int>("mode");         // the device's modes
    QTest::addColumn<QString>("port");     // empty: the pseudo-terminal's path
    QTest::addColumn<QString>("reason");   // the port's own error text
    QTest::addColumn<QString>("advice");   // the paragraph after it, if any

    QTest::newRow("no such device") << "" << false << 0600 << "/dev/ttyJVD-none" << "No such file or directory" << "";
    // Named as given, not as the port list names it (pts/N).
    QTest::newRow("held by another program, through its lock file")
        << "lock" << false << 0600 << "" << "Permission error while locking the device" << anotherProgram;
    QTest::newRow("held by another program in exclusive mode")
        << "exclusive" << false << 0600 << "" << "Device or resource busy" << anotherProgram;
    QTest::newRow("out of this account's reach") << "" << false << 0 << "" << "Permission denied" << dialoutHint;
    // A recycled pseudo-terminal number whose last user, root, ended without
    // closing it: the lock it left is no program holding the port now.
    QTest::newRow("held in exclusive mode, a stale lock left for the device")
        << "exclusive" << true << 0600 << "" << "Device or resource busy" << anotherProgram;
    QTest::newRow("out of this account's reach, a stale lock left for the device")
        << "" << true << 0 << "" << "Permission denied" << dialoutHint;
}

// A port that cannot be opened is said with its reason and what to do, and
// leaves no folder behind.
void tst_JvdFetchStart::portRefused()
{
    QFETCH(QString, holder);
    QFETCH(bool, staleLock);
    QFETCH(int, mode);
    QFETCH(QString, port);
    QFETCH(QString, reason);
    QFETCH(QString, advice);
    Layout layout;
    QVERIFY2(layout.error.isEmpty(), qPrintable(layout.error));
    PseudoTerminal instrument;
    QVERIFY2(!instrument.slavePath().isEmpty(), "no pseudo-terminal");
    std::unique_ptr<seriallock::StaleLock> stale;
    if (staleLock) {
        stale = std::make_unique<seriallock::StaleLock>(instrument.slavePath());
        QVERIFY2(stale->errorString().isEmpty(), qPrintable(stale->errorString()));
    }
    const QString given = unprivileged::handOverDevice(instrument.slavePath(), mode_t(mode));
    QVERIFY2(given.isEmpty(), qPrintable(given));
    if (port.isEmpty())
        port = instrument.slavePath();
    // A serial port in this process holds the device: by its own path, which
    // also takes the lock the program would take, or through a link, which
    // leaves the device's exclusive mode alone in the way.
    const QString link = layout.path("instrument");
    QVERIFY(QFile::link(instrument.slavePath(), link));
    QSerialPort held(holder == QLatin1String("lock") ? port : link);
    if (!holder.isEmpty())
        QVERIFY2(held.open(QIODevice::ReadWrite), qPrintable(held.errorString()));
    const QString folder = layout.path("out/archive/2026");

    const unprivileged::Outcome r = fetch(layout, port, folder);

    QVERIFY2(r.trouble.isEmpty(), qPrintable(r.trouble));
    QCOMPARE(r.code, 1);
    const QString err = QString::fromUtf8(r.err);
    const QString first = QStringLiteral("jvd: Unable to Open Serial Port: %1: %2\n").arg(port, reason);
    if (advice.isEmpty()) {
        QCOMPARE(err, first);
    } else {
        QVERIFY2(err.startsWith(first + QLatin1Char('\n')), qPrintable(err));
        QVERIFY2(err.contains(advice), qPrintable(err));
        // Either advice, never both.
        QVERIFY2(err.contains(QLatin1String(dialoutHint)) != err.contains(QLatin1String(anotherProgram)),
                 qPrintable(err));
    }
    QCOMPARE(tree(layout.path("out")), QStringList());
}

QTEST_GUILESS_MAIN(tst_JvdFetchStart)
#include "tst_jvdfetchstart.moc"
