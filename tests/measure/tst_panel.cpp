/*
 * Drives a real JV_MainWindow through its panel boxes, actions, plot clicks and modal dialogs, and
 * checks what the boxes, records, signals and saved files show afterwards. Each test builds its
 * own Panel, which owns the window and looks its boxes up by name, then adds records as instrument
 * replies or opens them from files. The expected distance throughout is 3.0 times the cursor
 * distance times the Vp in the velocity box, shown with one decimal. Tests that raise a dialog
 * must create a ModalCatcher before triggering the action, and tests that click a trace must show
 * the window first.
 */
#include "jv_cursors.h"
#include "jv_data.h"
#include "jv_mainwindow.h"
#include "jvdataset.h"
#include "colormenu.h"
#include "filesizelimit.h"
#include "modalcatcher.h"
#include "plottest.h"
#include "samplefiles.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcustomplot.h>

namespace {

/// The window with its panel boxes found by name.
struct Panel
{
    // findChild matches type and object name and gives null when either differs, so a renamed box
    // shows up as a null pointer here and not as a build error.
    Panel()
        : velocity(window.findChild<QLineEdit *>(QStringLiteral("velocityBox"))),
          distance(window.findChild<QLineEdit *>(QStringLiteral("distanceBox"))),
          unit(window.findChild<QComboBox *>(QStringLiteral("dimensionBox"))),
          fault(window.findChild<QLineEdit *>(QStringLiteral("errorTypteBox"))),
          title(window.findChild<QLineEdit *>(QStringLiteral("plotTitle")))
    {
    }

    // Tests check this before touching a box, since the pointers are dereferenced without further
    // checks.
    bool complete() const { return velocity && distance && unit && fault && title; }

    /// Cursors set for a cursor distance of d.
    void setDistance(double d) { window.getCursors()->setCursorPositions(50.0, 50.0 + d / 2.0); }

    // Returns whether the action exists, not whether it did its work. The action's slots run
    // inside trigger(), so a modal dialog they open keeps this call from returning until something
    // closes it.
    bool trigger(const char *actionName)
    {
        auto *action = window.findChild<QAction *>(QLatin1String(actionName));
        if (action)
            action->trigger();
        return action;
    }

    // Must stay the first member: members are initialised in declaration order, and the pointers
    // below are looked up in the finished window. The window owns the boxes, so Panel never
    // deletes them.
    JV_MainWindow window;
    QLineEdit *velocity;
    QLineEdit *distance;
    QComboBox *unit;
    QLineEdit *fault;
    QLineEdit *title;
};

/// Whether the Velocity box shows its mark: a warning sign inside it and a
/// tint that the distance box beside it does not have.
bool marked(const Panel &panel)
{
    // One visible action is enough for the sign; a sign that is merely hidden in the box does not
    // count.
    bool sign = false;
    for (QAction *action : panel.velocity->actions())
        sign = sign || action->isVisible();
    // The distance box serves as the reference colour, so the check holds under any palette the
    // platform supplies.
    const QColor tint = panel.velocity->palette().color(QPalette::Base);
    return sign && tint != panel.distance->palette().color(QPalette::Base);
}

/// Selects a record as the user does: a left click on its trace.
bool selectByClick(JV_MainWindow *window, jv_data *record)
{
    QCustomPlot *plot = window->getPlot();
    // Pixel positions on the trace mean something only once the plot has its final size, so this
    // comes before the click point is worked out.
    if (!plottest::showLaidOut(window, plot))
        return false;
    plottest::click(plot, Qt::LeftButton, plottest::pointOnTrace(plot, record, 300));
    // Asks the data set which record is selected, so a click that lands on another trace or on
    // empty space gives false.
    return window->getDataSet()->selectedData() == record;
}

} // namespace

// Qt Test runs the private slots as tests in declaration order, feeds each one the rows of its
// _data namesake, and calls init() and cleanup() around every row.
class tst_Panel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startDistance();
    void distance_data();
    void distance();
    void unitSwitchRescales();
    void typingVelocityUpdatesEveryKeystroke();
    void updateVelocity_data();
    void updateVelocity();
    void resetVelocity_data();
    void resetVelocity();
    void resetVelocityWithoutSelection_data();
    void resetVelocityWithoutSelection();
    void faultText_data();
    void faultText();
    void faultOfArrivingRecord_data();
    void faultOfArrivingRecord();
    void changeTitle_data();
    void changeTitle();
    void titleFlow();
    void saveFileWithoutSelection_data();
    void saveFileWithoutSelection();
    void saveFileWritesSelectedRecord();
    void saveFileCutShortKeepsOldFile();
    void velocityMark_data();
    void velocityMark();
    void velocityMarkFollowsCursorWaveform();
    void faultFollowsSelection_data();
    void faultFollowsSelection();

private:
    QLocale startLocale;
};

void tst_Panel::init()
{
    // QLocale() yields the current default, which the German rows of distance() replace for the
    // whole process.
    startLocale = QLocale();
    // Each window stores its unit when it closes; every test starts from none.
    QSettings(QStringLiteral("ZEV"), QStringLiteral("Jorvel")).clear();
}

