/*
 * Tests the dialog that asks for a memory type, a register and a number of waveforms. Each test
 * passes runDialog a callback that works the dialog's widgets while it is up, and gets back a
 * Choice with what the selection reports. The limits are chained: the memory type sets the
 * register's range, and the register sets how many waveforms may follow it. Callbacks copy what
 * they see into local variables and the tests compare those afterwards, because a failing QCOMPARE
 * inside a callback would return from the callback alone and let the test go on.
 */
#include "linkhelpers.h"
#include "modalcatcher.h"
#include "rangeselect.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <functional>

using commandframing::Memory;
using linktest::DialogView;

namespace {

// The -1 defaults differ from real results, so a value that was never set cannot pass for the
// length 0 of a cancelled dialog.
struct Choice
{
    bool shown = false;
    bool complete = false;
    int length = -1;
    int reg = -1;
    // Empty when the dialog was closed without a choice.
    std::optional<Memory> memory;
    QString memType;   // the combo box's text when the dialog closed
};

/// Runs the dialog as the main window does; `use` sees it while it is
/// shown and must close it.
Choice runDialog(const std::function<void(DialogView &)> &use)
{
    Choice choice;
    ModalCatcher catcher([&](QWidget *modal) {
        DialogView view(modal);
        choice.shown = true;
        choice.complete = view.complete();
        if (choice.complete) {
            use(view);
            // Read inside the callback, while the combo box still exists; the copied text outlives
            // the dialog.
            choice.memType = view.memType->currentText();
        } else {
            // A window without the expected widgets is closed at once, since nobody else would end
            // it and the test would hang.
            modal->close();
        }
    });
    QWidget parent;
    rangeSelect selection(&parent);
    choice.length = selection.getLength();
    choice.reg = selection.getRegister();
    choice.memory = selection.memory();
    return choice;
}

// Puts both limits in one string, such as "1..8", so a single comparison checks the two.
QString range(const QSpinBox *box)
{
    return QStringLiteral("%1..%2").arg(box->minimum()).arg(box->maximum());
}

} // namespace

class tst_RangeSelect : public QObject
{
    Q_OBJECT

private slots:
    void openingState();
    void nonVolatileLengthBound_data();
    void nonVolatileLengthBound();
    void switchingToVolatile_data();
    void switchingToVolatile();
    void closingFetchesNothing_data();
    void closingFetchesNothing();
    void choosing_data();
    void choosing();
};

void tst_RangeSelect::openingState()
{
    QString memType, registerRange, lengthRange, title;
    QStringList items, labels;
    int reg = -1, length = -1;
    bool getDataIsDefault = false, modal = false;
    const Choice choice = runDialog([&](DialogView &view) {
        memType = view.memType->currentText();
        for (int i = 0; i < view.memType->count(); ++i)
            items << view.memType->itemText(i);
        reg = view.registerBox->value();
        registerRange = range(view.registerBox);
        length = view.lengthBox->value();
        lengthRange = range(view.lengthBox);
        getDataIsDefault = view.getData->isDefault();
        modal = view.dialog->isModal();
        title = view.dialog->windowTitle();
        for (QLabel *label : view.dialog->findChildren<QLabel *>())
            labels << label->text();
        view.cancel->click();
    });
    QVERIFY2(choice.shown && choice.complete, "the dialog with a combo box, two spin boxes and two buttons was not shown");
    QCOMPARE(items, QStringList({"Non-Volatile Memory", "Volatile Memory"}));
    QCOMPARE(memType, QStringLiteral("Non-Volatile Memory"));
    QCOMPARE(reg, 1);
    QCOMPARE(registerRange, QStringLiteral("1..255"));
    QCOMPARE(length, 1);
    QCOMPARE(lengthRange, QStringLiteral("1..8"));
    QVERIFY2(getDataIsDefault, "\"Get Data\" is not the default button");
    QVERIFY2(modal, "the dialog is not modal");
    QVERIFY2(title.isEmpty(), qPrintable("the dialog has the title " + title));
    // Sorted so that the comparison does not depend on the order in which the dialog creates its
    // labels.
    labels.sort();
    QCOMPARE(labels, QStringList({"How Many Waveforms?", "Select Memory Type", "Select Register"}));
}

void tst_RangeSelect::nonVolatileLengthBound_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("maxLength");

    // The last register fetched may not pass 255, and no more than 8 are fetched at once. From
    // 248, 8 waveforms end at 255; from 249 only 7 fit, as 249 + 7 - 1 = 255; from 255 just one
    // does.
    QTest::newRow("register 2") << 2 << 8;
    QTest::newRow("register 248") << 248 << 8;
    QTest::newRow("register 249") << 249 << 7;
    QTest::newRow("register 250") << 250 << 6;
    QTest::newRow("register 255") << 255 << 1;
}

void tst_RangeSelect::nonVolatileLengthBound()
{
    QFETCH(int, reg);
    QFETCH(int, maxLength);
    QString lengthRange;
    runDialog([&](DialogView &view) {
        view.registerBox->setValue(reg);
        lengthRange = range(view.lengthBox);
        view.cancel->click();
    });
    QCOMPARE(lengthRange, QStringLiteral("1..%1").arg(maxLength));
}

void tst_RangeSelect::switchingToVolatile_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("regAfterSwitch");
    QTest::addColumn<QString>("lengthAfterSwitch");
    QTest::addColumn<int>("nextReg");
    QTest::addColumn<QString>("lengthAfterNext");

    // The length bound follows only a change of the register's value.
    QTest::newRow("register 20 moves to 8") << 20 << 8 << "1..1" << 3 << "1..6";
    // Register 5 is valid in both memories, so its value does not change and the bound of 8 from
    // the non-volatile memory stays. The move to 6 brings it down to 3, for registers 6 to 8.
    QTest::newRow("register 5 stays") << 5 << 5 << "1..8" << 6 << "1..3";
    QTest::newRow("register 8 stays") << 8 << 8 << "1..8" << 1 << "1..8";
}

