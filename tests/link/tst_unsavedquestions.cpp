// The questions before waveforms retrieved from the simulated instrument,
// and in no file, would be lost: File > Exit and the window's close button,
// View > Clear Plot, and a waveform's Remove from Plot. Their form, each
// answer, and when they are not asked at all.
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

QAction *action(JV_MainWindow &window, const char *name)
{
    return window.findChild<QAction *>(QLatin1String(name));
}

QStringList filesIn(const QString &folder)
{
    // Lists plain files only, sorted by name. The directory that exitAnswers() puts in the way
    // under the name Cable-2.jvd therefore does not show up as a saved file.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

/// What a question showed.
struct QuestionSeen
{
    // Gains one entry per question, so its size tells how often the user was asked. The other
    // fields describe the latest question.
    QStringList texts;
    bool parentIsWindow = false;
    QStringList buttons;
    QString defaultButton;
    QString escapeButton;
};

/// Answers every question that starts with `start` with `answer` (a button's
/// text, "escape" or "return") and notes what it showed. A file dialog on the
/// way is given `target` (a folder for Save All, a file for Save) or is
/// cancelled when `target` is empty; any other box is noted in `others` and
/// dismissed.
ModalCatcher::Handler answering(const QString &start, const QString *answer, const QString &target,
                                QWidget *window, QuestionSeen *seen, QStringList *others)
{
    // `answer` is a pointer that is followed each time a question comes, so a test can change its
    // reply while the catcher is in place, as exitAnswers() does. The string, like seen and
    // others, must outlive the catcher.
    return [=](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            if (target.isEmpty()) {
                dialog->reject();
            } else if (dialog->acceptMode() == QFileDialog::AcceptSave) {
                chooseInFileDialog(dialog, target);
            } else {
                // QFileDialog::accept() is protected, so it cannot be called from here directly.
                // It is virtual, so the call through QDialog still runs the file dialog's version.
                dialog->setDirectory(target);
                // Through QDialog: the file dialog checks the choice in its own accept().
                static_cast<QDialog *>(dialog)->accept();
            }
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(modal);
        // Compared by its beginning because the rest of the text varies with the number or name of
        // the waveforms. The tests check the full text afterwards through seen->texts.
        if (!box || !box->text().startsWith(start)) {
            *others << modalText(modal);
            dismiss(modal);
            return;
        }
        seen->texts << box->text();
        seen->parentIsWindow = box->parentWidget() == window;
        // The platform words the standard Cancel button; it is named by its role.
        const auto name = [box](QAbstractButton *button) {
            if (!button)
                return QString();
            return box->standardButton(button) == QMessageBox::Cancel ? QStringLiteral("Cancel") : button->text();
        };
        QAbstractButton *chosen = nullptr;
        // Cleared for each question, otherwise a second one in the same test would add its buttons
        // to those of the first.
        seen->buttons.clear();
        for (QAbstractButton *button : box->buttons()) {
            seen->buttons << name(button);
            if (name(button) == *answer)
                chosen = button;
        }
        seen->buttons.sort();
        seen->defaultButton = name(box->defaultButton());
        seen->escapeButton = name(box->escapeButton());
        // "escape" and "return" match no button text, so chosen stays null and the key is pressed.
        // An empty answer, used in rows that expect no question, matches nothing; the box is
        // closed below and its noted text fails the test.
        if (chosen)
            QTest::mouseClick(chosen, Qt::LeftButton);
        else if (*answer == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (*answer == QLatin1String("return"))
            QTest::keyClick(box, Qt::Key_Return);
        // A box still open here would hang the test; close it so the test fails instead.
        if (box->isVisible())
            box->done(-1);
    };
}

/// Checks that each file holds its record's text as retrieved, with `title`.
void verifyWritten(const QString &path, const jv_data *record, const QString &title)
{
    // A failed check in here leaves this function only. The failure is recorded, but the caller
    // goes on with its next statement.
    QFile written(path);
    QVERIFY2(written.open(QIODevice::ReadOnly), qPrintable(path));
    const jvdfile::Contents contents = jvdfile::parse(written.readAll());
    // Surrounding whitespace is ignored. The record text is compared with what the record in
    // memory holds, so a file written from another record would be noticed.
    QCOMPARE(contents.rawText.trimmed(), record->recordText().trimmed());
    QCOMPARE(contents.title, title);
}

} // namespace

class tst_UnsavedQuestions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exitAnswers_data();
    void exitAnswers();
    void whenExitAsks_data();
    void whenExitAsks();
    void clearPlotAnswers_data();
    void clearPlotAnswers();
    void removeAnswers_data();
    void removeAnswers();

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
    /// Runs the steps of a table row: "retrieve N", "open N", "save all",
    /// "save each", "save first", "save nowhere", "clear plot" (answered Clear).
    void prepare(const QString &steps, const QString &folder);

    // Declared before window so that, even without cleanup(), the window and its link are
    // destroyed before the simulator they talk to.
    std::unique_ptr<SimulatorProcess> sim;
    std::unique_ptr<JV_MainWindow> window;
    QString startError;
    // The register at which prepare() starts its next "retrieve" step. It moves on by the number
    // fetched, so waveforms retrieved in one test have different slot names.
    int nextRegister = 3;
};

