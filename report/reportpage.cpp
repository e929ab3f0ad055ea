#include "reportpage.h"

#include "measurement.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace reportpage {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("reportpage", text);
}

constexpr double screenDpi = 96.0;
constexpr double imageDpi = 200.0;
constexpr double margin = 40.0;
constexpr double gap = 12.0;
// Not one of the trace colours, so the cursor lines never pass for a trace.
const QColor cursorColor(255, 140, 0);
constexpr double cursorWidth = 2.0;
constexpr double traceWidth = 1.5;
// Lighter than the gray of a ninth file and dashed, so the baseline never
// passes for a trace.
const QColor baselineColor(150, 150, 150);
// The difference plot takes this share of the height the traces' plot has.
constexpr double differenceShare = 0.4;

/// 0, 1, 2, …: the keys of a graph of `count` samples.
QVector<double> sampleNumbers(int count)
{
    QVector<double> numbers(count);
    std::iota(numbers.begin(), numbers.end(), 0.0);
    return numbers;
}

QFont font(double points, bool bold = false)
{
    QFont f;
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

/// A vertical line at x with its label beside it at the top, on the line's
/// right or, with `labelLeft`, on its left.
void addCursorLine(QCustomPlot &plot, double x, const QString &label, bool labelLeft = false)
{
    // Above the traces, so a trace never hides the line it is measured by.
    if (!plot.layer(QStringLiteral("cursors")))
        plot.addLayer(QStringLiteral("cursors"), plot.layer(QStringLiteral("main")), QCustomPlot::limAbove);
    auto *line = new QCPItemStraightLine(&plot);
    line->setLayer(QStringLiteral("cursors"));
    line->point1->setCoords(x, 0.0);
    line->point2->setCoords(x, 1.0);
    line->setPen(QPen(cursorColor, cursorWidth));

    auto *text = new QCPItemText(&plot);
    text->setLayer(QStringLiteral("cursors"));
    text->position->setTypeX(QCPItemPosition::ptPlotCoords);
    text->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    text->position->setCoords(x, 0.0);
    text->setPositionAlignment((labelLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    text->setPadding(QMargins(4, 2, 4, 2));
    text->setFont(font(9, true));
    text->setColor(cursorColor.darker(130));
    text->setText(label);
}

/// The page's plot as every report has it: white, its axes' fonts, a legend
/// in the top right corner.
void styleAxes(QCustomPlot &plot, const QString &xLabel)
{
    plot.setBackground(Qt::white);
    plot.xAxis->setLabel(xLabel);
    plot.yAxis->setLabel(tr("amplitude"));
    for (QCPAxis *axis : {plot.xAxis, plot.yAxis, plot.xAxis2}) {
        axis->setLabelFont(font(10));
        axis->setTickLabelFont(font(9));
    }
    plot.legend->setVisible(true);
    plot.legend->setFont(font(9));
    plot.axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignRight | Qt::AlignTop);
}

/// The y range that holds every trace, with some room above and below.
void fitHeight(QCustomPlot &plot, double lowest, double highest)
{
    if (lowest > highest) {
        lowest = 0;
        highest = 60000;
    }
    const double headroom = std::max((highest - lowest) * 0.05, 500.0);
    plot.yAxis->setRange(lowest - headroom, highest + headroom);
}

/// The plot of the traces and cursors, fitted to the traces like the window's
/// standard view fits them.
void setUpPlot(QCustomPlot &plot, const Content &content)
{
    styleAxes(plot, tr("sample"));

    int length = 0;
    double lowest = 65535;
    double highest = 0;
    // First, so the traces are drawn over it.
    if (content.reference) {
        const QVector<double> &aligned = content.reference->comparison.alignedBaseline;
        QCPGraph *graph = plot.addGraph();
        graph->setName(tr("baseline: %1").arg(content.reference->name));
        graph->setPen(QPen(baselineColor, traceWidth, Qt::DashLine));
        graph->setAntialiased(true);
        graph->setData(sampleNumbers(aligned.size()), aligned, true);
        for (const double value : aligned) {
            if (!std::isnan(value)) {
                lowest = std::min(lowest, value);
                highest = std::max(highest, value);
            }
        }
    }
    for (const Trace &trace : content.traces) {
        QCPGraph *graph = plot.addGraph();
        graph->setName(trace.name);
        graph->setPen(QPen(trace.color, traceWidth));
        graph->setAntialiased(true);
        graph->setData(sampleNumbers(trace.samples.size()),
                       QVector<double>(trace.samples.begin(), trace.samples.end()), true);
        length = std::max(length, int(trace.samples.size()));
        if (!trace.samples.isEmpty()) {
            const auto [low, high] = std::minmax_element(trace.samples.begin(), trace.samples.end());
            lowest = std::min(lowest, double(*low));
            highest = std::max(highest, double(*high));
        }
    }
    plot.xAxis->setRange(0, std::max(length - 1, 1));
    fitHeight(plot, lowest, highest);

    // The top axis reads distance from cursor 1 at the report's Vp.
    const double metresPerSample = measurement::distance(
        measurement::metresFactor, measurement::cursorDistance(0.0, 1.0), content.vp);
    if (metresPerSample > 0.0) {
        plot.xAxis2->setVisible(true);
        plot.xAxis2->setLabel(tr("distance from cursor 1 (m) at Vp %1")
                                  .arg(QString::number(content.vp, 'g', 6)));
        const QCPRange x = plot.xAxis->range();
        plot.xAxis2->setRange((x.lower - content.cursor1) * metresPerSample,
                              (x.upper - content.cursor1) * metresPerSample);
    }

    addCursorLine(plot, content.cursor1, tr("1"));
    addCursorLine(plot, content.cursor2, tr("2"));
}

/// The two traces of a cable along the cable itself: the one from end A as
/// it is, the one from end B from the far end back, both at the Vp the two
/// imply, so the fault's reflections meet where the fault is.
void setUpTwoEndsPlot(QCustomPlot &plot, const Content &content)
{
    const twoends::Location &location = *content.twoEnds;
    styleAxes(plot, tr("distance from end A (m), at Vp %1 from both ends").arg(QString::number(location.vp, 'f', 4)));
    const double step = measurement::distance(measurement::metresFactor, measurement::cursorDistance(0.0, 1.0),
                                              location.vp);
    double lowest = 65535;
    double highest = 0;
    const twoends::Side *sides[] = {&location.a, &location.b};
    for (int end = 0; end < 2 && end < content.traces.size(); ++end) {
        const Trace &trace = content.traces[end];
        QVector<double> along(trace.samples.size());
        for (int k = 0; k < trace.samples.size(); ++k) {
            const double fromLaunch = (k - sides[end]->launch) * step;
            along[k] = end == 0 ? fromLaunch : location.lengthMetres - fromLaunch;
        }
        // A curve, drawn in the order of its samples: B's runs backwards along the axis.
        auto *curve = new QCPCurve(plot.xAxis, plot.yAxis);
        curve->setName(end == 0 ? tr("%1, from end A").arg(trace.name) : tr("%1, from end B").arg(trace.name));
        curve->setPen(QPen(trace.color, traceWidth));
        curve->setAntialiased(true);
        curve->setData(sampleNumbers(trace.samples.size()), along,
                       QVector<double>(trace.samples.begin(), trace.samples.end()));
        if (!trace.samples.isEmpty()) {
            const auto [low, high] = std::minmax_element(trace.samples.begin(), trace.samples.end());
            lowest = std::min(lowest, double(*low));
            highest = std::max(highest, double(*high));
        }
    }
    const double room = 0.05 * location.lengthMetres;
    plot.xAxis->setRange(-room, location.lengthMetres + room);
    fitHeight(plot, lowest, highest);
    const twoends::Rounded rounded = twoends::rounded(location);
    addCursorLine(plot, 0.0, tr("A"));
    addCursorLine(plot, location.lengthMetres, tr("B"), true);
    // The label reads towards the middle of the cable, so it stays on the page.
    addCursorLine(plot, location.fromA,
                  tr("fault: %1 m (%2 ft) from A, %3 m (%4 ft) from B")
                      .arg(rounded.fromA.metres, rounded.fromA.feet, rounded.fromB.metres, rounded.fromB.feet),
                  location.fromA > location.lengthMetres / 2);
    // The traces' launch pulses stand at the top of both ends.
    plot.axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignRight | Qt::AlignBottom);
}

/// The difference of the first trace and the aligned baseline, in a smaller
/// plot under the traces' one, its samples lined up with theirs.
void addDifferencePlot(QCustomPlot &plot, const Content &content)
{
    const comparison::Result &compared = content.reference->comparison;
    auto *rect = new QCPAxisRect(&plot);
    plot.plotLayout()->addElement(1, 0, rect);
    plot.plotLayout()->setRowStretchFactors({1.0, differenceShare});
    auto *edges = new QCPMarginGroup(&plot);
    plot.axisRect()->setMarginGroup(QCP::msLeft | QCP::msRight, edges);
    rect->setMarginGroup(QCP::msLeft | QCP::msRight, edges);
    QCPAxis *x = rect->axis(QCPAxis::atBottom);
    QCPAxis *y = rect->axis(QCPAxis::atLeft);
    x->setLabel(tr("sample"));
    y->setLabel(tr("current \u2212 baseline"));
    for (QCPAxis *axis : {x, y}) {
        axis->setLabelFont(font(10));
        axis->setTickLabelFont(font(9));
    }
    y->setLabelFont(font(9));
    y->ticker()->setTickCount(4);
    x->setRange(plot.xAxis->range());

    auto *zero = new QCPItemStraightLine(&plot);
    zero->setClipAxisRect(rect);
    zero->point1->setAxes(x, y);
    zero->point2->setAxes(x, y);
    zero->point1->setCoords(0.0, 0.0);
    zero->point2->setCoords(1.0, 0.0);
    zero->setPen(QPen(QColor(200, 200, 200), 1.0));

    QCPGraph *graph = plot.addGraph(x, y);
    graph->removeFromLegend();
    graph->setPen(QPen(content.traces.first().color, traceWidth));
    graph->setAntialiased(true);
    double furthest = 0.0;
    for (const double value : compared.difference) {
        if (!std::isnan(value))
            furthest = std::max(furthest, std::abs(value));
    }
    graph->setData(sampleNumbers(compared.difference.size()), compared.difference, true);
    // Noise alone fills a band around the middle, never the whole height.
    const double reach = std::max(furthest, 6.0 * compared.noise) * 1.1;
    y->setRange(-reach, reach);
}

QFont labelFont() { return font(9); }
QFont valueFont() { return font(12, true); }

/// The readouts stand in one row, each label followed by its value on the
/// same line, under a rule that parts them from the plot; the trace's own
/// fault, when the page gives it, on a line under them.
double readoutHeight(QPainter &painter, const Content &content)
{
    const double row = QFontMetricsF(valueFont(), painter.device()).height() + 10.0;
    if (traceFaultLine(content).isEmpty())
        return row;
    return row + QFontMetricsF(labelFont(), painter.device()).lineSpacing() + 4.0;
}

void paintReadouts(QPainter &painter, const QRectF &area, const Content &content)
{
    const QVector<QPair<QString, QString>> items = readouts(content);
    painter.setPen(QPen(QColor(110, 110, 110), 1.0));
    painter.drawLine(area.topLeft(), area.topRight());
    const QFontMetricsF labelMetrics(labelFont(), painter.device());
    const QFontMetricsF valueMetrics(valueFont(), painter.device());
    constexpr double labelGap = 6.0;
    // Spread across the full width, the first at the left edge and the last
    // ending at the right one.
    double used = 0.0;
    for (const auto &item : items)
        used += labelMetrics.horizontalAdvance(item.first) + labelGap + valueMetrics.horizontalAdvance(item.second);
    const double spacing = items.size() > 1 ? std::max(0.0, (area.width() - used) / (items.size() - 1)) : 0.0;
    const QString faultLine = traceFaultLine(content);
    const double below = faultLine.isEmpty() ? 0.0 : labelMetrics.lineSpacing() + 4.0;
    const double baseline = area.bottom() - below - valueMetrics.descent();
    double x = area.left();
    for (const auto &item : items) {
        painter.setFont(labelFont());
        painter.setPen(QColor(90, 90, 90));
        painter.drawText(QPointF(x, baseline), item.first);
        x += labelMetrics.horizontalAdvance(item.first) + labelGap;
        painter.setFont(valueFont());
        painter.setPen(Qt::black);
        painter.drawText(QPointF(x, baseline), item.second);
        x += valueMetrics.horizontalAdvance(item.second) + spacing;
    }
    if (!faultLine.isEmpty()) {
        painter.setFont(labelFont());
        painter.setPen(Qt::black);
        painter.drawText(QPointF(area.left(), area.bottom() - labelMetrics.descent()), faultLine);
    }
}

QFont tableFont(bool bold = false) { return font(9, bold); }

/// The table's lines: heading, column names, a row for each reflection and
/// the difference's line.
double tableHeight(QPainter &painter, const Table &table)
{
    if (table.heading.isEmpty())
        return 0.0;
    const double line = QFontMetricsF(tableFont(), painter.device()).lineSpacing();
    return 8.0 + line * (table.rows.size() + 2);
}

void paintTable(QPainter &painter, const QRectF &area, const Table &table)
{
    const QFontMetricsF plain(tableFont(), painter.device());
    const QFontMetricsF bold(tableFont(true), painter.device());
    const double line = plain.lineSpacing();
    constexpr double columnGap = 18.0;
    QVector<double> widths;
    for (const QStringList &row : table.rows) {
        for (int c = 0; c < row.size(); ++c) {
            if (widths.size() <= c)
                widths.append(0.0);
            widths[c] = std::max(widths[c], bold.horizontalAdvance(row[c]));
        }
    }
    double y = area.top() + 8.0 + plain.ascent();
    painter.setPen(Qt::black);
    painter.setFont(tableFont(true));
    painter.drawText(QPointF(area.left(), y), table.heading);
    for (int r = 0; r < table.rows.size(); ++r) {
        y += line;
        // The first row names the columns.
        painter.setFont(tableFont(r == 0));
        painter.setPen(r == 0 ? QColor(90, 90, 90) : QColor(Qt::black));
        double x = area.left();
        for (int c = 0; c < table.rows[r].size(); ++c) {
            painter.drawText(QPointF(x, y), table.rows[r][c]);
            x += widths[c] + columnGap;
        }
    }
    y += line;
    painter.setFont(tableFont());
    painter.setPen(Qt::black);
    painter.drawText(QPointF(area.left(), y), table.difference);
}

} // namespace