void tst_Panel::cleanup()
{
    // Runs even when a check has ended the test early, so a failing German row cannot leak its
    // locale into the next one.
    QLocale::setDefault(startLocale);
}

void tst_Panel::startDistance()
{
    Panel panel;
    QVERIFY(panel.complete());

    // These values belong to a fresh window with no stored unit, which is why init() has to clear
    // the settings first.
    QCOMPARE(panel.velocity->text(), QStringLiteral("0.55"));
    QCOMPARE(panel.unit->currentText(), QStringLiteral("meters"));
    QCOMPARE(panel.distance->text(), QStringLiteral("5.3"));
    panel.unit->setCurrentIndex(1);
    // The switch works from the unrounded distance: converting the displayed 5.3 would give about
    // 17.39 and show 17.4.
    QCOMPARE(panel.distance->text(), QStringLiteral("17.3"));
}

void tst_Panel::distance_data()
{
    QTest::addColumn<double>("cursorDistance");
    QTest::addColumn<QString>("velocity");
    QTest::addColumn<int>("unitIndex");
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("expected");

    QTest::newRow("100 at 0.55 in meters") << 100.0 << "0.55" << 0 << false << "165.0";
    // The expected text fixes the conversion factor: 165.0 times 3.281 is 541.365, shown as 541.4,
    // while 3.28084 would give 541.3.
    QTest::newRow("100 at 0.55 in feet") << 100.0 << "0.55" << 1 << false << "541.4";
    QTest::newRow("cursor 2 left of cursor 1") << -100.0 << "0.55" << 0 << false << "-165.0";
    // 3.0 * 7 * 0.61 is 12.81 metres, or 42.03 feet, which becomes 42.0.
    QTest::newRow("rounds to one decimal") << 7.0 << "0.61" << 1 << false << "42.0";
    // Text that does not parse as a number counts as a velocity of 0, so the box reads 0.0 and
    // does not keep its former value.
    QTest::newRow("comma as separator") << 100.0 << "0,55" << 0 << false << "0.0";
    QTest::newRow("not a number") << 100.0 << "fast" << 0 << false << "0.0";
    // Index -1 is a combo box with nothing chosen; no unit applies, and the result is 0.0.
    QTest::newRow("no unit chosen") << 100.0 << "0.55" << -1 << false << "0.0";
    // Both reading and writing keep the decimal point whatever the default locale is, so the
    // German rows expect the same texts as the others.
    QTest::newRow("German locale, point") << 100.0 << "0.55" << 0 << true << "165.0";
    QTest::newRow("German locale, comma") << 100.0 << "0,55" << 0 << true << "0.0";
}

void tst_Panel::distance()
{
    QFETCH(double, cursorDistance);
    QFETCH(QString, velocity);
    QFETCH(int, unitIndex);
    QFETCH(bool, german);
    QFETCH(QString, expected);

    // Set before the window is built, because widgets take over the default locale when they are
    // constructed.
    if (german)
        QLocale::setDefault(QLocale(QLocale::German));
    Panel panel;
    QVERIFY(panel.complete());
    panel.unit->setCurrentIndex(unitIndex);
    panel.velocity->setText(velocity);
    // Changing the velocity already fills this box; emptying it ensures that the text compared
    // next was written by the cursor move.
    panel.distance->clear();

    // Through the cursors, as a drag reports it.
    panel.setDistance(cursorDistance);
    QCOMPARE(panel.distance->text(), expected);

    panel.distance->clear();
    // Calls the slot by name with the same distance, bypassing the cursors. invokeMethod returns
    // false if no slot matches this name and argument type, which the check would report.
    QVERIFY(QMetaObject::invokeMethod(&panel.window, "updateDistance", Q_ARG(double, cursorDistance)));
    QCOMPARE(panel.distance->text(), expected);
}

void tst_Panel::unitSwitchRescales()
{
    Panel panel;
    QVERIFY(panel.complete());
    panel.setDistance(100.0);
    QCOMPARE(panel.distance->text(), QStringLiteral("165.0"));

    // The cursors stay put here, so the window has to recompute from their present distance when
    // only the unit changes.
    panel.unit->setCurrentIndex(1);
    QCOMPARE(panel.distance->text(), QStringLiteral("541.4"));
    panel.unit->setCurrentIndex(0);
    QCOMPARE(panel.distance->text(), QStringLiteral("165.0"));
    panel.unit->setCurrentIndex(-1);
    QCOMPARE(panel.distance->text(), QStringLiteral("0.0"));
}

