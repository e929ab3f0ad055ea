/*
 * Checks how the main window fills its port menu from a list of names: which entries appear, which
 * one is checked and which port the link ends up with. Each test builds its own window, finds the
 * menu in it and hands fillPortMenu a list of made-up names, so the expected entries do not depend
 * on the machine's ports. The link's port name is read back after a fill, because filling the menu
 * can also rename the link.
 */
#include "jv_comm.h"
#include "jv_mainwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QtTest>

class tst_PortMenu : public QObject
{
    Q_OBJECT

private slots:
    void entries_data();
    void entries();
    void refillReplacesEntries();
    void entriesAreExclusive();

private:
    static QMenu *portMenu(JV_MainWindow &window);
};

QMenu *tst_PortMenu::portMenu(JV_MainWindow &window)
{
    // The search goes by object name and gives null when there is no such menu, so the tests check
    // the pointer before they use it.
    return window.findChild<QMenu *>(QStringLiteral("menuCommunications_Port"));
}

void tst_PortMenu::entries_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<int>("checkedIndex");
    QTest::addColumn<QString>("linkPort");

    // Names as the port list gives them, without "/dev/". The link starts out
    // named "ttyJVold"; only a single port renames it.
    QTest::newRow("no port") << QStringList() << -1 << "ttyJVold";
    QTest::newRow("one port") << QStringList({"ttyJV7"}) << 0 << "ttyJV7";
    QTest::newRow("two ports") << QStringList({"ttyJV1", "ttyJV2"}) << -1 << "ttyJVold";
}

void tst_PortMenu::entries()
{
    QFETCH(QStringList, ports);
    QFETCH(int, checkedIndex);
    QFETCH(QString, linkPort);

    JV_MainWindow window;
    QMenu *menu = portMenu(window);
    QVERIFY2(menu, "no \"Communications Port\" menu");
    // Set before the fill, so that the rows with no port or two ports can show that the name is
    // left alone.
    window.getComm()->presetPortName(QStringLiteral("ttyJVold"));

    window.fillPortMenu(ports);

    const QList<QAction *> entries = menu->actions();
    QStringList texts;
    for (QAction *entry : entries) {
        texts << entry->text();
        QVERIFY2(entry->isCheckable(), qPrintable(entry->text() + " is not checkable"));
        QVERIFY2(entry->actionGroup() && entry->actionGroup()->isExclusive(),
                 qPrintable(entry->text() + " is not in an exclusive group"));
        // With checkedIndex -1 no position matches, so no entry may be checked; with 0 the first
        // one must be.
        QCOMPARE(entry->isChecked(), entries.indexOf(entry) == checkedIndex);
    }
    QCOMPARE(texts, ports);
    QCOMPARE(window.getComm()->portName(), linkPort);
}

void tst_PortMenu::refillReplacesEntries()
{
    JV_MainWindow window;
    QMenu *menu = portMenu(window);
    QVERIFY2(menu, "no \"Communications Port\" menu");

    window.fillPortMenu({QStringLiteral("ttyJV1"), QStringLiteral("ttyJV2")});
    // A QPointer turns null when its action is deleted. That tells a deleted entry from one that
    // was merely taken out of the menu.
    QPointer<QAction> old = menu->actions().value(0);
    // Fetched before the refill, while the old entry still exists to ask.
    QActionGroup *group = old ? old->actionGroup() : nullptr;
    QVERIFY2(group, "the first entry has no group");

    window.fillPortMenu({QStringLiteral("ttyJV3")});

    QVERIFY2(old.isNull(), "an entry of the earlier list was not deleted");
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("ttyJV3"));
    // The group of the first fill must now hold the new entry and nothing else, so the refill has
    // to reuse the group and not make another.
    QCOMPARE(group->actions(), menu->actions());
    QVERIFY2(menu->actions().first()->isChecked(), "the only port is not checked after a refresh");
    QCOMPARE(window.getComm()->portName(), QStringLiteral("ttyJV3"));

    window.fillPortMenu({});
    QVERIFY2(menu->actions().isEmpty(), "the menu keeps entries when no port is left");
    QVERIFY2(group->actions().isEmpty(), "the group keeps entries when no port is left");
}

void tst_PortMenu::entriesAreExclusive()
{
    JV_MainWindow window;
    QMenu *menu = portMenu(window);
    QVERIFY2(menu, "no \"Communications Port\" menu");
    window.fillPortMenu({QStringLiteral("ttyJV1"), QStringLiteral("ttyJV2"),
                         QStringLiteral("ttyJV3")});
    const QList<QAction *> entries = menu->actions();
    QCOMPARE(entries.size(), 3);

    // The first entry must lose its check when the third one gets its own; the second is not
    // touched.
    entries.at(0)->setChecked(true);
    entries.at(2)->setChecked(true);

    QVERIFY2(!entries.at(0)->isChecked() && !entries.at(1)->isChecked() && entries.at(2)->isChecked(),
             "checking one entry did not uncheck the others");
}

QTEST_MAIN(tst_PortMenu)
#include "tst_portmenu.moc"
