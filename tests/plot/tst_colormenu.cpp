// A waveform's context menu: its colour check marks, the three plain entries
// reaching the record, and opening it with a right press on the trace.

#include "plottest.h"

#include "colormenu.h"
#include "jv_cursors.h"
#include "jv_data.h"
#include "jv_mainwindow.h"
#include "jvdataset.h"
#include "modalcatcher.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <qcustomplot.h>

using fixtures::flat;
using fixtures::ramp;
using namespace plottest;

// Lets value<Qt::GlobalColor>() unpack the argument that a signal spy stored in a QVariant.
Q_DECLARE_METATYPE(Qt::GlobalColor)

namespace {

/// The checked colour entries, joined with "+"; empty when none is checked.
QString checkMarks(jv_data *record)
{
    // Every checked entry is collected in menu order, so two at once would read "Red+Blue" and
    // fail a comparison with a single name. Comparing the result with one colour therefore also
    // proves that the others are unchecked.
    QStringList checked;
    const QList<QAction *> actions = record->menu()->popupMenu()->actions();
    for (QAction *action : actions) {
        if (action->isChecked())
            checked.append(action->text());
    }
    return checked.join(QLatin1Char('+'));
}

Qt::GlobalColor colourOf(const QString &name)
{
    if (name == QLatin1String("Red"))
        return Qt::red;
    if (name == QLatin1String("Blue"))
        return Qt::blue;
    if (name == QLatin1String("Green"))
        return Qt::green;
    // "Black" ends here, and so does a name that is not in the menu.
    return Qt::black;
}

} // namespace

// Qt Test runs each private slot as a test, feeding it the rows of the matching _data slot. init
// and cleanup surround every row, so each one starts with a new window, no waveforms and no
// checked colours.
class tst_ColorMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entries();
    void noCheckMarkAtFirst();
    void colourChoices_data();
    void colourChoices();
    void plainEntriesKeepChecks_data();
    void plainEntriesKeepChecks();
    void menusAreIndependent();
    void removeFromOpenMenu();
    void saveReachesRecord_data();
    void saveReachesRecord();
    void resetCursorsReachesRecord();
    void rightPressOpensThatMenu_data();
    void rightPressOpensThatMenu();
    void nearbyTracesOpenFirstMenu_data();
    void nearbyTracesOpenFirstMenu();
    void escapeClosesMenu();
    void pressRepaintsSelection_data();
    void pressRepaintsSelection();

private:
    // Owns the window; `plot` only borrows from it and is valid between init and cleanup.
    std::unique_ptr<JV_MainWindow> window;
    QCustomPlot *plot = nullptr;
};

void tst_ColorMenu::initTestCase()
{
    // A signal spy can record an argument only if its type is known at run time, so this has to
    // happen before the first spy on newColor.
    qRegisterMetaType<Qt::GlobalColor>();
}

void tst_ColorMenu::init()
{
    window.reset(new JV_MainWindow);
    plot = window->getPlot();
}

void tst_ColorMenu::cleanup()
{
    // Tests that open a menu may leave it open, and a failed check returns early. Such a popup
    // would take the next test's input, so popups are closed while the window still exists.
    // Closing one can bring another to the front, hence the loop.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    window.reset();
    plot = nullptr;
}

void tst_ColorMenu::entries()
{
    jv_data *record = addReply(window.get(), ramp(1000, 3000));
    QVERIFY2(record && record->menu(), "the waveform has no menu");

    QStringList texts;
    QStringList checkable;
    const QList<QAction *> actions = record->menu()->popupMenu()->actions();
    for (QAction *action : actions) {
        // A separator is written as "-" so that the comparison also fixes where the groups are
        // divided.
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        if (action->isCheckable())
            checkable.append(action->text());
    }
    QCOMPARE(texts, (QStringList{"Red", "Blue", "Green", "Black", "-", "Save Waveform Data",
                                 "Reset Cursors", "-", "Remove from Plot"}));
    // The plain entries must not be checkable, or choosing one would leave a mark next to the
    // colours.
    QCOMPARE(checkable, (QStringList{"Red", "Blue", "Green", "Black"}));
}

