// The question before the window closes while waveforms retrieved from the
// simulated instrument are in no file: its form, each answer, and when it is
// not asked at all.
#include "jv_comm.h"
#include "jv_data.h"
#include "jv_mainwindow.h"
#include "jvdataset.h"
#include "jvdfile.h"
#include "linkhelpers.h"
#include "modalcatcher.h"
#include "plottest.h"
#include "samplefiles.h"
#include "simulatorprocess.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

// Common to the wordings for one and for several waveforms; answers() tells the question from
// other boxes by it.
const char questionStart[] = "Quit without saving";

// Null when the window has no action of that name; the callers use the result unchecked.
QAction *action(JV_MainWindow &window, const char *name)
{
    return window.findChild<QAction *>(QLatin1String(name));
}

// Directories are left out, so the folder named Cable-2.jvd that blocks a save in answers() does
// not count as a saved file.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

/// What the question showed.
struct QuestionSeen
{
    // One entry for each time the question came, so the size also tells how often it was asked.
    QStringList texts;
    bool parentIsWindow = false;
    QStringList buttons;
    QString defaultButton;
    QString escapeButton;
};

} // namespace

// Every data row gets its own simulator and window from init(), so no waveform or saved state
// carries over from one row to the next. The private helpers work the window through its menus and
// dialogs as a user would, each with a ModalCatcher in place before the action is triggered, since
// the action does not return until its dialog is closed.
class tst_ExitQuestion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void answers_data();
    void answers();
    void whenItAsks_data();
    void whenItAsks();

private:
    /// Retrieves `count` waveforms from non-volatile register `reg` on
    /// through the menu and the retrieval dialog, and waits for them.
    bool retrieve(JV_MainWindow &window, int reg, int count);
    /// Chooses "Save All Waveforms" and answers its folder dialog with
    /// `folder`; false when no folder dialog came.
    bool saveAll(JV_MainWindow &window, const QString &folder);
    /// Saves a record through its menu's "Save Waveform Data" as `path`;
    /// false when there is no such entry or no file dialog came.
    bool saveFromMenu(jv_data *record, const QString &path);

    std::unique_ptr<SimulatorProcess> sim;
    std::unique_ptr<JV_MainWindow> window;
    QString startError;
};

void tst_ExitQuestion::initTestCase()
{
#ifndef JVSIM_BINARY
    // A skip in initTestCase() skips all the test functions, so init() is not reached without a
    // simulator.
    QSKIP("the instrument simulator is not built on this platform");
#endif
}

void tst_ExitQuestion::init()
{
    sim = linktest::startSimulator(linktest::fastSimulatorOptions(), &startError);
    QVERIFY2(sim, qPrintable(startError));
    window = std::make_unique<JV_MainWindow>();
    // Goes with the simulator's fast options: its reply delay must stay below this silence time,
    // or the link would give up before the answer.
    window->getComm()->setIntervals(linktest::fastByteMs, linktest::fastSilenceMs);
    window->fillPortMenu({sim->portPath()});
    window->show();
    // The window has to be really shown: answers() closes it through its window handle, and both
    // tests read isVisible() to tell whether it closed.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The title becomes the stem of the names Save All gives, Cable-1.jvd and so on, and is read
    // back from the files in answers().
    window->findChild<QLineEdit *>(QStringLiteral("plotTitle"))->setText(QStringLiteral("Cable"));
}

void tst_ExitQuestion::cleanup()
{
    // The window goes first, so its link is gone before the simulator at the other end of the
    // port.
    window.reset();
    sim.reset();
}