void tst_Panel::typingVelocityUpdatesEveryKeystroke()
{
    Panel panel;
    QVERIFY(panel.complete());
    panel.setDistance(100.0);
    // Clearing the box is itself a text change, and empty text counts as 0.
    panel.velocity->clear();
    QCOMPARE(panel.distance->text(), QStringLiteral("0.0"));

    // The distance after each typed prefix: "0" and "0." are both 0, "0.7" gives 3.0 * 100 * 0.7 =
    // 210.0, and "0.75" gives 225.0.
    const QStringList afterKey = {"0.0", "0.0", "210.0", "225.0"};
    const QString typed = QStringLiteral("0.75");
    for (int i = 0; i < typed.size(); ++i) {
        QTest::keyClick(panel.velocity, typed.at(i).toLatin1());
        QVERIFY2(panel.distance->text() == afterKey.at(i),
                 qPrintable(QStringLiteral("after \"%1\" the distance reads %2, expected %3")
                                .arg(panel.velocity->text(), panel.distance->text(), afterKey.at(i))));
    }

    // Return leaves the velocity text unchanged, so only a recomputation caused by the key itself
    // can replace this marker.
    panel.distance->setText(QStringLiteral("stale"));
    QTest::keyClick(panel.velocity, Qt::Key_Return);
    QCOMPARE(panel.distance->text(), QStringLiteral("225.0"));
}

void tst_Panel::updateVelocity_data()
{
    QTest::addColumn<double>("thousandths");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("distance"); // for a cursor distance of 100 in meters

    QTest::newRow("550") << 550.0 << "0.55" << "165.0";
    QTest::newRow("1000") << 1000.0 << "1" << "300.0";
    // The velocity is shown with six significant digits, so 1234.567 becomes 1234.57. The distance
    // follows the shown text: 300 * 1234.57 is 370371.0, whereas the unrounded value would give
    // 370370.1.
    QTest::newRow("1234567") << 1234567.0 << "1234.57" << "370371.0";
    QTest::newRow("660") << 660.0 << "0.66" << "198.0";
    // Negative values pass through unclamped: 300 * -25.536 is -7660.8.
    QTest::newRow("-25536") << -25536.0 << "-25.536" << "-7660.8";
}

void tst_Panel::updateVelocity()
{
    QFETCH(double, thousandths);
    QFETCH(QString, shown);
    QFETCH(QString, distance);

    Panel panel;
    QVERIFY(panel.complete());
    panel.setDistance(100.0);

    // Takes the velocity in thousandths, writes it into the box divided by 1000, and the distance
    // follows without another cursor move.
    panel.window.updateVelocity(thousandths);

    QCOMPARE(panel.velocity->text(), shown);
    QCOMPARE(panel.distance->text(), distance);
}

void tst_Panel::resetVelocity_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("660") << 660 << "0.66";
    QTest::newRow("32767") << 32767 << "32.767";
    // A record's Vp is read back as a signed 16-bit number, so values from 32768 up lose 65536:
    // 40000 becomes -25536 and shows as -25.536, and 65535 becomes -1 and shows as -0.001.
    QTest::newRow("32768 turns negative") << 32768 << "-32.768";
    QTest::newRow("40000 turns negative") << 40000 << "-25.536";
    QTest::newRow("65535") << 65535 << "-0.001";
}

void tst_Panel::resetVelocity()
{
    QFETCH(int, stored);
    QFETCH(QString, shown);

    Panel panel;
    QVERIFY(panel.complete());
    // A second record with another Vp, 770, so that a reset taking the first record instead of the
    // selected one would show 0.77 and fail.
    QVERIFY(plottest::addReply(&panel.window, fixtures::flat(12000, 770)));
    jv_data *record = plottest::addReply(&panel.window, fixtures::flat(36000, quint16(stored)));
    QVERIFY(record);
    QVERIFY2(selectByClick(&panel.window, record), "the click must select the record");
    panel.setDistance(100.0);
    // Differs from the start value and from every expected text, so the box can pass only if the
    // reset rewrites it.
    panel.velocity->setText(QStringLiteral("0.8"));

    ModalCatcher catcher;
    QVERIFY(panel.trigger("actionReset_Vp"));

    // With a record selected the reset goes through without a message.
    QCOMPARE(catcher.seen(), 0);
    QCOMPARE(panel.velocity->text(), shown);
    // The expected distance is derived from the shown text: 0.66 gives 198.0, and -0.001 gives
    // -0.3.
    QCOMPARE(panel.distance->text(), QString::number(3.0 * 100.0 * shown.toDouble(), 'f', 1));
}

void tst_Panel::resetVelocityWithoutSelection_data()
{
    QTest::addColumn<int>("loaded");

    QTest::newRow("no records") << 0;
    // Having records is not enough: the action needs a selected one, and adding a record does not
    // select it.
    QTest::newRow("records, none selected") << 2;
}