void tst_UnsavedQuestions::initTestCase()
{
#ifndef JVSIM_BINARY
    QSKIP("the instrument simulator is not built on this platform");
#endif
}

void tst_UnsavedQuestions::init()
{
    // Runs before each row. If a check in here fails, Qt Test does not run the test function, so
    // the tests use sim and window without testing them for null.
    sim = linktest::startSimulator(linktest::fastSimulatorOptions(), &startError);
    QVERIFY2(sim, qPrintable(startError));
    window = std::make_unique<JV_MainWindow>();
    window->getComm()->setIntervals(linktest::fastByteMs, linktest::fastSilenceMs);
    window->fillPortMenu({sim->portPath()});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The title supplies both the start of the file names that Save All writes, such as
    // Cable-1.jvd, and the title that verifyWritten() expects inside the files.
    window->findChild<QLineEdit *>(QStringLiteral("plotTitle"))->setText(QStringLiteral("Cable"));
    nextRegister = 3;
}

void tst_UnsavedQuestions::cleanup()
{
    // The window goes first, while the simulator is still there at the other end of the port.
    window.reset();
    sim.reset();
}

bool tst_UnsavedQuestions::retrieve(JV_MainWindow &window, int reg, int count)
{
    // The plot may already hold waveforms from earlier steps, so success is measured as growth.
    // With two opened files and a count of 2, the wait is for four records.
    const int before = window.getDataSet()->records().size();
    // The catcher lives until the function returns, so a message box that comes during the wait is
    // dismissed and its text makes the result false.
    ModalCatcher catcher([=](QWidget *modal) {
        linktest::DialogView view(modal);
        if (!view.complete()) {
            dismiss(modal);
            return;
        }
        view.memType->setCurrentIndex(0);
        view.registerBox->setValue(reg);
        view.lengthBox->setValue(count);
        view.getData->click();
    });
    action(window, "actionRetrieve_Waveform_from_JV")->trigger();
    QElapsedTimer clock;
    clock.start();
    // Runs the event loop in steps of 20 ms until the records are there or 20 seconds have passed.
    // A timeout needs no handling of its own, as the comparison below then gives false.
    while (window.getDataSet()->records().size() < before + count && clock.elapsed() < 20000)
        QTest::qWait(20);
    return window.getDataSet()->records().size() == before + count && catcher.texts.isEmpty();
}

bool tst_UnsavedQuestions::saveAll(JV_MainWindow &window, const QString &folder)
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
    // Exactly one modal is allowed. A report after the folder dialog, for instance about a file
    // that could not be written, would make it two and the result false.
    return catcher.seen() == 1;
}

bool tst_UnsavedQuestions::saveFromMenu(jv_data *record, const QString &path)
{
    ModalCatcher catcher([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal))
            chooseInFileDialog(dialog, path);
        else
            dismiss(modal);
    });
    // At least one modal, not exactly one, because a save that fails brings a message after the
    // file dialog. The step "save nowhere" relies on this: its save has to fail while the helper
    // still returns true.
    return plottest::chooseFromMenu(record, QStringLiteral("Save Waveform Data")) && catcher.seen() >= 1;
}

