#include "jv_data.h"
#include "jv_mainwindow.h"
#include "jvdataset.h"
#include "modalcatcher.h"
#include "pdfpage.h"
#include "plottest.h"
#include "samplefiles.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <qcustomplot.h>

#include <cmath>
#include <memory>

// "Print" through the print dialog, the way a user prints: the test answers
// the dialog, the page goes to a PDF file and is read back.
class tst_PrintDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageIsLandscapeWhateverTheDialogChose_data();
    void pageIsLandscapeWhateverTheDialogChose();
    void cancelledDialogPrintsNothing();
    void emptyPlotPrintsTitleAndPanel();
    void traceNamesInTheirColours();
    void velocityMarkPrinted();

private:
    // What the test saw of the print dialog while it was open.
    struct DialogSeen
    {
        QString title;
        bool printSelection = false;
        QWidget *parent = nullptr;
        bool fileField = false; ///< the dialog's output-file field was found
        QPageLayout layout;     ///< the printer's page layout once the dialog was accepted
        int modals = 0;         ///< modal windows shown in all, the dialog included
    };

    /// Triggers "Print" and answers the dialog: a PDF into `file` in the given
    /// orientation, then accepted or rejected.
    DialogSeen print(const QString &file, QPageLayout::Orientation orientation, bool accept);
    /// Where `widget` of the central area lands on a printed page whose ink
    /// box is `drawn`.
    QRect onPage(QWidget *widget, const QRect &drawn) const;

    QTemporaryDir dir;
    std::unique_ptr<JV_MainWindow> window;
};

namespace {

// Pearson correlation of the grey levels of two images of one size: near 1 for
// the same picture, near 0 for unrelated ones, 0 when either is one flat colour.
double correlation(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 0.0;
    double sumA = 0, sumB = 0, sumAA = 0, sumBB = 0, sumAB = 0;
    const double n = double(a.width()) * a.height();
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const double ga = qGray(a.pixel(x, y));
            const double gb = qGray(b.pixel(x, y));
            sumA += ga;
            sumB += gb;
            sumAA += ga * ga;
            sumBB += gb * gb;
            sumAB += ga * gb;
        }
    }
    const double varA = sumAA - sumA * sumA / n;
    const double varB = sumBB - sumB * sumB / n;
    if (varA <= 0 || varB <= 0)
        return 0.0;
    return (sumAB - sumA * sumB / n) / std::sqrt(varA * varB);
}

}

void tst_PrintDialog::initTestCase()
{
    const QString missing = pdfpage::missingTools();
    if (!missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("poppler tools missing (%1); scripts/setup.sh --tests installs them").arg(missing)));
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
}

