#ifndef REPORTPAGE_H
#define REPORTPAGE_H

#include "comparison.h"
#include "twoends.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QVector>

#include <optional>

class QCPPainter;

/// A one-page report for reading: the traces overlaid with their names, the
/// two cursor lines, the title and under the plot the measurement readouts.
/// With a baseline, also the baseline under the traces, a smaller plot of the
/// difference and the comparison's table under the readouts. Painted without
/// a window, so it can be made from the command line.
namespace reportpage {

struct Trace
{
    QString name;                 ///< shown in the legend
    QVector<quint16> samples;     ///< sample k drawn at x = k
    QColor color;
};

/// A trace stored when the cable was good, compared with the first trace.
struct Reference
{
    QString name;                   ///< the baseline's file name
    comparison::Result comparison;  ///< of the first trace against it; aligned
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
    /// The first fault the first trace shows, in words ("short at sample 44,
    /// rho -0.62 ± 0.03", and its resistance with a Z0); empty when it shows none.
    QString traceFault;
    QDate date;
    /// When set: the baseline drawn grey and dashed under the traces, moved
    /// and scaled onto the first one; the difference of the first trace and
    /// the baseline in a smaller plot under the traces; the comparison's
    /// table under the readouts.
    std::optional<Reference> reference;
    /// When set: a fault located from both ends, the first trace taken at
    /// end A and the second at end B. Both are drawn along the cable, the
    /// second from the far end, on an axis of metres from end A at the Vp
    /// the two imply; the fault is marked where both put it, and the readouts
    /// are the two-ended ones. The cursors, Vp and fault type are not used.
    std::optional<twoends::Location> twoEnds;
};

/// The page's size in pixels of 96 to the inch: A4 landscape.
QSizeF pageSize();

/// The readouts under the plot, each a label and its value:
/// {"Distance", "133.9 m ± 3.7 m / 439.4 ft ± 12.2 ft"}, {"Vp", "0.62"} (or
/// "0.62 ± 0.01" with a Vp error), {"Fault type", "Short"},
/// {"Cursors", "samples 8 and 44"}, {"Date", "2026-12-16"}. From both ends:
/// {"From A", "135.0 m ± 2.3 m"}, {"From B", "175.0 m ± 2.3 m"},
/// {"Length", "310.0 m"}, {"Vp of both ends", "0.6513 ± 0.0111"},
/// {"Date", ...}; the plot's mark of the fault gives feet as well.
QVector<QPair<QString, QString>> readouts(const Content &content);

/// The line under the readouts that gives the first trace's own fault:
/// "Fault in the trace: short at sample 44, rho -0.62 ± 0.03", or "Fault in
/// the trace: none found". Empty from both ends, whose readouts are the
/// located fault's.
QString traceFaultLine(const Content &content);

/// The comparison's table under the readouts: a heading line, a row for
/// each reflection ({change, polarity, samples, metres, feet, size}, the first
/// row the column names) and the difference's line. Empty without a baseline.
struct Table
{
    QString heading;                ///< "Compared with good.jvd: changed: 1 moved, 0 new, 0 gone"
    QVector<QStringList> rows;
    QString difference;             ///< "Difference: largest at sample ..."
};
Table compareTable(const Content &content);

/// Paints the page onto a painter whose units are pixels of 96 to the inch,
/// the page's top left corner at the origin.
void paint(QCPPainter &painter, const Content &content);

/// The page as a PDF: A4 landscape, its lines vectors and its texts real text.
QByteArray pdf(const Content &content);

/// The page as a PNG image of 200 pixels to the inch (2338 by 1654 pixels).
QByteArray png(const Content &content);

} // namespace reportpage

#endif