// The set gives the first four waveforms exactly the menu's four colours;
// still no menu checks anything.
void tst_ColorMenu::noCheckMarkAtFirst()
{
    const QList<QColor> colours{Qt::red, Qt::blue, Qt::green, Qt::black};
    for (int i = 0; i < colours.size(); ++i) {
        jv_data *record = addReply(window.get(), flat(5000 + 10000 * i));
        QVERIFY2(record, "the waveform was not added");
        QCOMPARE(record->penColor(), colours.at(i));
        // The pen colour just compared came from the data set, not from a menu choice, so no entry
        // may claim it.
        QVERIFY2(checkMarks(record).isEmpty(),
                 qPrintable(QStringLiteral("waveform %1 starts with %2 checked").arg(i).arg(checkMarks(record))));
    }
}

void tst_ColorMenu::colourChoices_data()
{
    QTest::addColumn<QStringList>("picks");

    QTest::newRow("Red") << QStringList{"Red"};
    // Choosing an entry that is already checked must leave it checked instead of toggling it off.
    QTest::newRow("Green twice") << QStringList{"Green", "Green"};
    QTest::newRow("Blue after Red") << QStringList{"Red", "Blue"};
    QTest::newRow("every colour, then back to the first")
        << QStringList{"Black", "Green", "Blue", "Red", "Black"};
    QTest::newRow("Red three times after Blue") << QStringList{"Blue", "Red", "Red", "Red"};
}

// After each pick exactly the picked colour is checked, newColor carries it
// (also when it was checked already) and the trace is drawn in it.
void tst_ColorMenu::colourChoices()
{
    QFETCH(QStringList, picks);

    // The second waveform is blue, so a trace that did not follow would show.
    QVERIFY2(addReply(window.get(), flat(10000)), "the first waveform was not added");
    jv_data *record = addReply(window.get(), flat(20000));
    QVERIFY2(record, "the second waveform was not added");
    // The spy starts after the waveform is added, so it counts only what the picks below cause.
    QSignalSpy colours(record->menu(), &colorMenu::newColor);
    QVERIFY(colours.isValid());

    for (int i = 0; i < picks.size(); ++i) {
        const QString &name = picks.at(i);
        QVERIFY2(chooseFromMenu(record, name), qPrintable(name));
        QCOMPARE(checkMarks(record), name);
        // One signal per pick, repeats included: "Blue", "Red", "Red", "Red" must bring the count
        // to 1, 2, 3 and 4.
        QCOMPARE(colours.size(), i + 1);
        QCOMPARE(colours.last().at(0).value<Qt::GlobalColor>(), colourOf(name));
        QCOMPARE(record->penColor(), QColor(colourOf(name)));
        // The selection decorator draws a selected trace with a pen of its own, so it has to
        // follow the colour separately from the normal pen.
        QCOMPARE(record->trace()->selectionDecorator()->pen().color(), QColor(colourOf(name)));
    }
}

void tst_ColorMenu::plainEntriesKeepChecks_data()
{
    QTest::addColumn<QString>("colour");    // picked first, or empty
    QTest::addColumn<QString>("plain");
    // The last three columns are how often deleteGraph, saveData and resetCursors must be emitted.
    QTest::addColumn<int>("removes");
    QTest::addColumn<int>("saves");
    QTest::addColumn<int>("resets");

    QTest::newRow("save after Green") << "Green" << "Save Waveform Data" << 0 << 1 << 0;
    QTest::newRow("reset after Green") << "Green" << "Reset Cursors" << 0 << 0 << 1;
    QTest::newRow("remove after Green") << "Green" << "Remove from Plot" << 1 << 0 << 0;
    QTest::newRow("reset with nothing checked") << "" << "Reset Cursors" << 0 << 0 << 1;
    QTest::newRow("save with nothing checked") << "" << "Save Waveform Data" << 0 << 1 << 0;
}

