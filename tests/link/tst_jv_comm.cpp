/*
 * Checks how the serial link fetches registers, retries, clears memory and reports failures, by
 * comparing what the simulator logged with the replies and messages the link produced. A test
 * starts both through startLink, sets any fault in the simulator before the first command, makes a
 * request and then waits in the event loop for a reply or a message. Messages are modal, so a
 * ModalCatcher must exist before the request to note and close them. The simulator, link and reply
 * collector are shared fields, taken down after each test so that the next one begins with a fresh
 * queue and retry count.
 */
#include "jv_comm.h"
#include "linkhelpers.h"
#include "modalcatcher.h"
#include "recordcodec.h"
#include "simulatorprocess.h"

#include <QAbstractButton>
#include <QAction>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using linktest::fastByteMs;
using linktest::fastSilenceMs;

namespace {

// Builds a list of the type queuedRegisters() returns, so that tests can write plain numbers.
// Values have to fit in 0 to 255, as the cast would wrap larger ones.
QList<quint8> registers(std::initializer_list<int> values)
{
    QList<quint8> list;
    for (int v : values)
        list << quint8(v);
    return list;
}

} // namespace

/// The link against the simulated instrument on a pseudo-terminal, with the
/// pacing and the silence shortened.
class tst_jv_Comm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void messageForm_data();
    void messageForm();
    void acceptance_data();
    void acceptance();
    void noReplyGivesFourAttempts();
    void retryBudgetBelongsToBatch();
    void bytesBeforeListeningAreDropped();
    void bytesWhileIdleAreDropped();
    void newBatchAbandonsCommandUnderWay();
    void clearDuringBatchKeepsQueue();
    void clearOutcome_data();
    void clearOutcome();
    void clearWithoutPortNameFailsAfterWait();
    void noPortName_data();
    void noPortName();
    void noPortNameStillResetsRetries();
    void portVanishingMidReply();
    void leftoverLinkReachesNoOtherInstrument();
    void unopenablePortIsReported();
    void pickedPortIsOpened();

private:
    // With preset false the link is left without a port name, though the simulator is running. On
    // failure the reason is in startError and the link must not be used.
    bool startLink(const QStringList &options = linktest::fastSimulatorOptions(), bool preset = true);
    QString seen() const;

    // The order matters: fields are destroyed from the last to the first, so the collector goes
    // before the link it watches and the link before the simulator whose port it uses.
    std::unique_ptr<SimulatorProcess> sim;
    std::unique_ptr<jv_Comm> comm;
    std::unique_ptr<linktest::ReplyCollector> replies;
    QString startError;
};

bool tst_jv_Comm::startLink(const QStringList &options, bool preset)
{
    sim = linktest::startSimulator(options, &startError);
    if (!sim)
        return false;
    comm = std::make_unique<jv_Comm>();
    // The intervals are set before any command is sent; tests that need other timing call
    // setIntervals again after startLink.
    comm->setIntervals(fastByteMs, fastSilenceMs);
    if (preset)
        comm->presetPortName(sim->portPath());
    // The collector is attached before the caller can ask for anything, so the first reply cannot
    // be missed.
    replies = std::make_unique<linktest::ReplyCollector>(comm.get());
    return true;
}

QString tst_jv_Comm::seen() const
{
    // Used in failure texts, possibly before everything has been set up, hence the checks for
    // null.
    return QStringLiteral("simulator saw: %1; link handed out: %2")
        .arg(sim ? sim->commandList() : QString(), replies ? replies->names.join(", ") : QString());
}

void tst_jv_Comm::initTestCase()
{
#ifndef JVSIM_BINARY
    // A skip in initTestCase skips the whole class, so the tests need no check of their own for
    // the simulator.
    QSKIP("the instrument simulator is not built on this platform");
#endif
}

void tst_jv_Comm::cleanup()
{
    // The same order as destruction, users first. Qt Test calls this after failed tests as well,
    // so a failure leaves no simulator running for the next row.
    replies.reset();
    comm.reset();
    sim.reset();
}

