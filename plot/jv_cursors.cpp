/*
 * Lets the user drag two vertical lines across the plot and reports their distance. A press within
 * reach of a line selects it and connects moveLine, moves carry the selected line along with the
 * pointer, and letGo deselects it and disconnects again. The lines' own selected flags tell which
 * one is held, so at most one may be selected at a time.
 */
#include "jv_cursors.h"

#include "measurement.h"

#include <QCursor>
#include <QMouseEvent>

#include <qcustomplot.h>

namespace {
constexpr double grabPixels = 3.0;
}

// The items register with the plot, which owns and deletes them, so this class does not.
JV_Cursors::JV_Cursors(QCustomPlot *plot)
    : QObject(nullptr),
      line1(new QCPItemStraightLine(plot)),
      line2(new QCPItemStraightLine(plot)),
      plot(plot)
{
    connect(plot, &QCustomPlot::mousePress, this, &JV_Cursors::selectLine);
    connect(plot, &QCustomPlot::mouseRelease, this, &JV_Cursors::releaseLine);

    // The plot's own click selection must not touch these lines, since being selected means being
    // held here.
    line1->setSelectable(false);
    line2->setSelectable(false);
    moveTo(line1, 2.4);
    moveTo(line2, 4.0);

    const QPen selectedPen(QBrush(Qt::red), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const QPen normalPen(QBrush(Qt::blue), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    for (QCPItemStraightLine *line : {line1, line2}) {
        line->setSelectedPen(selectedPen);
        line->setPen(normalPen);
    }
    line1->setObjectName(QStringLiteral("line1"));
    line2->setObjectName(QStringLiteral("line2"));

    emit cursorChanged(cursorDistance());
}

double JV_Cursors::cursorDistance() const
{
    return measurement::cursorDistance(line1->point1->key(), line2->point1->key());
}

// The pointer is read at the moment of the call, not taken from the event.
double JV_Cursors::pointerX() const
{
    return plot->xAxis->pixelToCoord(plot->mapFromGlobal(QCursor::pos()).x());
}

void JV_Cursors::moveTo(QCPItemStraightLine *line, double x)
{
    // Two points with the same x and different y make the line vertical; point1's key is what the
    // other methods read as the cursor's position.
    line->point1->setCoords(x, 0.0);
    line->point2->setCoords(x, 0.1);
}

void JV_Cursors::redraw()
{
    plot->replot(QCustomPlot::rpQueuedRefresh);
}

void JV_Cursors::selectLine(QMouseEvent *event)
{
    dropHeldLine();
    const QPointF pos(plot->mapFromGlobal(QCursor::pos()));
    if (line1->selectTest(pos, false) < grabPixels) {
        line1->setSelected(true);
        redraw();
    } else if (line2->selectTest(pos, false) < grabPixels) {
        line2->setSelected(true);
        redraw();
    }
    // Kept even when the press hit no line, so that a next press without a release in between
    // still finds this one open and lets go first.
    grabButton = event->button();
    emit cursorChanged(cursorDistance());
    connect(plot, &QCustomPlot::mouseMove, this, &JV_Cursors::moveLine, Qt::UniqueConnection);
}

void JV_Cursors::moveLine(QMouseEvent *event)
{
    // A release that went elsewhere (to a menu that popped up, another
    // window) never reaches releaseLine; the line stays where it stands.
    if (!(event->buttons() & grabButton)) {
        letGo();
        return;
    }
    QCPItemStraightLine *target = line1->selected() ? line1 : line2->selected() ? line2 : nullptr;
    if (target) {
        moveTo(target, pointerX());
        redraw();
    }
    emit cursorChanged(cursorDistance());
}

void JV_Cursors::releaseLine(QMouseEvent *)
{
    letGo();
}

void JV_Cursors::letGo()
{
    if (line1->selected()) {
        line1->setSelected(false);
        redraw();
    } else if (line2->selected()) {
        line2->setSelected(false);
        redraw();
    }
    grabButton = Qt::NoButton;
    disconnect(plot, &QCustomPlot::mouseMove, this, &JV_Cursors::moveLine);
    emit cursorChanged(cursorDistance());
}

void JV_Cursors::dropHeldLine()
{
    if (grabButton != Qt::NoButton || isLineSelected())
        letGo();
}

void JV_Cursors::setCursorPositions(double x1, double x2)
{
    moveTo(line1, x1);
    moveTo(line2, x2);
    redraw();
    emit cursorChanged(cursorDistance());
}

void JV_Cursors::placeCursor(int index)
{
    const double x = pointerX();
    const QCPItemStraightLine *other = index == 0 ? line2 : line1;
    if (x == other->point1->key())
        return;
    if (index > 1 || index < 0)
        return;
    moveTo(index == 0 ? line1 : line2, x);
    redraw();
}

bool JV_Cursors::isLineSelected() const
{
    return line1->selected() || line2->selected();
}