void tst_ColorMenu::plainEntriesKeepChecks()
{
    QFETCH(QString, colour);
    QFETCH(QString, plain);
    QFETCH(int, removes);
    QFETCH(int, saves);
    QFETCH(int, resets);

    jv_data *record = addReply(window.get(), flat(20000));
    QVERIFY2(record, "the waveform was not added");
    if (!colour.isEmpty())
        QVERIFY2(chooseFromMenu(record, colour), qPrintable(colour));
    colorMenu *menu = record->menu();
    // Spying begins after the optional colour pick, so the zero expected of newColor below
    // concerns the plain entry alone.
    QSignalSpy colours(menu, &colorMenu::newColor);
    QSignalSpy removed(menu, &colorMenu::deleteGraph);
    QSignalSpy saved(menu, &colorMenu::saveData);
    QSignalSpy reset(menu, &colorMenu::resetCursors);
    QVERIFY(colours.isValid() && removed.isValid() && saved.isValid() && reset.isValid());
    // "Save Waveform Data" asks for a file name, and "Remove from Plot" first
    // asks about a waveform in no file; cancel both.
    ModalCatcher catcher([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });

    QVERIFY2(chooseFromMenu(record, plain), qPrintable(plain));

    // With an empty `colour` this checks that the plain entry did not check anything itself.
    QCOMPARE(checkMarks(record), colour);
    QCOMPARE(colours.size(), 0);
    // The signal is expected although the question is cancelled: the menu reports the choice, and
    // the asking happens in response to it.
    QCOMPARE(removed.size(), removes);
    QCOMPARE(saved.size(), saves);
    QCOMPARE(reset.size(), resets);
    // Saving and removing each bring up one dialog and resetting none, so "save after Green"
    // expects 1 + 0 = 1 and "reset after Green" expects 0.
    QCOMPARE(catcher.seen(), saves + removes);
}

void tst_ColorMenu::menusAreIndependent()
{
    jv_data *first = addReply(window.get(), flat(10000), QStringLiteral("NV Slot: 1"));
    jv_data *second = addReply(window.get(), flat(20000), QStringLiteral("NV Slot: 2"));
    QVERIFY2(first && second, "the waveforms were not added");
    QSignalSpy secondColours(second->menu(), &colorMenu::newColor);
    QVERIFY(secondColours.isValid());

    // The later pick is made in the other menu, so a check group or signal shared between the two
    // would disturb this "Green".
    QVERIFY(chooseFromMenu(second, QStringLiteral("Green")));
    QVERIFY(chooseFromMenu(first, QStringLiteral("Black")));

    QCOMPARE(checkMarks(first), QStringLiteral("Black"));
    QCOMPARE(checkMarks(second), QStringLiteral("Green"));
    // Still one signal: the pick in the first menu did not reach the second.
    QCOMPARE(secondColours.size(), 1);
    QCOMPARE(first->penColor(), QColor(Qt::black));
    QCOMPARE(second->penColor(), QColor(Qt::green));

    QVERIFY(chooseFromMenu(first, QStringLiteral("Red")));
    QCOMPARE(checkMarks(second), QStringLiteral("Green"));
}

// Chosen with the mouse from the open menu: the menu is still delivering its
// signal when the record leaves, so the record may only go afterwards.
void tst_ColorMenu::removeFromOpenMenu()
{
    QVERIFY2(showLaidOut(window.get(), plot), "the plot was not laid out");
    jv_data *gone = addReply(window.get(), flat(15000), QStringLiteral("NV Slot: 1"));
    jv_data *kept = addReply(window.get(), flat(45000), QStringLiteral("NV Slot: 2"));
    QVERIFY2(gone && kept, "the waveforms were not added");
    // Pixel positions depend on the current axis ranges, so the view is set and drawn before one
    // is computed.
    window->standardView();
    plot->replot();
    // These pointers turn null when their object is destroyed, which lets the checks below ask
    // about the removed waveform's parts without touching freed memory.
    QPointer<jv_data> goneGuard(gone);
    QPointer<QMenu> menu(gone->menu()->popupMenu());
    QPointer<QCheckBox> box(gone->checkBox());
    QPointer<QCPGraph> trace(gone->trace());

    // A flat trace has the same value at every sample, so x = 250 lies on it, and the other trace
    // is 30000 higher, well away from the press.
    press(plot, Qt::RightButton, pixelOf(plot, 250, 15000));
    QVERIFY2(menu->isVisible(), "the right press did not open the menu");
    QAction *remove = menuEntry(gone, QStringLiteral("Remove from Plot"));
    // The waveform is in no file, so its removal is asked about first.
    ModalCatcher question(pressing(QStringLiteral("Remove")));
    // Clicking at the entry's own place in the popup goes through the menu's mouse handling, which
    // triggering the action directly would bypass.
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(remove).center());
    QCOMPARE(question.seen(), 1);

    QVERIFY2(!menu->isVisible(), "the menu stayed open");
    // From the set's and the plot's side the waveform is gone at once; only the destruction of the
    // record is put off.
    QCOMPARE(window->getDataSet()->records(), QList<jv_data *>{kept});
    QVERIFY2(trace.isNull(), "the trace is still on the plot");
    QCOMPARE(plot->graphCount(), 1);
    QCOMPARE(plot->graph(0), kept->trace());
    // The box may already be destroyed or merely hidden, and the null test comes first so that a
    // dead one is not dereferenced.
    QVERIFY2(box.isNull() || box->isHidden(), "the removed waveform's box is still shown");
    QVERIFY2(!goneGuard.isNull(), "the record was destroyed while its menu was delivering");

    // Waiting runs the event loop, which gives the postponed destruction its chance to happen.
    QTRY_VERIFY2(goneGuard.isNull(), "the removed record was never destroyed");
    QVERIFY2(menu.isNull(), "the removed record's menu outlived it");
    // The rest carries on: the kept waveform's menu still works.
    QVERIFY(chooseFromMenu(kept, QStringLiteral("Black")));
    QCOMPARE(kept->penColor(), QColor(Qt::black));
}