void tst_UnsavedQuestions::prepare(const QString &steps, const QString &folder)
{
    // Steps are separated by a comma and a space and run from left to right. An empty string gives
    // no steps at all. The checks in here leave only prepare(), so callers must look at
    // QTest::currentTestFailed() before they go on.
    for (const QString &step : steps.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const QStringList words = step.split(QLatin1Char(' '));
        const QString &verb = words.first();
        if (verb == QLatin1String("retrieve")) {
            const int count = words.at(1).toInt();
            QVERIFY2(retrieve(*window, nextRegister, count), qPrintable("the instrument got " + sim->commandList()));
            // Starting at 3, "retrieve 2, save all, retrieve 1" fetches registers 3 and 4 and then
            // 5.
            nextRegister += count;
        } else if (verb == QLatin1String("open")) {
            // Opens the first N sample files straight from disk, without the simulator, so
            // nextRegister stays as it is. N must not exceed the number of samples.
            for (int i = 0; i < words.at(1).toInt(); ++i)
                window->getDataSet()->openPath(samplefiles::path(samplefiles::all().at(i).file));
        } else if (step == QLatin1String("save all")) {
            QVERIFY(saveAll(*window, folder));
        } else if (step == QLatin1String("save each") || step == QLatin1String("save first")) {
            const QList<jv_data *> records = window->getDataSet()->records();
            // "save first" runs the loop once and "save each" once per record. The index in the
            // name, one-0.jvd and one-1.jvd, keeps the files from overwriting each other.
            for (int i = 0; i < (step == QLatin1String("save each") ? records.size() : 1); ++i)
                QVERIFY(saveFromMenu(records.at(i), QDir(folder).filePath(QStringLiteral("one-%1.jvd").arg(i))));
        } else if (step == QLatin1String("save nowhere")) {
            // The folder "missing" is not created, so the file cannot be written and the waveform
            // stays unsaved.
            QVERIFY(saveFromMenu(window->getDataSet()->records().first(),
                                 QDir(folder).filePath(QStringLiteral("missing/nowhere.jvd"))));
        } else if (step == QLatin1String("clear plot")) {
            // Both strings are declared before the catcher that points at them. What the question
            // showed is not checked here, as clearPlotAnswers() does that; other boxes do count as
            // a failure.
            const QString answer = QStringLiteral("Clear");
            QuestionSeen seen;
            QStringList others;
            ModalCatcher catcher(answering(QStringLiteral("Clear the plot"), &answer, QString(), window.get(), &seen,
                                           &others));
            action(*window, "actionClear_Plot")->trigger();
            QCOMPARE(others, QStringList());
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }
}

void tst_UnsavedQuestions::exitAnswers_data()
{
    QTest::addColumn<QString>("how");         // "exit": File > Exit; "close": the window's close button
    QTest::addColumn<QString>("answer");      // the question's button, or a key
    QTest::addColumn<QString>("folder");      // Save All's folder: "chosen", "cancelled", "second name taken"
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("saved");   // the files in the folder afterwards
    QTest::addColumn<QStringList>("reports"); // the beginnings of the boxes after the question

    const QStringList none;
    // The files are numbered from 1 in the order of the records: the waveform at index 0 goes to
    // Cable-1.jvd.
    const QStringList all = {"Cable-1.jvd", "Cable-2.jvd", "Cable-3.jvd"};
    // Each common answer is tried by both ways of leaving, since the menu entry and the close
    // button must ask the same question and obey it alike.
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
    // The failure of the second file does not stop the third from being written. The window then
    // stays open, because one waveform still exists nowhere else.
    QTest::newRow("exit, Save All, one file cannot be written")
        << "exit" << "Save All\u2026" << "second name taken" << false << QStringList({"Cable-1.jvd", "Cable-3.jvd"})
        << QStringList({"These waveforms could not be saved"});
}

void tst_UnsavedQuestions::exitAnswers()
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
    // A directory with the name of the second file makes that one write fail, while the files
    // before and after it can be written.
    if (folder == QLatin1String("second name taken"))
        QVERIFY(QDir(target).mkdir(QStringLiteral("Cable-2.jvd")));
    QuestionSeen question;
    QStringList others;
    ModalCatcher catcher(answering(QStringLiteral("Quit without saving"), &answer,
                                   folder == QLatin1String("cancelled") ? QString() : target, window.get(),
                                   &question, &others));

    // Closing the QWindow goes through the window's close event, as its close button would.
    // windowHandle() is null until the native window exists, which init() ensures by showing the
    // window.
    if (how == QLatin1String("exit"))
        action(*window, "actionExit")->trigger();
    else
        window->windowHandle()->close();

    // The whole list is compared, so this also shows that the question was asked once.
    QCOMPARE(question.texts, QStringList({"Quit without saving the 3 waveforms retrieved from the instrument?"}));
    QVERIFY2(question.parentIsWindow, "the question is not parented to the main window");
    QCOMPARE(question.buttons, QStringList({"Cancel", "Quit", "Save All\u2026"}));
    QCOMPARE(question.defaultButton, QStringLiteral("Cancel"));
    QCOMPARE(question.escapeButton, QStringLiteral("Cancel"));
    // Closing hides the window but does not delete it, as the test object owns it. Its records are
    // therefore still there to be compared with the files.
    QCOMPARE(window->isVisible(), !closes);
    QCOMPARE(window->getDataSet()->records().size(), 3);
    QCOMPARE(filesIn(target), saved);
    QCOMPARE(others.size(), reports.size());
    for (int i = 0; i < reports.size(); ++i)
        QVERIFY2(others.at(i).startsWith(reports.at(i)), qPrintable(others.at(i)));
    for (const QString &file : saved) {
        // Takes the digit after "Cable-", which is six characters long, and turns it into an
        // index: "Cable-3.jvd" gives 3 and so record 2. This works for a single digit, which is
        // enough for three files.
        const int index = file.mid(int(qstrlen("Cable-")), 1).toInt() - 1;
        verifyWritten(QDir(target).filePath(file), window->getDataSet()->records().at(index),
                      QStringLiteral("Cable"));
    }
    if (closes)
        return;
    // Still open, it asks again, and Quit then closes it.
    answer = QStringLiteral("Quit");
    action(*window, "actionExit")->trigger();
    QCOMPARE(question.texts.size(), 2);
    QVERIFY2(!window->isVisible(), "Quit left the window open");
}