void tst_Panel::resetVelocityWithoutSelection()
{
    QFETCH(int, loaded);

    Panel panel;
    QVERIFY(panel.complete());
    for (int i = 0; i < loaded; ++i)
        QVERIFY(plottest::addReply(&panel.window, fixtures::flat(quint16(10000 * (i + 1)), 660)));
    panel.velocity->setText(QStringLiteral("0.8"));

    // Must exist before the trigger, because the message box opens inside that call.
    ModalCatcher catcher;
    QVERIFY(panel.trigger("actionReset_Vp"));

    // Comparing the whole list also proves there was exactly one message, which makes the
    // constFirst() calls below valid.
    QCOMPARE(catcher.texts, QStringList{QStringLiteral("No Waveform Selected")});
    QVERIFY2(catcher.hadParent.constFirst(), "the message belongs to the window");
    QVERIFY2(catcher.windowTitles.constFirst().isEmpty(), "the message has no window title");
    // The refused reset leaves the typed velocity alone.
    QCOMPARE(panel.velocity->text(), QStringLiteral("0.8"));
}

void tst_Panel::faultText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("0 dead short") << 0 << "Dead Short";
    QTest::newRow("1 open") << 1 << "Open";
    QTest::newRow("2 short") << 2 << "Short";
    // "No fault" shows as an empty box, the same as codes outside the known range.
    QTest::newRow("3 no fault") << 3 << "";
    QTest::newRow("4 resistive short") << 4 << "Resistive Short";
    QTest::newRow("5 out of range") << 5 << "";
    QTest::newRow("-1 out of range") << -1 << "";
}

void tst_Panel::faultText()
{
    QFETCH(int, code);
    QFETCH(QString, text);

    Panel panel;
    QVERIFY(panel.complete());
    // Gives the rows that expect empty text something to erase; a slot that ignored unknown codes
    // would leave this behind.
    panel.fault->setText(QStringLiteral("stale"));

    // The cast lets codes such as 5 and -1 reach the slot although the test names no fault for
    // them.
    QVERIFY(QMetaObject::invokeMethod(&panel.window, "updateError",
                                      Q_ARG(JV_FaultTypes, JV_FaultTypes(code))));

    QCOMPARE(panel.fault->text(), text);
}

void tst_Panel::faultOfArrivingRecord_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("resistive short") << 4 << "Resistive Short";
    QTest::newRow("dead short") << 0 << "Dead Short";
    QTest::newRow("code 200 counts as no fault") << 200 << "";
}

void tst_Panel::faultOfArrivingRecord()
{
    QFETCH(int, code);
    QFETCH(QString, text);

    Panel panel;
    QVERIFY(panel.complete());
    // The first record puts "Open" in the box, so the row for code 200 shows that a later record
    // without a known fault clears it.
    fixtures::Record first = fixtures::flat(10000);
    first.faultCode = 1;
    QVERIFY(plottest::addReply(&panel.window, first));
    QCOMPARE(panel.fault->text(), QStringLiteral("Open"));

    fixtures::Record second = fixtures::flat(20000);
    second.faultCode = code;
    QVERIFY(plottest::addReply(&panel.window, second));

    QCOMPARE(panel.fault->text(), text);
}

void tst_Panel::changeTitle_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("emitted");

    // Only a real change of text is announced, so setting the same title again emits nothing, also
    // when both are empty.
    QTest::newRow("same text") << "Feeder 3" << "Feeder 3" << 0;
    QTest::newRow("new text") << "Feeder 3" << "Feeder 4" << 1;
    QTest::newRow("emptied") << "Feeder 3" << "" << 1;
    QTest::newRow("both empty") << "" << "" << 0;
}

void tst_Panel::changeTitle()
{
    QFETCH(QString, start);
    QFETCH(QString, given);
    QFETCH(int, emitted);

    Panel panel;
    QVERIFY(panel.complete());
    // Set before the spy exists, so that this change is not counted among the emissions under
    // test.
    panel.title->setText(start);
    QSignalSpy titleChanged(&panel.window, &JV_MainWindow::titleChanged);
    QVERIFY(titleChanged.isValid());

    panel.window.changeTitle(given);

    QCOMPARE(panel.title->text(), given);
    QCOMPARE(titleChanged.count(), emitted);
    if (emitted)
        QCOMPARE(titleChanged.constFirst().at(0).toString(), given);
}