void tst_jv_Comm::messageForm_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("text");

    QTest::newRow("no port name") << "noname" << "Choose Serial Port";
    QTest::newRow("port cannot be opened") << "unopenable" << "Unable to Open Serial Port";
    QTest::newRow("cleared") << "cleared" << "Memory Cleared";
    QTest::newRow("clear failed") << "clearfailed" << "Error Clearing Jorvel Memory";
    // The number in this message is the count of bytes received in the last attempt, 0 when
    // nothing came.
    QTest::newRow("no reply") << "silent" << "Communication Error: 0";
}

void tst_jv_Comm::messageForm()
{
    QFETCH(QString, situation);
    QFETCH(QString, text);
    // Only the missing name needs a different start; the other situations are brought about by
    // provoke() once the link has its port.
    QVERIFY2(startLink(linktest::fastSimulatorOptions(), situation != QLatin1String("noname")), qPrintable(startError));

    QStringList buttons;
    QList<int> states;
    // The box is examined while it is open, because its buttons and the link's state at that
    // moment cannot be read once it has closed. Having its own handler, this test must accept the
    // box itself.
    ModalCatcher catcher([&](QWidget *modal) {
        states << comm->state();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            for (QAbstractButton *button : box->buttons())
                buttons << button->text();
            box->accept();
        }
    });
    QVERIFY2(linktest::provoke(situation, comm.get(), sim.get()), qPrintable(situation));

    QVERIFY2(catcher.waitFor(1, 20000), qPrintable("no message; " + seen()));
    QCOMPARE(catcher.texts, QStringList({text}));
    QVERIFY2(!catcher.hadParent.at(0), "the message has a parent");
    QVERIFY2(catcher.windowTitles.at(0).isEmpty(), qPrintable("the message has the title " + catcher.windowTitles.at(0)));
    QCOMPARE(catcher.icons.at(0), int(QMessageBox::NoIcon));
    QCOMPARE(buttons, QStringList({"OK"}));
    // The link has to be idle before it shows a message: the message is modal, and a link still
    // waiting could go on working behind it.
    QCOMPARE(states, QList<int>({jv_Comm::Idle}));
}

void tst_jv_Comm::acceptance_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("accepted");

    // The three rows stand on both limits: a reply needs at least 7000 bytes, and the byte at
    // index 2 may occur at most 4000 times. One byte fewer or one occurrence more and it is
    // refused.
    QTest::newRow("7000 bytes, 4000 times") << 7000 << 4000 << true;
    QTest::newRow("6999 bytes, 4000 times") << 6999 << 4000 << false;
    QTest::newRow("7000 bytes, 4001 times") << 7000 << 4001 << false;
}

void tst_jv_Comm::acceptance()
{
    QFETCH(int, length);
    QFETCH(int, count);
    QFETCH(bool, accepted);
    QVERIFY2(startLink(), qPrintable(startError));
    // The fault must be in place before the request, or the first attempt could get an ordinary
    // reply.
    QVERIFY(sim->control(QStringLiteral("fault nv 9 synth %1 %2").arg(length).arg(count)));
    ModalCatcher catcher;

    // The arguments are the first register and how many to fetch, so this asks for register 9
    // alone.
    comm->getNVdata(9, 1);

    if (accepted) {
        // QTRY runs the event loop while it waits; the link works from timers and port events, and
        // a plain wait would stop it.
        QTRY_VERIFY2_WITH_TIMEOUT(replies->replies.size() == 1, qPrintable(seen()), 20000);
        const QByteArray &reply = replies->replies.first();
        QCOMPARE(reply.size(), length);
        // Confirms that the simulator really made the reply the row describes, with the third byte
        // repeated exactly count times.
        QCOMPARE(reply.count(reply.at(2)), count);
        QCOMPARE(replies->names, QStringList({"NV Slot: 9"}));
        QCOMPARE(sim->attempts(QStringLiteral("nv"), 9), 1);
        QCOMPARE(catcher.seen(), 0);
    } else {
        QVERIFY2(catcher.waitFor(1, 20000), qPrintable("no message; " + seen()));
        // The length is shown even when length was not the reason: the row with 4001 repeats
        // reports 7000.
        QCOMPARE(catcher.texts, QStringList({QStringLiteral("Communication Error: %1").arg(length)}));
        // Four is the first attempt and three retries. A refused reply is asked for again just
        // like a missing one.
        QCOMPARE(sim->attempts(QStringLiteral("nv"), 9), 4);
        QVERIFY2(replies->names.isEmpty(), qPrintable(seen()));
    }
}

