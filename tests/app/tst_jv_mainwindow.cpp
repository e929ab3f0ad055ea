/*
 * Builds real JV_MainWindow objects inside the test process and checks them from outside: menus,
 * child widgets looked up by object name, the unit kept in QSettings, the title signal, and the
 * order of signals and slots in the meta-object. The settings store is the one piece of state the
 * tests share. It is moved to a temporary directory once, then emptied before every test function
 * and data row. A test that needs a stored value writes it before it constructs the window, and
 * one that checks what was saved destroys the window first.
 */
#include "jv_mainwindow.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// QtTest keeps the values of a data column by meta type, so slotTable_data and slotTable need both
// enums registered. The macro specialises a template and has to stand at global scope, outside the
// unnamed namespace below.
Q_DECLARE_METATYPE(QMetaMethod::MethodType)
Q_DECLARE_METATYPE(QMetaMethod::Access)

namespace {

// The name that identifies a menu entry. A submenu is represented in its parent by an action
// belonging to the QMenu, so the name is taken from the menu: the ports entry yields
// "menuCommunications_Port".
QString entryName(const QAction *action)
{
    return action->menu() ? action->menu()->objectName() : action->objectName();
}

} // namespace

// QtTest calls the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot it is named after, which then runs once per row.
class tst_JV_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void menus_data();
    void menus();
    void menuBarOrder();
    void portEntriesAreTheOnlyCheckableEntries();
    void initialState();
    void restoresUnit_data();
    void restoresUnit();
    void storesUnit_data();
    void storesUnit();
    void titleEditsEmitTitleChanged();
    void slotTable_data();
    void slotTable();
    void exitClosesWindow();

private:
    // Lives as long as the test object, so it outlasts every window the tests create. Its
    // destructor removes the directory with the settings written there.
    QTemporaryDir settingsDir;
};

// Runs once before the other tests. QSettings::setPath affects only objects constructed
// afterwards, so the redirection has to precede the first window and the first init().
void tst_JV_MainWindow::initTestCase()
{
    // A failure here stops the test functions from running, so none of them works with an unusable
    // settings path.
    QVERIFY2(settingsDir.isValid(), qPrintable(settingsDir.errorString()));
    // Never the real user's settings, even when run outside CTest.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
}

// Runs before each test function and again before each row of a table, so a unit stored by one row
// cannot become the starting unit of the next.
void tst_JV_MainWindow::init()
{
    // The organisation and application names select the store. They have to match the names the
    // window uses, otherwise this would empty one store while the window went on reading another.
    QSettings settings(QStringLiteral("ZEV"), QStringLiteral("Jorvel"));
    settings.clear();
    settings.sync();
}

