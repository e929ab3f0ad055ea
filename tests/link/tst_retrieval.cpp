/*
 * Runs the retrieve and clear commands of a main window against a simulator process, then compares
 * the boxes that opened, the bytes the simulator received and the records on the plot with what
 * was asked for. Tests that need the link call startLink(), which starts the simulator and gives
 * the window its port. The modal handler has to be installed before the action is triggered, since
 * the dialog opens during that call. The window is local to each test and the simulator belongs to
 * the test object, so cleanup() stops the simulator after the window is gone.
 */
#include "commandframing.h"
#include "jv_comm.h"
#include "jv_cursors.h"
#include "jv_data.h"
#include "jv_mainwindow.h"
#include "jvdataset.h"
#include "jvdfile.h"
#include "linkhelpers.h"
#include "modalcatcher.h"
#include "plottest.h"
#include "recordcodec.h"
#include "simulatorprocess.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

using linktest::DialogView;
using linktest::fastSilenceMs;

namespace {

/// Answers the retrieval dialog with a choice and accepts message boxes.
class WindowDriver
{
public:
    /// `how` is "get", "cancel", "escape" or "close".
    WindowDriver(int memIndex, int reg, int length, const QString &how = QStringLiteral("get"))
        : catcher([=](QWidget *modal) {
              // The capture by [=] also takes `this`, which is how the handler reaches dialogs, so
              // a driver must stay where it was built and not be copied or moved. A modal without
              // the retrieval dialog's controls is accepted if it is a message box and closed
              // otherwise, so that it does not block the test.
              DialogView view(modal);
              if (!view.complete()) {
                  if (auto *box = qobject_cast<QMessageBox *>(modal))
                      box->accept();
                  else
                      modal->close();
                  // Leaving here keeps dialogs a count of retrieval dialogs alone. In
                  // noPortAtAll() the catcher sees two modals, the dialog and a message, while
                  // dialogs stays at 1.
                  return;
              }
              ++dialogs;
              // The choices are entered for every value of `how`, so a cancelled dialog has the
              // same contents as one that is sent.
              view.memType->setCurrentIndex(memIndex);
              view.registerBox->setValue(reg);
              view.lengthBox->setValue(length);
              if (how == QLatin1String("get"))
                  view.getData->click();
              else if (how == QLatin1String("cancel"))
                  view.cancel->click();
              else if (how == QLatin1String("escape"))
                  QTest::keyClick(view.dialog, Qt::Key_Escape);
              else
                  view.dialog->close();
          })
    {
    }

