/*
 * Tests a port that is named by hand: how it is matched to the listed ports, how it shows in the
 * port menu, and how a retrieval through it goes when the device opens and when it does not. The
 * window tests pass the device to usePort and then trigger the menu's actions as a user would. A
 * retrieval brings up modal dialogs inside the trigger call, so a ModalCatcher has to be in place
 * first to answer them. Expected menu entries are built from the ports the system lists during the
 * test, so the tests also run on machines with real ports.
 */
#include "jv_comm.h"
#include "jv_data.h"
#include "jv_mainwindow.h"
#include "jvdataset.h"
#include "linkhelpers.h"
#include "porterror.h"
#include "portmenu.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QMenu *portMenu(JV_MainWindow &window)
{
    return window.findChild<QMenu *>(QStringLiteral("menuCommunications_Port"));
}

QStringList entryTexts(JV_MainWindow &window)
{
    QStringList texts;
    for (const QAction *entry : portMenu(window)->actions())
        texts << entry->text();
    return texts;
}

QStringList checkedEntries(JV_MainWindow &window)
{
    QStringList texts;
    for (const QAction *entry : portMenu(window)->actions()) {
        if (entry->isChecked())
            texts << entry->text();
    }
    return texts;
}

// The order of the enumeration is kept, because the tests compare it with the menu's order entry
// by entry.
QStringList enumeratedNames()
{
    QStringList names;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        names << port.portName();
    return names;
}

} // namespace

/// A device named for the port menu by hand (jorvel --port): where it is
/// listed, what is checked, what the link uses, and a retrieval through it.
class tst_PortOption : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void listedAs_data();
    void listedAs();
    void deviceJoinsTheMenuCheckedAndNamed();
    void refreshKeepsTheDeviceOnce();
    void enumeratedDeviceIsNotListedTwice();
    void retrievalUsesTheDeviceAtOnce();
    void unopenableDeviceIsSaidAtOnce_data();
    void unopenableDeviceIsSaidAtOnce();

private:
    // Shared by the tests of one run; the folder and its files go when the test object is
    // destroyed.
    QTemporaryDir devices;
};