void tst_UnsavedQuestions::whenExitAsks_data()
{
    QTest::addColumn<QString>("before");   // what happens before Exit
    QTest::addColumn<QString>("question"); // the question asked, or empty

    // One waveform is worded in the singular, so the rows that leave a single waveform unsaved
    // check that form too.
    const QString one = QStringLiteral("Quit without saving the 1 waveform retrieved from the instrument?");
    QTest::newRow("nothing on the plot") << "" << "";
    QTest::newRow("files opened") << "open 2" << "";
    QTest::newRow("saved with Save All Waveforms") << "retrieve 3, save all" << "";
    QTest::newRow("each saved from its menu") << "retrieve 2, save each" << "";
    QTest::newRow("one of two saved from its menu") << "retrieve 2, save first" << one;
    // An attempt to save is not enough: the waveform counts as saved once its file has been
    // written.
    QTest::newRow("a save that failed") << "retrieve 1, save nowhere" << one;
    QTest::newRow("taken off the plot") << "retrieve 2, clear plot" << "";
    QTest::newRow("retrieved after saving") << "retrieve 2, save all, retrieve 1" << one;
    // Four waveforms are on the plot but the question speaks of two, as those opened from files
    // already exist on disk.
    QTest::newRow("files opened, then retrieved")
        << "open 2, retrieve 2" << "Quit without saving the 2 waveforms retrieved from the instrument?";
}

void tst_UnsavedQuestions::whenExitAsks()
{
    QFETCH(QString, before);
    QFETCH(QString, question);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    prepare(before, root.path());
    // A failure in prepare() returns from prepare() alone. Without this check the test would go on
    // with a plot that is not in the state the row describes.
    if (QTest::currentTestFailed())
        return;
    const QString answer = QStringLiteral("Quit");
    QuestionSeen seen;
    QStringList others;
    // The short beginning "Quit" catches a question about quitting whatever its wording, so in
    // rows that expect none its text lands in seen.texts and fails the comparison.
    ModalCatcher catcher(answering(QStringLiteral("Quit"), &answer, QString(), window.get(), &seen, &others));

    action(*window, "actionExit")->trigger();

    QCOMPARE(seen.texts, question.isEmpty() ? QStringList() : QStringList({question}));
    QCOMPARE(others, QStringList());
    QVERIFY2(!window->isVisible(), "the window is still open");
}