    // Declared before catcher because members are built in this order and destroyed in reverse:
    // the count exists for as long as the handler that increments it.
    int dialogs = 0;
    ModalCatcher catcher;
};

QAction *action(JV_MainWindow &window, const char *name)
{
    // The name has to be the object name of an action in the window. findChild() gives null for
    // any other name, and the tests trigger the result directly.
    return window.findChild<QAction *>(QLatin1String(name));
}

QString names(const jvDataSet *set)
{
    // The names come in the order of the records, so comparing the joined string checks order as
    // well as content. Two records give "NV Slot: 3, NV Slot: 4"; an empty set gives an empty
    // string.
    QStringList list;
    for (const jv_data *record : set->records())
        list << record->checkBox()->text();
    return list.join(QLatin1String(", "));
}

QByteArray wireBytes(const SimulatorProcess &sim)
{
    QByteArray bytes;
    for (const SimulatorProcess::WireByte &b : sim.receivedBytes())
        bytes.append(char(b.value));
    return bytes;
}

// answerClearQuestion() recognises the question by this exact text. With any other wording the box
// would go to the accepting handler instead and the question's count would stay at 0.
const char clearQuestion[] = "Clear all waveforms stored in the instrument?";

/// What the question before a clear showed.
struct QuestionSeen
{
    int count = 0;
    QString informativeText;
    bool parentIsWindow = false;
    QStringList buttons;
    QString defaultButton;
    QString escapeButton;
};

/// Answers the question before a clear as `how` says ("clear", "cancel",
/// "escape", "return" or "close") and notes what it showed; every other box
/// is accepted with the link's state noted.
ModalCatcher::Handler answerClearQuestion(JV_MainWindow *window, const QString &how, QuestionSeen *seen,
                                          QList<int> *states)
{
    // This handler adds the link's state to states for each box other than the question. A list
    // holding a single Idle therefore means that one outcome box came, and that the link had
    // finished by then.
    const ModalCatcher::Handler others = linktest::acceptNotingState(window->getComm(), states);
    // The pointers are copied into the handler, so window, seen and states must outlive the
    // catcher that holds it. The tests declare them before the catcher, and locals are destroyed
    // in reverse order.
    return [=](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box || box->text() != QLatin1String(clearQuestion)) {
            others(modal);
            return;
        }
        ++seen->count;
        seen->informativeText = box->informativeText();
        seen->parentIsWindow = box->parentWidget() == window;
        // The platform words the standard Cancel button; it is named by its role.
        const auto name = [box](QAbstractButton *button) {
            if (!button)
                return QString();
            return box->standardButton(button) == QMessageBox::Cancel ? QStringLiteral("<Cancel>")
                                                                      : button->text();
        };
        // Both stay null when the box has no such button. The matching condition below is then
        // false, the chain runs on to box->close(), and the test fails on its checks instead of
        // clicking through a null pointer.
        QAbstractButton *clear = nullptr;
        QAbstractButton *cancel = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            seen->buttons << name(button);
            if (button->text() == QLatin1String("Clear"))
                clear = button;
            else if (box->standardButton(button) == QMessageBox::Cancel)
                cancel = button;
        }
        // Sorting makes the comparison independent of the order in which the box returns its
        // buttons. "<" sorts before the letters, so the expected list is "<Cancel>", "Clear".
        seen->buttons.sort();
        // The default and escape buttons are read before the click or key press below, because
        // that answer ends the box.
        seen->defaultButton = name(box->defaultButton());
        seen->escapeButton = name(box->escapeButton());
        if (how == QLatin1String("clear") && clear)
            QTest::mouseClick(clear, Qt::LeftButton);
        else if (how == QLatin1String("cancel") && cancel)
            QTest::mouseClick(cancel, Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (how == QLatin1String("return"))
            QTest::keyClick(box, Qt::Key_Return);
        else
            box->close();
        // A box still open here would hang the test; close it so the test fails instead.
        if (box->isVisible())
            box->done(-1);
    };
}

} // namespace

/// Retrieving waveforms and clearing the memory through the main window's
/// commands, with the simulated instrument on the one port there is.
class tst_Retrieval : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void retrieve_data();
    void retrieve();
    void closingTheDialogSendsNothing_data();
    void closingTheDialogSendsNothing();
    void noPortAtAll();
    void clearMemory_data();
    void clearMemory();
    void clearAsksFirst_data();
    void clearAsksFirst();
    void busyPointer_data();
    void busyPointer();
    void plotWorksWhileBusy();
    void ninthWaveformNamed_data();
    void ninthWaveformNamed();

private:
    bool startLink(JV_MainWindow &window);

    std::unique_ptr<SimulatorProcess> sim;
    QString startError;
};

void tst_Retrieval::initTestCase()
{
#ifndef JVSIM_BINARY
    // A QSKIP in initTestCase() skips all the test functions of the class, so none of them tries
    // to start a simulator that was not built.
    QSKIP("the instrument simulator is not built on this platform");
#endif
}

void tst_Retrieval::cleanup()
{
    // Runs after each row, when the test function has returned and its local window is destroyed.
    // The link is thus gone before the process at the other end of its port.
    sim.reset();
}

bool tst_Retrieval::startLink(JV_MainWindow &window)
{
    // On failure this returns false and leaves the reason to startError. A QVERIFY in here would
    // leave only this helper and let the test run on without a simulator, so the callers do the
    // checking.
    sim = linktest::startSimulator(linktest::fastSimulatorOptions(), &startError);
    if (!sim)
        return false;
    // The waits in the tests are multiples of the same fastSilenceMs that the link is given here.
    // Changing one without the other could make a wait too short to notice a late command or
    // message.
    window.getComm()->setIntervals(linktest::fastByteMs, fastSilenceMs);
    // The only port there is: preset, opened by the first command.
    window.fillPortMenu({sim->portPath()});
    return true;
}

