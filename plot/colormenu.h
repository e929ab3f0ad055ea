#ifndef COLORMENU_H
#define COLORMENU_H

#include <QObject>
#include <QPoint>

class QAction;
class QMenu;

/// A waveform's context menu: four colours, save, reset cursors, remove.
/// It only turns the user's choice into a signal; the owner does the work.
class colorMenu : public QObject
{
    Q_OBJECT

public:
    explicit colorMenu(QObject *owner);
    ~colorMenu() override;

    /// Pops the menu up at a global position and returns at once.
    void showMenu(QPoint globalPos);

    QMenu *popupMenu() const { return menu; }

signals:
    void newColor(Qt::GlobalColor);
    void deleteGraph();
    void saveData();
    void resetCursors();

public slots:
    void handleActions(QAction *action);

private:
    QMenu *menu;
    QAction *redAction;
    QAction *blueAction;
    QAction *greenAction;
    QAction *blackAction;
    QAction *removeAction;
    QAction *saveAction;
    QAction *resetAction;
};

#endif