bool tst_ExitQuestion::retrieve(JV_MainWindow &window, int reg, int count)
{
    // Counted from here because the plot may already hold records, as when a row opens files or
    // retrieves twice.
    const int before = window.getDataSet()->records().size();
    // Stays in place until the function returns, so it also catches a box that comes up while the
    // waveforms arrive.
    ModalCatcher catcher([=](QWidget *modal) {
        linktest::DialogView view(modal);
        if (!view.complete()) {
            dismiss(modal);
            return;
        }
        // Index 0 is the non-volatile memory. All three choices are made before the click on Get
        // Data, which sends them off.
        view.memType->setCurrentIndex(0);
        view.registerBox->setValue(reg);
        view.lengthBox->setValue(count);
        view.getData->click();
    });
    action(window, "actionRetrieve_Waveform_from_JV")->trigger();
    QElapsedTimer clock;
    clock.start();
    // The waveforms arrive after the dialog has closed, and qWait() runs the event loop that
    // brings them in. The 20 s limit turns a lost reply into a failure instead of a hang.
    while (window.getDataSet()->records().size() < before + count && clock.elapsed() < 20000)
        QTest::qWait(20);
    // The loop ends at `count` or more, so the exact number is checked here. Text in the catcher
    // means that a message box came up, which counts as a failure even if the records arrived.
    return window.getDataSet()->records().size() == before + count && catcher.texts.isEmpty();
}

bool tst_ExitQuestion::saveAll(JV_MainWindow &window, const QString &folder)
{
    ModalCatcher catcher([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            dialog->setDirectory(folder);
            // Through QDialog: the file dialog checks the choice in its own accept().
            static_cast<QDialog *>(dialog)->accept();
        } else {
            dismiss(modal);
        }
    });
    action(window, "actionSave_All_Waveforms")->trigger();
    // Exactly one modal window: a report box after the folder dialog makes this false too.
    return catcher.seen() == 1;
}

bool tst_ExitQuestion::saveFromMenu(jv_data *record, const QString &path)
{
    ModalCatcher catcher([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal))
            chooseInFileDialog(dialog, path);
        else
            dismiss(modal);
    });
    // A second box is allowed, since a save that fails may be followed by a report; the result
    // says that the dialog came, not that the file was written.
    return plottest::chooseFromMenu(record, QStringLiteral("Save Waveform Data")) && catcher.seen() >= 1;
}

void tst_ExitQuestion::answers_data()
{
    QTest::addColumn<QString>("how");         // "exit": File > Exit; "close": the window's close button
    QTest::addColumn<QString>("answer");      // the question's button, or a key
    QTest::addColumn<QString>("folder");      // Save All's folder: "chosen", "cancelled", "second name taken"
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("saved");   // the files in the folder afterwards
    QTest::addColumn<QStringList>("reports"); // the beginnings of the boxes after the question

    const QStringList none;
    const QStringList all = {"Cable-1.jvd", "Cable-2.jvd", "Cable-3.jvd"};
    // Five answers for each of the two ways to close give ten rows; the two rows after the loop
    // are run for Exit alone.
    for (const QString &how : {QStringLiteral("exit"), QStringLiteral("close")}) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(how + QLatin1String(", ") + name));
        };
        row("Cancel") << how << "Cancel" << "" << false << none << none;
        row("Escape") << how << "escape" << "" << false << none << none;
        row("Return takes the default") << how << "return" << "" << false << none << none;
        row("Quit") << how << "Quit" << "" << true << none << none;
        row("Save All") << how << "Save All\u2026" << "chosen" << true << all << none;
    }
    QTest::newRow("exit, Save All, folder dialog cancelled")
        << "exit" << "Save All\u2026" << "cancelled" << false << none << none;
    // One failed file keeps the window open but does not stop the others: the first and third are
    // written, and one report follows.
    QTest::newRow("exit, Save All, one file cannot be written")
        << "exit" << "Save All\u2026" << "second name taken" << false << QStringList({"Cable-1.jvd", "Cable-3.jvd"})
        << QStringList({"These waveforms could not be saved"});
}