void tst_Retrieval::retrieve_data()
{
    QTest::addColumn<int>("memIndex");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("bank");
    QTest::addColumn<bool>("exported");
    QTest::addColumn<QStringList>("expectedNames");
    QTest::addColumn<bool>("translated");

    // Memory index 0 selects the non-volatile memory and 1 the volatile one. A length of 3 from
    // register 3 covers registers 3, 4 and 5, hence the three names.
    QTest::newRow("non-volatile 3, three waveforms")
        << 0 << 3 << 3 << "nv" << true << QStringList({"NV Slot: 3", "NV Slot: 4", "NV Slot: 5"}) << false;
    QTest::newRow("non-volatile 3, two waveforms")
        << 0 << 3 << 2 << "nv" << true << QStringList({"NV Slot: 3", "NV Slot: 4"}) << false;
    QTest::newRow("volatile 6") << 1 << 6 << 1 << "vol" << true << QStringList({"V Slot: 6"}) << false;
    QTest::newRow("volatile 7, two waveforms")
        << 1 << 7 << 2 << "vol" << true << QStringList({"V Slot: 7", "V Slot: 8"}) << false;
    // The instrument's filler registers are not exported.
    QTest::newRow("non-volatile 255") << 0 << 255 << 1 << "nv" << false << QStringList({"NV Slot: 255"}) << false;
    // The memory names shown in another language still fetch from the memory chosen.
    QTest::newRow("translated, non-volatile 3")
        << 0 << 3 << 2 << "nv" << true << QStringList({"NV Slot: 3", "NV Slot: 4"}) << true;
    QTest::newRow("translated, volatile 6") << 1 << 6 << 1 << "vol" << true << QStringList({"V Slot: 6"}) << true;
}

