#include "customzoom.h"

#include <QMouseEvent>
#include <QRubberBand>

#include <qcustomplot.h>

customZoom::customZoom(QCustomPlot *plot)
    : QObject(nullptr), rubberBand(new QRubberBand(QRubberBand::Rectangle, plot)), plot(plot)
{
    rubberBand->hide();
}

customZoom::~customZoom()
{
    delete rubberBand;
}

void customZoom::setZoomMode(bool armed)
{
    zoomArmed = armed;
    plot->setCursor(armed ? Qt::CrossCursor : Qt::ArrowCursor);
}

void customZoom::mousePressEvent(QMouseEvent *event)
{
    if (!zoomArmed || event->button() != Qt::LeftButton)
        return;
    origin = event->pos();
    rubberBand->setGeometry(QRect(origin, QSize()));
    rubberBand->show();
}

void customZoom::mouseMoveEvent(QMouseEvent *event)
{
    if (rubberBand->isHidden())
        return;
    // The band covers both corner pixels whichever way the drag goes. Built
    // from the extremes rather than QRect::normalized(), which in Qt 6 keeps
    // a reversed rectangle's width and so drops a row and column of it.
    const QPoint to = event->pos();
    rubberBand->setGeometry(QRect(QPoint(qMin(origin.x(), to.x()), qMin(origin.y(), to.y())),
                                  QPoint(qMax(origin.x(), to.x()), qMax(origin.y(), to.y()))));
}

void customZoom::mouseReleaseEvent(QMouseEvent *)
{
    if (rubberBand->isHidden())
        return;
    const QRect area = rubberBand->geometry();
    plot->xAxis->setRange(plot->xAxis->pixelToCoord(area.left()),
                          plot->xAxis->pixelToCoord(area.right()));
    plot->yAxis->setRange(plot->yAxis->pixelToCoord(area.top()),
                          plot->yAxis->pixelToCoord(area.bottom()));
    rubberBand->hide();
    plot->replot(QCustomPlot::rpQueuedRefresh);
    setZoomMode(false);
}