QSizeF pageSize()
{
    return QPageSize(QPageSize::A4).size(QPageSize::Inch).transposed() * screenDpi;
}

QVector<QPair<QString, QString>> readouts(const Content &content)
{
    if (content.twoEnds) {
        const twoends::Rounded rounded = twoends::rounded(*content.twoEnds);
        return {
            {tr("From A"), tr("%1 m \u00b1 %2 m").arg(rounded.fromA.metres, rounded.error.metres)},
            {tr("From B"), tr("%1 m \u00b1 %2 m").arg(rounded.fromB.metres, rounded.error.metres)},
            {tr("Length"), tr("%1 m").arg(rounded.length.metres)},
            {tr("Vp of both ends"), tr("%1 \u00b1 %2").arg(rounded.vp, rounded.vpError)},
            {tr("Date"), content.date.toString(Qt::ISODate)},
        };
    }
    const double gapSamples = measurement::cursorDistance(content.cursor1, content.cursor2);
    const measurement::DistanceWithError distance =
        measurement::distanceWithError(gapSamples, content.vp, content.vpError);
    QString vp = QString::number(content.vp, 'g', 6);
    if (content.vpError > 0.0)
        vp += QStringLiteral(" \u00b1 ") + QString::number(content.vpError, 'g', 6);
    return {
        {tr("Distance"), tr("%1 / %2").arg(distance.metresText(), distance.feetText())},
        {tr("Vp"), vp},
        {tr("Fault type"), content.faultType.isEmpty() ? tr("none") : content.faultType},
        {tr("Cursors"), tr("samples %1 and %2").arg(QString::number(content.cursor1), QString::number(content.cursor2))},
        {tr("Date"), content.date.toString(Qt::ISODate)},
    };
}