void tst_ColorMenu::saveReachesRecord_data()
{
    QTest::addColumn<bool>("chooseFile");

    QTest::newRow("dialog cancelled") << false;
    QTest::newRow("file chosen") << true;
}

void tst_ColorMenu::saveReachesRecord()
{
    QFETCH(bool, chooseFile);

    jv_data *record = addReply(window.get(), ramp(1000, 3000));
    QVERIFY2(record, "the waveform was not added");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("saved.jvd"));
    QStringList captions;
    // The lambda captures by reference, so `captions` and `path` are declared before the catcher
    // and outlive it.
    ModalCatcher catcher([&](QWidget *modal) {
        captions.append(modalText(modal));
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (dialog && chooseFile) {
            chooseInFileDialog(dialog, path);
        } else {
            // A cancelled row ends here, and so does an unexpected dialog that is no file dialog,
            // which would otherwise keep the test waiting.
            static_cast<QDialog *>(modal)->reject();
        }
    });

    QVERIFY(chooseFromMenu(record, QStringLiteral("Save Waveform Data")));

    // Comparing the whole list proves that exactly one dialog appeared in either row.
    QCOMPARE(captions, QStringList{QStringLiteral("Save Jorvel Data")});
    QFile saved(path);
    // Cancelling must not leave even an empty file behind.
    QCOMPARE(saved.exists(), chooseFile);
    if (chooseFile) {
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Only the beginning is compared, so the file may carry more after the record's text.
        QVERIFY2(saved.readAll().startsWith(record->recordText()), "the file does not hold the record");
    }
}

// Each menu puts the cursors back where its own waveform stored them.
void tst_ColorMenu::resetCursorsReachesRecord()
{
    fixtures::Record a = flat(10000);
    a.cursor1 = 10;
    a.cursor2 = 100;
    fixtures::Record b = flat(20000);
    b.cursor1 = 40;
    b.cursor2 = 250;
    jv_data *first = addReply(window.get(), a, QStringLiteral("NV Slot: 1"));
    jv_data *second = addReply(window.get(), b, QStringLiteral("NV Slot: 2"));
    QVERIFY2(first && second, "the waveforms were not added");
    JV_Cursors *cursors = window->getCursors();

    // Neither waveform stored 200 or 300, so cursors that failed to move would be noticed. The
    // second reset starts from 10 and 100, which differ from its own 40 and 250 as well.
    cursors->setCursorPositions(200, 300);
    QVERIFY(chooseFromMenu(first, QStringLiteral("Reset Cursors")));
    QCOMPARE(cursorX(cursors, 0), 10.0);
    QCOMPARE(cursorX(cursors, 1), 100.0);

    QVERIFY(chooseFromMenu(second, QStringLiteral("Reset Cursors")));
    QCOMPARE(cursorX(cursors, 0), 40.0);
    QCOMPARE(cursorX(cursors, 1), 250.0);
}

void tst_ColorMenu::rightPressOpensThatMenu_data()
{
    QTest::addColumn<int>("target");

    QTest::newRow("first waveform") << 0;
    QTest::newRow("second waveform") << 1;
}

