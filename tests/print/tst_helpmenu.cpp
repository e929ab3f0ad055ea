#include "jv_mainwindow.h"
#include "modalcatcher.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

/// Stands in for the desktop: records every file URL it is asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void openUrl(const QUrl &url) { urls.append(url); }
};

// The Help menu: the About box and the manual.
class tst_HelpMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aboutBoxForm();
    void aboutBoxLines_data();
    void aboutBoxLines();
    void manualLinkIsOnMakersSite();
    void manualOpensDocumentInWorkingDirectory_data();
    void manualOpensDocumentInWorkingDirectory();

private:
    struct Line
    {
        QString text;
        Qt::Alignment alignment;
        bool opensLinks = false;
        Qt::TextFormat format = Qt::AutoText;
    };
    // What the test saw of the About box while it was open.
    struct AboutSeen
    {
        int modals = 0;
        QString title;
        bool hasParent = true;
        bool verticalLayout = false;
        int layoutItems = 0;
        int labelsInDialog = 0;
        QList<Line> lines; ///< the layout's labels, in layout order
        QPointer<QDialog> dialog;
    };

    /// Chooses "About Jorvel Software", reads the box and closes it.
    AboutSeen openAbout();
    void trigger(const char *actionName);

    std::unique_ptr<JV_MainWindow> window;
};

namespace {

// Target of the first link in a label's rich text.
QUrl firstLink(const QString &text)
{
    const auto match = QRegularExpression(QStringLiteral("<a href=\"([^\"]*)\"")).match(text);
    return match.hasMatch() ? QUrl(match.captured(1)) : QUrl();
}

}

void tst_HelpMenu::init()
{
    window = std::make_unique<JV_MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void tst_HelpMenu::cleanup()
{
    window.reset();
}

void tst_HelpMenu::trigger(const char *actionName)
{
    auto *action = window->findChild<QAction *>(QLatin1String(actionName));
    QVERIFY2(action, actionName);
    action->trigger();
}

tst_HelpMenu::AboutSeen tst_HelpMenu::openAbout()
{
    AboutSeen seen;
    ModalCatcher catcher([&](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        seen.dialog = dialog;
        seen.title = dialog->windowTitle();
        seen.hasParent = dialog->parentWidget() != nullptr;
        seen.labelsInDialog = dialog->findChildren<QLabel *>().size();
        auto *layout = qobject_cast<QVBoxLayout *>(dialog->layout());
        seen.verticalLayout = layout != nullptr;
        if (layout) {
            seen.layoutItems = layout->count();
            for (int i = 0; i < layout->count(); ++i) {
                if (auto *label = qobject_cast<QLabel *>(layout->itemAt(i)->widget()))
                    seen.lines.append({label->text(), label->alignment(), label->openExternalLinks(),
                                       label->textFormat()});
            }
        }
        dialog->reject();
    });
    trigger("actionAbout_Jorvel_Software");
    seen.modals = catcher.seen();
    return seen;
}

void tst_HelpMenu::aboutBoxForm()
{
    const AboutSeen seen = openAbout();
    QCOMPARE(seen.modals, 1);
    QCOMPARE(seen.title, QStringLiteral("About Jorvel Software"));
    QVERIFY2(!seen.hasParent, "the About box has a parent");
    QVERIFY2(seen.verticalLayout, "the About box is not laid out in a vertical box");
    QCOMPARE(seen.layoutItems, 4);
    QCOMPARE(seen.lines.size(), 4);
    QCOMPARE(seen.labelsInDialog, 4);
    QVERIFY2(seen.dialog.isNull(), "the About box lives on after it was closed");
}

void tst_HelpMenu::aboutBoxLines_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("link");
    QTest::addColumn<QString>("pattern");

    // The maker line carries the year.
    QTest::newRow("maker") << 0 << true << QStringLiteral("\\b(19|20)\\d\\d\\b");
    QTest::newRow("version") << 1 << false << QStringLiteral("^Software Version: 5\\.0\\.0$");
    QTest::newRow("credit") << 2 << true << QStringLiteral("\\S");
    QTest::newRow("manual") << 3 << true << QStringLiteral("(?i)manual");
}