// Records from the instrument follow the title line; records from files keep
// their own title but put it into the title line when opened.
void tst_Panel::titleFlow()
{
    Panel panel;
    QVERIFY(panel.complete());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    jv_data *fromInstrument = plottest::addReply(&panel.window, fixtures::flat(10000));
    QVERIFY(fromInstrument);
    // A record from the instrument takes the title line's text on arrival, here the one a fresh
    // window starts with.
    QCOMPARE(fromInstrument->currentTitle(), QStringLiteral("Jorvel Title"));

    // Opening sets off a chain: the file's title goes into the title line, and the instrument
    // record already loaded then follows that line.
    panel.window.getDataSet()->openPath(fixtures::writeRecordFile(
        dir.path(), QStringLiteral("north.jvd"), fixtures::flat(20000), QStringLiteral("Feeder North")));
    QCOMPARE(panel.window.getDataSet()->records().size(), 2);
    jv_data *fromFile = panel.window.getDataSet()->records().constLast();
    QCOMPARE(panel.title->text(), QStringLiteral("Feeder North"));
    QCOMPARE(fromInstrument->currentTitle(), QStringLiteral("Feeder North"));
    QCOMPARE(fromFile->currentTitle(), QStringLiteral("Feeder North"));

    QSignalSpy titleChanged(&panel.window, &JV_MainWindow::titleChanged);
    QVERIFY(titleChanged.isValid());
    // With the old text selected, the first key replaces it; otherwise the typing would be added
    // to "Feeder North".
    panel.title->selectAll();
    QTest::keyClicks(panel.title, QStringLiteral("Bay 7"));

    QCOMPARE(panel.title->text(), QStringLiteral("Bay 7"));
    // One signal for each of the five characters of "Bay 7", the space included, beginning with
    // "B", since replacing the selection is a single change.
    QCOMPARE(titleChanged.count(), 5);
    QCOMPARE(titleChanged.at(0).at(0).toString(), QStringLiteral("B"));
    QCOMPARE(titleChanged.constLast().at(0).toString(), QStringLiteral("Bay 7"));
    QCOMPARE(fromInstrument->currentTitle(), QStringLiteral("Bay 7"));
    QCOMPARE(fromFile->currentTitle(), QStringLiteral("Feeder North"));

    jv_data *later = plottest::addReply(&panel.window, fixtures::flat(30000), QStringLiteral("V Slot: 4"));
    QVERIFY(later);
    // A record that arrives after the typing starts with the title line as it stands then.
    QCOMPARE(later->currentTitle(), QStringLiteral("Bay 7"));
}

void tst_Panel::saveFileWithoutSelection_data()
{
    QTest::addColumn<int>("loaded");

    QTest::newRow("no records") << 0;
    QTest::newRow("records, none selected") << 2;
}

void tst_Panel::saveFileWithoutSelection()
{
    QFETCH(int, loaded);

    Panel panel;
    QVERIFY(panel.complete());
    for (int i = 0; i < loaded; ++i)
        QVERIFY(plottest::addReply(&panel.window, fixtures::flat(quint16(10000 * (i + 1)))));

    ModalCatcher catcher;
    QVERIFY(panel.trigger("actionSave_Waveform_to_Data_File"));

    // The message is the only modal seen, so no file dialog opens when there is nothing to save.
    QCOMPARE(catcher.seen(), 1);
    QCOMPARE(catcher.texts, QStringList{QStringLiteral("No File Selected")});
    QVERIFY2(catcher.hadParent.constFirst(), "the message belongs to the window");
}

void tst_Panel::saveFileWritesSelectedRecord()
{
    Panel panel;
    QVERIFY(panel.complete());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Set before the records arrive; it ends up as the title in the written file.
    panel.title->setText(QStringLiteral("Ring Main"));
    const fixtures::Record second = fixtures::flat(40000, 640);
    QVERIFY(plottest::addReply(&panel.window, fixtures::flat(15000)));
    jv_data *record = plottest::addReply(&panel.window, second);
    QVERIFY(record);
    QVERIFY2(selectByClick(&panel.window, record), "the click must select the record");

    const QString path = dir.filePath(QStringLiteral("chosen.jvd"));
    QString caption;
    // The lambda holds caption and path by reference, so both are declared before the catcher and
    // outlive it. The caption is read while the dialog is open, inside the trigger below.
    ModalCatcher catcher([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            caption = dialog->windowTitle();
            chooseInFileDialog(dialog, path);
        }
    });
    QVERIFY(panel.trigger("actionSave_Waveform_to_Data_File"));

    // The folder is new and the file does not exist yet, so no replace question follows the file
    // dialog.
    QCOMPARE(catcher.seen(), 1);
    QCOMPARE(caption, QStringLiteral("Save Jorvel Data"));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), "the chosen file must be written");
    // The file holds the selected record's own text followed by a title line, and nothing of the
    // other record.
    QCOMPARE(file.readAll(), fixtures::replyRecordText(second) + "\n<Title>Ring Main");
}