// Each row describes one top-level menu. The texts and names columns run in parallel, in display
// order, so moving an entry fails the test even when nothing is added or removed.
void tst_JV_MainWindow::menus_data()
{
    QTest::addColumn<QString>("menuName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("names");

    // An empty entry is a separator.
    QTest::newRow("File") << "menuJorvel" << "File"
        << QStringList{"Retrieve Waveform from JV", "Open Waveform from Data File",
                       "Save Waveform to Data File", "Save All Waveforms", "Clear JV Memory",
                       "Print", "Exit"}
        << QStringList{"actionRetrieve_Waveform_from_JV", "actionOpen_Waveform_from_File",
                       "actionSave_Waveform_to_Data_File", "actionSave_All_Waveforms",
                       "actionClear_JV_Memory", "actionPrint", "actionExit"};
    // The empty string at index 3 stands in both lists, which keeps "Clear Plot" and its action
    // name together at index 4.
    QTest::newRow("View") << "menuVie" << "View"
        << QStringList{"Zoom In", "Full Size", "Standard View", "", "Clear Plot"}
        << QStringList{"actionZoom_In", "actionFull_Size", "actionStandard_View", "",
                       "actionClear_Plot"};
    // The first entry is a submenu, so its expected name is that of a QMenu and the other two are
    // names of actions.
    QTest::newRow("Settings") << "menuSettings" << "Settings"
        << QStringList{"Communications Port", "Refresh Comm Ports", "Reset Vp"}
        << QStringList{"menuCommunications_Port", "actionRefresh_Comm_Ports", "actionReset_Vp"};
    QTest::newRow("Help") << "menuHelp" << "Help"
        << QStringList{"About Jorvel Software", "Software Manual"}
        << QStringList{"actionAbout_Jorvel_Software", "actionSoftware_Manual"};
}

// Walks the menu once, checks rules that hold for each entry on the way, and gathers texts and
// names to compare with the row at the end.
void tst_JV_MainWindow::menus()
{
    QFETCH(QString, menuName);
    QFETCH(QString, title);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, names);

    JV_MainWindow window;
    // The search is recursive, so it finds the menu wherever it sits below the window.
    auto *menu = window.findChild<QMenu *>(menuName);
    QVERIFY2(menu, qPrintable(QStringLiteral("no menu %1").arg(menuName)));
    QCOMPARE(menu->title(), title);

    QStringList actualTexts;
    QStringList actualNames;
    for (const QAction *action : menu->actions()) {
        // A separator adds an empty string to both lists, so the final comparison also fixes where
        // separators stand.
        actualTexts << (action->isSeparator() ? QString() : action->text());
        actualNames << (action->isSeparator() ? QString() : entryName(action));
        QVERIFY2(action->shortcut().isEmpty(),
                 qPrintable(QStringLiteral("%1 has a shortcut").arg(action->text())));
        QVERIFY2(!action->isCheckable(),
                 qPrintable(QStringLiteral("%1 is checkable").arg(action->text())));
        // Plain entries have to be owned directly by the window and not by the menu. Submenu
        // entries are left out because their action belongs to the QMenu. The cast gives both
        // sides of QCOMPARE the same type.
        if (!action->isSeparator() && !action->menu())
            QCOMPARE(action->parent(), static_cast<QObject *>(&window));
    }
    QCOMPARE(actualTexts, texts);
    QCOMPARE(actualNames, names);
}

void tst_JV_MainWindow::menuBarOrder()
{
    JV_MainWindow window;
    QStringList names;
    for (const QAction *action : window.menuBar()->actions())
        names << entryName(action);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into separate macro arguments.
    QCOMPARE(names, (QStringList{"menuJorvel", "menuVie", "menuSettings", "menuHelp"}));
}

// Checks the port menu first with the machine's own ports and then with a made-up list, so that
// the rules for port entries are tested on machines without any port too.
void tst_JV_MainWindow::portEntriesAreTheOnlyCheckableEntries()
{
    JV_MainWindow window;
    auto *portMenu = window.findChild<QMenu *>(QStringLiteral("menuCommunications_Port"));
    QVERIFY(portMenu);
    // One entry per port the machine has (none on most build machines).
    QCOMPARE(portMenu->actions().size(), QSerialPortInfo::availablePorts().size());

    // Default-constructed infos are enough, since only the number of entries and their properties
    // are checked. Two is the smallest count at which entries can exclude one another.
    QList<QSerialPortInfo> ports{QSerialPortInfo(), QSerialPortInfo()};
    // updatePorts is a private slot, so it is called by name through the meta-object. The call has
    // to be direct: it passes the address of a local list, and the checks below need the menu
    // rebuilt on return.
    QVERIFY(QMetaObject::invokeMethod(&window, "updatePorts", Qt::DirectConnection,
                                      Q_ARG(QList<QSerialPortInfo> *, &ports)));
    // Exactly two, whatever the machine has: the new list replaces the earlier entries and does
    // not add to them.
    QCOMPARE(portMenu->actions().size(), 2);
    for (QAction *entry : portMenu->actions()) {
        QVERIFY2(entry->isCheckable(), "a port entry must be checkable");
        QVERIFY2(entry->shortcut().isEmpty(), "a port entry must have no shortcut");
        QVERIFY2(entry->actionGroup() && entry->actionGroup()->isExclusive(),
                 "port entries must exclude one another");
    }
    // Gathers actions owned directly by the window and then the entries of every menu, the port
    // menu included. An action may appear twice, which does no harm because the loop only asks
    // whether a checkable one belongs to the port menu.
    QList<QAction *> entries = window.findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QMenu *menu : window.findChildren<QMenu *>())
        entries += menu->actions();
    for (QAction *action : qAsConst(entries)) {
        if (action->isCheckable()) {
            QVERIFY2(portMenu->actions().contains(action),
                     qPrintable(QStringLiteral("%1 is checkable").arg(action->text())));
        }
    }
}

