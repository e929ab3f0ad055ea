/*
 * Runs the poppler tools as child processes on a printed PDF and measures what they report, so
 * that a test can judge the page as printed. Page data comes from text output matched by regular
 * expressions, and the picture from a PNG written beside the PDF. The ink found in that picture is
 * then compared with the printable area of the page layout, scaled to the same pixels. No state is
 * kept between calls, and a failing tool leaves a warning in the log.
 */
#include "pdfpage.h"

#include <QDebug>
#include <QPageLayout>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <cmath>

namespace pdfpage {

namespace {

// Generous, so that a slow machine never fails a test; a hung tool still ends.
constexpr int toolTimeoutMs = 60000;

// Blocks until the tool ends or the timeout passes. A tool that cannot be started, times out,
// crashes or exits with a nonzero code sets `ok` to false, yet whatever it had printed is still
// returned.
QString runTool(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(program, arguments);
    *ok = process.waitForFinished(toolTimeoutMs) && process.exitStatus() == QProcess::NormalExit
          && process.exitCode() == 0;
    if (!*ok)
        qWarning() << program << arguments << "failed:" << process.readAllStandardError();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Within this many pixels of the page image, positions count as equal: the
// renderer blends the edges of shapes into the white paper.
constexpr double pixelSlack = 3.0;

}

QString missingTools()
{
    QStringList missing;
    for (const char *tool : {"pdfinfo", "pdftoppm", "pdftotext"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            missing << QLatin1String(tool);
    }
    return missing.join(QLatin1String(", "));
}

Info info(const QString &pdfFile)
{
    Info result;
    bool ok = false;
    const QString out = runTool(QStringLiteral("pdfinfo"), {pdfFile}, &ok);
    if (!ok)
        return result;
    // Multiline matching lets ^ find the field at the start of its own line in the output.
    const auto pages = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption).match(out);
    const auto size = QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                         QRegularExpression::MultilineOption).match(out);
    const auto rotation = QRegularExpression(QStringLiteral("^Page rot:\\s+(\\d+)"),
                                             QRegularExpression::MultilineOption).match(out);
    // Both fields are required: a page count without a size still gives the default Info, with
    // pages 0.
    if (!pages.hasMatch() || !size.hasMatch())
        return result;
    result.pages = pages.captured(1).toInt();
    result.size = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    // The reported size ignores rotation. At 90 or 270 degrees the remainder is 90, so 595 x 842
    // becomes 842 x 595; at 180 it is 0 and the size stays.
    if (rotation.hasMatch() && rotation.captured(1).toInt() % 180 != 0)
        result.size.transpose();
    return result;
}

QImage render(const QString &pdfFile, int dpi)
{
    // With -singlefile the tool adds no page number, so a.pdf gives exactly a.pdf.page.png; a
    // second render of the same PDF overwrites it.
    const QString stem = pdfFile + QStringLiteral(".page");
    bool ok = false;
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
             QStringLiteral("-png"), pdfFile, stem},
            &ok);
    if (!ok)
        return QImage();
    // RGB32 gives the 32-bit pixels that inkBox reads directly. An unreadable PNG stays a null
    // image.
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

QString text(const QString &pdfFile)
{
    bool ok = false;
    // The dash sends the text to standard output instead of a file. A failure shows only in the
    // log and in the text returned.
    return runTool(QStringLiteral("pdftotext"), {pdfFile, QStringLiteral("-")}, &ok);
}

// Expects a 32-bit format, since scan lines are read as QRgb.
QRect inkBox(const QImage &page)
{
    // Starting values lie beyond the opposite edges, so the first inked pixel sets all four.
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            const QRgb pixel = line[x];
            // One channel below 250 is enough for ink: pure yellow, 255,255,0, counts.
            if (qRed(pixel) >= 250 && qGreen(pixel) >= 250 && qBlue(pixel) >= 250)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QRectF printableArea(const QPageLayout &layout, const QSize &imageSize)
{
    const QRectF full = layout.fullRect(QPageLayout::Point);
    const QRectF paint = layout.paintRect(QPageLayout::Point);
    // For a 595 point page in a 1190 pixel image the scale is 2, so a 20 point margin becomes 40
    // pixels.
    const double sx = imageSize.width() / full.width();
    const double sy = imageSize.height() / full.height();
    return QRectF(paint.x() * sx, paint.y() * sy, paint.width() * sx, paint.height() * sy);
}

// A failed check returns from this function only; the calling test runs on. The height of
// `widgetSize` must not be zero.
void verifyFitted(const QImage &page, const QRectF &printable, const QSizeF &widgetSize)
{
    // Checked first because inkBox also gives a null box for a null image, which would then be
    // reported as blank.
    QVERIFY2(!page.isNull(), "the page could not be rendered");
    const QRect ink = inkBox(page);
    QVERIFY2(!ink.isNull(), "the page is blank");
    // QRect's right/bottom are the last pixel; the drawn area ends one further.
    const QRectF drawn(ink.x(), ink.y(), ink.width(), ink.height());
    const auto where = [&] {
        return QStringLiteral("drawn %1,%2 %3x%4 on a %5x%6 page, printable %7,%8 %9x%10")
            .arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())
            .arg(page.width()).arg(page.height())
            .arg(printable.x()).arg(printable.y()).arg(printable.width()).arg(printable.height());
    };

    const QPointF offCentre = drawn.center() - QPointF(page.width() / 2.0, page.height() / 2.0);
    QVERIFY2(std::abs(offCentre.x()) <= pixelSlack && std::abs(offCentre.y()) <= pixelSlack,
             qPrintable(QStringLiteral("not centred on the page: ") + where()));

    // Shrunk by the slack on each side, the drawn area equals its intersection only if it lies
    // wholly inside.
    QVERIFY2(drawn.adjusted(pixelSlack, pixelSlack, -pixelSlack, -pixelSlack).intersected(printable)
                 == drawn.adjusted(pixelSlack, pixelSlack, -pixelSlack, -pixelSlack),
             qPrintable(QStringLiteral("reaches outside the printable area: ") + where()));

    const double wanted = widgetSize.width() / widgetSize.height();
    const double got = drawn.width() / drawn.height();
    // Relative tolerance: for a 400x300 widget, 800x610 pixels give 1.311 against 1.333, 1.6% off,
    // and pass.
    QVERIFY2(std::abs(got / wanted - 1.0) < 0.02,
             qPrintable(QStringLiteral("proportions %1 instead of %2: ").arg(got).arg(wanted) + where()));

    // A widget flatter than the printable area fills its width, a narrower one its height.
    if (wanted >= printable.width() / printable.height()) {
        QVERIFY2(std::abs(drawn.left() - printable.left()) <= pixelSlack
                     && std::abs(drawn.right() - printable.right()) <= pixelSlack,
                 qPrintable(QStringLiteral("does not span the printable width: ") + where()));
    } else {
        QVERIFY2(std::abs(drawn.top() - printable.top()) <= pixelSlack
                     && std::abs(drawn.bottom() - printable.bottom()) <= pixelSlack,
                 qPrintable(QStringLiteral("does not span the printable height: ") + where()));
    }
}

}