void tst_PrintDialog::init()
{
    window = std::make_unique<JV_MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void tst_PrintDialog::cleanup()
{
    window.reset();
}

tst_PrintDialog::DialogSeen tst_PrintDialog::print(const QString &file, QPageLayout::Orientation orientation,
                                                    bool accept)
{
    DialogSeen seen;
    ModalCatcher catcher([&](QWidget *modal) {
        auto *dialog = qobject_cast<QPrintDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        seen.title = dialog->windowTitle();
        seen.printSelection = dialog->testOption(QAbstractPrintDialog::PrintSelection);
        seen.parent = dialog->parentWidget();
        QPrinter *printer = dialog->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        printer->setPageOrientation(orientation);
        // On accepting, the dialog copies its own output-file field into the
        // printer, so the file is named there too, as a user would type it.
        if (auto *fileField = dialog->findChild<QLineEdit *>(QStringLiteral("filename"))) {
            fileField->setText(file);
            seen.fileField = true;
        }
        if (accept) {
            dialog->accept();
            seen.layout = printer->pageLayout();
        } else {
            dialog->reject();
        }
    });
    if (auto *action = window->findChild<QAction *>(QStringLiteral("actionPrint")))
        action->trigger();
    // Time for anything the program might show after the dialog.
    QTest::qWait(200);
    seen.modals = catcher.seen();
    return seen;
}

void tst_PrintDialog::pageIsLandscapeWhateverTheDialogChose_data()
{
    QTest::addColumn<QPageLayout::Orientation>("chosen");
    QTest::newRow("portrait chosen") << QPageLayout::Portrait;
    QTest::newRow("landscape chosen") << QPageLayout::Landscape;
}

void tst_PrintDialog::pageIsLandscapeWhateverTheDialogChose()
{
    QFETCH(QPageLayout::Orientation, chosen);
    const QString file = dir.filePath(QStringLiteral("chosen-%1.pdf").arg(int(chosen)));
    auto *area = window->findChild<QWidget *>(QStringLiteral("centralWidget"));
    QVERIFY2(area, "the main window has no centralWidget");
    const QSize areaSize = area->size();

    const DialogSeen seen = print(file, chosen, true);
    QCOMPARE(seen.modals, 1);
    QCOMPARE(seen.title, QStringLiteral("Print Document"));
    QVERIFY2(seen.printSelection, "the dialog does not offer printing the selection");
    QVERIFY2(seen.parent == window.get(), "the print dialog is not a child of the main window");
    QVERIFY2(seen.fileField, "setup: the print dialog has no output-file field named 'filename'");
    QVERIFY2(seen.layout.orientation() == chosen, "setup: the dialog did not hand on the chosen orientation");

    const pdfpage::Info info = pdfpage::info(file);
    QCOMPARE(info.pages, 1);
    QVERIFY2(info.size.width() > info.size.height(),
             qPrintable(QStringLiteral("page is %1 x %2 pt").arg(info.size.width()).arg(info.size.height())));
    const QImage page = pdfpage::render(file, 50);
    QVERIFY2(page.width() > page.height(), "the rendered page is not landscape");
    QPageLayout landscape = seen.layout;
    landscape.setOrientation(QPageLayout::Landscape);
    pdfpage::verifyFitted(page, pdfpage::printableArea(landscape, page.size()), areaSize);
}

void tst_PrintDialog::cancelledDialogPrintsNothing()
{
    const QString file = dir.filePath(QStringLiteral("cancelled.pdf"));
    const DialogSeen seen = print(file, QPageLayout::Landscape, false);
    QCOMPARE(seen.title, QStringLiteral("Print Document"));
    QVERIFY2(seen.fileField, "setup: the print dialog has no output-file field named 'filename'");
    QVERIFY2(!QFile::exists(file), "a cancelled dialog still wrote the page");
    QVERIFY2(seen.modals == 1, qPrintable(QStringLiteral("%1 modal windows after cancelling").arg(seen.modals)));
}

void tst_PrintDialog::emptyPlotPrintsTitleAndPanel()
{
    // Qt paints a widget onto a printer through a pixmap, so the page holds a
    // picture of the area, not text: each part is found by comparing the page
    // with the area as it shows on screen.
    auto *area = window->findChild<QWidget *>(QStringLiteral("centralWidget"));
    QVERIFY2(area, "the main window has no centralWidget");
    const QImage screen = area->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString file = dir.filePath(QStringLiteral("empty-plot.pdf"));
    const DialogSeen seen = print(file, QPageLayout::Landscape, true);
    QCOMPARE(seen.modals, 1);
    QCOMPARE(pdfpage::info(file).pages, 1);
    const QImage page = pdfpage::render(file, 100);
    QVERIFY2(!page.isNull(), "the page could not be rendered");
    const QRect drawn = pdfpage::inkBox(page);

    const QPair<const char *, const char *> parts[] = {
        {"plotTitle", "Jorvel Title"}, {"label", "Velocity"},  {"label_2", "Distance"},
        {"label_3", "Fault Type"},     {"velocityBox", "0.55"}, {"dimensionBox", "meters"},
    };
    for (const auto &[name, shows] : parts) {
        auto *widget = area->findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(widget, qPrintable(QStringLiteral("no %1 in the central area").arg(QLatin1String(name))));
        const QVariant shown = widget->property("text");
        const QString text = shown.isValid() ? shown.toString() : widget->property("currentText").toString();
        QVERIFY2(text.contains(QLatin1String(shows)),
                 qPrintable(QStringLiteral("setup: %1 shows \"%2\"").arg(QLatin1String(name), text)));

        const QRect onScreen(widget->mapTo(area, QPoint(0, 0)), widget->size());
        // At half the screen's resolution the printer's own glyph shapes hardly matter: the
        // right part scores above 0.75, any other part of the panel below 0.5.
        const QSize common = onScreen.size() / 2;
        const double likeness =
            correlation(page.copy(onPage(widget, drawn)).scaled(common, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                        screen.copy(onScreen).scaled(common, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        QVERIFY2(likeness > 0.65, qPrintable(QStringLiteral("%1 (\"%2\") is not on the page where it belongs "
                                                            "(likeness %3)")
                                                 .arg(QLatin1String(name), QLatin1String(shows)).arg(likeness)));
    }
}

QRect tst_PrintDialog::onPage(QWidget *widget, const QRect &drawn) const
{
    auto *area = window->findChild<QWidget *>(QStringLiteral("centralWidget"));
    const double scale = double(drawn.width()) / area->width();
    const QRect onScreen(widget->mapTo(area, QPoint(0, 0)), widget->size());
    return QRect(drawn.x() + qRound(onScreen.x() * scale), drawn.y() + qRound(onScreen.y() * scale),
                 qRound(onScreen.width() * scale), qRound(onScreen.height() * scale));
}

// The names beside the plot are the only key to which trace is which, and the
// page is taken while the print dialog, not the window, is active.
void tst_PrintDialog::traceNamesInTheirColours()
{
    const QList<jv_data *> records = {
        plottest::addReply(window.get(), fixtures::flat(20000), QStringLiteral("NV Slot: 1")),
        plottest::addReply(window.get(), fixtures::flat(40000), QStringLiteral("NV Slot: 2")),
    };
    QVERIFY(records.at(0) && records.at(1));
    QCOMPARE(records.at(0)->penColor(), QColor(Qt::red));
    QCOMPARE(records.at(1)->penColor(), QColor(Qt::blue));
    const QString file = dir.filePath(QStringLiteral("names.pdf"));
    QCOMPARE(print(file, QPageLayout::Landscape, true).modals, 1);
    const QImage page = pdfpage::render(file, 100).convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!page.isNull(), "the page could not be rendered");
    const QRect drawn = pdfpage::inkBox(page);

    for (jv_data *record : records) {
        const QRect box = onPage(record->checkBox(), drawn);
        QVERIFY2(!box.isEmpty(), "the name's box is not on the page");
        const QColor colour = record->penColor();
        // Pixels of the name's own hue, strong enough not to be antialiased grey.
        int inColour = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor pixel(page.pixel(x, y));
                if (pixel.hsvSaturation() > 150 && qAbs(pixel.hsvHue() - colour.hsvHue()) < 20)
                    ++inColour;
            }
        }
        QVERIFY2(inColour >= 10, qPrintable(QStringLiteral("%1 is printed with %2 pixels of %3")
                                                .arg(record->checkBox()->text())
                                                .arg(inColour)
                                                .arg(colour.name())));
    }
}

// A printout shows the window, so it carries the Velocity box's mark: the
// distance on paper was worked out at a Vp the waveform was not recorded at.
void tst_PrintDialog::velocityMarkPrinted()
{
    const samplefiles::Sample &sample = samplefiles::ofKind(QStringLiteral("dead short"));
    window->getDataSet()->openPath(samplefiles::path(sample.file));
    jv_data *record = window->getDataSet()->records().value(0);
    QVERIFY(record);
    QCustomPlot *plot = window->getPlot();
    QVERIFY2(plottest::showLaidOut(window.get(), plot), "the window must be exposed");
    plottest::click(plot, Qt::LeftButton, plottest::pointOnTrace(plot, record, 300));
    auto *velocity = window->findChild<QLineEdit *>(QStringLiteral("velocityBox"));
    QVERIFY(velocity);
    QCOMPARE(velocity->toolTip(), QStringLiteral("Recorded at Vp 0.56: Reset Vp uses it"));
    const QColor tint = velocity->palette().color(QPalette::Base);
    const QString file = dir.filePath(QStringLiteral("mark.pdf"));
    QCOMPARE(print(file, QPageLayout::Landscape, true).modals, 1);
    const QImage page = pdfpage::render(file, 100).convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!page.isNull(), "the page could not be rendered");

    const QRect box = onPage(velocity, pdfpage::inkBox(page));
    int tinted = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor pixel(page.pixel(x, y));
            if (qAbs(pixel.red() - tint.red()) + qAbs(pixel.green() - tint.green()) + qAbs(pixel.blue() - tint.blue())
                < 24)
                ++tinted;
        }
    }
    // Most of the box's face is the tint; an unmarked box is white.
    QVERIFY2(tinted > box.width() * box.height() / 3,
             qPrintable(QStringLiteral("%1 of %2 pixels of the box in %3").arg(tinted).arg(box.width() * box.height())
                            .arg(tint.name())));
}

QTEST_MAIN(tst_PrintDialog)
#include "tst_printdialog.moc"