void tst_jv_Comm::noReplyGivesFourAttempts()
{
    QVERIFY2(startLink(), qPrintable(startError));
    QVERIFY(sim->control(QStringLiteral("fault nv 4 silent")));
    QList<int> states;
    ModalCatcher catcher(linktest::acceptNotingState(comm.get(), &states));

    comm->getNVdata(4, 1);

    QVERIFY2(catcher.waitFor(1, 20000), qPrintable("no message; " + seen()));
    QCOMPARE(catcher.texts, QStringList({"Communication Error: 0"}));
    QCOMPARE(states, QList<int>({jv_Comm::Idle}));
    QCOMPARE(sim->attempts(QStringLiteral("nv"), 4), 4);
    // The count stays at 3 after the failure; it goes back to zero only when another batch is
    // requested.
    QCOMPARE(comm->retriesUsed(), 3);
    // Nothing more is asked once the failure has been reported.
    QTest::qWait(3 * fastSilenceMs);
    QCOMPARE(sim->commandList(), QStringLiteral("NV 4, NV 4, NV 4, NV 4"));
    QCOMPARE(catcher.seen(), 1);
    QCOMPARE(comm->state(), int(jv_Comm::Idle));
}

void tst_jv_Comm::retryBudgetBelongsToBatch()
{
    QVERIFY2(startLink(), qPrintable(startError));
    // Register 1 fails three times and so uses up every retry of the batch before it succeeds.
    // Register 5 then has a single attempt, and its cut reply is reported at once.
    QVERIFY(sim->control(QStringLiteral("fault nv 1 failfirst 3")));
    QVERIFY(sim->control(QStringLiteral("fault nv 5 cut 5000")));
    // The message is held open a while: nothing may be sent until it is closed.
    int commandsAtMessage = -1, commandsAtClose = -1;
    QList<int> states;
    ModalCatcher catcher([&](QWidget *modal) {
        states << comm->state();
        commandsAtMessage = sim->commands().size();
        // The box serves as the timer's context, so the call is dropped if the box goes away
        // first. Three silences are long enough for a wrongly sent command to show up in the log.
        QTimer::singleShot(3 * fastSilenceMs, modal, [&, modal] {
            commandsAtClose = sim->commands().size();
            qobject_cast<QMessageBox *>(modal)->accept();
        });
    });

    comm->getNVdata(1, 8);

    // Seven of the eight registers arrive. Giving up on register 5 does not end the batch, which
    // goes on with 6 after the message is closed.
    QTRY_VERIFY2_WITH_TIMEOUT(replies->names.size() == 7, qPrintable(seen()), 30000);
    QCOMPARE(replies->names, QStringList({"NV Slot: 1", "NV Slot: 2", "NV Slot: 3", "NV Slot: 4", "NV Slot: 6",
                                          "NV Slot: 7", "NV Slot: 8"}));
    QCOMPARE(catcher.texts, QStringList({"Communication Error: 5000"}));
    QCOMPARE(states, QList<int>({jv_Comm::Idle}));
    QCOMPARE(sim->commandList(),
             QStringLiteral("NV 1, NV 1, NV 1, NV 1, NV 2, NV 3, NV 4, NV 5, NV 6, NV 7, NV 8"));
    // Four commands for register 1 and one each for 2, 3, 4 and 5 make eight. The same number at
    // closing shows that register 6 waited for the message.
    QCOMPARE(commandsAtMessage, 8);
    QCOMPARE(commandsAtClose, 8);
    QVERIFY2(comm->queuedRegisters().isEmpty(), "registers are left in the queue");

    // A new batch has the whole budget again.
    sim->clearLog();
    comm->getNVdata(5, 1);
    QVERIFY2(catcher.waitFor(2, 20000), qPrintable("no second message; " + seen()));
    QCOMPARE(catcher.texts.at(1), QStringLiteral("Communication Error: 5000"));
    QCOMPARE(sim->commandList(), QStringLiteral("NV 5, NV 5, NV 5, NV 5"));
}

