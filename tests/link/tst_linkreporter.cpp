// The link's outcomes handed to a receiver instead of a box, and a port
// opened by name with its outcome, against the simulated instrument.
#include "jv_comm.h"
#include "linkhelpers.h"
#include "modalcatcher.h"
#include "porterror.h"
#include "simulatorprocess.h"

#include <QtTest>

#include <memory>

using linktest::fastByteMs;
using linktest::fastSilenceMs;

namespace {

// One call of the link's reporter, kept for checking after the event. Outcome and state are stored
// as int so that they compare directly with the int test columns and with int(jv_Comm::Idle).
struct Report
{
    int outcome = -1;
    QString text;
    QString details;
    // Read from the link while the reporter runs, so it shows what a receiver would find if it
    // asked at that moment.
    int state = -1;
};

} // namespace

class tst_LinkReporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void outcomes_data();
    void outcomes();
    void batchGoesOnAfterReadFailed();
    void emptyReporterBringsBackTheBox();
    void openPortByName();
    void openPortFails();

private:
    bool startLink(bool preset = true);

    // Declared in order of dependence: the collector is built on the link, and the link uses the
    // simulator's port. Members are destroyed in reverse, the same order as in cleanup().
    std::unique_ptr<SimulatorProcess> sim;
    std::unique_ptr<jv_Comm> comm;
    std::unique_ptr<linktest::ReplyCollector> replies;
    QList<Report> reports;
    QString startError;
};

// Builds a fresh simulator, link and collector for one test row. On false, only the simulator was
// tried and comm is still null, so callers must stop there. With preset false the link is given no
// port name.
bool tst_LinkReporter::startLink(bool preset)
{
    sim = linktest::startSimulator(linktest::fastSimulatorOptions(), &startError);
    if (!sim)
        return false;
    comm = std::make_unique<jv_Comm>();
    comm->setIntervals(fastByteMs, fastSilenceMs);
    if (preset)
        comm->presetPortName(sim->portPath());
    replies = std::make_unique<linktest::ReplyCollector>(comm.get());
    jv_Comm *link = comm.get();
    // The raw pointer is enough here because the link itself holds this callback.
    comm->setReporter([this, link](jv_Comm::Outcome outcome, const QString &text, const QString &details) {
        reports.append({int(outcome), text, details, link->state()});
    });
    return true;
}

// A skip in initTestCase() makes QtTest skip every test in the class, so no test needs its own
// check for the simulator.
void tst_LinkReporter::initTestCase()
{
#ifndef JVSIM_BINARY
    QSKIP("the instrument simulator is not built on this platform");
#endif
}

// Runs after each data row, also a failed one, so a row never sees the reports of the one before.
void tst_LinkReporter::cleanup()
{
    replies.reset();
    comm.reset();
    sim.reset();
    reports.clear();
}

void tst_LinkReporter::outcomes_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("text");

    QTest::newRow("no port name") << "noname" << int(jv_Comm::PortNotNamed) << "Choose Serial Port";
    QTest::newRow("port cannot be opened") << "unopenable" << int(jv_Comm::PortNotOpened)
                                           << "Unable to Open Serial Port";
    QTest::newRow("cleared") << "cleared" << int(jv_Comm::MemoryCleared) << "Memory Cleared";
    QTest::newRow("clear failed") << "clearfailed" << int(jv_Comm::ClearFailed) << "Error Clearing Jorvel Memory";
    // This row and the next share an outcome and differ only in the text.
    QTest::newRow("no reply") << "silent" << int(jv_Comm::ReadFailed) << "Communication Error: 0";
    QTest::newRow("reply cut") << "cut" << int(jv_Comm::ReadFailed) << "Communication Error: 5000";
}

void tst_LinkReporter::outcomes()
{
    QFETCH(QString, situation);
    QFETCH(int, outcome);
    QFETCH(QString, text);
    QVERIFY2(startLink(situation != QLatin1String("noname")), qPrintable(startError));
    ModalCatcher boxes;

    QVERIFY2(linktest::provoke(situation, comm.get(), sim.get()), qPrintable(situation));

    QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), 20000);
    // Nothing follows: no box, no second report, no further command.
    QTest::qWait(3 * fastSilenceMs);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(boxes.seen(), 0);
    const Report &report = reports.first();
    QCOMPARE(report.outcome, outcome);
    QCOMPARE(report.text, text);
    QCOMPARE(report.state, int(jv_Comm::Idle));
    // Only the failed opening carries details. The path is fixed, but the reason after it comes
    // from the system, so just the prefix is compared.
    if (situation == QLatin1String("unopenable")) {
        QVERIFY2(report.details.startsWith(QLatin1String("/nonexistent/ttyJV0: ")), qPrintable(report.details));
    } else {
        QCOMPARE(report.details, QString());
    }
    // The command is sent four times, a first try and three repeats, and yields a single report.
    // The wait above gave a fifth attempt time to show.
    if (outcome == jv_Comm::ReadFailed)
        QCOMPARE(sim->attempts(QStringLiteral("nv"), 3), 4);
    QCOMPARE(comm->state(), int(jv_Comm::Idle));
}