void tst_ExitQuestion::answers()
{
    QFETCH(QString, how);
    QFETCH(QString, answer);
    QFETCH(QString, folder);
    QFETCH(bool, closes);
    QFETCH(QStringList, saved);
    QFETCH(QStringList, reports);
    QVERIFY2(retrieve(*window, 3, 3), qPrintable("the instrument got " + sim->commandList()));
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString target = root.filePath(QStringLiteral("F"));
    QVERIFY(QDir().mkpath(target));
    // A folder of that name makes it impossible to write the second waveform's file.
    if (folder == QLatin1String("second name taken"))
        QVERIFY(QDir(target).mkdir(QStringLiteral("Cable-2.jvd")));
    QuestionSeen question;
    QStringList others;
    JV_MainWindow *shown = window.get();
    // Everything is captured by reference. That fills `question` and `others` for the checks
    // below, and lets the end of the test change `answer` for the second question while this
    // catcher is still in place.
    ModalCatcher catcher([&](QWidget *modal) {
        // The folder dialog that follows Save All is caught by this same handler, while the
        // question has already been answered.
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            if (folder == QLatin1String("cancelled")) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(target);
            static_cast<QDialog *>(dialog)->accept();
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(modal);
        // Other boxes are kept with their text and compared with `reports`, so an unexpected one
        // fails the row.
        if (!box || !box->text().startsWith(QLatin1String(questionStart))) {
            others << modalText(modal);
            dismiss(modal);
            return;
        }
        question.texts << box->text();
        question.parentIsWindow = box->parentWidget() == shown;
        // The platform words the standard Cancel button; it is named by its role.
        const auto name = [box](QAbstractButton *button) {
            // The default and escape buttons are passed in as well, and a box may have neither.
            if (!button)
                return QString();
            return box->standardButton(button) == QMessageBox::Cancel ? QStringLiteral("Cancel") : button->text();
        };
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            question.buttons << name(button);
            // "escape" and "return" match no button name, so `chosen` stays null for them and the
            // key is sent instead.
            if (name(button) == answer)
                chosen = button;
        }
        // The order of buttons differs between platforms, so the names are compared sorted. The
        // list is not cleared, so after a second question it holds both sets; it is checked before
        // that.
        question.buttons.sort();
        question.defaultButton = name(box->defaultButton());
        question.escapeButton = name(box->escapeButton());
        if (chosen)
            QTest::mouseClick(chosen, Qt::LeftButton);
        else if (answer == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (answer == QLatin1String("return"))
            QTest::keyClick(box, Qt::Key_Return);
        // A box still open here would hang the test; close it so the test fails instead.
        if (box->isVisible())
            box->done(-1);
    });

    // Closing the window handle takes the path of the title bar's close button, which must lead to
    // the same question as the menu entry.
    if (how == QLatin1String("exit"))
        action(*window, "actionExit")->trigger();
    else
        window->windowHandle()->close();

    QCOMPARE(question.texts, QStringList({"Quit without saving the 3 waveforms retrieved from the instrument?"}));
    QVERIFY2(question.parentIsWindow, "the question is not parented to the main window");
    QCOMPARE(question.buttons, QStringList({"Cancel", "Quit", "Save All\u2026"}));
    QCOMPARE(question.defaultButton, QStringLiteral("Cancel"));
    QCOMPARE(question.escapeButton, QStringLiteral("Cancel"));
    QCOMPARE(window->isVisible(), !closes);
    // The window object outlives its closing, as the test owns it, so the records can still be
    // read and compared with the files.
    QCOMPARE(window->getDataSet()->records().size(), 3);
    QCOMPARE(filesIn(target), saved);
    // Checked before the loop, which would otherwise read past the end of `others`.
    QCOMPARE(others.size(), reports.size());
    for (int i = 0; i < reports.size(); ++i)
        QVERIFY2(others.at(i).startsWith(reports.at(i)), qPrintable(others.at(i)));
    // The files hold the waveforms as retrieved.
    for (const QString &file : saved) {
        // The digit after "Cable-" counts from 1: Cable-3.jvd is the record at index 2, also when
        // Cable-2.jvd is missing. This reads one digit, enough for three waveforms.
        const int index = file.mid(int(qstrlen("Cable-")), 1).toInt() - 1;
        QFile written(QDir(target).filePath(file));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const jvdfile::Contents contents = jvdfile::parse(written.readAll());
        // Blank space at either end is disregarded; the rest of the text must match exactly.
        QCOMPARE(contents.rawText.trimmed(), window->getDataSet()->records().at(index)->recordText().trimmed());
        QCOMPARE(contents.title, QStringLiteral("Cable"));
    }
    if (closes)
        return;
    // Still open, it asks again, and Quit then closes it.
    answer = QStringLiteral("Quit");
    // The handler sees the new `answer` through its reference and presses Quit this time. A
    // question left unasked would show as a size of 1 below.
    action(*window, "actionExit")->trigger();
    QCOMPARE(question.texts.size(), 2);
    QVERIFY2(!window->isVisible(), "Quit left the window open");
}