void tst_jv_Comm::bytesBeforeListeningAreDropped()
{
    // The whole reply is in before the link listens, one slow byte interval
    // after its last command byte: 600 ms, in which even a busy machine
    // passes 7 kB through a pseudo-terminal many times over.
    QVERIFY2(startLink({QStringLiteral("--fast"), QStringLiteral("--reply-delay"), QStringLiteral("0")}),
             qPrintable(startError));
    // Replaces the short byte interval set by startLink; the silence stays as it was.
    comm->setIntervals(600, fastSilenceMs);
    ModalCatcher catcher;

    comm->getNVdata(3, 1);

    QVERIFY2(catcher.waitFor(1, 20000), qPrintable("no message; " + seen()));
    // Zero bytes are counted although the replies were sent in full, so what came in early was
    // thrown away and not kept for when listening began.
    QCOMPARE(catcher.texts, QStringList({"Communication Error: 0"}));
    QVERIFY2(replies->names.isEmpty(), qPrintable(seen()));
    const QList<SimulatorProcess::Event> sent = sim->events(QStringLiteral("TXEND"));
    // One finished reply for each of the four attempts rules out a silent instrument as the cause
    // of the message.
    QCOMPARE(sent.size(), 4);
    for (const SimulatorProcess::Event &event : sent)
        QVERIFY2(event.rest.toInt() >= 7000, qPrintable("the simulator sent only " + event.rest + " bytes"));
}

void tst_jv_Comm::bytesWhileIdleAreDropped()
{
    // Slow enough pacing to babble into a command's sending, and a reply that
    // still starts after the link listens.
    QVERIFY2(startLink({QStringLiteral("--fast"), QStringLiteral("--reply-delay"), QStringLiteral("400")}),
             qPrintable(startError));
    comm->setIntervals(200, 2 * fastSilenceMs);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The simulator is told to write its registers to files, which gives the content check at the
    // end something independent of the link to compare with.
    QVERIFY(sim->control(QStringLiteral("export ") + folder.path()));
    ModalCatcher catcher;
    comm->getNVdata(2, 1);
    QTRY_VERIFY2_WITH_TIMEOUT(replies->names.size() == 1, qPrintable(seen()), 20000);

    // No command outstanding.
    QVERIFY(sim->control(QStringLiteral("babble 5000")));
    QTest::qWait(3 * fastSilenceMs);
    // The babble must neither be added to the reply just delivered nor be handed out as a new one.
    QCOMPARE(replies->names.size(), 1);
    QCOMPARE(catcher.seen(), 0);

    // While the next command's bytes are still being written.
    sim->clearLog();
    // This returns before the command is out, because its bytes are sent one by one 200 ms apart;
    // the babble on the next line therefore falls in the middle of them.
    comm->getNVdata(3, 1);
    QVERIFY(sim->control(QStringLiteral("babble 5000")));
    // Guards the test itself: had the command been complete already, the babble would have come at
    // a different stage and the case would not be covered.
    QVERIFY2(sim->events(QStringLiteral("CMD")).isEmpty(), "the command was complete before the babble");

    // The retrieval gets its own reply and nothing of the babble.
    QTRY_VERIFY2_WITH_TIMEOUT(replies->names.size() == 2, qPrintable(seen()), 20000);
    QCOMPARE(replies->names.at(1), QStringLiteral("NV Slot: 3"));
    const QList<SimulatorProcess::Event> sent = sim->events(QStringLiteral("TXEND"));
    QCOMPARE(sent.size(), 1);
    // The sizes must match exactly, as a single byte of babble taken in would make the reply
    // longer than what the simulator sent.
    QCOMPARE(replies->replies.at(1).size(), sent.first().rest.toInt());
    const QByteArray file = linktest::exportedFile(folder.path(), QStringLiteral("nv"), 3);
    QVERIFY2(!file.isEmpty(), "the simulator exported no file for NV 3");
    // The exported file goes on after the reply with a <Title> part, so only the text before it is
    // compared, with white space at the ends left out.
    QCOMPARE(recordcodec::normaliseReply(replies->replies.at(1)).trimmed(),
             file.left(file.indexOf("<Title>")).trimmed());
    QCOMPARE(catcher.seen(), 0);
}