// Pins what a new window shows when no settings are stored. The window is never shown, so all of
// this has to be in place once the constructor returns.
void tst_JV_MainWindow::initialState()
{
    JV_MainWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Jorvel Interface"));
    QCOMPARE(window.objectName(), QStringLiteral("JV_MainWindow"));

    auto *plotTitle = window.findChild<QLineEdit *>(QStringLiteral("plotTitle"));
    auto *velocityBox = window.findChild<QLineEdit *>(QStringLiteral("velocityBox"));
    auto *distanceBox = window.findChild<QLineEdit *>(QStringLiteral("distanceBox"));
    // Object names are matched letter for letter, so this spelling has to agree with the one set
    // in the window.
    auto *errorBox = window.findChild<QLineEdit *>(QStringLiteral("errorTypteBox"));
    auto *dimensionBox = window.findChild<QComboBox *>(QStringLiteral("dimensionBox"));
    // Checks all five lookups together, since the comparisons below dereference them.
    QVERIFY(plotTitle && velocityBox && distanceBox && errorBox && dimensionBox);

    QCOMPARE(plotTitle->text(), QStringLiteral("Jorvel Title"));
    QCOMPARE(window.getTitle(), QStringLiteral("Jorvel Title"));
    QCOMPARE(plotTitle->placeholderText(), QStringLiteral("Main Title"));
    QCOMPARE(plotTitle->alignment(), Qt::AlignCenter);
    // QFont::family() returns the family that was asked for, so this holds on machines where Times
    // is not installed.
    QCOMPARE(plotTitle->font().family(), QStringLiteral("Times"));
    QCOMPARE(plotTitle->font().pointSize(), 14);
    // A palette keeps separate colours for each group. All three need a transparent base, or the
    // title field would turn opaque when the window loses focus or the field is disabled.
    QCOMPARE(plotTitle->palette().color(QPalette::Active, QPalette::Base).alpha(), 0);
    QCOMPARE(plotTitle->palette().color(QPalette::Inactive, QPalette::Base).alpha(), 0);
    QCOMPARE(plotTitle->palette().color(QPalette::Disabled, QPalette::Base).alpha(), 0);
    QCOMPARE(velocityBox->text(), QStringLiteral("0.55"));
    // Cursors start 1.6 samples apart: 3.0 * 3.2 * 0.55 = 5.28.
    QCOMPARE(distanceBox->text(), QStringLiteral("5.3"));
    QCOMPARE(errorBox->text(), QString());
    // The order of the two items matters because the setting stores the index: 0 has to stay
    // meters and 1 feet, or saved settings would change their meaning.
    QCOMPARE(dimensionBox->count(), 2);
    QCOMPARE(dimensionBox->itemText(0), QStringLiteral("meters"));
    QCOMPARE(dimensionBox->itemText(1), QStringLiteral("feet"));

    QVERIFY2(QFile::exists(QStringLiteral(":/icons/ZEV.png")), "the icon resource is missing");
    QVERIFY2(!window.windowIcon().isNull(), "the window has no icon");
    QCOMPARE(window.getPlot(), window.findChild<QCustomPlot *>(QStringLiteral("JVPlot")));
}

// An invalid QVariant in the stored column means that nothing is written. The distances are one
// length in two units: 5.28 m shows as 5.3, and the same length is about 17.3 ft.
void tst_JV_MainWindow::restoresUnit_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("distance");

    QTest::newRow("first start") << QVariant() << 0 << "meters" << "5.3";
    QTest::newRow("meters") << QVariant(0) << 0 << "meters" << "5.3";
    QTest::newRow("feet, first distance in feet") << QVariant(1) << 1 << "feet" << "17.3";
    // Only the low eight bits choose the unit: 257 is 256 + 1 and selects index 1, while 256
    // leaves 0.
    QTest::newRow("257: low 8 bits are 1") << QVariant(257) << 1 << "feet" << "17.3";
    QTest::newRow("256: low 8 bits are 0") << QVariant(256) << 0 << "meters" << "5.3";
    // A stored index that names no unit is kept as it stands: the box shows
    // no unit and the distance reads 0.0 until one is chosen. Guessing meters
    // could hand a technician a distance in the wrong unit without a sign
    // that the setting was damaged; a blank box and 0.0 cannot be misread.
    QTest::newRow("261: low 8 bits are 5") << QVariant(261) << -1 << "" << "0.0";
    // 2 is the first value past the last unit, so this row tests the edge of the valid range.
    QTest::newRow("258: low 8 bits are 2") << QVariant(258) << -1 << "" << "0.0";
}

