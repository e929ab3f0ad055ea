/*
 * Runs one data-driven check over plain coloured panels and the main window's central area. Each
 * row shows its widget on screen, hands it to printWidgetPage with a printer that writes a PDF,
 * then reads that file back for page count, orientation and placement. The PDFs go to a temporary
 * directory shared by the rows, and a rendered picture of each page is kept in the artifacts
 * directory. Setup has to come first, since it skips the rows when the PDF tools are missing.
 */
#include "jv_mainwindow.h"
#include "pageprinter.h"
#include "pdfpage.h"

#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// Prints widgets straight onto a PDF page, without the dialog, and reads the
// page back: one landscape page with the widget fitted into it and centred.
class tst_PagePrinter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fitsOneLandscapePage_data();
    void fitsOneLandscapePage();

private:
    QTemporaryDir dir;
};

namespace {

// A solid block of colour with a label on it: everything of it shows on white paper.
std::unique_ptr<QWidget> makePanel(const QSize &size)
{
    auto panel = std::make_unique<QWidget>();
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(30, 60, 140));
    palette.setColor(QPalette::WindowText, Qt::yellow);
    panel->setPalette(palette);
    // Layout and label are children of the panel, so the returned pointer owns them all.
    auto *layout = new QVBoxLayout(panel.get());
    layout->addWidget(new QLabel(QStringLiteral("Panel"), panel.get()), 0, Qt::AlignCenter);
    panel->resize(size);
    return panel;
}

}

void tst_PagePrinter::initTestCase()
{
    const QString missing = pdfpage::missingTools();
    if (!missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("poppler tools missing (%1); scripts/setup.sh --tests installs them").arg(missing)));
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    // QImage::save does not create directories, so the target must exist before the first row
    // saves its picture.
    QDir().mkpath(QStringLiteral(JORVEL_ARTIFACTS_DIR));
}

void tst_PagePrinter::fitsOneLandscapePage_data()
{
    QTest::addColumn<bool>("mainWindow");
    QTest::addColumn<QSize>("size");

    QTest::newRow("wide panel") << false << QSize(600, 200);
    QTest::newRow("tall panel") << false << QSize(200, 500);
    QTest::newRow("nearly page-shaped") << false << QSize(420, 300);
    QTest::newRow("main window, first size") << true << QSize(508, 389);
    QTest::newRow("main window, wide") << true << QSize(1100, 420);
    QTest::newRow("main window, tall") << true << QSize(560, 1000);
}

void tst_PagePrinter::fitsOneLandscapePage()
{
    QFETCH(bool, mainWindow);
    QFETCH(QSize, size);

    // Owns the top-level window and frees it on an early return too; `widget` only borrows, either
    // the window itself or a child of it.
    std::unique_ptr<QWidget> owner;
    QWidget *widget = nullptr;
    if (!mainWindow) {
        owner = makePanel(size);
        widget = owner.get();
    } else {
        owner = std::make_unique<JV_MainWindow>();
        owner->resize(size);
        widget = owner->findChild<QWidget *>(QStringLiteral("centralWidget"));
        QVERIFY2(widget, "the main window has no centralWidget");
    }
    owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(owner.get()));
    // Taken after the window is shown, because layouts decide the central area's size, not the
    // row. The checks below make sure it kept the intended shape; a square area fails either way.
    const QSize printedSize = widget->size();
    if (size.width() > size.height())
        QVERIFY2(printedSize.width() > printedSize.height(),
                 qPrintable(QStringLiteral("setup: area is %1x%2, not wide").arg(printedSize.width()).arg(printedSize.height())));
    else
        QVERIFY2(printedSize.height() > printedSize.width(),
                 qPrintable(QStringLiteral("setup: area is %1x%2, not tall").arg(printedSize.width()).arg(printedSize.height())));

    // Makes the row name fit for a file name: "main window, tall" becomes "main_window_tall".
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').remove(',');
    const QString file = dir.filePath(tag + QStringLiteral(".pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageOrientation(QPageLayout::Landscape);
    printWidgetPage(&printer, widget);

    const pdfpage::Info info = pdfpage::info(file);
    QCOMPARE(info.pages, 1);
    QVERIFY2(info.size.width() > info.size.height(),
             qPrintable(QStringLiteral("page is %1 x %2 pt").arg(info.size.width()).arg(info.size.height())));

    const QImage page = pdfpage::render(file, 50);
    QVERIFY2(page.width() > page.height(), "the rendered page is not landscape");
    // Saved before the placement check, so a row that fails there still leaves its picture behind.
    page.save(QStringLiteral(JORVEL_ARTIFACTS_DIR "/pageprinter-%1.png").arg(tag));
    pdfpage::verifyFitted(page, pdfpage::printableArea(printer.pageLayout(), page.size()), printedSize);
}

QTEST_MAIN(tst_PagePrinter)
#include "tst_pageprinter.moc"