void tst_jv_Comm::newBatchAbandonsCommandUnderWay()
{
    QVERIFY2(startLink(), qPrintable(startError));
    QVERIFY(sim->control(QStringLiteral("fault nv 1 silent")));
    ModalCatcher catcher;

    comm->getNVdata(1, 3);
    // Waits until the simulator has the whole command, so that register 1 is truly outstanding and
    // just 2 and 3 are queued when the next batch arrives.
    QVERIFY2(sim->waitForLine(QStringLiteral("CMD NV 1")) >= 0, qPrintable(seen()));
    QCOMPARE(comm->queuedRegisters(), registers({2, 3}));

    comm->getVolData(5, 2);
    // Register 2 is commanded at once, with the new batch's memory type. This
    // is how the link is meant to work, not an accident of the code: its
    // queue holds register numbers only, and every command is read from the
    // memory the technician chose last, so what the window shows always
    // comes from the memory of the latest request, named "V Slot: N".
    QCOMPARE(comm->queuedRegisters(), registers({3, 5, 6}));

    QTRY_VERIFY2_WITH_TIMEOUT(replies->names.size() == 4, qPrintable(seen()), 20000);
    // Register 1 is given up without a reply or a message, while 2 and 3, asked for as
    // non-volatile, are delivered under volatile names.
    QCOMPARE(replies->names, QStringList({"V Slot: 2", "V Slot: 3", "V Slot: 5", "V Slot: 6"}));
    // Long enough for a late retry of register 1 to appear in the log if the old wait were still
    // running.
    QTest::qWait(2 * fastSilenceMs);
    QCOMPARE(sim->commandList(), QStringLiteral("NV 1, VOL 2, VOL 3, VOL 5, VOL 6"));
    QVERIFY2(comm->queuedRegisters().isEmpty(), "registers are left in the queue");
    QCOMPARE(catcher.seen(), 0);
}

void tst_jv_Comm::clearDuringBatchKeepsQueue()
{
    QVERIFY2(startLink(), qPrintable(startError));
    QVERIFY(sim->control(QStringLiteral("fault nv 1 silent")));
    QList<int> states;
    ModalCatcher catcher(linktest::acceptNotingState(comm.get(), &states));

    comm->getNVdata(1, 3);
    QVERIFY2(sim->waitForLine(QStringLiteral("CMD NV 1")) >= 0, qPrintable(seen()));
    const QList<quint8> queued = comm->queuedRegisters();
    QCOMPARE(queued, registers({2, 3}));

    // The clear takes the place of the command under way: register 1 is neither retried nor
    // reported, and the queue is left alone.
    comm->clearJVData();
    QCOMPARE(comm->queuedRegisters(), queued);
    QVERIFY2(catcher.waitFor(1, 20000), qPrintable("no message; " + seen()));
    QCOMPARE(catcher.texts, QStringList({"Memory Cleared"}));
    QCOMPARE(states, QList<int>({jv_Comm::Idle}));

    // The queued registers wait for the next batch.
    QTest::qWait(3 * fastSilenceMs);
    QCOMPARE(sim->commandList(), QStringLiteral("NV 1, CLR"));
    QCOMPARE(comm->queuedRegisters(), queued);
    QVERIFY2(replies->names.isEmpty(), qPrintable(seen()));

    // The new register joins the end of the queue, so 2 and 3 from the interrupted batch are
    // fetched first and three replies arrive for a request of one.
    comm->getNVdata(7, 1);
    QTRY_VERIFY2_WITH_TIMEOUT(replies->names.size() == 3, qPrintable(seen()), 20000);
    QCOMPARE(replies->names, QStringList({"NV Slot: 2", "NV Slot: 3", "NV Slot: 7"}));
    QCOMPARE(sim->commandList(), QStringLiteral("NV 1, CLR, NV 2, NV 3, NV 7"));
}