// The press returns with the hit waveform's menu open (it does not block),
// selects that waveform only and places no cursor.
void tst_ColorMenu::rightPressOpensThatMenu()
{
    // `target` indexes both `levels` and `records`, which line up because the loop below adds one
    // record per level in order.
    QFETCH(int, target);

    QVERIFY2(showLaidOut(window.get(), plot), "the plot was not laid out");
    // The levels are far apart, so a press on one trace is no hit on the other.
    const QList<int> levels{15000, 45000};
    QList<jv_data *> records;
    for (int level : levels) {
        records.append(addReply(window.get(), flat(level)));
        QVERIFY2(records.last(), "the waveform was not added");
    }
    window->standardView();
    plot->replot();
    JV_Cursors *cursors = window->getCursors();
    // Read before the press, as the comparison at the end is with wherever the cursors stood, not
    // with fixed positions.
    const double line1 = cursorX(cursors, 0);
    const double line2 = cursorX(cursors, 1);

    press(plot, Qt::RightButton, pixelOf(plot, 250, levels.at(target)));

    for (int i = 0; i < records.size(); ++i) {
        const bool hit = i == target;
        // Every record is checked, not just the target, so a second menu opening or a second
        // selection also fails.
        QCOMPARE(records.at(i)->menu()->popupMenu()->isVisible(), hit);
        QCOMPARE(records.at(i)->isSelected(), hit);
    }
    QCOMPARE(cursorX(cursors, 0), line1);
    QCOMPARE(cursorX(cursors, 1), line2);
}

void tst_ColorMenu::nearbyTracesOpenFirstMenu_data()
{
    QTest::addColumn<int>("firstLevel");
    QTest::addColumn<int>("secondLevel");

    // Both vertical orders are tried, so the winner can be explained by load order and not by
    // which trace lies higher.
    QTest::newRow("first below the second") << 30000 << 30100;
    QTest::newRow("first above the second") << 30100 << 30000;
}

// Two traces within 3 pixels of the press: the one loaded first wins.
void tst_ColorMenu::nearbyTracesOpenFirstMenu()
{
    QFETCH(int, firstLevel);
    QFETCH(int, secondLevel);

    QVERIFY2(showLaidOut(window.get(), plot), "the plot was not laid out");
    jv_data *first = addReply(window.get(), flat(firstLevel), QStringLiteral("NV Slot: 1"));
    jv_data *second = addReply(window.get(), flat(secondLevel), QStringLiteral("NV Slot: 2"));
    QVERIFY2(first && second, "the waveforms were not added");
    window->standardView();
    plot->replot();
    // Midway between the traces: for 30000 and 30100 the press is at 30050, 50 from each, so
    // neither is favoured by distance.
    const QPoint pressAt = pixelOf(plot, 250, (firstLevel + secondLevel) / 2.0);
    // How many pixels 50 units take depends on the plot's height, so the setup is confirmed here;
    // otherwise the test could pass with only one trace in reach.
    QVERIFY2(first->trace()->selectTest(pressAt, false) < 3.0 && second->trace()->selectTest(pressAt, false) < 3.0,
             "the two traces are not both within 3 pixels of the press");

    press(plot, Qt::RightButton, pressAt);

    QVERIFY2(first->menu()->popupMenu()->isVisible(), "the first waveform's menu did not open");
    QVERIFY2(!second->menu()->popupMenu()->isVisible(), "the second waveform's menu opened too");
    QVERIFY2(first->isSelected() && !second->isSelected(), "the wrong waveform is selected");
}

void tst_ColorMenu::escapeClosesMenu()
{
    QVERIFY2(showLaidOut(window.get(), plot), "the plot was not laid out");
    jv_data *record = addReply(window.get(), flat(30000));
    QVERIFY2(record, "the waveform was not added");
    // A colour is checked first so that the end of the test can show Escape leaving it alone, and
    // the spies come later so that this pick is not counted.
    QVERIFY(chooseFromMenu(record, QStringLiteral("Blue")));
    window->standardView();
    plot->replot();
    colorMenu *menu = record->menu();
    QSignalSpy colours(menu, &colorMenu::newColor);
    QSignalSpy removed(menu, &colorMenu::deleteGraph);
    QSignalSpy saved(menu, &colorMenu::saveData);
    QSignalSpy reset(menu, &colorMenu::resetCursors);
    QVERIFY(colours.isValid() && removed.isValid() && saved.isValid() && reset.isValid());

    press(plot, Qt::RightButton, pixelOf(plot, 250, 30000));
    QVERIFY2(menu->popupMenu()->isVisible(), "the right press did not open the menu");
    // The key goes to the popup itself, so the test does not depend on which window has the
    // keyboard focus.
    QTest::keyClick(menu->popupMenu(), Qt::Key_Escape);

    QVERIFY2(!menu->popupMenu()->isVisible(), "Escape left the menu open");
    QVERIFY2(colours.isEmpty() && removed.isEmpty() && saved.isEmpty() && reset.isEmpty(),
             "closing the menu emitted a signal");
    QCOMPARE(checkMarks(record), QStringLiteral("Blue"));
    QCOMPARE(window->getDataSet()->records().size(), 1);
    QCOMPARE(record->penColor(), QColor(Qt::blue));
}

