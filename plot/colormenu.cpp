/*
 * Offers a waveform's commands in a popup menu and turns the entry picked into one signal. The
 * constructor wires those signals to the owner when it is a jv_data. showMenu does not wait for a
 * choice; the pick arrives later in handleActions.
 */
#include "colormenu.h"

#include "jv_data.h"

#include <QMenu>

colorMenu::colorMenu(QObject *owner)
    : QObject(nullptr), menu(new QMenu)
{
    redAction = menu->addAction(tr("Red"));
    blueAction = menu->addAction(tr("Blue"));
    greenAction = menu->addAction(tr("Green"));
    blackAction = menu->addAction(tr("Black"));
    for (QAction *action : {redAction, blueAction, greenAction, blackAction})
        action->setCheckable(true);
    menu->addSeparator();
    saveAction = menu->addAction(tr("Save Waveform Data"));
    resetAction = menu->addAction(tr("Reset Cursors"));
    menu->addSeparator();
    removeAction = menu->addAction(tr("Remove from Plot"));

    connect(menu, &QMenu::triggered, this, &colorMenu::handleActions);
    if (auto *record = qobject_cast<jv_data *>(owner)) {
        connect(this, &colorMenu::newColor, record, &jv_data::setColor);
        connect(this, &colorMenu::deleteGraph, record, &jv_data::removeGraph);
        // The overload without arguments is the one that asks for a path first.
        connect(this, &colorMenu::saveData, record, QOverload<>::of(&jv_data::saveData));
        connect(this, &colorMenu::resetCursors, record, &jv_data::resetCursors);
    }
}

colorMenu::~colorMenu()
{
    // The menu was made without a parent widget, so it has to be deleted here.
    delete menu;
}

void colorMenu::showMenu(QPoint globalPos)
{
    menu->popup(globalPos);
}

void colorMenu::handleActions(QAction *action)
{
    struct Choice { QAction *action; Qt::GlobalColor color; };
    const Choice choices[] = {{redAction, Qt::red}, {blueAction, Qt::blue},
                              {greenAction, Qt::green}, {blackAction, Qt::black}};
    for (const Choice &choice : choices) {
        if (choice.action != action)
            continue;
        // The colour actions share no exclusive group, so this loop unchecks the other three. It
        // also restores the picked one: picking Red while it is checked has already toggled it
        // off.
        for (const Choice &other : choices)
            other.action->setChecked(other.action == action);
        emit newColor(choice.color);
        return;
    }
    if (action == removeAction)
        emit deleteGraph();
    else if (action == saveAction)
        emit saveData();
    else if (action == resetAction)
        emit resetCursors();
}