void tst_Retrieval::retrieve()
{
    QFETCH(int, memIndex);
    QFETCH(int, reg);
    QFETCH(int, length);
    QFETCH(QString, bank);
    QFETCH(bool, exported);
    QFETCH(QStringList, expectedNames);
    QFETCH(bool, translated);
    // Built before the window and, being declared first, destroyed after it, so the translated
    // names are in force for the window's whole life. In the other rows the optional stays empty
    // and nothing is translated.
    std::optional<linktest::TranslatedMemoryNames> translation;
    if (translated)
        translation.emplace();

    JV_MainWindow window;
    QVERIFY2(startLink(window), qPrintable(startError));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The simulator writes its stored records to this folder. They are the reference for the
    // comparison below and do not pass through the link under test.
    QVERIFY(sim->control(QStringLiteral("export ") + folder.path()));
    WindowDriver driver(memIndex, reg, length);
    jvDataSet *set = window.getDataSet();

    action(window, "actionRetrieve_Waveform_from_JV")->trigger();

    QCOMPARE(driver.dialogs, 1);
    // The records arrive while the event loop runs, so the test polls for up to 20 seconds. On a
    // timeout the message lists the records that did arrive.
    QTRY_VERIFY2_WITH_TIMEOUT(set->records().size() == length, qPrintable("records: " + names(set)), 20000);
    QCOMPARE(names(set), expectedNames.join(QLatin1String(", ")));
    // Reaching the expected size does not show that the retrieval stopped there. Two more silence
    // periods give a surplus record or a late message box time to appear before both are checked.
    QTest::qWait(2 * fastSilenceMs);
    QCOMPARE(set->records().size(), length);
    QCOMPARE(driver.catcher.texts, QStringList());

    // Exactly the commands for these registers went over the wire, in order.
    QByteArray expectedWire;
    QStringList expectedCommands;
    // The expected traffic is built from the request. Memory index 0, register 3 and length 2 give
    // "NV 3, NV 4" and the bytes of those two commands. The cast to quint8 holds because no row
    // goes past register 255; 256 would wrap to 0.
    const auto kind = memIndex == 0 ? commandframing::ReadNV : commandframing::ReadVol;
    for (int i = 0; i < length; ++i) {
        expectedWire += commandframing::command(kind, quint8(reg + i));
        expectedCommands << (memIndex == 0 ? QStringLiteral("NV %1") : QStringLiteral("VOL %1")).arg(reg + i);
    }
    // The list shows the commands as the simulator read them. The raw bytes are compared too,
    // which rules out anything sent besides them.
    QCOMPARE(sim->commandList(), expectedCommands.join(QLatin1String(", ")));
    QCOMPARE(wireBytes(*sim).toHex(' '), expectedWire.toHex(' '));

    const QList<QColor> colours = {QColor(Qt::red), QColor(Qt::blue), QColor(Qt::green)};
    for (int i = 0; i < length; ++i) {
        const jv_data *record = set->records().at(i);
        if (i < colours.size())
            QCOMPARE(record->penColor(), colours.at(i));
        // Register 255 has no exported file, so there is nothing to compare its contents with. Its
        // name, colour and wire traffic are still checked.
        if (!exported)
            continue;
        const QByteArray file = linktest::exportedFile(folder.path(), bank, reg + i);
        QVERIFY2(!file.isEmpty(), qPrintable(QStringLiteral("no exported file for %1 %2").arg(bank).arg(reg + i)));
        const QByteArray stored = jvdfile::parse(file).rawText;
        // Trimming both sides ignores whitespace around the record text, while everything inside
        // it has to match.
        QCOMPARE(record->recordText().trimmed(), stored.trimmed());
        const recordcodec::DecodedRecord expected = recordcodec::decodeRecord(stored);
        QCOMPARE(record->storedCursor1(), expected.cursor1);
        QCOMPARE(record->storedCursor2(), expected.cursor2);
        QCOMPARE(int(record->storedFaultType()), int(expected.faultType));
        const QCPGraphDataContainer &trace = *record->trace()->data();
        // The sizes must agree before the loop, which uses the trace's index k on
        // expected.samples. QCOMPARE leaves the function on a mismatch, so at(k) stays in range.
        QCOMPARE(trace.size(), expected.samples.size());
        for (int k = 0; k < trace.size(); ++k) {
            // A sample's key is its index, so sample 0 lies at x = 0 and sample 1 at x = 1. The
            // values are compared without a tolerance.
            if (trace.at(k)->key != k || trace.at(k)->value != expected.samples.at(k))
                QFAIL(qPrintable(QStringLiteral("%1: sample %2 is (%3, %4), the instrument stored %5")
                                     .arg(expectedNames.at(i)).arg(k).arg(trace.at(k)->key)
                                     .arg(trace.at(k)->value).arg(expected.samples.at(k))));
        }
    }

    // The cursors stand where the last waveform has them.
    const jv_data *last = set->records().last();
    JV_Cursors *cursors = window.getCursors();
    QCOMPARE(cursors->cursorLine(0)->point1->key(), double(last->storedCursor1()));
    QCOMPARE(cursors->cursorLine(1)->point1->key(), double(last->storedCursor2()));
    // Guards the check above. If the first and last waveform had the same second cursor, a window
    // that kept the first waveform's cursors would pass as well.
    if (length > 1) {
        QVERIFY2(set->records().first()->storedCursor2() != last->storedCursor2(),
                 "the waveforms share their cursor position, so the last one cannot be told apart");
    }
}

void tst_Retrieval::closingTheDialogSendsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close button") << "close";
}

void tst_Retrieval::closingTheDialogSendsNothing()
{
    QFETCH(QString, how);
    JV_MainWindow window;
    QVERIFY2(startLink(window), qPrintable(startError));
    // The same request, memory 0, register 3 and length 2, is fetched in full by a row of
    // retrieve(). If nothing is sent here, the cause is the way the dialog was left and not the
    // values in it.
    WindowDriver driver(0, 3, 2, how);

    action(window, "actionRetrieve_Waveform_from_JV")->trigger();

    QCOMPARE(driver.dialogs, 1);
    // The absence of traffic cannot be polled for, so the test waits three silence periods. It
    // then looks wherever a request would leave a trace: the received bytes, the link's queue and
    // the plot.
    QTest::qWait(3 * fastSilenceMs);
    QVERIFY2(sim->receivedBytes().isEmpty(), qPrintable("the instrument got " + sim->commandList()));
    QVERIFY2(window.getComm()->queuedRegisters().isEmpty(), "registers were queued");
    QVERIFY2(window.getDataSet()->records().isEmpty(), qPrintable("records: " + names(window.getDataSet())));
    QCOMPARE(driver.catcher.texts, QStringList());
}

