#ifndef INDEXPAGE_H
#define INDEXPAGE_H

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

/// The page that shows a folder of waveforms: one HTML file that needs no
/// server, no network and nothing from outside itself.
namespace indexpage {

/// How a row's file stands against the baseline folder's file of that name.
enum class Baseline {
    NotCompared,   ///< no baseline was given
    Unchanged,
    Changed        ///< the changes say how
};

struct Row
{
    QString fileName;             ///< as shown: "nv001.jvd"
    QString link;                 ///< the file's path from the page's folder, '/' between folders
    QString problem;              ///< why the file could not be read; empty when it was read

    QString title;                ///< on one line
    QString fault;                ///< as the panel words it, or "none"; the trace's own fault is shown under it
    QVector<quint16> samples;     ///< drawn at x = 0, 1, ...
    int cursor1 = 0;              ///< the stored cursors, in samples
    int cursor2 = 0;
    QString distanceMetres;       ///< the stored cursors' distance: "133.9 m ± 3.7 m"
    QString distanceFeet;         ///< "439.4 ft ± 12.2 ft"
    double distanceKey = 0.0;     ///< the distance in metres, for sorting
    QString reflectionMetres;     ///< the first reflection's distance: "133.9 m ± 3.7 m"; empty when none was found
    QString reflectionFeet;       ///< "439.4 ft ± 12.2 ft"
    QString reflectionDetail;     ///< where it starts and which way it goes: "sample 44, down"
    double reflectionKey = 0.0;   ///< its distance in metres, for sorting
    QString traceFault;           ///< the kind of the first fault the trace shows: "short"; empty when it shows none
    QString traceFaultOhms;       ///< a short's resistance: "12.3 Ω (10.1 to 15.0 Ω)"; empty without a Z0
    QString traceFaultDetail;     ///< where it starts and its rho: "sample 44, rho -0.62 ± 0.03"
    QDateTime modified;

    Baseline baseline = Baseline::NotCompared;
    QString verdict;              ///< the mark in words ("changed: 1 moved, 0 new, 0 gone"); empty: "changed" or "unchanged"
    QStringList changes;          ///< with Baseline::Changed: each difference on a line of its own
};

struct Page
{
    QString folder;               ///< the folder as the header names it
    QString baselineFolder;       ///< empty when nothing was compared
    QStringList onlyInBaseline;   ///< files of the baseline folder that this folder lacks
    QDateTime made;
    QString program;              ///< the program and its version: "jvd 5.0.0"
    QVector<Row> rows;            ///< in the order the folder lists them
};

/// The rows as the page lists them: in the given order, except that with a
/// baseline the changed rows, unreadable ones among them, come first, each
/// group in its own order.
QVector<Row> listed(const QVector<Row> &rows, bool compared);

/// The polyline of a trace drawn into a box 100 high and one unit a sample
/// wide: "x,y" for every sample, the lowest sample near the bottom, the
/// highest near the top, a flat trace across the middle.
QString tracePoints(const QVector<quint16> &samples);

/// The whole page, UTF-8 encoded. Every text of the page and rows is
/// escaped, and the page forbids itself any request (a content security
/// policy allowing only its own style and script, by their hashes). Its one
/// script sorts the table by a column when its heading is clicked; without
/// script the page still shows everything.
QByteArray html(const Page &page);

} // namespace indexpage

#endif
