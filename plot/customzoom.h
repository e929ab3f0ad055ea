#ifndef CUSTOMZOOM_H
#define CUSTOMZOOM_H

#include <QObject>
#include <QPoint>

class QCustomPlot;
class QMouseEvent;
class QRubberBand;

/// One-shot rubber-band zoom: armed from the menu, a left drag on the plot
/// picks the new x and y ranges, then it disarms itself.
class customZoom : public QObject
{
    Q_OBJECT

public:
    explicit customZoom(QCustomPlot *plot);
    ~customZoom() override;

    /// Arms or disarms the zoom; the plot shows a cross cursor while armed.
    void setZoomMode(bool armed);
    bool isArmed() const { return zoomArmed; }
    QRubberBand *band() const { return rubberBand; }

public slots:
    void mousePressEvent(QMouseEvent *event);
    void mouseMoveEvent(QMouseEvent *event);
    void mouseReleaseEvent(QMouseEvent *event);

private:
    bool zoomArmed = false;
    QRubberBand *rubberBand;
    QPoint origin;
    QCustomPlot *plot;
};

#endif