void tst_UnsavedQuestions::clearPlotAnswers_data()
{
    QTest::addColumn<QString>("before");   // steps, as whenExitAsks takes them
    QTest::addColumn<QString>("answer");   // the question's button, or a key
    QTest::addColumn<QString>("folder");   // Save All's folder: "chosen", "cancelled"
    QTest::addColumn<QString>("question"); // empty: no question
    QTest::addColumn<int>("left");         // waveforms on the plot afterwards
    QTest::addColumn<int>("saved");        // files written

    const QString two =
        QStringLiteral("Clear the plot without saving the 2 waveforms retrieved from the instrument?");
    const QString one = QStringLiteral("Clear the plot without saving the 1 waveform retrieved from the instrument?");
    QTest::newRow("Cancel") << "retrieve 2" << "Cancel" << "" << two << 2 << 0;
    QTest::newRow("Escape") << "retrieve 2" << "escape" << "" << two << 2 << 0;
    QTest::newRow("Return takes the default") << "retrieve 2" << "return" << "" << two << 2 << 0;
    QTest::newRow("Clear") << "retrieve 2" << "Clear" << "" << two << 0 << 0;
    QTest::newRow("Save All") << "retrieve 2" << "Save All\u2026" << "chosen" << two << 0 << 2;
    QTest::newRow("Save All, folder dialog cancelled")
        << "retrieve 2" << "Save All\u2026" << "cancelled" << two << 2 << 0;
    // All three waveforms leave the plot, though the question counts only the one that was
    // retrieved.
    QTest::newRow("files opened and one retrieved, Clear") << "open 2, retrieve 1" << "Clear" << "" << one << 0 << 0;
    QTest::newRow("only files opened") << "open 2" << "" << "" << "" << 0 << 0;
    // The two files come from the "save all" step in prepare(), not from an answer to a question.
    QTest::newRow("retrieved and saved") << "retrieve 2, save all" << "" << "" << "" << 0 << 2;
    QTest::newRow("nothing on the plot") << "" << "" << "" << "" << 0 << 0;
}

// View > Clear Plot asks before it drops waveforms that exist nowhere else.
void tst_UnsavedQuestions::clearPlotAnswers()
{
    QFETCH(QString, before);
    QFETCH(QString, answer);
    QFETCH(QString, folder);
    QFETCH(QString, question);
    QFETCH(int, left);
    QFETCH(int, saved);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    prepare(before, root.path());
    if (QTest::currentTestFailed())
        return;
    const QList<jv_data *> records = window->getDataSet()->records();
    const QString target = root.filePath(QStringLiteral("F"));
    QVERIFY(QDir().mkpath(target));
    QuestionSeen seen;
    QStringList others;
    {
        // The block ends this catcher before exitCatcher is set up. Were it still in place, its
        // handler would not know the Quit question and would put it into others.
        ModalCatcher catcher(answering(QStringLiteral("Clear the plot"), &answer,
                                       folder == QLatin1String("chosen") ? target : QString(), window.get(), &seen,
                                       &others));
        action(*window, "actionClear_Plot")->trigger();
    }

    QCOMPARE(seen.texts, question.isEmpty() ? QStringList() : QStringList({question}));
    QCOMPARE(others, QStringList());
    if (!question.isEmpty()) {
        QVERIFY2(seen.parentIsWindow, "the question is not parented to the main window");
        QCOMPARE(seen.buttons, QStringList({"Cancel", "Clear", "Save All\u2026"}));
        QCOMPARE(seen.defaultButton, QStringLiteral("Cancel"));
        QCOMPARE(seen.escapeButton, QStringLiteral("Cancel"));
    }
    QCOMPARE(window->getDataSet()->records().size(), left);
    // Each waveform has one graph in the plot, so a record dropped without its trace, or the
    // reverse, would make the two counts differ.
    QCOMPARE(window->getPlot()->graphCount(), left);
    // Both folders are searched because prepare() saves into the root and the question's Save All
    // into F below it. F itself is a directory and is not counted.
    const QStringList written = filesIn(target) + filesIn(root.path());
    QCOMPARE(written.size(), saved);
    if (folder == QLatin1String("chosen")) {
        for (int i = 0; i < records.size(); ++i)
            verifyWritten(QDir(target).filePath(QStringLiteral("Cable-%1.jvd").arg(i + 1)), records.at(i),
                          QStringLiteral("Cable"));
    }
    // Whatever was kept is still asked about on Exit; nothing else is.
    const QString quit = QStringLiteral("Quit");
    QuestionSeen exit;
    ModalCatcher exitCatcher(answering(QStringLiteral("Quit"), &quit, QString(), window.get(), &exit, &others));
    action(*window, "actionExit")->trigger();
    // After Cancel two waveforms are left, so Exit asks once. After Clear or a completed Save All
    // none is left and it must not ask.
    QCOMPARE(exit.texts.size(), left > 0 && !question.isEmpty() ? 1 : 0);
    QCOMPARE(others, QStringList());
}