// Writes the stored value, if there is one, then constructs a window and reads the result at once.
// No event loop runs, so the unit and the distance have to be restored during construction.
void tst_JV_MainWindow::restoresUnit()
{
    QFETCH(QVariant, stored);
    QFETCH(int, index);
    QFETCH(QString, unit);
    QFETCH(QString, distance);

    if (stored.isValid()) {
        QSettings settings(QStringLiteral("ZEV"), QStringLiteral("Jorvel"));
        settings.beginGroup(QStringLiteral("MainWindow"));
        settings.setValue(QStringLiteral("Unit"), stored);
        settings.endGroup();
        // Writing out before status() is read makes a failed write show up here and not as a wrong
        // unit further down.
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }

    JV_MainWindow window;
    auto *dimensionBox = window.findChild<QComboBox *>(QStringLiteral("dimensionBox"));
    auto *distanceBox = window.findChild<QLineEdit *>(QStringLiteral("distanceBox"));
    QVERIFY(dimensionBox && distanceBox);
    QCOMPARE(dimensionBox->currentIndex(), index);
    // With index -1 the combo box has no current item and its text is empty, which is what the
    // rows with an unknown unit expect.
    QCOMPARE(dimensionBox->currentText(), unit);
    QCOMPARE(distanceBox->text(), distance);
}

// The stored column works as in restoresUnit_data. Both rows that choose a unit pick one other
// than the starting one, so the combo box really changes.
void tst_JV_MainWindow::storesUnit_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("storedAfter");

    // chosen -1: the user leaves the unit as it started.
    QTest::newRow("first start, untouched") << QVariant() << -1 << 0;
    QTest::newRow("first start, feet chosen") << QVariant() << 1 << 1;
    QTest::newRow("feet, meters chosen") << QVariant(1) << 0 << 0;
    // 257 is restored as index 1, and that index is written back, so the larger number does not
    // survive a session.
    QTest::newRow("257 is stored back as its index") << QVariant(257) << -1 << 1;
}

// Runs one whole session of the window, from the stored setting to the saved one.
void tst_JV_MainWindow::storesUnit()
{
    QFETCH(QVariant, stored);
    QFETCH(int, chosen);
    QFETCH(int, storedAfter);

    if (stored.isValid()) {
        QSettings settings(QStringLiteral("ZEV"), QStringLiteral("Jorvel"));
        settings.setValue(QStringLiteral("MainWindow/Unit"), stored);
    }
    {
        // The enclosing braces end the window's life before the settings are read, so a value
        // saved as late as its destructor still counts.
        JV_MainWindow window;
        auto *dimensionBox = window.findChild<QComboBox *>(QStringLiteral("dimensionBox"));
        QVERIFY(dimensionBox);
        if (chosen >= 0)
            dimensionBox->setCurrentIndex(chosen);
    }

    QSettings settings(QStringLiteral("ZEV"), QStringLiteral("Jorvel"));
    // The slash names the same key as "Unit" inside the group "MainWindow". Comparing the full key
    // list also shows that the window leaves no other setting behind.
    QCOMPARE(settings.allKeys(), QStringList{QStringLiteral("MainWindow/Unit")});
    bool isNumber = false;
    // toInt() returns 0 for text it cannot convert, and 0 is also the index of meters. The flag
    // tells the two apart.
    const int value = settings.value(QStringLiteral("MainWindow/Unit")).toInt(&isNumber);
    QVERIFY2(isNumber, "the unit must be stored as a number");
    QCOMPARE(value, storedAfter);
}

void tst_JV_MainWindow::titleEditsEmitTitleChanged()
{
    JV_MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *plotTitle = window.findChild<QLineEdit *>(QStringLiteral("plotTitle"));
    QVERIFY(plotTitle);
    // Created after the window, so a title set during construction is not counted.
    QSignalSpy spy(&window, &JV_MainWindow::titleChanged);
    QVERIFY(spy.isValid());

    // Four key presses make four edits: a and b are appended, b is deleted, c is appended. Each
    // edit has to emit once with the whole new text, not just the character typed.
    QTest::keyClicks(plotTitle, QStringLiteral("ab"));
    QTest::keyClick(plotTitle, Qt::Key_Backspace);
    QTest::keyClicks(plotTitle, QStringLiteral("c"));

    QStringList emitted;
    for (const QList<QVariant> &args : qAsConst(spy))
        emitted << args.at(0).toString();
    QCOMPARE(emitted, (QStringList{"Jorvel Titlea", "Jorvel Titleab", "Jorvel Titlea",
                                   "Jorvel Titleac"}));
    QCOMPARE(window.getTitle(), QStringLiteral("Jorvel Titleac"));
}