void tst_Retrieval::noPortAtAll()
{
    JV_MainWindow window;
    QMenu *menu = window.findChild<QMenu *>(QStringLiteral("menuCommunications_Port"));
    QVERIFY2(menu, "no \"Communications Port\" menu");
    // Replaces the ports the window found by itself with none. This does not take back a port name
    // the link already holds, which is why the name is checked next.
    window.fillPortMenu({});
    if (!window.getComm()->portName().isEmpty())
        QSKIP("this machine has exactly one serial port, which stays named in the link");
    QVERIFY2(menu->actions().isEmpty(), "the port menu is not empty");
    WindowDriver driver(0, 3, 2);

    action(window, "actionRetrieve_Waveform_from_JV")->trigger();

    QCOMPARE(driver.dialogs, 1);
    // Two modals are awaited but one text is expected, because the retrieval dialog counts as seen
    // without adding to texts.
    QVERIFY2(driver.catcher.waitFor(2, 5000), "no message after the dialog");
    QCOMPARE(driver.catcher.texts, QStringList({"Choose Serial Port"}));
    QVERIFY2(window.getComm()->queuedRegisters().isEmpty(), "registers were queued without a port");
}

void tst_Retrieval::clearMemory_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("text");
    // The first value is handed to the simulator's clearfault command in both rows, so success and
    // refusal run through the same test body without a branch.
    QTest::newRow("cleared") << "ok" << "Memory Cleared";
    QTest::newRow("refused") << "c" << "Error Clearing Jorvel Memory";
}

void tst_Retrieval::clearMemory()
{
    QFETCH(QString, fault);
    QFETCH(QString, text);
    JV_MainWindow window;
    QVERIFY2(startLink(window), qPrintable(startError));
    QVERIFY(sim->control(QStringLiteral("clearfault ") + fault));
    QList<int> states;
    QuestionSeen question;
    ModalCatcher catcher(answerClearQuestion(&window, QStringLiteral("clear"), &question, &states));

    action(window, "actionClear_JV_Memory")->trigger();

    // The question, answered with Clear, then the link's outcome and nothing else.
    QVERIFY2(catcher.waitFor(2, 20000), qPrintable("no message; the instrument got " + sim->commandList()));
    // The wait gives a third box time to open. The count must still be 2 afterwards, the question
    // and one outcome.
    QTest::qWait(2 * fastSilenceMs);
    QCOMPARE(catcher.seen(), 2);
    QCOMPARE(catcher.texts, QStringList({clearQuestion, text}));
    QCOMPARE(question.count, 1);
    QCOMPARE(states, QList<int>({jv_Comm::Idle}));
    // The length is given because the command ends in a zero byte. Without it QByteArray would
    // stop at that byte and hold three bytes instead of four.
    QCOMPARE(wireBytes(*sim), QByteArray("CLR\0", 4));
}

void tst_Retrieval::clearAsksFirst_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("cleared");

    QTest::newRow("Clear") << "clear" << true;
    QTest::newRow("Cancel") << "cancel" << false;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("Return takes the default") << "return" << false;
    QTest::newRow("closed") << "close" << false;
}