// A save that the file-size limit cuts short says so, naming the file, and
// leaves the file it was to replace as it was.
void tst_Panel::saveFileCutShortKeepsOldFile()
{
    Panel panel;
    QVERIFY(panel.complete());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    jv_data *record = plottest::addReply(&panel.window, fixtures::flat(40000, 640));
    QVERIFY(record);
    QVERIFY2(selectByClick(&panel.window, record), "the click must select the record");
    const QString path = dir.filePath(QStringLiteral("chosen.jvd"));
    const QByteArray oldBytes("1\n2\n\n<Title>old");
    {
        // The inner scope closes the file, so its bytes are on disk before the save tries to
        // replace it and before the size limit applies.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(oldBytes) == oldBytes.size());
    }

    ModalCatcher catcher([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            dialog->selectFile(path);
            // The name field is reachable only in Qt's own file dialog; writing the full path into
            // it makes the dialog return exactly this file.
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(path);
            // Accepted from the event loop: the replace question it raises is a
            // modal of its own, which the catcher sees only once this returns.
            QMetaObject::invokeMethod(
                dialog, [dialog] { static_cast<QDialog *>(dialog)->accept(); }, Qt::QueuedConnection);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            // Handles both message boxes: the replace question has a Yes button, while the report
            // that follows has none and is simply accepted.
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->accept();
        }
    });
    {
        // The limit applies only while the save runs; the scope ends it before the checks below
        // read the folder.
        FileSizeLimit limit(64);
        QVERIFY2(limit.isActive(), qPrintable(limit.errorString()));
        QVERIFY(panel.trigger("actionSave_Waveform_to_Data_File"));
    }

    // The replace question comes first and the failure report second; the file dialog adds no
    // text. This check also makes index 1 valid below.
    QCOMPARE(catcher.texts.size(), 2);
    const QString prefix = QStringLiteral("Could not save %1: ").arg(QDir::toNativeSeparators(path));
    const QString report = catcher.texts.at(1);
    // The text has to continue after the prefix, so a report without a reason fails.
    QVERIFY2(report.startsWith(prefix) && report.size() > prefix.size(),
             qPrintable(QStringLiteral("the report must name the file and a reason: ") + report));
    QVERIFY2(catcher.hadParent.at(1), "the report belongs to a window");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), oldBytes);
    // Hidden entries are listed too, so a leftover temporary file from the aborted save would be
    // found.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"chosen.jvd"});
}

void tst_Panel::velocityMark_data()
{
    QTest::addColumn<QString>("kind");    // the sample opened
    QTest::addColumn<QString>("steps");   // "select", "reset", "click away", "type T"
    QTest::addColumn<QString>("tooltip"); // empty: no mark; %1 the sample's stored Vp, %file its file

    const QString recorded = QStringLiteral("Recorded at Vp %1: Reset Vp uses it");
    // Nothing selected: the cursors stand where the opened file put them.
    const QString cursorsFrom = QStringLiteral("The cursors were set from %file, recorded at Vp %1: select it for Reset Vp");
    // Each sample gives two rows: selected, the tooltip offers Reset Vp directly; unselected, it
    // names the file the cursors came from.
    for (const samplefiles::Sample &sample : samplefiles::all()) {
        QTest::newRow(qPrintable(sample.kind + QStringLiteral(", selected"))) << sample.kind << "select" << recorded;
        QTest::newRow(qPrintable(sample.kind + QStringLiteral(", nothing selected")))
            << sample.kind << "" << cursorsFrom;
    }
    // The stored Vp of this sample is 0.67, so typing it removes the doubt without any selection.
    QTest::newRow("nothing selected, its Vp typed") << "open" << "type 0.67" << "";
    QTest::newRow("selected, then Reset Vp") << "dead short" << "select, reset" << "";
    QTest::newRow("selected, then its Vp typed") << "short" << "select, type 0.62" << "";
    QTest::newRow("selected, then a click on an empty part")
        << "dead short" << "select, click away" << cursorsFrom;
    QTest::newRow("selected, Reset Vp, then a click on an empty part")
        << "dead short" << "select, reset, click away" << "";
    // A comma makes the text unreadable as a number, so the typed 0,62 does not count as the
    // stored 0.62 and both lines appear, the one about the typing first.
    QTest::newRow("its Vp with a decimal comma")
        << "short" << "select, type 0,62"
        << "Type the Vp with a point, as in 0.62: with a comma it reads as 0, and the distance with it\n"
           "Recorded at Vp %1: Reset Vp uses it";
    QTest::newRow("a Vp nothing computes with, nothing selected")
        << "short" << "type 62"
        << "Vp 62 lies outside 0.01 to 1, the Vps the program computes with\n"
           "The cursors were set from %file, recorded at Vp %1: select it for Reset Vp";
    // Removing the waveform drops the line about the cursors, but 62 is still out of range, so
    // that line stays.
    QTest::newRow("a Vp nothing computes with, the cursors' waveform removed")
        << "short" << "type 62, remove" << "Vp 62 lies outside 0.01 to 1, the Vps the program computes with";
}

