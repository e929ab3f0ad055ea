#ifndef REPORTPAGE_H
#define REPORTPAGE_H

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QVector>

class QCPPainter;

/// A one-page report for reading: the traces overlaid with their names, the
/// two cursor lines, the title and under the plot the measurement readouts.
/// Painted without a window, so it can be made from the command line.
namespace reportpage {

struct Trace
{
    QString name;                 ///< shown in the legend
    QVector<quint16> samples;     ///< sample k drawn at x = k
    QColor color;
};

struct Content
{
    QString title;
    QVector<Trace> traces;        ///< drawn in this order, the first below the others
    double cursor1 = 0.0;         ///< in samples
    double cursor2 = 0.0;
    double vp = 0.0;
    double vpError = 0.0;         ///< how far the Vp may be off; widens the distance's error
    QString faultType;            ///< as the panel words it; empty when none was stored
    QDate date;
};

/// The page's size in pixels of 96 to the inch: A4 landscape.
QSizeF pageSize();

/// The readouts under the plot, each a label and its value:
/// {"Distance", "133.9 m ± 3.7 m / 439.4 ft ± 12.2 ft"}, {"Vp", "0.62"} (or
/// "0.62 ± 0.01" with a Vp error), {"Fault type", "Short"},
/// {"Cursors", "samples 8 and 44"}, {"Date", "2026-12-16"}.
QVector<QPair<QString, QString>> readouts(const Content &content);

/// Paints the page onto a painter whose units are pixels of 96 to the inch,
/// the page's top left corner at the origin.
void paint(QCPPainter &painter, const Content &content);

/// The page as a PDF: A4 landscape, its lines vectors and its texts real text.
QByteArray pdf(const Content &content);

/// The page as a PNG image of 200 pixels to the inch (2338 by 1654 pixels).
QByteArray png(const Content &content);

} // namespace reportpage

#endif