// The question comes before any byte goes out; only Clear lets the command through.
void tst_Retrieval::clearAsksFirst()
{
    QFETCH(QString, how);
    QFETCH(bool, cleared);
    JV_MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(startLink(window), qPrintable(startError));
    QList<int> states;
    QuestionSeen question;
    ModalCatcher catcher(answerClearQuestion(&window, how, &question, &states));

    action(window, "actionClear_JV_Memory")->trigger();

    // Checked straight after trigger(), so the question has to be asked and answered within that
    // call.
    QCOMPARE(question.count, 1);
    QCOMPARE(question.informativeText,
             QStringLiteral("This cannot be undone. Waveforms on the plot that you have not saved "
                            "will then exist nowhere else."));
    QVERIFY2(question.parentIsWindow, "the question is not parented to the main window");
    QCOMPARE(question.buttons, QStringList({"<Cancel>", "Clear"}));
    QCOMPARE(question.defaultButton, QStringLiteral("<Cancel>"));
    QCOMPARE(question.escapeButton, QStringLiteral("<Cancel>"));

    if (cleared) {
        QVERIFY2(catcher.waitFor(2, 20000), qPrintable("no outcome; the instrument got " + sim->commandList()));
        QCOMPARE(catcher.texts, QStringList({clearQuestion, "Memory Cleared"}));
        QCOMPARE(sim->commandList(), QStringLiteral("CLR"));
        QCOMPARE(wireBytes(*sim), QByteArray("CLR\0", 4));
    } else {
        // Long enough for a command at the link's pace and its reply.
        QTest::qWait(3 * fastSilenceMs);
        QVERIFY2(sim->receivedBytes().isEmpty(), qPrintable("the instrument got " + wireBytes(*sim).toHex(' ')));
        QCOMPARE(catcher.texts, QStringList({clearQuestion}));
        QCOMPARE(window.getComm()->state(), int(jv_Comm::Idle));
    }
}

void tst_Retrieval::busyPointer_data()
{
    QTest::addColumn<QString>("fault");      // on NV 4, or empty
    QTest::addColumn<int>("length");         // of the retrieval from NV 3
    QTest::addColumn<QString>("how");        // the retrieval dialog's answer
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("shapes");  // the window's own pointer, each time it changes

    const int busy = Qt::BusyCursor;
    const int arrow = Qt::ArrowCursor;
    // The list holds changes of shape, not one entry per register. Three registers in a row give a
    // single busy and a single arrow, so a pointer that flickered between them would fail.
    QTest::newRow("success") << "" << 3 << "get" << QStringList() << 3 << QList<int>({busy, arrow});
    // The fault is on NV 4 and the retrieval starts at NV 3. With length 2 the failed register is
    // the last, which leaves one record. With length 3 NV 5 still follows the box, which gives two
    // records and a second busy and arrow pair.
    QTest::newRow("error at the end") << "silent" << 2 << "get" << QStringList({"Communication Error: 0"}) << 1
                                      << QList<int>({busy, arrow});
    // While the box waits for its reader the link does nothing; then it goes on.
    QTest::newRow("error on the way") << "silent" << 3 << "get" << QStringList({"Communication Error: 0"}) << 2
                                      << QList<int>({busy, arrow, busy, arrow});
    QTest::newRow("dialog cancelled") << "" << 3 << "cancel" << QStringList() << 0 << QList<int>();
    QTest::newRow("dialog escaped") << "" << 3 << "escape" << QStringList() << 0 << QList<int>();
}