QString traceFaultLine(const Content &content)
{
    if (content.twoEnds)
        return QString();
    return tr("Fault in the trace: %1").arg(content.traceFault.isEmpty() ? tr("none found") : content.traceFault);
}

Table compareTable(const Content &content)
{
    Table table;
    if (!content.reference || content.traces.isEmpty())
        return table;
    const comparison::Result &compared = content.reference->comparison;
    table.heading = tr("Compared with the baseline %1: %2")
                        .arg(content.reference->name, comparison::verdictText(compared));
    table.rows.append({tr("Reflection"), tr("Polarity"), tr("Samples"), tr("Distance (m)"), tr("Distance (ft)"),
                       tr("Size")});
    for (const comparison::Row &row : comparison::rows(compared, content.vp, content.vpError))
        table.rows.append({row.change, row.polarity, row.samples, row.metres, row.feet, row.size});
    table.difference = tr("Difference, %1 \u2212 baseline: %2")
                           .arg(content.traces.first().name, comparison::differenceText(compared));
    return table;
}

void paint(QCPPainter &painter, const Content &content)
{
    const QSizeF page = pageSize();
    const QRectF inside(margin, margin, page.width() - 2 * margin, page.height() - 2 * margin);
    painter.fillRect(QRectF(QPointF(0, 0), page), Qt::white);

    painter.setFont(font(18, true));
    painter.setPen(Qt::black);
    const QRectF titleBox = painter.boundingRect(inside, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                                                 content.title);
    painter.drawText(inside, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, content.title);

    const Table table = compareTable(content);
    const double tableTop = inside.bottom() - tableHeight(painter, table);
    const double readoutTop = tableTop - readoutHeight(painter, content) - 6.0;
    const QRectF plotArea(inside.left(), titleBox.bottom() + gap, inside.width(),
                          readoutTop - gap - (titleBox.bottom() + gap));

    QCustomPlot plot;
    if (content.twoEnds)
        setUpTwoEndsPlot(plot, content);
    else
        setUpPlot(plot, content);
    if (content.reference && !content.traces.isEmpty())
        addDifferencePlot(plot, content);
    painter.save();
    painter.translate(plotArea.topLeft());
    plot.toPainter(&painter, int(plotArea.width()), int(plotArea.height()));
    painter.restore();

    paintReadouts(painter, QRectF(inside.left(), readoutTop, inside.width(), tableTop - readoutTop), content);
    if (!table.heading.isEmpty())
        paintTable(painter, QRectF(inside.left(), tableTop, inside.width(), inside.bottom() - tableTop), table);
}

QByteArray pdf(const Content &content)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(int(screenDpi));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(0, 0, 0, 0)));
        writer.setTitle(content.title);
        writer.setCreator(QStringLiteral("jvd " JORVEL_VERSION));
        QCPPainter painter;
        if (!painter.begin(&writer))
            return QByteArray();
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        painter.setMode(QCPPainter::pmNonCosmetic);
        paint(painter, content);
        painter.end();
    }
    return buffer.data();
}

QByteArray png(const Content &content)
{
    const QSize size = (pageSize() * (imageDpi / screenDpi)).toSize();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Points turn into pixels at 96 to the inch, then the painter scales up,
    // so text and lines keep the proportions of the PDF page.
    const int dotsPerMetre = qRound(screenDpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    {
        QCPPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setMode(QCPPainter::pmNoCaching);
        painter.scale(imageDpi / screenDpi, imageDpi / screenDpi);
        paint(painter, content);
    }
    // The file gives its real resolution, so it prints at A4.
    image.setDotsPerMeterX(qRound(imageDpi / 0.0254));
    image.setDotsPerMeterY(qRound(imageDpi / 0.0254));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return QByteArray();
    return buffer.data();
}

} // namespace reportpage
