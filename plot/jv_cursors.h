#ifndef JV_CURSORS_H
#define JV_CURSORS_H

#include <QObject>

class QCustomPlot;
class QCPItemStraightLine;
class QMouseEvent;

/// The two vertical distance cursors on the plot. The cursor distance is twice
/// the gap from cursor 1 to cursor 2 in plot x units, signed.
class JV_Cursors : public QObject
{
    Q_OBJECT

public:
    explicit JV_Cursors(QCustomPlot *plot);

    double cursorDistance() const;
    /// Moves cursor 1 (index 0) or cursor 2 (index 1) to the pointer, unless
    /// that would put it exactly onto the other cursor.
    void placeCursor(int index);
    /// True while a line is being dragged.
    bool isLineSelected() const;
    /// Lets go of a line an earlier press still holds because its release
    /// never came, so a new press starts from no grab.
    void dropHeldLine();

    QCPItemStraightLine *cursorLine(int index) const { return index == 0 ? line1 : line2; }

signals:
    void cursorChanged(double distance);

public slots:
    void selectLine(QMouseEvent *);
    void moveLine(QMouseEvent *);
    void releaseLine(QMouseEvent *);
    void setCursorPositions(double x1, double x2);

private:
    double pointerX() const;
    static void moveTo(QCPItemStraightLine *line, double x);
    void redraw();

    /// Lets go of a taken line, if any, and stops following the pointer.
    void letGo();

    QCPItemStraightLine *line1;
    QCPItemStraightLine *line2;
    QCustomPlot *plot;
    // The button whose press took the line being dragged.
    Qt::MouseButton grabButton = Qt::NoButton;
};

#endif