void tst_RangeSelect::switchingToVolatile()
{
    QFETCH(int, reg);
    QFETCH(int, regAfterSwitch);
    QFETCH(QString, lengthAfterSwitch);
    QFETCH(int, nextReg);
    QFETCH(QString, lengthAfterNext);
    int regSeen = -1;
    QString registerRange, lengthSeen, lengthNext;
    runDialog([&](DialogView &view) {
        view.registerBox->setValue(reg);
        // Index 1 is the volatile memory, in the order that openingState() checks.
        view.memType->setCurrentIndex(1);
        regSeen = view.registerBox->value();
        registerRange = range(view.registerBox);
        lengthSeen = range(view.lengthBox);
        view.registerBox->setValue(nextReg);
        lengthNext = range(view.lengthBox);
        view.cancel->click();
    });
    QCOMPARE(registerRange, QStringLiteral("1..8"));
    QCOMPARE(regSeen, regAfterSwitch);
    QCOMPARE(lengthSeen, lengthAfterSwitch);
    QCOMPARE(lengthNext, lengthAfterNext);
}

void tst_RangeSelect::closingFetchesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close button") << "close";
}

void tst_RangeSelect::closingFetchesNothing()
{
    QFETCH(QString, how);
    bool closed = false;
    const Choice choice = runDialog([&](DialogView &view) {
        // Values other than the opening ones, so that a length of 0 afterwards shows the entries
        // were dropped and not merely left untouched.
        view.registerBox->setValue(9);
        view.lengthBox->setValue(3);
        if (how == QLatin1String("cancel"))
            view.cancel->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(view.dialog, Qt::Key_Escape);
        else
            view.dialog->close();
        // Noted inside the callback, right after the closing step, so it is this step that must
        // have hidden the dialog.
        closed = !view.dialog->isVisible();
    });
    QVERIFY2(closed, qPrintable(how + " did not close the dialog"));
    QCOMPARE(choice.length, 0);
    QVERIFY2(!choice.memory, "a memory was chosen");
}

void tst_RangeSelect::choosing_data()
{
    QTest::addColumn<bool>("pressEnter");
    QTest::addColumn<int>("memIndex");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("memType");
    QTest::addColumn<int>("memory");

    const QString nonVolatile = QStringLiteral("Non-Volatile Memory");
    const QString volatileMemory = QStringLiteral("Volatile Memory");
    const int nv = int(Memory::NonVolatile);
    const int vol = int(Memory::Volatile);
    QTest::newRow("Get Data, non-volatile") << false << 0 << 200 << 5 << false << nonVolatile << nv;
    // Registers 2 to 8, the longest run that still fits from 2: 2 + 7 - 1 = 8. The rows with 251
    // and 5, and with 6 and 3, likewise end exactly on the last register, 255 and 8.
    QTest::newRow("Get Data, volatile") << false << 1 << 2 << 7 << false << volatileMemory << vol;
    QTest::newRow("Enter, non-volatile") << true << 0 << 251 << 5 << false << nonVolatile << nv;
    QTest::newRow("Enter, volatile") << true << 1 << 6 << 3 << false << volatileMemory << vol;
    // A translation changes the names shown, not the memory chosen or its registers.
    const QString translatedNv = QString::fromUtf8(linktest::TranslatedMemoryNames::nonVolatile);
    const QString translatedVol = QString::fromUtf8(linktest::TranslatedMemoryNames::volatileMemory);
    QTest::newRow("translated, non-volatile") << false << 0 << 251 << 5 << true << translatedNv << nv;
    QTest::newRow("translated, volatile") << false << 1 << 6 << 3 << true << translatedVol << vol;
}

void tst_RangeSelect::choosing()
{
    QFETCH(bool, pressEnter);
    QFETCH(int, memIndex);
    QFETCH(int, reg);
    QFETCH(int, length);
    QFETCH(bool, translated);
    QFETCH(QString, memType);
    QFETCH(int, memory);
    // Set up before the dialog is built, so that it gets the translated names, and kept until the
    // test returns.
    std::optional<linktest::TranslatedMemoryNames> translation;
    if (translated)
        translation.emplace();
    QString registerRange;
    const Choice choice = runDialog([&](DialogView &view) {
        // The order follows the limits: memory, then register, then length. A spin box pulls a
        // value outside its range to the nearest limit, so each range has to be settled before the
        // next value is set.
        view.memType->setCurrentIndex(memIndex);
        registerRange = range(view.registerBox);
        view.registerBox->setValue(reg);
        view.lengthBox->setValue(length);
        if (pressEnter) {
            // Enter goes where the user's focus is: the register box.
            view.registerBox->setFocus();
            QTest::keyClick(view.registerBox, Qt::Key_Return);
        } else {
            view.getData->click();
        }
        // Reached with the dialog still open only if Enter or the button did not close it. Cancel
        // then ends it, and the length of 0 fails the first check below instead of leaving the
        // test stuck.
        if (view.dialog->isVisible())
            view.cancel->click();
    });
    QCOMPARE(choice.length, length);
    QCOMPARE(choice.reg, reg);
    QCOMPARE(choice.memType, memType);
    // Must come before the next check, which reads the value inside the optional.
    QVERIFY2(choice.memory, "no memory chosen");
    QCOMPARE(int(*choice.memory), memory);
    QCOMPARE(registerRange, QStringLiteral("1..%1").arg(commandframing::highestRegister(Memory(memory))));
}

QTEST_MAIN(tst_RangeSelect)
#include "tst_rangeselect.moc"