// The row name doubles as the signature to look up, and the place in the array is the expected
// place among the window's own methods, 0 to 23. A row inserted in the middle moves the expected
// position of all rows after it.
void tst_JV_MainWindow::slotTable_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QMetaMethod::MethodType>("kind");
    QTest::addColumn<QMetaMethod::Access>("access");

    const auto sig = QMetaMethod::Signal;
    const auto slot = QMetaMethod::Slot;
    const auto pub = QMetaMethod::Public;
    const auto priv = QMetaMethod::Private;
    // updateDistance is listed twice, at positions 1 and 14: the overload with a double is
    // private, the one without arguments public. The full signature keeps them apart.
    const struct Row { const char *signature; QMetaMethod::MethodType kind; QMetaMethod::Access access; } rows[] = {
        {"titleChanged(QString)", sig, pub},
        {"updateDistance(double)", slot, priv},
        {"updatePorts(QList<QSerialPortInfo>*)", slot, priv},
        {"getJVData()", slot, priv},
        {"unitChanged(QString)", slot, priv},
        {"aboutJV()", slot, priv},
        {"saveFile()", slot, priv},
        {"zoomArea()", slot, priv},
        {"clickSetCursor(QMouseEvent*)", slot, priv},
        {"printDialog()", slot, priv},
        {"horzScrollBarChanged(int)", slot, priv},
        {"vertScrollBarChanged(int)", slot, priv},
        {"setTitle(QString)", slot, priv},
        {"updateVelocity(double)", slot, pub},
        {"updateDistance()", slot, pub},
        {"resetZoom()", slot, pub},
        {"dataRemoved(jv_data*)", slot, pub},
        {"xAxisChanged(QCPRange)", slot, pub},
        {"yAxisChanged(QCPRange)", slot, pub},
        {"standardView()", slot, pub},
        {"changeTitle(QString)", slot, pub},
        {"updateError(JV_FaultTypes)", slot, pub},
        {"resetVelocity()", slot, pub},
        {"openManual()", slot, pub},
    };
    int position = 0;
    for (const Row &row : rows)
        QTest::newRow(row.signature) << position++ << row.kind << row.access;
}

// Looks a method up by its signature and compares kind, access and position.
void tst_JV_MainWindow::slotTable()
{
    QFETCH(int, position);
    QFETCH(QMetaMethod::MethodType, kind);
    QFETCH(QMetaMethod::Access, access);

    const QMetaObject &meta = JV_MainWindow::staticMetaObject;
    // The lookup compares text exactly, so the signature is first brought into the normalised form
    // the meta-object uses.
    const QByteArray signature = QMetaObject::normalizedSignature(QTest::currentDataTag());
    const int index = meta.indexOfMethod(signature.constData());
    QVERIFY2(index >= 0, qPrintable(QStringLiteral("%1 is not declared").arg(QLatin1String(signature))));
    // indexOfMethod also searches base classes, whose methods come first. methodOffset() is the
    // index of the first method the window itself declares.
    QVERIFY2(index >= meta.methodOffset(), "declared by a base class, not the window");
    const QMetaMethod method = meta.method(index);
    QCOMPARE(method.methodType(), kind);
    QCOMPARE(method.access(), access);
    // Signals and slots keep their order of declaration.
    QCOMPARE(index - meta.methodOffset(), position);
}

// The window is shown first because a window that was never visible would pass the last check
// without Exit doing anything.
void tst_JV_MainWindow::exitClosesWindow()
{
    JV_MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *exitAction = window.findChild<QAction *>(QStringLiteral("actionExit"));
    QVERIFY(exitAction);
    // trigger() calls directly connected slots before it returns, so the window has to be hidden
    // by the next line without waiting.
    exitAction->trigger();
    QVERIFY2(!window.isVisible(), "Exit left the window open");
}

QTEST_MAIN(tst_JV_MainWindow)
#include "tst_jv_mainwindow.moc"