namespace {

/// Pixels of the plot, as last painted, that belong to a red trace in the
/// middle of the axis rectangle, away from the cursors.
int redPixels(QCustomPlot *plot)
{
    // Pending repaints are let through, but no replot is requested here: a plot that was not
    // redrawn after a change must show its old picture.
    QCoreApplication::processEvents();
    const QImage image = plot->grab().toImage();
    const QRect r = plot->axisRect()->rect();
    // The axis rectangle is in logical pixels and the grabbed image in device pixels; at a ratio
    // of 2, x = 100 is read from column 200.
    const qreal scale = image.devicePixelRatio();
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        // Scans the middle third: with a left edge of 60 and a width of 300, x runs from 160 to
        // 260.
        for (int x = r.left() + r.width() / 3; x <= r.left() + 2 * r.width() / 3; ++x) {
            const QColor c = image.pixelColor(qRound(x * scale), qRound(y * scale));
            // Green and blue must be close and not too high, so the blended edge of a line counts,
            // such as (255, 128, 128), while white fails on green and pure blue fails on red.
            if (c.red() > 200 && c.green() < 160 && qAbs(c.green() - c.blue()) < 30)
                ++count;
        }
    }
    return count;
}

} // namespace

void tst_ColorMenu::pressRepaintsSelection_data()
{
    QTest::addColumn<int>("button");   // the press on the other trace

    QTest::newRow("right press on the other trace") << int(Qt::RightButton);
    QTest::newRow("left press on the other trace") << int(Qt::LeftButton);
}

// The trace selected before is drawn thin again as soon as a press selects
// another one, whichever button pressed.
void tst_ColorMenu::pressRepaintsSelection()
{
    QFETCH(int, button);
    QVERIFY2(showLaidOut(window.get(), plot), "the window must be exposed");
    jv_data *red = addReply(window.get(), flat(15000), QStringLiteral("NV Slot: 1"));
    jv_data *blue = addReply(window.get(), flat(30000), QStringLiteral("NV Slot: 2"));
    QVERIFY(red && blue);
    // redPixels can only find a red trace, so the test relies on the first waveform getting that
    // colour.
    QCOMPARE(red->penColor(), QColor(Qt::red));
    // Moves both cursor lines to the first samples, out of the middle third that is counted.
    window->getCursors()->setCursorPositions(0, 1);
    plot->replot();
    // The unselected count is the baseline: selection must raise it, and losing the selection must
    // bring it back exactly.
    const int thin = redPixels(plot);
    QVERIFY2(thin > 0, "the red trace is not drawn");

    click(plot, Qt::LeftButton, pointOnTrace(plot, red, 250));
    QVERIFY(red->isSelected());
    // Draws the selected state explicitly, so that the thick count does not depend on the click
    // having repainted.
    plot->replot();
    const int thick = redPixels(plot);
    QVERIFY2(thick > thin, qPrintable(QStringLiteral("selected: %1 red pixels, before: %2").arg(thick).arg(thin)));

    click(plot, Qt::MouseButton(button), pointOnTrace(plot, blue, 250));
    QVERIFY(blue->isSelected() && !red->isSelected());
    // The right press opened this menu; after a left press there is nothing to close.
    blue->menu()->popupMenu()->close();
    // No replot comes before this count, unlike the earlier ones, so it matches only if the press
    // itself had the plot redrawn.
    QCOMPARE(redPixels(plot), thin);
}

// Widgets need the QApplication that this macro creates. The include after it brings in the
// meta-object code, since the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_ColorMenu)
#include "tst_colormenu.moc"
