/*
 * Draws a widget on a printer page through a painter whose transform maps widget pixels to printer
 * dots.
 */
#include "pageprinter.h"

#include <QPainter>
#include <QPrinter>
#include <QWidget>

#include <algorithm>

void printWidgetPage(QPrinter *printer, QWidget *widget)
{
    // A side of 0 would divide by zero in the scale below.
    if (widget->width() <= 0 || widget->height() <= 0)
        return;
    QPainter painter;
    if (!painter.begin(printer))
        return;
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    const QRect paper = printer->pageLayout().fullRectPixels(printer->resolution());
    const int width = widget->width();
    const int height = widget->height();
    // A 1000 x 800 widget on 4000 x 6000 dots gives min(4, 7.5) = 4.
    const double scale = std::min(double(page.width()) / width, double(page.height()) / height);
    // The painter's origin is the printable area's corner; the paper's corner is 0, 0.
    painter.translate(paper.x() + page.width() / 2, paper.y() + page.height() / 2);
    painter.scale(scale, scale);
    // The transform written last acts first: the widget's middle goes to the origin, is scaled,
    // then moves to the page's middle.
    painter.translate(-(width / 2), -(height / 2));
    widget->render(&painter, QPoint(0, 0), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.end();
}
