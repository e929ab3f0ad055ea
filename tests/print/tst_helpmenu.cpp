#include "jv_mainwindow.h"
#include "manuallocation.h"
#include "manualopener.h"
#include "modalcatcher.h"
#include "testfiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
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

/// Stands in for a desktop that cannot open anything: its handler takes no
/// URL, so handing it one fails and the request reports the failure.
class UrlRefuser : public QObject
{
    Q_OBJECT

public slots:
    void openUrl() {}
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
    void manualLocation_data();
    void manualLocation();
    void manualOpens_data();
    void manualOpens();
    void manualOpensWithoutOpener();
    void manualThatWillNotOpen_data();
    void manualThatWillNotOpen();
    void openerWatch_data();
    void openerWatch();
    void browserOutlivesProgram();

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

namespace {

bool writeFile(const QString &path, const QByteArray &bytes = "manual")
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && testfiles::writeBytes(path, bytes);
}

// Where an installation puts the manual, seen from the program's folder.
const char installedManual[] = "/../share/doc/jorvel/manual/index.html";

}

void tst_HelpMenu::manualLocation_data()
{
    QTest::addColumn<QStringList>("present");   // of "document", "installed", "source"
    QTest::addColumn<QString>("opened");

    QTest::newRow("the document first") << QStringList({"document", "installed", "source"}) << "document";
    QTest::newRow("then the installed manual") << QStringList({"installed", "source"}) << "installed";
    QTest::newRow("then the source tree's") << QStringList({"source"}) << "source";
    QTest::newRow("a folder named like the document")
        << QStringList({"document folder", "installed"}) << "installed";
    QTest::newRow("none: the document as before") << QStringList() << "document";
}

void tst_HelpMenu::manualLocation()
{
    QFETCH(QStringList, present);
    QFETCH(QString, opened);

    QTemporaryDir root;
    QVERIFY2(root.isValid(), qPrintable(root.errorString()));
    const QString work = root.path() + QStringLiteral("/work");
    const QString program = root.path() + QStringLiteral("/bin");
    QVERIFY(QDir().mkpath(work) && QDir().mkpath(program));
    const QHash<QString, QString> paths = {
        {QStringLiteral("document"), work + QStringLiteral("/Jorvel_Manual.doc")},
        {QStringLiteral("installed"), root.path() + QStringLiteral("/share/doc/jorvel/manual/index.html")},
        {QStringLiteral("source"), root.path() + QStringLiteral("/src/docs/manual/index.html")},
    };
    for (const QString &which : present) {
        if (which == QLatin1String("document folder"))
            QVERIFY(QDir().mkpath(paths.value(QStringLiteral("document"))));
        else
            QVERIFY2(writeFile(paths.value(which)), qPrintable(paths.value(which)));
    }

    QCOMPARE(manuallocation::locate(work, program, paths.value(QStringLiteral("source"))), paths.value(opened));
}