// The distance stays the one for the typed Vp, and the box says so while
// that Vp is doubtful: not the selected waveform's own, or no usable Vp.
void tst_Panel::velocityMark()
{
    QFETCH(QString, kind);
    QFETCH(QString, steps);
    QFETCH(QString, tooltip);
    const samplefiles::Sample &sample = samplefiles::ofKind(kind);
    Panel panel;
    QVERIFY(panel.complete());
    QCustomPlot *plot = panel.window.getPlot();
    QVERIFY2(plottest::showLaidOut(&panel.window, plot), "the window must be exposed");
    // Establishes that a fresh window carries no mark, so one found later stems from the opened
    // file or the steps.
    QVERIFY2(!marked(panel) && panel.velocity->toolTip().isEmpty(), "the box is marked at start");
    panel.window.getDataSet()->openPath(samplefiles::path(sample.file));
    QCOMPARE(panel.window.getDataSet()->records().size(), 1);
    jv_data *record = panel.window.getDataSet()->records().constFirst();

    // Steps run from left to right, for example "select, type 0.62" is a click and then typing.
    // Skipping empty parts makes an empty string mean no steps at all.
    for (const QString &step : steps.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("select")) {
            QVERIFY2(selectByClick(&panel.window, record), "the click must select the record");
        } else if (step == QLatin1String("reset")) {
            QVERIFY(panel.trigger("actionReset_Vp"));
        } else if (step == QLatin1String("click away")) {
            plottest::click(plot, Qt::LeftButton, plottest::inAxisRect(plot, 0.97, 0.03));
            QVERIFY2(!record->isSelected(), "the click must deselect the record");
        } else if (step.startsWith(QLatin1String("type "))) {
            // Emptied first so that the keys build the whole text; mid(5) cuts off the leading
            // "type ", leaving for example 0.67.
            panel.velocity->clear();
            QTest::keyClicks(panel.velocity, step.mid(5));
        } else if (step == QLatin1String("remove")) {
            record->removeGraph();
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }

    // %file is filled in before %1. Texts without %1, the empty one among them, come out of arg()
    // unchanged, though Qt prints a warning for them.
    const QString expected = QString(tooltip).replace(QLatin1String("%file"), sample.file).arg(QString::number(sample.vp));
    QCOMPARE(panel.velocity->toolTip(), expected);
    QCOMPARE(marked(panel), !expected.isEmpty());
    // The distance is still the one for the Vp in the box.
    const double vp = panel.velocity->text().toDouble();
    // Computed from the box's text, not the stored Vp, so a doubtful Vp of 62 still enters as 62,
    // and 0,62 enters as 0.
    QCOMPARE(panel.distance->text(), QString::number(3.0 * panel.window.getCursors()->cursorDistance() * vp, 'f', 1));
    // Holds only where the reset is the last step; there the distance must match the one listed
    // for the sample.
    if (steps.endsWith(QLatin1String("reset")))
        QCOMPARE(panel.distance->text(), sample.metres);
}

// With nothing selected, the mark looks at the waveform the cursors were last
// set from: the one added last, or the one whose "Reset Cursors" was chosen.
void tst_Panel::velocityMarkFollowsCursorWaveform()
{
    Panel panel;
    QVERIFY(panel.complete());
    QCustomPlot *plot = panel.window.getPlot();
    QVERIFY2(plottest::showLaidOut(&panel.window, plot), "the window must be exposed");
    const samplefiles::Sample &open = samplefiles::ofKind(QStringLiteral("open"));
    panel.window.getDataSet()->openPath(samplefiles::path(open.file));
    QVERIFY(panel.window.getDataSet()->records().size() == 1);
    jv_data *opened = panel.window.getDataSet()->records().constFirst();
    // Differs from the file's stored 0.67, which is what brings up the mark.
    panel.velocity->setText(QStringLiteral("0.66"));
    QCOMPARE(panel.velocity->toolTip(),
             QStringLiteral("The cursors were set from open-420m.jvd, recorded at Vp 0.67: select it for Reset Vp"));

    // Retrieved at the box's Vp: no mark, though the file's Vp differs.
    fixtures::Record atBoxVp = fixtures::flat(12000, 660);
    atBoxVp.cursor1 = 20;
    atBoxVp.cursor2 = 70;
    jv_data *retrieved = plottest::addReply(&panel.window, atBoxVp, QStringLiteral("NV Slot: 4"));
    QVERIFY(retrieved);
    QVERIFY2(!marked(panel), qPrintable(panel.velocity->toolTip()));
    // Adding the record moved the cursors to 20 and 70, a cursor distance of 100, and 300 * 0.66
    // is 198.0.
    QCOMPARE(panel.distance->text(), QStringLiteral("198.0"));

    // The file's cursors back: the mark looks at the file again; the
    // distance is still the one for the box's Vp.
    QVERIFY(plottest::chooseFromMenu(opened, QStringLiteral("Reset Cursors")));
    QVERIFY2(marked(panel), "Reset Cursors of the file must bring its mark back");
    QCOMPARE(panel.velocity->toolTip(),
             QStringLiteral("The cursors were set from open-420m.jvd, recorded at Vp 0.67: select it for Reset Vp"));
    // The cursor distance is twice the gap between the two cursor positions, hence the factor 2.0.
    QCOMPARE(panel.distance->text(), QString::number(3.0 * 2.0 * (open.cursor2 - open.cursor1) * 0.66, 'f', 1));

    // Gone from the plot, it marks nothing any more.
    opened->removeGraph();
    QVERIFY2(!marked(panel) && panel.velocity->toolTip().isEmpty(), qPrintable(panel.velocity->toolTip()));
    // The cursors now come from a record whose 660 equals the 0.66 in the box, so there is nothing
    // to mark.
    QVERIFY(plottest::chooseFromMenu(retrieved, QStringLiteral("Reset Cursors")));
    QVERIFY2(!marked(panel), qPrintable(panel.velocity->toolTip()));
}

