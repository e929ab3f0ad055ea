#ifndef PDFPAGE_H
#define PDFPAGE_H

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPageLayout;

/// Reading back a printed PDF with the poppler command-line tools.
namespace pdfpage {

/// Names of the poppler tools that are not on the PATH; empty when all are.
QString missingTools();

struct Info
{
    int pages = 0;
    QSizeF size; ///< first page in points, as displayed (page rotation applied)
};

/// Page count and page size from pdfinfo; pages is 0 when the file cannot be read.
Info info(const QString &pdfFile);

/// The first page rendered at `dpi` into a PNG next to the PDF, loaded back.
QImage render(const QString &pdfFile, int dpi);

/// The text of the whole document, as pdftotext extracts it.
QString text(const QString &pdfFile);

/// Bounding box of every pixel that is not (almost) white; null when there is none.
QRect inkBox(const QImage &page);

/// The printable area of `layout`, in the pixels of a page image of `imageSize`.
QRectF printableArea(const QPageLayout &layout, const QSize &imageSize);

/// Checks that what is drawn on `page` is one rectangle of the proportions of
/// `widgetSize`, centred on the page, inside `printable` and reaching two of its
/// opposite edges; records a test failure otherwise.
void verifyFitted(const QImage &page, const QRectF &printable, const QSizeF &widgetSize);

}

#endif