void tst_jv_Comm::clearOutcome_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("text");

    QTest::newRow("CLR OK") << "ok" << "Memory Cleared";
    // A reply that only begins like the right one is a failure, the same as no reply.
    QTest::newRow("only C") << "c" << "Error Clearing Jorvel Memory";
    QTest::newRow("no reply") << "none" << "Error Clearing Jorvel Memory";
}

void tst_jv_Comm::clearOutcome()
{
    QFETCH(QString, fault);
    QFETCH(QString, text);
    QVERIFY2(startLink(), qPrintable(startError));
    QVERIFY(sim->control(QStringLiteral("clearfault ") + fault));
    QList<int> states;
    ModalCatcher catcher(linktest::acceptNotingState(comm.get(), &states));

    comm->clearJVData();

    QVERIFY2(catcher.waitFor(1, 20000), qPrintable("no message; " + seen()));
    QCOMPARE(catcher.texts, QStringList({text}));
    QCOMPARE(states, QList<int>({jv_Comm::Idle}));
    QStringList bytes;
    for (const SimulatorProcess::WireByte &b : sim->receivedBytes())
        bytes << QString::number(b.value, 16);
    // On the wire a clear is the letters C, L and R followed by a zero byte. The log keeps each
    // byte, so an extra or missing one would show here.
    QCOMPARE(bytes, QStringList({"43", "4c", "52", "0"}));
    // A clear is never repeated.
    QTest::qWait(3 * fastSilenceMs);
    QCOMPARE(sim->commandList(), QStringLiteral("CLR"));
    QCOMPARE(catcher.seen(), 1);
}

// Without a port name a clear differs from a fetch: it does not ask for a port but runs through
// its normal wait and then reports that clearing failed.
void tst_jv_Comm::clearWithoutPortNameFailsAfterWait()
{
    QVERIFY2(startLink(linktest::fastSimulatorOptions(), false), qPrintable(startError));
    QList<int> states;
    ModalCatcher catcher(linktest::acceptNotingState(comm.get(), &states));
    QElapsedTimer clock;
    // Started before the call, so that the time spent sending is counted too.
    clock.start();

    comm->clearJVData();

    QVERIFY2(catcher.waitFor(1, 20000), "no message");
    const qint64 waited = clock.elapsed();
    QCOMPARE(catcher.texts, QStringList({"Error Clearing Jorvel Memory"}));
    QCOMPARE(states, QList<int>({jv_Comm::Idle}));
    // Four byte intervals and the silence; a coarse timer may fire a little early.
    const qint64 least = (4 * fastByteMs + fastSilenceMs) * 9 / 10;
    QVERIFY2(waited >= least, qPrintable(QStringLiteral("shown after %1 ms, before the silence of %2 ms")
                                             .arg(waited).arg(least)));
    QVERIFY2(sim->receivedBytes().isEmpty(), qPrintable(seen()));
}

void tst_jv_Comm::noPortName_data()
{
    // Each row names one of the four ways to ask for registers: either memory, with a count or for
    // a single register.
    QTest::addColumn<QString>("call");
    QTest::newRow("non-volatile batch") << "nv batch";
    QTest::newRow("volatile batch") << "vol batch";
    QTest::newRow("non-volatile register") << "nv single";
    QTest::newRow("volatile register") << "vol single";
}