void tst_PortOption::initTestCase()
{
    QVERIFY2(devices.isValid(), qPrintable(devices.errorString()));
    // Stand-ins for device nodes, and a link to one as udev makes them.
    QFile adapter(devices.filePath(QStringLiteral("ttyUSB0")));
    // Opening for writing creates the empty file, which gives the link below an existing target.
    QVERIFY(adapter.open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(adapter.fileName(), devices.filePath(QStringLiteral("usb-ZEV_Jorvel-if00-port0"))));
    QFile other(devices.filePath(QStringLiteral("ttyUSB1")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    // The port list in listedAs() has no ttyUSB1, so this link leads to a real file that still
    // matches no port.
    QVERIFY(QFile::link(other.fileName(), devices.filePath(QStringLiteral("unlisted-link"))));
}

void tst_PortOption::listedAs_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("listedAs");

    // "@" stands for the folder of stand-in devices.
    QTest::newRow("by name") << "ttyUSB0" << "ttyUSB0";
    QTest::newRow("by device path") << "@/ttyUSB0" << "ttyUSB0";
    QTest::newRow("by a link to the device") << "@/usb-ZEV_Jorvel-if00-port0" << "ttyUSB0";
    QTest::newRow("another port's name") << "ttyS4" << "ttyS4";
    QTest::newRow("not listed") << "@/ttyUSB1" << "";
    QTest::newRow("a link to an unlisted device") << "@/unlisted-link" << "";
    QTest::newRow("missing file") << "@/nothing-here" << "";
    QTest::newRow("pseudo-terminal") << "/dev/pts/77" << "";
}

void tst_PortOption::listedAs()
{
    QFETCH(QString, device);
    QFETCH(QString, listedAs);

    // The second port's location lies in the temporary folder, so the path rows have a real file
    // to meet. The row with a link, for example, becomes a path in that folder whose target is
    // this location, and the answer is the port's name, "ttyUSB0".
    const QList<portmenu::Port> ports{{QStringLiteral("ttyS4"), QStringLiteral("/dev/ttyS4")},
                                      {QStringLiteral("ttyUSB0"), devices.filePath(QStringLiteral("ttyUSB0"))}};
    // A bare name such as "ttyS4" has no "@" and goes through unchanged.
    device.replace(QLatin1Char('@'), devices.path());

    QCOMPARE(portmenu::listedAs(ports, device), listedAs);
}

void tst_PortOption::deviceJoinsTheMenuCheckedAndNamed()
{
    // No file is created at this path: a device joins the menu whether or not it exists yet.
    const QString device = devices.filePath(QStringLiteral("jorvel-port"));
    JV_MainWindow window;
    window.getComm()->presetPortName(QStringLiteral("ttyJVold"));

    window.usePort(device);

    // The device given by hand comes after the ports the system lists.
    QCOMPARE(entryTexts(window), enumeratedNames() << device);
    QCOMPARE(checkedEntries(window), QStringList({device}));
    QCOMPARE(window.getComm()->portName(), device);
}

void tst_PortOption::refreshKeepsTheDeviceOnce()
{
    const QString device = devices.filePath(QStringLiteral("jorvel-port"));
    JV_MainWindow window;
    window.usePort(device);
    auto *refresh = window.findChild<QAction *>(QStringLiteral("actionRefresh_Comm_Ports"));
    QVERIFY(refresh);

    // Triggered twice, so that a device added anew by each refresh would show up as a duplicate.
    refresh->trigger();
    refresh->trigger();

    const QStringList entries = enumeratedNames() << device;
    QCOMPARE(entryTexts(window), entries);
    // A refresh checks an entry only when it is the one port there is, as for
    // any other port; the link keeps its port either way.
    QCOMPARE(checkedEntries(window), entries.size() == 1 ? entries : QStringList());
    QCOMPARE(window.getComm()->portName(), device);
}

void tst_PortOption::enumeratedDeviceIsNotListedTwice()
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    if (ports.isEmpty())
        QSKIP("this machine lists no serial port");
    // The port is given by its full location, while the menu and the link must show its short
    // name, as "ttyS0" for "/dev/ttyS0". It must check the existing entry and add none.
    const QSerialPortInfo &port = ports.last();
    JV_MainWindow window;

    window.usePort(port.systemLocation());

    QCOMPARE(entryTexts(window), enumeratedNames());
    QCOMPARE(checkedEntries(window), QStringList({port.portName()}));
    QCOMPARE(window.getComm()->portName(), port.portName());
}

void tst_PortOption::retrievalUsesTheDeviceAtOnce()
{
    QString why;
    auto sim = linktest::startSimulator(linktest::fastSimulatorOptions(), &why);
    QVERIFY2(sim, qPrintable(why));
    const QString link = sim->portPath();
    JV_MainWindow window;
    window.getComm()->setIntervals(linktest::fastByteMs, linktest::fastSilenceMs);
    window.usePort(link);
    int dialogs = 0;
    // Fills in the register dialog and accepts any message box. An unexpected error box therefore
    // does not block the test; its text fails the check of catcher.texts below.
    ModalCatcher catcher([&](QWidget *modal) {
        linktest::DialogView view(modal);
        if (view.complete()) {
            ++dialogs;
            view.registerBox->setValue(12);
            view.lengthBox->setValue(2);
            view.getData->click();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            box->accept();
        }
    });

    window.findChild<QAction *>(QStringLiteral("actionRetrieve_Waveform_from_JV"))->trigger();

    QCOMPARE(dialogs, 1);
    // A reference to the window's own list, so the wait below sees records as they arrive.
    const QList<jv_data *> &records = window.getDataSet()->records();
    // The wait keeps the event loop running, which the link needs to exchange data with the
    // simulator. On a timeout the simulator's error output is shown.
    QTRY_VERIFY2_WITH_TIMEOUT(records.size() == 2, qPrintable(sim->errorOutput()), 20000);
    // Register 12 with a length of 2 means slots 12 and 13, each fetched by a command of its own,
    // hence two commands in the end.
    QCOMPARE(records.at(0)->checkBox()->text(), QStringLiteral("NV Slot: 12"));
    QCOMPARE(records.at(1)->checkBox()->text(), QStringLiteral("NV Slot: 13"));
    QCOMPARE(catcher.texts, QStringList());
    QCOMPARE(sim->commands().size(), 2);
}