// The busy pointer over the window while the link works, and the window's own
// pointer back however the retrieval ends.
void tst_Retrieval::busyPointer()
{
    QFETCH(QString, fault);
    QFETCH(int, length);
    QFETCH(QString, how);
    QFETCH(QStringList, boxes);
    QFETCH(int, records);
    QFETCH(QList<int>, shapes);
    JV_MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(startLink(window), qPrintable(startError));
    if (!fault.isEmpty())
        QVERIFY(sim->control(QStringLiteral("fault nv 4 ") + fault));
    // The watch starts before the command, so the first change to the busy pointer is its first
    // entry.
    const linktest::PointerWatch pointer(&window);
    QCustomPlot *plot = window.getPlot();
    QList<int> plotShapesAtData;
    // Sampling the pointer on newData shows that it is busy as each waveform arrives, not merely
    // when the retrieval starts.
    connect(window.getComm(), &jv_Comm::newData, this, [&] { plotShapesAtData << plot->cursor().shape(); });
    QStringList texts;
    QList<int> shapesAtBoxes;
    ModalCatcher catcher([&](QWidget *modal) {
        DialogView view(modal);
        // The retrieval dialog is answered and left out of texts and shapesAtBoxes. Both lists
        // then describe message boxes alone and can be measured against the row's boxes.
        if (view.complete()) {
            view.registerBox->setValue(3);
            view.lengthBox->setValue(length);
            if (how == QLatin1String("get"))
                view.getData->click();
            else if (how == QLatin1String("cancel"))
                view.cancel->click();
            else
                QTest::keyClick(view.dialog, Qt::Key_Escape);
            return;
        }
        texts << modalText(modal);
        // Read before dismiss(), because the link carries on once the box is gone and the pointer
        // may turn busy again.
        shapesAtBoxes << window.cursor().shape();
        dismiss(modal);
    });
    const auto shown = [&pointer] {
        QStringList names;
        for (int shape : pointer.shapes)
            names << QString::number(shape);
        return QStringLiteral("pointer shapes: ") + names.join(QLatin1String(", "));
    };

    action(window, "actionRetrieve_Waveform_from_JV")->trigger();

    // An idle link alone is not enough to stop waiting, as it can also be idle between two
    // stretches of work. The expected number of shape changes has to be reached too. In the
    // cancelled rows that number is 0, and the wait below catches a late change.
    QTRY_VERIFY2_WITH_TIMEOUT(!window.getComm()->isBusy() && pointer.shapes.size() >= shapes.size(),
                              qPrintable(shown()), 30000);
    QTest::qWait(2 * fastSilenceMs);
    QCOMPARE(pointer.shapes, shapes);
    QCOMPARE(texts, boxes);
    QCOMPARE(window.getDataSet()->records().size(), records);
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    // Over the plot as well, which has no pointer of its own.
    QCOMPARE(plotShapesAtData.size(), records);
    QVERIFY2(plotShapesAtData.count(int(Qt::BusyCursor)) == records, "a waveform came without the busy pointer");
    QCOMPARE(plot->cursor().shape(), Qt::ArrowCursor);
    // A box waits for its reader with the window's own pointer back.
    QCOMPARE(shapesAtBoxes.size(), boxes.size());
    QVERIFY2(shapesAtBoxes.count(int(Qt::ArrowCursor)) == boxes.size(), "a box came under the busy pointer");
}

// The busy pointer does not stand in the way: a click on the plot places the
// first cursor line while the link waits for a reply.
void tst_Retrieval::plotWorksWhileBusy()
{
    JV_MainWindow window;
    QCustomPlot *plot = window.getPlot();
    QVERIFY(plottest::showLaidOut(&window, plot));
    QVERIFY2(startLink(window), qPrintable(startError));
    // A register that stays silent keeps the link waiting for a reply, which leaves time to click
    // on the plot.
    QVERIFY(sim->control(QStringLiteral("fault nv 3 silent")));
    WindowDriver driver(0, 3, 1);
    action(window, "actionRetrieve_Waveform_from_JV")->trigger();
    // Waits until the simulator has read the command, so that the click falls in the wait for the
    // reply and not before the retrieval has begun.
    QVERIFY2(sim->waitForLine(QStringLiteral("CMD NV 3")) >= 0, qPrintable(sim->commandList()));
    QVERIFY2(window.getComm()->isBusy(), "the link is not working");
    QCOMPARE(plot->cursor().shape(), Qt::BusyCursor);
    const QPoint spot = plottest::emptySpot(plot);

    plottest::click(plot, Qt::LeftButton, spot);

    QCOMPARE(plottest::cursorX(window.getCursors(), 0), plottest::xAt(plot, spot.x()));
    // Checked a second time because the wait for the reply could have run out in the meantime. The
    // click would then show nothing about a busy link.
    QVERIFY2(window.getComm()->isBusy(), "the retrieval ended before the click was checked");
    QVERIFY2(driver.catcher.waitFor(2, 20000), "no message after the retrieval");
    QCOMPARE(driver.catcher.texts, QStringList({"Communication Error: 0"}));
    QCOMPARE(plot->cursor().shape(), Qt::ArrowCursor);
}