namespace {

/// A desktop whose document opener is a script: PATH holds a folder whose
/// xdg-open writes its arguments to a file and then does `tail`. Without a
/// tail the folder holds no opener, so none is found. PATH is restored
/// afterwards.
struct DesktopOpener
{
    explicit DesktopOpener(const QString &tail = QString())
    {
        if (!bin.isValid())
            return;
        if (!tail.isNull()) {
            const QString script = bin.filePath(QStringLiteral("xdg-open"));
            const QByteArray text = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsPath().toUtf8() + ".part'\nmv '"
                                    + argsPath().toUtf8() + ".part' '" + argsPath().toUtf8() + "'\n"
                                    + tail.toUtf8() + "\n";
            if (!writeFile(script, text)
                || !QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
                return;
        }
        // The opener's own tools (sleep) come from the system's folders; an
        // empty desktop has none of them, and so no xdg-open either.
        const QString path = tail.isNull() ? bin.path() : bin.path() + QStringLiteral(":/usr/bin:/bin");
        qputenv("PATH", path.toLocal8Bit());
        ready = true;
    }
    ~DesktopOpener() { qputenv("PATH", oldPath); }

    QString argsPath() const { return bin.filePath(QStringLiteral("args")); }
    /// The arguments the opener was started with, once it has written them.
    QStringList args() const
    {
        return QString::fromUtf8(testfiles::readAll(argsPath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir bin;
    QByteArray oldPath = qgetenv("PATH");
    bool ready = false;
};

}

void tst_HelpMenu::manualOpens_data()
{
    QTest::addColumn<bool>("document");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("opened");

    QTest::newRow("document in the working directory") << true << true << "document";
    QTest::newRow("installed manual") << false << true << "installed";
    QTest::newRow("manual in the source tree") << false << false << "source";
}

// "Software Manual" hands the desktop's opener one file URL and, when the
// opener succeeds, shows nothing itself.
void tst_HelpMenu::manualOpens()
{
    QFETCH(bool, document);
    QFETCH(bool, installed);
    QFETCH(QString, opened);

    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    const QString documentPath = QFileInfo(work.path()).canonicalFilePath() + QStringLiteral("/Jorvel_Manual.doc");
    if (document)
        QVERIFY(writeFile(documentPath));
    // The installed manual is made beside this test program, as it would lie
    // beside an installed jorvel, and taken away afterwards.
    const QString installedPath =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1String(installedManual));
    QFile::remove(installedPath);
    if (installed)
        QVERIFY2(writeFile(installedPath), qPrintable(installedPath));
    const QString sourcePath = QStringLiteral(JORVEL_SOURCE_MANUAL);
    QVERIFY2(QFileInfo(sourcePath).isFile(), qPrintable(sourcePath + " is missing"));
    const QHash<QString, QString> paths = {{QStringLiteral("document"), documentPath},
                                           {QStringLiteral("installed"), installedPath},
                                           {QStringLiteral("source"), sourcePath}};

    // Back to the old directory and no installed manual whatever happens below.
    struct Restore
    {
        QString directory = QDir::currentPath();
        QString installed;
        ~Restore()
        {
            QDir::setCurrent(directory);
            QFile::remove(installed);
            QDir().rmpath(QFileInfo(installed).absolutePath());
        }
    } restore;
    restore.installed = installedPath;
    QVERIFY(QDir::setCurrent(work.path()));
    DesktopOpener desktop(QStringLiteral("exit 0"));
    QVERIFY(desktop.ready);

    ModalCatcher catcher;
    trigger("actionSoftware_Manual");
    QTRY_VERIFY2(QFileInfo::exists(desktop.argsPath()), "the opener was not run");
    // Time for anything the program might show once the opener has ended.
    QTest::qWait(300);

    QCOMPARE(desktop.args(), QStringList{QUrl::fromLocalFile(paths.value(opened)).toString(QUrl::FullyEncoded)});
    QVERIFY2(catcher.seen() == 0, qPrintable(QStringLiteral("the program showed: ") + catcher.texts.join(", ")));
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        QVERIFY2(widget == window.get() || !widget->isVisible(),
                 qPrintable(QStringLiteral("a %1 \"%2\" appeared")
                                .arg(QLatin1String(widget->metaObject()->className()), widget->windowTitle())));
    }
}

// Without xdg-open the desktop services open the manual, as Qt does it on
// every other desktop.
void tst_HelpMenu::manualOpensWithoutOpener()
{
    const QString manual = QStringLiteral(JORVEL_SOURCE_MANUAL);
    QVERIFY2(QFileInfo(manual).isFile(), qPrintable(manual + " is missing"));
    DesktopOpener desktop;
    QVERIFY(desktop.ready);
    UrlRecorder services;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &services, "openUrl");
    struct Restore
    {
        QString directory = QDir::currentPath();
        ~Restore()
        {
            QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
            QDir::setCurrent(directory);
        }
    } restore;
    QTemporaryDir work;
    QVERIFY(work.isValid() && QDir::setCurrent(work.path()));

    ModalCatcher catcher;
    trigger("actionSoftware_Manual");
    QTest::qWait(300);