void tst_ExitQuestion::whenItAsks_data()
{
    // Steps are separated by a comma and a space, and each begins with its verb; whenItAsks()
    // carries them out in order. An empty text means no steps.
    QTest::addColumn<QString>("before");   // what happens before Exit
    QTest::addColumn<QString>("question"); // the question asked, or empty

    // The singular wording; the last row has the plural.
    const QString one = QStringLiteral("Quit without saving the 1 waveform retrieved from the instrument?");
    QTest::newRow("nothing on the plot") << "" << "";
    QTest::newRow("files opened") << "open 2" << "";
    QTest::newRow("saved with Save All Waveforms") << "retrieve 3, save all" << "";
    QTest::newRow("each saved from its menu") << "retrieve 2, save each" << "";
    QTest::newRow("one of two saved from its menu") << "retrieve 2, save first" << one;
    // The save goes to a folder that does not exist, so the waveform must still count as unsaved.
    QTest::newRow("a save that failed") << "retrieve 1, save nowhere" << one;
    QTest::newRow("taken off the plot") << "retrieve 2, clear plot" << "";
    // The two saved waveforms no longer count, so the question speaks of 1, not 3.
    QTest::newRow("retrieved after saving") << "retrieve 2, save all, retrieve 1" << one;
    // Four records are on the plot, but the opened ones are already in files, so the question
    // names 2.
    QTest::newRow("files opened, then retrieved")
        << "open 2, retrieve 2" << "Quit without saving the 2 waveforms retrieved from the instrument?";
}

void tst_ExitQuestion::whenItAsks()
{
    QFETCH(QString, before);
    QFETCH(QString, question);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    int nextRegister = 3;
    for (const QString &step : before.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const QStringList words = step.split(QLatin1Char(' '));
        const QString &verb = words.first();
        if (verb == QLatin1String("retrieve")) {
            const int count = words.at(1).toInt();
            QVERIFY2(retrieve(*window, nextRegister, count), qPrintable("the instrument got " + sim->commandList()));
            // A later retrieval goes on where the last one ended: after "retrieve 2" from register
            // 3 the next starts at 5.
            nextRegister += count;
        } else if (verb == QLatin1String("open")) {
            for (int i = 0; i < words.at(1).toInt(); ++i)
                window->getDataSet()->openPath(samplefiles::path(samplefiles::all().at(i).file));
        } else if (step == QLatin1String("save all")) {
            QVERIFY(saveAll(*window, root.path()));
        } else if (step == QLatin1String("save each") || step == QLatin1String("save first")) {
            const QList<jv_data *> records = window->getDataSet()->records();
            // "save first" stops after one record and leaves the other for the question to count.
            for (int i = 0; i < (step == QLatin1String("save each") ? records.size() : 1); ++i)
                QVERIFY(saveFromMenu(records.at(i), root.filePath(QStringLiteral("one-%1.jvd").arg(i))));
        } else if (step == QLatin1String("save nowhere")) {
            QVERIFY(saveFromMenu(window->getDataSet()->records().first(),
                                 root.filePath(QStringLiteral("missing/nowhere.jvd"))));
        } else if (step == QLatin1String("clear plot")) {
            action(*window, "actionClear_Plot")->trigger();
        } else {
            // Stops the row on a misspelt step, which would otherwise be passed over and might
            // still give the expected result.
            QFAIL(qPrintable("unknown step " + step));
        }
    }
    QStringList asked;
    // Made after the steps, so their dialogs and reports are not taken for the question.
    ModalCatcher catcher([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            modal->close();
            return;
        }
        asked << box->text();
        // Quit is pressed whenever it is offered, so the window should close in each row, and
        // `asked` alone tells whether the question came.
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QLatin1String("Quit"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        // A box without a Quit button is closed here so the test does not hang; its text is
        // already in `asked` and fails the comparison.
        if (box->isVisible())
            box->done(-1);
    });

    action(*window, "actionExit")->trigger();

    // Compares the whole list, so a question asked twice fails as well as one missing or worded
    // otherwise.
    QCOMPARE(asked, question.isEmpty() ? QStringList() : QStringList({question}));
    QVERIFY2(!window->isVisible(), "the window is still open");
}

QTEST_MAIN(tst_ExitQuestion)
#include "tst_exitquestion.moc"