void tst_HelpMenu::aboutBoxLines()
{
    QFETCH(int, line);
    QFETCH(bool, link);
    QFETCH(QString, pattern);

    const AboutSeen seen = openAbout();
    QVERIFY2(seen.lines.size() == 4,
             qPrintable(QStringLiteral("%1 labels in the About box's layout").arg(seen.lines.size())));
    const Line &shown = seen.lines.at(line);

    QVERIFY2(QRegularExpression(pattern).match(shown.text).hasMatch(),
             qPrintable(QStringLiteral("line %1 reads \"%2\"").arg(line).arg(shown.text)));
    QVERIFY2(shown.alignment == Qt::AlignCenter,
             qPrintable(QStringLiteral("line %1 is aligned 0x%2").arg(line).arg(int(shown.alignment), 0, 16)));
    if (link) {
        QVERIFY2(shown.text.contains(QLatin1String("<a href=")),
                 qPrintable(QStringLiteral("line %1 has no link: \"%2\"").arg(line).arg(shown.text)));
        QVERIFY2(firstLink(shown.text).isValid() && !firstLink(shown.text).host().isEmpty(),
                 qPrintable(QStringLiteral("line %1 links to no web address: \"%2\"").arg(line).arg(shown.text)));
        QVERIFY2(shown.opensLinks, qPrintable(QStringLiteral("line %1 does not open its link").arg(line)));
        QVERIFY2(shown.format != Qt::PlainText,
                 qPrintable(QStringLiteral("line %1 shows its markup as plain text").arg(line)));
    }
}

void tst_HelpMenu::manualLinkIsOnMakersSite()
{
    const AboutSeen seen = openAbout();
    QVERIFY2(seen.lines.size() == 4,
             qPrintable(QStringLiteral("%1 labels in the About box's layout").arg(seen.lines.size())));
    const QUrl maker = firstLink(seen.lines.at(0).text);
    const QUrl credit = firstLink(seen.lines.at(2).text);
    const QUrl manual = firstLink(seen.lines.at(3).text);
    QVERIFY2(!maker.host().isEmpty(), qPrintable(seen.lines.at(0).text));
    QCOMPARE(manual.host(), maker.host());
    QVERIFY2(manual != maker, "the manual line links to the maker's home page, not to the manual");
    QVERIFY2(credit != maker && credit != manual, "the credit line repeats another line's link");
}

void tst_HelpMenu::manualOpensDocumentInWorkingDirectory_data()
{
    QTest::addColumn<bool>("documentThere");
    QTest::newRow("no document") << false;
    QTest::newRow("document there") << true;
}

void tst_HelpMenu::manualOpensDocumentInWorkingDirectory()
{
    QFETCH(bool, documentThere);

    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    const QString manual = QFileInfo(work.path()).canonicalFilePath() + QStringLiteral("/Jorvel_Manual.doc");
    if (documentThere) {
        QFile document(manual);
        QVERIFY2(document.open(QIODevice::WriteOnly), qPrintable(document.errorString()));
        document.write("manual");
    }

    // Back to the old directory and the real desktop whatever happens below.
    struct Restore
    {
        QString directory = QDir::currentPath();
        ~Restore()
        {
            QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
            QDir::setCurrent(directory);
        }
    } restore;
    QVERIFY(QDir::setCurrent(work.path()));
    UrlRecorder desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "openUrl");

    ModalCatcher catcher;
    trigger("actionSoftware_Manual");
    // Time for anything the program might show on its own.
    QTest::qWait(300);

    QCOMPARE(desktop.urls.size(), 1);
    QCOMPARE(desktop.urls.first(), QUrl::fromLocalFile(manual));
    QVERIFY2(catcher.seen() == 0, qPrintable(QStringLiteral("the program showed: ") + catcher.texts.join(", ")));
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        QVERIFY2(widget == window.get() || !widget->isVisible(),
                 qPrintable(QStringLiteral("a %1 \"%2\" appeared")
                                .arg(QLatin1String(widget->metaObject()->className()), widget->windowTitle())));
    }
}

QTEST_MAIN(tst_HelpMenu)
#include "tst_helpmenu.moc"