void tst_jv_Comm::noPortName()
{
    QFETCH(QString, call);
    QVERIFY2(startLink(linktest::fastSimulatorOptions(), false), qPrintable(startError));
    QList<int> states;
    ModalCatcher catcher(linktest::acceptNotingState(comm.get(), &states));

    // With a count of 2 the calls ask for registers 3 and 4; the overloads with one argument ask
    // for register 3 only.
    if (call == QLatin1String("nv batch"))
        comm->getNVdata(3, 2);
    else if (call == QLatin1String("vol batch"))
        comm->getVolData(3, 2);
    else if (call == QLatin1String("nv single"))
        comm->getNVdata(3);
    else
        comm->getVolData(3);

    QVERIFY2(catcher.waitFor(1, 5000), "no message");
    QCOMPARE(catcher.texts, QStringList({"Choose Serial Port"}));
    QCOMPARE(states, QList<int>({jv_Comm::Idle}));
    // The name has to be checked before anything is queued. Registers left behind here would be
    // fetched along with the next batch, since a new batch adds to the queue.
    QVERIFY2(comm->queuedRegisters().isEmpty(), "registers were queued without a port");
    QTest::qWait(3 * fastSilenceMs);
    QVERIFY2(sim->receivedBytes().isEmpty(), qPrintable(seen()));
    QCOMPARE(catcher.seen(), 1);
}

void tst_jv_Comm::noPortNameStillResetsRetries()
{
    QVERIFY2(startLink(), qPrintable(startError));
    QVERIFY(sim->control(QStringLiteral("fault nv 4 silent")));
    ModalCatcher catcher;
    // A real failure comes first, to use up the retries; otherwise the zero checked at the end
    // would prove nothing.
    comm->getNVdata(4, 1);
    QVERIFY2(catcher.waitFor(1, 20000), qPrintable("no message; " + seen()));
    QCOMPARE(comm->retriesUsed(), 3);

    // An empty name puts the link back to having no port chosen.
    comm->presetPortName(QString());
    comm->getNVdata(4, 1);

    QVERIFY2(catcher.waitFor(2, 5000), "no second message");
    QCOMPARE(catcher.texts.at(1), QStringLiteral("Choose Serial Port"));
    // The count is reset although nothing could be sent, so the reset has to come before the check
    // of the port name.
    QCOMPARE(comm->retriesUsed(), 0);
}

void tst_jv_Comm::portVanishingMidReply()
{
    QVERIFY2(startLink(), qPrintable(startError));
    // Long enough for the instrument to be back under the same path before
    // the link tries again.
    comm->setIntervals(fastByteMs, 1000);
    QVERIFY(sim->control(QStringLiteral("fault nv 2 hangup 3000")));
    QList<int> states;
    ModalCatcher catcher(linktest::acceptNotingState(comm.get(), &states));

    comm->getNVdata(2, 1);

    QVERIFY2(catcher.waitFor(1, 30000), qPrintable("no message; " + seen()));
    QCOMPARE(states, QList<int>({jv_Comm::Idle}));
    QVERIFY2(replies->names.isEmpty(), qPrintable(seen()));
    // Every attempt reopens the port and reaches the instrument, which hangs
    // up again after 3000 bytes.
    QCOMPARE(sim->events(QStringLiteral("HANGUP")).size(), 4);
    QCOMPARE(sim->attempts(QStringLiteral("nv"), 2), 4);
    // It says 3000 and not 12000: the bytes of an attempt are dropped before the next one, and are
    // not added up over the four.
    QCOMPARE(catcher.texts, QStringList({"Communication Error: 3000"}));

    // Once the instrument answers properly, retrieving works again.
    QVERIFY(sim->control(QStringLiteral("fault nv 2 none")));
    // The simulator makes a new port after each hang-up. Waiting for the fourth keeps the next
    // request from trying to open a path that is not there yet.
    QTRY_VERIFY2_WITH_TIMEOUT(sim->events(QStringLiteral("NEWPORT")).size() == 4, "the simulator did not come back",
                              10000);
    sim->clearLog();
    comm->getNVdata(2, 1);
    QTRY_VERIFY2_WITH_TIMEOUT(replies->names.size() == 1, qPrintable(seen()), 20000);
    QCOMPARE(replies->names, QStringList({"NV Slot: 2"}));
    const QList<SimulatorProcess::Event> sent = sim->events(QStringLiteral("TXEND"));
    QVERIFY2(!sent.isEmpty(), "the simulator logged no reply");
    // The last entry is taken because the reply that got through is the latest one sent.
    QCOMPARE(replies->replies.first().size(), sent.last().rest.toInt());
    QCOMPARE(catcher.seen(), 1);
}