    QCOMPARE(services.urls, QList<QUrl>{QUrl::fromLocalFile(manual)});
    QVERIFY2(catcher.seen() == 0, qPrintable(QStringLiteral("the program showed: ") + catcher.texts.join(", ")));
}

void tst_HelpMenu::manualThatWillNotOpen_data()
{
    QTest::addColumn<bool>("document");
    QTest::addColumn<QString>("opener"); // what xdg-open does after noting its arguments; null: there is none

    QTest::newRow("opener fails, document in the working directory") << true << "exit 4";
    QTest::newRow("opener fails, manual in the source tree") << false << "exit 4";
    // Chromium started by root ends at once with status 1, and xdg-open with 4.
    QTest::newRow("opener's browser refuses after a while") << false << "sleep 1; exit 1";
    QTest::newRow("opener killed") << false << "kill -KILL $$";
    QTest::newRow("no opener, desktop services refuse") << false << QString();
}

// A desktop that cannot open the manual (no browser, or one that will not run
// as root): the window says so and where the manual is, once the opener has
// failed.
void tst_HelpMenu::manualThatWillNotOpen()
{
    QFETCH(bool, document);
    QFETCH(QString, opener);

    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    const QString documentPath = QFileInfo(work.path()).canonicalFilePath() + QStringLiteral("/Jorvel_Manual.doc");
    if (document)
        QVERIFY(writeFile(documentPath));
    const QString manual = document ? documentPath : QStringLiteral(JORVEL_SOURCE_MANUAL);
    QVERIFY2(QFileInfo(manual).isFile(), qPrintable(manual + " is missing"));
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
    DesktopOpener desktop(opener);
    QVERIFY(desktop.ready);
    UrlRefuser services;
    if (opener.isNull()) {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &services, "openUrl");
        // Qt warns that the handler takes no URL.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("openUrl")));
    }
    struct Box
    {
        QString text;
        QString informativeText;
        QWidget *parent = nullptr;
        QStringList buttons;
    };
    QList<Box> boxes;
    ModalCatcher catcher([&](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            QStringList buttons;
            for (QAbstractButton *button : box->buttons())
                buttons << QString::number(int(box->standardButton(button)));
            boxes.append({box->text(), box->informativeText(), box->parentWidget(), buttons});
        }
        dismiss(modal);
    });

    trigger("actionSoftware_Manual");

    QVERIFY2(catcher.waitFor(1), "nothing was said");
    if (!opener.isNull())
        QCOMPARE(desktop.args(), QStringList{QUrl::fromLocalFile(manual).toString(QUrl::FullyEncoded)});
    QTest::qWait(300);
    QCOMPARE(catcher.seen(), 1);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("The manual could not be opened."));
    QVERIFY2(boxes.first().informativeText.contains(QDir::toNativeSeparators(manual)),
             qPrintable(boxes.first().informativeText));
    QVERIFY2(QFileInfo(manual).isAbsolute(), qPrintable(manual));
    QCOMPARE(boxes.first().parent, static_cast<QWidget *>(window.get()));
    QCOMPARE(boxes.first().buttons, QStringList({QString::number(int(QMessageBox::Ok))}));
}

void tst_HelpMenu::openerWatch_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<int>("watchMs");
    QTest::addColumn<bool>("reported");

    QTest::newRow("fails within the watch") << "sleep 0.3; exit 1" << 5000 << true;
    // By then the browser it waited on has been used and closed.
    QTest::newRow("fails after the watch") << "sleep 1; exit 1" << 300 << false;
    QTest::newRow("succeeds after the watch") << "sleep 1; exit 0" << 300 << false;
    QTest::newRow("succeeds within the watch") << "exit 0" << 5000 << false;
}

// Only an opener that fails soon after its start is taken for a manual that
// did not open.
void tst_HelpMenu::openerWatch()
{
    QFETCH(QString, opener);
    QFETCH(int, watchMs);
    QFETCH(bool, reported);

    qRegisterMetaType<QProcess::ExitStatus>();
    DesktopOpener desktop(opener);
    QVERIFY(desktop.ready);
    ManualOpener manualOpener(nullptr, watchMs);
    QSignalSpy failed(&manualOpener, &ManualOpener::failed);
    QVERIFY(failed.isValid());

    const QString manual = QStringLiteral("/nowhere/manual.html");
    manualOpener.open(manual);
    auto *process = manualOpener.findChild<QProcess *>();
    QVERIFY2(process, "no opener was started");
    QSignalSpy ended(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    QVERIFY(ended.wait(5000));

    QCOMPARE(failed.count(), reported ? 1 : 0);
    if (reported)
        QCOMPARE(failed.first().first().toString(), manual);
}

// Closing the program while the opener still waits on the browser it
// started ends the opener only: the browser stays open.
void tst_HelpMenu::browserOutlivesProgram()
{
    QTemporaryDir browser;
    QVERIFY(browser.isValid());
    const QString pidFile = browser.filePath(QStringLiteral("pid"));
    DesktopOpener desktop(QStringLiteral("sleep 30 &\necho $! > '%1.part'\nmv '%1.part' '%1'\nwait").arg(pidFile));
    QVERIFY(desktop.ready);

    trigger("actionSoftware_Manual");
    QTRY_VERIFY2(QFileInfo::exists(pidFile), "the opener started no browser");
    const QString pid = QString::fromLatin1(testfiles::readAll(pidFile).trimmed());
    QVERIFY2(QFileInfo::exists(QStringLiteral("/proc/") + pid), qPrintable(pid));

    ModalCatcher catcher;
    window.reset();

    QVERIFY2(catcher.seen() == 0, qPrintable(QStringLiteral("closing showed: ") + catcher.texts.join(", ")));
    const bool running = QFileInfo::exists(QStringLiteral("/proc/") + pid);
    QProcess::execute(QStringLiteral("kill"), {pid});
    QVERIFY2(running, "the browser ended with the program");
}

QTEST_MAIN(tst_HelpMenu)
#include "tst_helpmenu.moc"