void tst_PortOption::unopenableDeviceIsSaidAtOnce_data()
{
    QTest::addColumn<QString>("device");

    // A plain file is no serial device; a simulator's link goes with it; a
    // port held by another program is locked.
    QTest::newRow("a plain file") << "file";
    QTest::newRow("a simulator that has ended") << "ended";
    QTest::newRow("a port another program holds") << "held";
}

// jorvel --port DEVICE, then a retrieval: the box comes from the retrieval
// itself, not after the link's attempts have run out, and nothing is sent.
void tst_PortOption::unopenableDeviceIsSaidAtOnce()
{
    QFETCH(QString, device);
    // Declared outside the branches because the "held" case needs both the simulator and the
    // holder alive during the retrieval. They stay null in the cases that do not use them.
    std::unique_ptr<SimulatorProcess> sim;
    std::unique_ptr<QSerialPort> holder;
    QString path;
    if (device == QLatin1String("file")) {
        path = devices.filePath(QStringLiteral("plain-file"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QString why;
        sim = linktest::startSimulator(linktest::fastSimulatorOptions(), &why);
        QVERIFY2(sim, qPrintable(why));
        // Copied before the simulator may be stopped, as the "ended" case still needs the path
        // afterwards.
        path = sim->portPath();
        if (device == QLatin1String("ended")) {
            sim->stop();
            sim.reset();
        } else {
            holder = std::make_unique<QSerialPort>(path);
            QVERIFY2(holder->open(QIODevice::ReadWrite), qPrintable(holder->errorString()));
        }
    }
    JV_MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    jv_Comm *comm = window.getComm();
    comm->setIntervals(linktest::fastByteMs, linktest::fastSilenceMs);
    window.usePort(path);
    // QSerialPort turns the same path into a port name here, so the expected name follows its rule
    // and not one written into the test.
    QCOMPARE(comm->portName(), QSerialPort(path).portName());
    const linktest::PointerWatch pointer(&window);
    QList<int> states;
    ModalCatcher catcher([&](QWidget *modal) {
        linktest::DialogView view(modal);
        if (view.complete()) {
            view.registerBox->setValue(3);
            view.lengthBox->setValue(2);
            view.getData->click();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            // Taken while the box is still up: the link must already be idle when the user reads
            // the message, not only after it is dismissed.
            states << comm->state();
            box->accept();
        }
    });

    window.findChild<QAction *>(QStringLiteral("actionRetrieve_Waveform_from_JV"))->trigger();

    // Shown and answered before the menu command returned.
    QCOMPARE(catcher.texts, QStringList({"Unable to Open Serial Port"}));
    QCOMPARE(states, QList<int>({jv_Comm::Idle}));
    // The probe fails on the same path for the same reason, which supplies the expected error text
    // for each row. It must run while the holder still has the port, or the "held" case would
    // open.
    QSerialPort probe(path);
    QVERIFY(!probe.open(QIODevice::ReadWrite));
    // The device named as it was given.
    QCOMPARE(catcher.informativeTexts.first(), porterror::describe(path, probe.error(), probe.errorString()));
    QVERIFY2(catcher.informativeTexts.first().startsWith(path + QStringLiteral(": ")),
             qPrintable(catcher.informativeTexts.first()));
    // Nothing follows, not even once the port could be opened again.
    holder.reset();
    // Waits four silence intervals with events running, so that a late attempt or a second box has
    // time to show up.
    QTest::qWait(4 * linktest::fastSilenceMs);
    // Two modal windows in all: the register dialog and the one error box.
    QCOMPARE(catcher.seen(), 2);
    QVERIFY2(comm->queuedRegisters().isEmpty(), "registers are left in the queue");
    QCOMPARE(comm->state(), int(jv_Comm::Idle));
    QVERIFY(window.getDataSet()->records().isEmpty());
    QCOMPARE(pointer.shapes, QList<int>());
    // Only the "held" case still has a simulator here, the one that could have received bytes.
    if (sim)
        QVERIFY2(sim->receivedBytes().isEmpty(), qPrintable("the instrument got " + sim->commandList()));
    // A command written to the plain file would have made it grow from its zero bytes.
    if (device == QLatin1String("file"))
        QCOMPARE(QFileInfo(path).size(), qint64(0));
}

QTEST_MAIN(tst_PortOption)
#include "tst_portoption.moc"
