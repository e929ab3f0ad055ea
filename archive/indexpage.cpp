/*
 * Builds one self-contained HTML page, with its style and script inline, that lists waveform rows
 * in a table. html() puts the rows in order through listed(), counts them, writes the head and the
 * facts, and has rowHtml() make each table row out of cell() and traceSvg(). The sort script works
 * on the data-key attributes that cell() writes and finds them by column position, so headings,
 * cells and script depend on the same column order. Text from the rows and the page record is
 * escaped before it is put into markup.
 */
#include "indexpage.h"

#include "htmltext.h"

#include <QCoreApplication>
#include <QCryptographicHash>

#include <algorithm>

namespace indexpage {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("indexpage", text);
}

/// "1 waveform file", "3 waveform files"
QString counted(int n, const char *one, const char *many)
{
    // Both wordings are looked up as whole sentences, so the caller has to mark the two literals
    // for translation; the number is filled in after the lookup.
    return (n == 1 ? tr(one) : tr(many)).arg(n);
}

QString esc(const QString &text)
{
    return htmltext::escaped(text);
}

// Rows stack into cards on a narrow screen; on paper the page is A4 and no
// row is split between two sheets.
const char style[] = R"css(
:root { color-scheme: light; }
body { font: 15px/1.4 system-ui, sans-serif; color: #1d1d1f; background: #fff; margin: 1.2rem; }
h1 { font-size: 1.35rem; margin: 0 0 .5rem; overflow-wrap: anywhere; }
dl.facts { display: grid; grid-template-columns: max-content 1fr; gap: .1rem 1rem; margin: 0 0 1rem; }
dl.facts dt { font-weight: 600; }
dl.facts dd { margin: 0; overflow-wrap: anywhere; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; vertical-align: top; padding: .35rem .5rem; border-bottom: 1px solid #d8d8dc; }
th { background: #f2f2f5; }
th button { font: inherit; font-weight: 600; text-align: left; border: 0; background: none; padding: 0; cursor: pointer; color: inherit; }
th button::after { content: " \2195"; color: #8a8a8e; }
th[aria-sort=ascending] button::after { content: " \2191"; color: inherit; }
th[aria-sort=descending] button::after { content: " \2193"; color: inherit; }
td { overflow-wrap: break-word; }
td.date, .value { white-space: nowrap; }
td.waveform a { display: block; font-family: ui-monospace, monospace; }
svg.trace { display: block; width: 12rem; height: 3.6rem; background: #fafafa; border: 1px solid #e2e2e6; }
svg.trace polyline { fill: none; stroke: #1f4e9c; stroke-width: 1.2; }
svg.trace line { stroke: #ff8c00; stroke-width: 1.5; }
.detail { color: #5c5c60; font-size: .85em; }
tr.unreadable td { background: #fff4f2; }
td.problem { color: #a1260d; font-weight: 600; }
td.changed { color: #a1260d; font-weight: 600; }
td.changed ul { margin: .2rem 0 0; padding-left: 1.1rem; font-weight: normal; color: #1d1d1f; }
@media (max-width: 75rem) {
  svg.trace { width: 8rem; height: 3rem; }
}
@media screen and (max-width: 60rem) {
  body { margin: .6rem; }
  table, thead, tbody, tr, td { display: block; }
  thead tr { display: flex; flex-wrap: wrap; gap: .3rem .8rem; padding: .3rem 0; }
  thead th { border: 0; padding: .2rem .4rem; }
  tbody tr { border: 1px solid #d8d8dc; border-radius: .4rem; margin: 0 0 .8rem; padding: .4rem .6rem; }
  td { border: 0; padding: .15rem 0; }
  td:empty { display: none; }
  td[data-label]::before { content: attr(data-label) ": "; font-weight: 600; }
  svg.trace { width: 100%; height: 4.5rem; }
}
@page { size: A4; margin: 12mm; }
@media print {
  body { margin: 0; font-size: 8.5pt; }
  th, td { padding: .2rem .3rem; }
  th { background: none; }
  th button::after { content: none; }
  tr { break-inside: avoid; page-break-inside: avoid; }
  thead { display: table-header-group; }
  a { color: inherit; text-decoration: none; }
  svg.trace { width: 8rem; height: 2.6rem; }
}
)css";

// Sorts the rows by the column whose heading is clicked, by each cell's
// data-key: numbers as numbers, other text in the reader's collation; rows
// without a key stay last either way, and ties keep the folder's order.
const char script[] = R"js(
(function () {
  'use strict';
  var table = document.getElementById('waveforms');
  if (!table) return;
  var body = table.tBodies[0];
  var heads = Array.prototype.slice.call(table.tHead.rows[0].cells);
  function key(row, column) {
    var cell = row.cells[column];
    return cell ? cell.getAttribute('data-key') || '' : '';
  }
  function compare(a, b) {
    if (a === b) return 0;
    if (a === '') return 1;
    if (b === '') return -1;
    var x = Number(a), y = Number(b);
    if (!isNaN(x) && !isNaN(y)) return x - y;
    return a.localeCompare(b, undefined, {numeric: true, sensitivity: 'base'});
  }
  heads.forEach(function (head, column) {
    var button = document.createElement('button');
    button.type = 'button';
    while (head.firstChild) button.appendChild(head.firstChild);
    head.appendChild(button);
    button.addEventListener('click', function () {
      var rising = head.getAttribute('aria-sort') !== 'ascending';
      heads.forEach(function (other) { other.removeAttribute('aria-sort'); });
      head.setAttribute('aria-sort', rising ? 'ascending' : 'descending');
      var rows = Array.prototype.slice.call(body.rows);
      rows.sort(function (a, b) {
        var ka = key(a, column), kb = key(b, column);
        var order = ka === '' || kb === '' ? compare(ka, kb) : (rising ? 1 : -1) * compare(ka, kb);
        return order || compare(key(a, 0), key(b, 0));
      });
      rows.forEach(function (row) { body.appendChild(row); });
    });
  });
}());
)js";

// Gives the source expression by which a Content-Security-Policy admits an inline block. The
// browser hashes the exact bytes between the tags, so the text hashed here and the text written
// into the page must be the same to the last line break.
QString sourceHash(const char *text)
{
    return QStringLiteral("'sha256-%1'").arg(QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha256).toBase64()));
}

// Uses a point as decimal mark whatever the locale, so that Number() in the script can read the
// key; ten significant digits are kept.
QString number(double value)
{
    return QString::number(value, 'g', 10);
}

QString dateText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

/// "2026-12-16 14:03 UTC+01:00", "2026-12-16 13:03 UTC"
QString momentText(const QDateTime &moment)
{
    // Seconds become minutes, and the sign is taken off before hours and minutes are split, since
    // % of a negative number is negative. An offset of -12600 s gives -210, then size 210, and so
    // "-03:30".
    const int offset = moment.offsetFromUtc() / 60;
    if (offset == 0)
        return dateText(moment) + QStringLiteral(" UTC");
    const int size = offset < 0 ? -offset : offset;
    const auto twoDigits = [](int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); };
    return QStringLiteral("%1 UTC%2%3:%4")
        .arg(dateText(moment), offset < 0 ? QStringLiteral("-") : QStringLiteral("+"), twoDigits(size / 60),
             twoDigits(size % 60));
}

/// One cell: its column's name for the stacked layout, its sort key, its content.
QString cell(const QString &label, const QString &key, const QString &content, const QString &cssClass = {})
{
    // Label and key are escaped here, but content is inserted as markup, so the caller must have
    // escaped any text in it. The class name goes in as it stands too.
    QString text = QStringLiteral("<td");
    if (!cssClass.isEmpty())
        text += QStringLiteral(" class=\"%1\"").arg(cssClass);
    if (!label.isEmpty())
        text += QStringLiteral(" data-label=\"%1\"").arg(esc(label));
    // Both values go into one arg() call. With chained calls, a "%1" or "%2" inside the key would
    // be taken for a placeholder and replaced by the content.
    return text + QStringLiteral(" data-key=\"%1\">%2</td>").arg(esc(key), content);
}

// Draws in a box one unit wide per step between samples and 100 high, which the style then
// stretches to the cell. 256 samples run from x = 0 to 255, so the box is 255 wide; max() keeps
// the width at 1 for an empty or single-sample trace, since a zero width would turn drawing off.
QString traceSvg(const Row &row)
{
    QString svg = QStringLiteral("<svg class=\"trace\" viewBox=\"0 0 %1 100\" preserveAspectRatio=\"none\" "
                                 "role=\"img\" aria-label=\"%2\">")
                      .arg(QString::number(std::max(1, int(row.samples.size()) - 1)),
                           esc(tr("trace of %1 with its two stored cursors").arg(row.fileName)));
    svg += QStringLiteral("<polyline vector-effect=\"non-scaling-stroke\" points=\"%1\"/>")
               .arg(tracePoints(row.samples));
    // Cursor positions are sample indexes and share the x scale of tracePoints(). The single arg()
    // fills both places marked %1, which makes the line vertical.
    for (const int x : {row.cursor1, row.cursor2})
        svg += QStringLiteral("<line class=\"cursor\" vector-effect=\"non-scaling-stroke\" "
                              "x1=\"%1\" y1=\"0\" x2=\"%1\" y2=\"100\"/>").arg(x);
    return svg + QStringLiteral("</svg>");
}

// Makes one table row. The order passed in becomes the key of the first cell, which the script
// also uses to break ties, so it has to be the row's position in the page as first shown.
QString rowHtml(const Row &row, int order, bool compared)
{
    // The path is percent-encoded first and escaped for the attribute second. Both texts go into
    // one arg() call because an encoded path holds sequences such as "%20", which a second call
    // would take for a placeholder.
    const QString link = QStringLiteral("<a href=\"%1\">%2</a>")
                             .arg(esc(htmltext::pathLink(row.link)), esc(row.fileName));
    const bool readable = row.problem.isEmpty();
    QString html = readable ? QStringLiteral("<tr>") : QStringLiteral("<tr class=\"unreadable\">");
    html += cell(QString(), QString::number(order), (readable ? traceSvg(row) : QString()) + link,
                 QStringLiteral("waveform"));
    if (readable) {
        // The key is passed unescaped because cell() escapes it; escaping it here as well would
        // put "&amp;amp;" into the attribute for a title with "&".
        html += cell(tr("Title"), row.title, esc(row.title));
        // The trace's own fault goes under the stored one, in words that wrap,
        // so the table keeps to the width of a tablet held across.
        const QString traceFault =
            row.traceFault.isEmpty()
                ? tr("trace: none found")
                : tr("trace: %1").arg(row.traceFaultOhms.isEmpty() ? row.traceFault
                                                                    : tr("%1, %2").arg(row.traceFault, row.traceFaultOhms));
        QString fault = esc(row.fault) + QStringLiteral("<br><span class=\"detail\">%1").arg(esc(traceFault));
        if (!row.traceFaultDetail.isEmpty())
            fault += QStringLiteral("<br>") + esc(row.traceFaultDetail);
        html += cell(tr("Fault"), row.fault, fault + QStringLiteral("</span>"));
        // The key is the bare number, so the column sorts by value and not by the formatted texts
        // with their units.
        html += cell(tr("Cursor distance"), number(row.distanceKey),
                     QStringLiteral("<span class=\"value\">%1</span><br><span class=\"value\">%2</span><br>"
                                    "<span class=\"detail\">%3</span>")
                         .arg(esc(row.distanceMetres), esc(row.distanceFeet),
                              esc(tr("cursors at samples %1 and %2").arg(QString::number(row.cursor1), QString::number(row.cursor2)))));
        // Without a reflection the key stays empty, which the script puts last in both sort
        // directions.
        if (row.reflectionMetres.isEmpty())
            html += cell(tr("First reflection"), QString(), esc(tr("none found")));
        else
            html += cell(tr("First reflection"), number(row.reflectionKey),
                         QStringLiteral("<span class=\"value\">%1</span><br><span class=\"value\">%2</span><br>"
                                        "<span class=\"detail\">%3</span>")
                             .arg(esc(row.reflectionMetres), esc(row.reflectionFeet), esc(row.reflectionDetail)));
    } else {
        // The problem stands in the Title column and three empty cells fill Fault, Cursor distance
        // and First reflection. Without them the date and baseline cells would slide to the left,
        // under the wrong headings and into the wrong sort columns.
        html += cell(QString(), QString(), esc(row.problem), QStringLiteral("problem"));
        html += cell(QString(), QString(), QString());
        html += cell(QString(), QString(), QString());
        html += cell(QString(), QString(), QString());
    }
    // The key counts seconds since the epoch and so does not depend on the time zone the date is
    // shown in. A file without a valid date gets an empty key and sorts last.
    if (row.modified.isValid())
        html += cell(tr("File date"), QString::number(row.modified.toMSecsSinceEpoch() / 1000),
                     esc(dateText(row.modified)), QStringLiteral("date"));
    else
        html += cell(QString(), QString(), QString());
    if (compared) {
        // Tested before the baseline state, so a file that could not be read is never shown as
        // unchanged. It shares key 0 with the changed rows, and a rising sort brings both above
        // the unchanged ones at 1.
        if (!readable) {
            html += cell(tr("Baseline"), QStringLiteral("0"), esc(tr("not compared")), QStringLiteral("changed"));
        } else if (row.baseline == Baseline::Changed) {
            QString list;
            for (const QString &change : row.changes)
                list += QStringLiteral("<li>%1</li>").arg(esc(change));
            // A verdict supplied with the row takes the place of the standard word; the key and
            // the cell's class still follow the baseline state.
            const QString mark = row.verdict.isEmpty() ? tr("changed") : row.verdict;
            html += cell(tr("Baseline"), QStringLiteral("0"),
                         esc(mark) + (list.isEmpty() ? QString() : QStringLiteral("<ul>%1</ul>").arg(list)),
                         QStringLiteral("changed"));
        } else {
            const QString mark = row.verdict.isEmpty() ? tr("unchanged") : row.verdict;
            html += cell(tr("Baseline"), QStringLiteral("1"), esc(mark), QStringLiteral("unchanged"));
        }
    }
    return html + QStringLiteral("</tr>\n");
}

} // namespace

// Works on a copy and, for a comparison, moves changed and unreadable rows to the front. The
// partition is stable, so both groups keep the caller's order: A unchanged, B changed, C
// unreadable, D unchanged become B, C, A, D.
QVector<Row> listed(const QVector<Row> &rows, bool compared)
{
    QVector<Row> result = rows;
    if (compared)
        std::stable_partition(result.begin(), result.end(), [](const Row &row) {
            return row.baseline == Baseline::Changed || !row.problem.isEmpty();
        });
    return result;
}

// Scales the samples to heights from 96 for the lowest to 4 for the highest, as y grows downwards
// in SVG; this leaves a margin of 4 at both edges. Samples 10, 20, 30 have span 20 and give
// "0,96.0 1,50.0 2,4.0". A flat trace has span 0 and is drawn at 50, which avoids dividing by
// zero.
QString tracePoints(const QVector<quint16> &samples)
{
    if (samples.isEmpty())
        return QString();
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    const double span = double(*high) - double(*low);
    QString points;
    points.reserve(samples.size() * 9);
    for (int k = 0; k < samples.size(); ++k) {
        const double y = span > 0 ? 96.0 - 92.0 * (double(samples.at(k)) - *low) / span : 50.0;
        if (k > 0)
            points += QLatin1Char(' ');
        points += QString::number(k) + QLatin1Char(',') + QString::number(y, 'f', 1);
    }
    return points;
}

QByteArray html(const Page &page)
{
    // The baseline folder alone decides whether this is a comparison: it switches the order of the
    // rows, the extra facts and the last column together, so heading and cells stay in step.
    const bool compared = !page.baselineFolder.isEmpty();
    const QVector<Row> rows = listed(page.rows, compared);
    // The two counts are independent: an unreadable row adds to changed only when its baseline
    // state says so, although listed() brings it to the front either way.
    int unreadable = 0, changed = 0;
    for (const Row &row : rows) {
        if (!row.problem.isEmpty())
            ++unreadable;
        if (row.baseline == Baseline::Changed)
            ++changed;
    }

    QString html;
    html.reserve(4096 + rows.size() * 6000);
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    // The policy stands before the style and script it governs. It refuses everything but the two
    // hashed blocks, so an inline event attribute or a linked file would not work in this page;
    // the script attaches its handlers with addEventListener() for that to hold.
    html += QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                           "style-src %1; script-src %2\">\n")
                .arg(sourceHash(style), sourceHash(script));
    html += QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    html += QStringLiteral("<title>%1</title>\n").arg(esc(tr("Waveforms in %1").arg(page.folder)));
    html += QStringLiteral("<style>%1</style>\n</head>\n<body>\n").arg(QString::fromUtf8(style));

    html += QStringLiteral("<header>\n<h1>%1</h1>\n<dl class=\"facts\">\n")
                .arg(esc(tr("Waveforms in %1").arg(page.folder)));
    // Escapes both name and value, so callers pass plain text; text escaped beforehand would show
    // its character references to the reader.
    const auto fact = [&html](const QString &name, const QString &value) {
        html += QStringLiteral("<dt>%1</dt><dd>%2</dd>\n").arg(esc(name), esc(value));
    };
    fact(tr("Folder"), page.folder);
    QString count = counted(rows.size(), QT_TRANSLATE_NOOP("indexpage", "%1 waveform file"),
                            QT_TRANSLATE_NOOP("indexpage", "%1 waveform files"));
    if (unreadable > 0)
        count += QStringLiteral(", ") + tr("%1 could not be read").arg(unreadable);
    fact(tr("Waveforms"), count);
    if (compared) {
        fact(tr("Compared with"), page.baselineFolder);
        fact(tr("Changed"), tr("%1 of %2").arg(QString::number(changed), QString::number(rows.size())));
        if (!page.onlyInBaseline.isEmpty())
            fact(tr("Only in the baseline"), page.onlyInBaseline.join(QStringLiteral(", ")));
    }
    fact(tr("Made"), momentText(page.made));
    fact(tr("Program"), page.program);
    html += QStringLiteral("</dl>\n</header>\n<main>\n");

    // An empty folder gets a sentence and no table; the script then finds no element "waveforms"
    // and returns at once.
    if (rows.isEmpty()) {
        html += QStringLiteral("<p>%1</p>\n").arg(esc(tr("This folder holds no waveform files.")));
    } else {
        html += QStringLiteral("<table id=\"waveforms\">\n<thead><tr>");
        // Must follow the order in which rowHtml() writes its cells, because the script pairs
        // heading and cell by index.
        QStringList headings{tr("Waveform"), tr("Title"), tr("Fault"), tr("Cursor distance"),
                             tr("First reflection"), tr("File date")};
        if (compared)
            headings.append(tr("Baseline"));
        for (const QString &heading : qAsConst(headings))
            html += QStringLiteral("<th>%1</th>").arg(esc(heading));
        html += QStringLiteral("</tr></thead>\n<tbody>\n");
        // i counts positions after listed(), so sorting by the first column brings back the order
        // in which the page opened.
        for (int i = 0; i < rows.size(); ++i)
            html += rowHtml(rows.at(i), i, compared);
        html += QStringLiteral("</tbody>\n</table>\n");
    }
    // The script comes after the table because it runs as soon as it is read and looks the table
    // up right then.
    html += QStringLiteral("</main>\n<script>%1</script>\n</body>\n</html>\n").arg(QString::fromUtf8(script));
    // The encoding has to agree with the charset declared in the head, and the hashes were taken
    // over these same UTF-8 bytes.
    return html.toUtf8();
}

} // namespace indexpage