void tst_UnsavedQuestions::removeAnswers_data()
{
    QTest::addColumn<QString>("before");   // steps, as whenExitAsks takes them
    QTest::addColumn<int>("which");        // the waveform whose menu removes it
    QTest::addColumn<QString>("answer");   // the question's button, or a key
    QTest::addColumn<QString>("file");     // Save's file: "chosen", "cancelled", "unwritable"
    QTest::addColumn<QString>("question"); // empty: no question
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QStringList>("reports"); // the beginnings of other boxes

    // prepare() starts at register 3, so the second of two waveforms, index 1, is NV Slot: 4.
    const QString second = QStringLiteral("Remove NV Slot: 4 from the plot without saving it?");
    const QStringList none;
    QTest::newRow("Cancel") << "retrieve 2" << 1 << "Cancel" << "" << second << false << none;
    QTest::newRow("Escape") << "retrieve 2" << 1 << "escape" << "" << second << false << none;
    QTest::newRow("Remove") << "retrieve 2" << 1 << "Remove" << "" << second << true << none;
    QTest::newRow("Save") << "retrieve 2" << 1 << "Save\u2026" << "chosen" << second << true << none;
    QTest::newRow("Save, file dialog cancelled") << "retrieve 2" << 1 << "Save\u2026" << "cancelled" << second
                                                  << false << none;
    QTest::newRow("Save, file cannot be written")
        << "retrieve 2" << 1 << "Save\u2026" << "unwritable" << second << false << QStringList({"Could not save"});
    // An unsaved waveform is still on the plot in this row, but the one being removed came from a
    // file. The question depends on the waveform removed, not on the plot as a whole.
    QTest::newRow("opened from a file") << "open 1, retrieve 1" << 0 << "" << "" << "" << true << none;
    QTest::newRow("saved from its menu") << "retrieve 2, save first" << 0 << "" << "" << "" << true << none;
}

// Remove from Plot asks the same for the one waveform it removes, when that
// waveform exists nowhere else.
void tst_UnsavedQuestions::removeAnswers()
{
    QFETCH(QString, before);
    QFETCH(int, which);
    QFETCH(QString, answer);
    QFETCH(QString, file);
    QFETCH(QString, question);
    QFETCH(bool, removed);
    QFETCH(QStringList, reports);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    prepare(before, root.path());
    if (QTest::currentTestFailed())
        return;
    const QList<jv_data *> records = window->getDataSet()->records();
    jv_data *record = records.at(which);
    // An empty path makes the handler cancel the file dialog. The folder "missing" does not exist,
    // so the "unwritable" path passes the dialog but fails on writing.
    const QString path = file == QLatin1String("unwritable") ? root.filePath(QStringLiteral("missing/it.jvd"))
                         : file == QLatin1String("chosen")   ? root.filePath(QStringLiteral("it.jvd"))
                                                             : QString();
    QuestionSeen seen;
    QStringList others;
    ModalCatcher catcher(answering(QStringLiteral("Remove "), &answer, path, window.get(), &seen, &others));

    // Deletions put off with deleteLater() wait for the event loop, which this test does not
    // return to by itself. Sending the DeferredDelete events to all receivers carries them out
    // before the checks.
    QVERIFY(plottest::chooseFromMenu(record, QStringLiteral("Remove from Plot")));
    // The removed record goes once the menu's delivery is over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(seen.texts, question.isEmpty() ? QStringList() : QStringList({question}));
    if (!question.isEmpty()) {
        QVERIFY2(seen.parentIsWindow, "the question is not parented to the main window");
        QCOMPARE(seen.buttons, QStringList({"Cancel", "Remove", "Save\u2026"}));
        QCOMPARE(seen.defaultButton, QStringLiteral("Cancel"));
        QCOMPARE(seen.escapeButton, QStringLiteral("Cancel"));
    }
    // The sizes are compared first, so that others.at(i) in the loop stays in range.
    QCOMPARE(others.size(), reports.size());
    for (int i = 0; i < reports.size(); ++i)
        QVERIFY2(others.at(i).startsWith(reports.at(i)), qPrintable(others.at(i)));
    QCOMPARE(window->getDataSet()->records().size(), records.size() - (removed ? 1 : 0));
    // Compares pointer values and does not look into the record, so it is valid even after the
    // record has been deleted.
    QCOMPARE(window->getDataSet()->records().contains(record), !removed);
    // A removal through Save is right only if the file is really there. Otherwise the waveform
    // would be gone from the plot and saved nowhere.
    if (file == QLatin1String("chosen"))
        QVERIFY2(QFile::exists(path), "Save\u2026 wrote nothing");
}

QTEST_MAIN(tst_UnsavedQuestions)
#include "tst_unsavedquestions.moc"