void tst_Panel::faultFollowsSelection_data()
{
    QTest::addColumn<QString>("steps");   // "left A", "right B", "remove A", "clear"
    QTest::addColumn<QString>("fault");

    // A is an open at 10000, B a resistive short at 30000; B came last.
    QTest::newRow("added last") << "" << "Resistive Short";
    QTest::newRow("left press on A") << "left A" << "Open";
    QTest::newRow("left A, then right B") << "left A, right B" << "Resistive Short";
    QTest::newRow("left B, then right A") << "left B, right A" << "Open";
    QTest::newRow("right A, Reset Cursors and Reset Vp") << "left B, right A, reset" << "Open";
    // Removing the selected waveform empties the box; it does not fall back to B, although B was
    // added last.
    QTest::newRow("right A, then A removed") << "right A, remove A" << "";
    // Removing a waveform that is not the selected one leaves the box alone.
    QTest::newRow("left A, then B removed") << "left A, remove B" << "Open";
    QTest::newRow("A removed while B's shows") << "remove A" << "Resistive Short";
    QTest::newRow("plot cleared") << "left A, clear" << "";
}

// The Fault Type box shows the selected waveform's fault, whichever button
// selected it, and empties when that waveform leaves the plot.
void tst_Panel::faultFollowsSelection()
{
    QFETCH(QString, steps);
    QFETCH(QString, fault);

    Panel panel;
    QVERIFY(panel.complete());
    QCustomPlot *plot = panel.window.getPlot();
    QVERIFY2(plottest::showLaidOut(&panel.window, plot), "the window must be exposed");
    fixtures::Record a = fixtures::flat(10000, 600);
    a.faultCode = 1;
    a.cursor1 = 10;
    a.cursor2 = 60;
    fixtures::Record b = fixtures::flat(30000, 700);
    b.faultCode = 4;
    b.cursor1 = 20;
    b.cursor2 = 90;
    // Elements in a braced list are evaluated in order, so A is added before B and B's fault is
    // the one shown at first.
    const QHash<QString, jv_data *> records = {
        {QStringLiteral("A"), plottest::addReply(&panel.window, a, QStringLiteral("NV Slot: 1"))},
        {QStringLiteral("B"), plottest::addReply(&panel.window, b, QStringLiteral("NV Slot: 2"))}};
    QVERIFY(records.value(QStringLiteral("A")) && records.value(QStringLiteral("B")));
    // Draws both traces before the steps look for points on them.
    plot->replot();
    jv_data *menuOf = nullptr;

    for (const QString &step : steps.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        // "left A" splits into the verb left and the record A. Verbs without a second word get
        // null here, and their branches do not use it.
        jv_data *record = records.value(step.section(QLatin1Char(' '), 1, 1));
        if (verb == QLatin1String("left") || verb == QLatin1String("right")) {
            const Qt::MouseButton button = verb == QLatin1String("left") ? Qt::LeftButton : Qt::RightButton;
            plottest::click(plot, button, plottest::pointOnTrace(plot, record, 300));
            QVERIFY2(panel.window.getDataSet()->selectedData() == record, qPrintable(step + " selected nothing"));
            if (button == Qt::RightButton) {
                QVERIFY2(record->menu()->popupMenu()->isVisible(), "the right press opened no menu");
                menuOf = record;
                // An open popup would take the next mouse press, so it is closed before the
                // following step; menuOf remembers whose menu it was for "reset".
                record->menu()->popupMenu()->close();
            }
        } else if (verb == QLatin1String("reset")) {
            QVERIFY(menuOf && plottest::chooseFromMenu(menuOf, QStringLiteral("Reset Cursors")));
            QVERIFY(panel.trigger("actionReset_Vp"));
            // A's values: 600 thousandths show as 0.6, and the cursors return to 10 and 60 from
            // the 20 and 90 that B had set.
            QCOMPARE(panel.velocity->text(), QStringLiteral("0.6"));
            QCOMPARE(plottest::cursorX(panel.window.getCursors(), 0), 10.0);
            QCOMPARE(plottest::cursorX(panel.window.getCursors(), 1), 60.0);
        } else if (verb == QLatin1String("remove")) {
            // "Remove from Plot" asks about a waveform in no file.
            ModalCatcher question(pressing(QStringLiteral("Remove")));
            QVERIFY(plottest::chooseFromMenu(record, QStringLiteral("Remove from Plot")));
            // Exactly one question is expected; the catcher answers it by pressing the named
            // button, without which the menu call would not return.
            QCOMPARE(question.seen(), 1);
        } else if (verb == QLatin1String("clear")) {
            ModalCatcher question(pressing(QStringLiteral("Clear")));
            QVERIFY(panel.trigger("actionClear_Plot"));
            QCOMPARE(question.seen(), 1);
            // Checks the records themselves, as an empty fault box alone would not prove that the
            // plot was cleared.
            QVERIFY(panel.window.getDataSet()->records().isEmpty());
        } else {
            // A misspelt step in the data table fails the row and is not silently skipped.
            QFAIL(qPrintable("unknown step " + step));
        }
    }

    QCOMPARE(panel.fault->text(), fault);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(tst_Panel)
#include "tst_panel.moc"