// A batch of slots 1 to 3 in which slot 2 never answers: the failure is reported once and slot 3
// is still read.
void tst_LinkReporter::batchGoesOnAfterReadFailed()
{
    QVERIFY2(startLink(), qPrintable(startError));
    QVERIFY(sim->control(QStringLiteral("fault nv 2 silent")));
    QList<int> repliesAtReport;
    // Takes the place of the reporter set by startLink() and also notes how many waveforms had
    // arrived.
    comm->setReporter([&](jv_Comm::Outcome outcome, const QString &text, const QString &) {
        reports.append({int(outcome), text, QString(), comm->state()});
        repliesAtReport.append(replies->names.size());
    });

    comm->getNVdata(1, 3);

    QTRY_VERIFY2_WITH_TIMEOUT(replies->names.size() == 2, qPrintable(replies->names.join(", ")), 20000);
    QCOMPARE(replies->names, QStringList({"NV Slot: 1", "NV Slot: 3"}));
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().outcome, int(jv_Comm::ReadFailed));
    QCOMPARE(reports.first().text, QStringLiteral("Communication Error: 0"));
    // One waveform at the time of the report places it after slot 1 and before slot 3.
    QCOMPARE(repliesAtReport, QList<int>({1}));
    QCOMPARE(sim->attempts(QStringLiteral("nv"), 2), 4);
}

void tst_LinkReporter::emptyReporterBringsBackTheBox()
{
    QVERIFY2(startLink(), qPrintable(startError));
    // A default-constructed Reporter holds no function, which returns the link to showing message
    // boxes.
    comm->setReporter(jv_Comm::Reporter());
    QList<int> states;
    ModalCatcher boxes(linktest::acceptNotingState(comm.get(), &states));

    comm->clearJVData();

    QVERIFY2(boxes.waitFor(1, 20000), "no box");
    QCOMPARE(boxes.texts, QStringList({"Memory Cleared"}));
    QVERIFY(!boxes.hadParent.at(0));
    QCOMPARE(boxes.windowTitles.at(0), QString());
    // The single entry shows the link already idle when the box was handled.
    QCOMPARE(states, QList<int>({jv_Comm::Idle}));
    QVERIFY(reports.isEmpty());
}

void tst_LinkReporter::openPortByName()
{
    QVERIFY2(startLink(false), qPrintable(startError));
    ModalCatcher boxes;
    // A marker value: a successful opening must leave the caller's string alone.
    QString reason = QStringLiteral("untouched");

    QVERIFY(comm->openPort(sim->portPath(), &reason));

    QVERIFY(comm->portIsOpen());
    QCOMPARE(reason, QStringLiteral("untouched"));
    // The opened port carries the next command.
    comm->getNVdata(4, 1);
    QTRY_VERIFY_WITH_TIMEOUT(replies->names.size() == 1, 20000);
    QCOMPARE(replies->names, QStringList({"NV Slot: 4"}));
    QCOMPARE(boxes.seen(), 0);
    QVERIFY(reports.isEmpty());
}

void tst_LinkReporter::openPortFails()
{
    QVERIFY2(startLink(), qPrintable(startError));
    ModalCatcher boxes;
    QString ignored;
    // A working port is opened first, so that the failure below has something to close.
    QVERIFY(comm->openPort(sim->portPath(), &ignored));
    const QString missing = QStringLiteral("/nonexistent/ttyJV0");
    QString reason;

    QVERIFY(!comm->openPort(missing, &reason));

    // The port that was open is closed, as picking another port closes it.
    QVERIFY(!comm->portIsOpen());
    // The link keeps the name that was asked for, even though it could not be opened.
    QCOMPARE(comm->portName(), missing);
    // Opening the same path directly gives this system's own error code and wording, so the
    // expected reason need not be written out.
    QSerialPort probe(missing);
    QVERIFY(!probe.open(QIODevice::ReadWrite));
    QCOMPARE(reason, porterror::describe(missing, probe.error(), probe.errorString()));
    // Runs the event loop briefly, so a box or report posted late would be caught. Here the
    // failure goes only to the caller, through the return value and the reason.
    QTest::qWait(50);
    QCOMPARE(boxes.seen(), 0);
    QVERIFY(reports.isEmpty());
}

QTEST_MAIN(tst_LinkReporter)
#include "tst_linkreporter.moc"