void tst_jv_Comm::leftoverLinkReachesNoOtherInstrument()
{
    // A link keeps its port name after its instrument has gone, and opens it
    // again for every command. The system hands a freed pseudo-terminal
    // number to the next one made, in this process or in a test beside it,
    // so a name that led to a number would now lead to another instrument.
    QVERIFY2(startLink(), qPrintable(startError));
    // Both names are read while the simulator is running, as they are needed after it has stopped.
    const QString name = sim->portPath();
    const QString device = sim->devicePath();
    sim->stop();
    // exists() follows links and is false for one that leads nowhere, so isSymLink() is asked as
    // well to find a link left behind.
    QVERIFY2(!QFileInfo(name).exists() && !QFileInfo(name).isSymLink(),
             qPrintable(name + " outlived its instrument"));
    QString why;
    // Kept in a variable of its own, so the link under test is not replaced and still holds the
    // name of the first instrument.
    const std::unique_ptr<SimulatorProcess> next = linktest::startSimulator(linktest::fastSimulatorOptions(), &why);
    QVERIFY2(next, qPrintable(why));
    qInfo("the ended instrument was on %s, the next one is on %s", qPrintable(device), qPrintable(next->devicePath()));
    ModalCatcher catcher;

    comm->getNVdata(4, 1);

    // The name leads nowhere now, and the link says so instead of trying.
    QVERIFY2(catcher.waitFor(1, 20000), "no message");
    QCOMPARE(catcher.texts, QStringList({"Unable to Open Serial Port"}));
    // The smaller text under the message begins with the port name, which shows that the link
    // tried the old name and no other.
    QVERIFY2(catcher.informativeTexts.first().startsWith(name + QStringLiteral(": ")),
             qPrintable(catcher.informativeTexts.first()));
    QTest::qWait(3 * fastSilenceMs);
    // A port that cannot be opened is reported once. It is not retried, unlike a missing reply.
    QCOMPARE(catcher.seen(), 1);
    QVERIFY2(next->receivedBytes().isEmpty(), qPrintable("the next instrument was reached: "
                                                         + next->commandList()));
}

void tst_jv_Comm::unopenablePortIsReported()
{
    QVERIFY2(startLink(linktest::fastSimulatorOptions(), false), qPrintable(startError));
    QList<int> states;
    ModalCatcher catcher(linktest::acceptNotingState(comm.get(), &states));
    // The link takes its port from a menu action and uses the action's text as the path, so the
    // text must be the full device path.
    QAction missing(QStringLiteral("/nonexistent/ttyJV0"));

    comm->setPortName(&missing);

    QVERIFY2(catcher.waitFor(1, 5000), "no message");
    QCOMPARE(catcher.texts, QStringList({"Unable to Open Serial Port"}));
    QCOMPARE(states, QList<int>({jv_Comm::Idle}));
    // The picked name is kept even though opening it failed.
    QCOMPARE(comm->portName(), missing.text());
}

void tst_jv_Comm::pickedPortIsOpened()
{
    QVERIFY2(startLink(linktest::fastSimulatorOptions(), false), qPrintable(startError));
    ModalCatcher catcher;
    QAction port(sim->portPath());

    comm->setPortName(&port);
    // A failed opening would show its message from the event loop, so the loop gets a moment to
    // run before the count is checked.
    QTest::qWait(50);
    QCOMPARE(catcher.seen(), 0);

    // The port stays open on its device under a new name, so the next command
    // still reaches the instrument: the pick itself opened it.
    comm->presetPortName(QStringLiteral("/nonexistent/ttyJV0"));
    comm->getNVdata(3, 1);
    QTRY_VERIFY2_WITH_TIMEOUT(replies->names.size() == 1, qPrintable(seen()), 20000);
    QCOMPARE(replies->names, QStringList({"NV Slot: 3"}));
    QCOMPARE(catcher.seen(), 0);
}

QTEST_MAIN(tst_jv_Comm)
#include "tst_jv_comm.moc"