void tst_Retrieval::ninthWaveformNamed_data()
{
    QTest::addColumn<int>("onPlot");    // waveforms on the plot before the retrieval
    QTest::addColumn<int>("length");    // volatile registers from 1
    QTest::addColumn<QString>("message");

    // Three waveforms leave five of the eight places free, so V Slot: 1 to 5 fit and the sixth is
    // named.
    QTest::newRow("the sixth of six, three on the plot")
        << 3 << 6
        << "The plot holds eight waveforms, so V Slot: 6 was not added. Remove a waveform from the plot and "
           "retrieve it again.";
    // Seven waveforms leave one place, which V Slot: 1 takes. The other three are named together
    // in the plural form of the message.
    QTest::newRow("the last three of four, seven on the plot")
        << 7 << 4
        << "The plot holds eight waveforms, so these were not added: V Slot: 2, V Slot: 3, V Slot: 4. Remove "
           "waveforms from the plot and retrieve them again.";
    // Two and six make exactly eight, the largest number for which no message may appear.
    QTest::newRow("all fit") << 2 << 6 << "";
}

// Waveforms that arrive while the plot holds eight are fetched and not added;
// once the batch is over one message names them, so they can be fetched again.
void tst_Retrieval::ninthWaveformNamed()
{
    QFETCH(int, onPlot);
    QFETCH(int, length);
    QFETCH(QString, message);
    JV_MainWindow window;
    QVERIFY2(startLink(window), qPrintable(startError));
    // These waveforms are put on the plot without a command, so the simulator's list holds the
    // retrieval alone. The levels run from 5000 to 35000 for seven waveforms and stay within
    // quint16. Names from NV Slot: 100 cannot be mistaken for the V Slot names retrieved later.
    for (int i = 0; i < onPlot; ++i)
        QVERIFY(plottest::addReply(&window, fixtures::flat(quint16(5000 * (i + 1))),
                                   QStringLiteral("NV Slot: %1").arg(100 + i)));
    QStringList commandsAtMessage;
    QList<bool> busyAtMessage;
    int dialogs = 0;
    ModalCatcher catcher([&](QWidget *modal) {
        DialogView view(modal);
        if (view.complete()) {
            ++dialogs;
            view.memType->setCurrentIndex(1);
            view.registerBox->setValue(1);
            view.lengthBox->setValue(length);
            view.getData->click();
            return;
        }
        // Noted while the message is open. Read later, the command list would be complete and the
        // link idle even if the message had come in the middle of the batch.
        commandsAtMessage << sim->commandList();
        busyAtMessage << window.getComm()->isBusy();
        dismiss(modal);
    });
    jvDataSet *set = window.getDataSet();

    action(window, "actionRetrieve_Waveform_from_JV")->trigger();

    QCOMPARE(dialogs, 1);
    // Commands are expected for all the registers, including those whose waveforms do not fit: a
    // full plot does not cut the batch short.
    QStringList everyCommand;
    for (int r = 1; r <= length; ++r)
        everyCommand << QStringLiteral("VOL %1").arg(r);
    QTRY_VERIFY_WITH_TIMEOUT(sim->commandList() == everyCommand.join(QLatin1String(", ")), 20000);
    // The last command reaches the simulator before its reply is handled, so a complete command
    // list does not yet mean that the batch is over.
    QTRY_VERIFY_WITH_TIMEOUT(!window.getComm()->isBusy(), 10000);
    QTest::qWait(2 * fastSilenceMs);
    QCOMPARE(set->records().size(), qMin(8, onPlot + length));
    QCOMPARE(catcher.texts, message.isEmpty() ? QStringList() : QStringList({message}));
    if (!message.isEmpty()) {
        // Said after the whole batch, with the link at rest.
        QCOMPARE(commandsAtMessage, QStringList({everyCommand.join(QLatin1String(", "))}));
        QCOMPARE(busyAtMessage, QList<bool>({false}));
    }
}

QTEST_MAIN(tst_Retrieval)
#include "tst_retrieval.moc"
