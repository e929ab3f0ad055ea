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
    rubberBand->setGeometry(QRect(origin, event->pos()).normalized());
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
