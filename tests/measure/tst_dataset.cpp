/*
 * Drives a real main window and its set of waveforms from outside: records go in as replies
 * through plottest::addReply() or as files through openPath(), and the outcome is read back from
 * the records, the plot, the check boxes, the title line and the disk. Qt Test runs the private
 * slots, and a slot whose name ends in _data supplies the rows that its namesake fetches with
 * QFETCH. Each test builds its own window, so no record carries over to the next test. A dialog
 * blocks the call that opens it, so a ModalCatcher must exist before that call; it deals with the
 * dialog and keeps the message texts for checking afterwards. Files are written below a temporary
 * folder that goes away with the test.
 */
#include "jv_cursors.h"
#include "jv_data.h"
#include "jv_mainwindow.h"
#include "jvdataset.h"
#include "jvdfile.h"
#include "filesizelimit.h"
#include "modalcatcher.h"
#include "plottest.h"
#include "samplefiles.h"
#include "testfiles.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcustomplot.h>

using testfiles::readAll;
using testfiles::writeBytes;

namespace {

// Looks the title line up by its object name. The result is null when no such widget exists, and
// the callers use it unchecked, so renaming the widget in the window breaks the tests here.
QLineEdit *titleLine(JV_MainWindow *window)
{
    return window->findChild<QLineEdit *>(QStringLiteral("plotTitle"));
}

/// Every file below `root`, as paths relative to it, sorted.
QStringList filesBelow(const QString &root)
{
    // Hidden and system files are included so that a leftover temporary file shows up in a
    // comparison. Folders are walked but not listed, so an empty folder gives an empty list.
    // QDirIterator promises no order, hence the sort.
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

/// The axis ranges the plot shows.
QList<double> view(const QCustomPlot *plot)
{
    // The order is x lower, x upper, y lower, y upper. Tests take one list before an action and
    // one after it, so a change of either axis makes the lists differ.
    return {plot->xAxis->range().lower, plot->xAxis->range().upper, plot->yAxis->range().lower,
            plot->yAxis->range().upper};
}

/// Three records that differ in velocity and level, so each file can be told apart.
QVector<fixtures::Record> threeRecords()
{
    // The order matters: saveAllNames() refers to these records by index, so 0 is the one at level
    // 10000 and 2 the one at level 30000.
    return {fixtures::flat(10000, 550), fixtures::flat(20000, 660), fixtures::flat(30000, 770)};
}

} // namespace

// Qt Test finds the tests through the meta-object, so a new test must be declared under private
// slots to be run. A data slot must carry the exact name of its test plus _data, or the test finds
// no rows to fetch.
class tst_DataSet : public QObject
{
    Q_OBJECT

private slots:
    void colourSequence();
    void colourReuse_data();
    void colourReuse();
    void ninthRecordNamed_data();
    void ninthRecordNamed();
    void hitTestOrder_data();
    void hitTestOrder();
    void replyKeepsSelection();
    void clearData_data();
    void clearData();
    void removedRecordGoesLater();
    void saveAllNames_data();
    void saveAllNames();
    void bulkSaveReportsFailures_data();
    void bulkSaveReportsFailures();
    void unreadableFile_data();
    void unreadableFile();
    void unreadableFileOnEmptyPlot();
    void openDialogTakesExistingFilesOnly();
    void openChecksFile_data();
    void openChecksFile();
    void bulkSaveAsksBeforeReplacing_data();
    void bulkSaveAsksBeforeReplacing();
    void bulkSaveCutShort();
};

void tst_DataSet::colourSequence()
{
    JV_MainWindow window;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Eight colours for the eight places in the plot. Position in this list is load order, so the
    // fourth record, index 3, must be black.
    const QList<QColor> expected = {Qt::red,     Qt::blue,    Qt::green,      Qt::black,
                                    Qt::cyan,    Qt::magenta, Qt::darkYellow, Qt::gray};
    for (int i = 0; i < expected.size(); ++i) {
        // Replies and files share one sequence.
        if (i % 2 == 0) {
            // Even indexes arrive as replies and odd ones as files. If the two ways counted
            // colours separately, the first file would come out red instead of blue.
            QVERIFY(plottest::addReply(&window, fixtures::flat(quint16(1000 * (i + 1)))));
        } else {
            const QString path = fixtures::writeRecordFile(dir.path(), QStringLiteral("r%1.jvd").arg(i),
                                                           fixtures::flat(quint16(1000 * (i + 1))),
                                                           QStringLiteral("T"));
            window.getDataSet()->openPath(path);
        }
    }
    const QList<jv_data *> records = window.getDataSet()->records();
    // Checked before the loop below, which indexes the records by the expected count.
    QCOMPARE(records.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(records.at(i)->penColor() == expected.at(i),
                 qPrintable(QStringLiteral("record %1 is %2, expected %3")
                                .arg(i + 1)
                                .arg(records.at(i)->penColor().name(), expected.at(i).name())));
        // The label of the record's check box has to carry the trace's colour too, since that is
        // how a user matches a box to its curve. The active palette group is named because the
        // window is not shown here, so the box's current group is not relied on.
        QCOMPARE(records.at(i)->checkBox()->palette().color(QPalette::Active, QPalette::WindowText),
                 expected.at(i));
    }
}

void tst_DataSet::colourReuse_data()
{
    QTest::addColumn<int>("loaded");
    QTest::addColumn<int>("removeIndex");    // -1: none
    QTest::addColumn<QString>("recolour");   // menu entry chosen on the first record, or empty
    QTest::addColumn<QColor>("next");

    // Three records take red, blue and green. With the first one gone red is free again and comes
    // before black in the sequence, so the next record must be red rather than the fourth colour.
    QTest::newRow("red removed") << 3 << 0 << QString() << QColor(Qt::red);
    QTest::newRow("blue removed") << 3 << 1 << QString() << QColor(Qt::blue);
    // The sole record gives up red for blue, so red is free for the next one. The record after
    // that would get blue by plain counting, but blue is taken and has to be passed over.
    QTest::newRow("recoloured blue skipped") << 1 << -1 << QStringLiteral("Blue") << QColor(Qt::red);
    QTest::newRow("recoloured black skipped") << 3 << -1 << QStringLiteral("Black") << QColor(Qt::red);
}

// After the change one more record is added and, when it takes red, yet another:
// that one must skip the colours in use.
void tst_DataSet::colourReuse()
{
    QFETCH(int, loaded);
    QFETCH(int, removeIndex);
    QFETCH(QString, recolour);
    QFETCH(QColor, next);

    JV_MainWindow window;
    jvDataSet *set = window.getDataSet();
    for (int i = 0; i < loaded; ++i)
        QVERIFY(plottest::addReply(&window, fixtures::flat(quint16(5000 * (i + 1)))));
    // The index is into the list as loaded, before any recolouring. The next record is added
    // straight afterwards, so the colour has to be free as soon as removeGraph() returns.
    if (removeIndex >= 0)
        set->records().at(removeIndex)->removeGraph();
    if (!recolour.isEmpty())
        QVERIFY2(plottest::chooseFromMenu(set->records().constFirst(), recolour), "the menu entry must exist");

    jv_data *added = plottest::addReply(&window, fixtures::flat(40000));
    QVERIFY(added);
    QCOMPARE(added->penColor(), next);

    // Collected after the first addition, so the colour just handed out counts as taken as well.
    // In the row "red removed" the list is blue, green, red, and the second addition must find
    // something else.
    QList<QColor> inUse;
    for (const jv_data *record : set->records())
        inUse.append(record->penColor());
    jv_data *another = plottest::addReply(&window, fixtures::flat(41000));
    QVERIFY(another);
    QVERIFY2(!inUse.contains(another->penColor()),
             qPrintable(QStringLiteral("%1 is already in use").arg(another->penColor().name())));
}

void tst_DataSet::ninthRecordNamed_data()
{
    QTest::addColumn<bool>("fromFile");

    QTest::newRow("reply") << false;
    QTest::newRow("file") << true;
}

// A full set adds nothing, and says which waveform it did not add: a file at
// once, a reply when the link's batch is over.
void tst_DataSet::ninthRecordNamed()
{
    QFETCH(bool, fromFile);

    JV_MainWindow window;
    QCustomPlot *plot = window.getPlot();
    jvDataSet *set = window.getDataSet();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (int i = 0; i < 8; ++i)
        QVERIFY(plottest::addReply(&window, fixtures::flat(quint16(1000 * (i + 1)))));
    const QList<jv_data *> full = set->records();
    // Counts the boxes of the whole window, not those of the records, so a box made for the
    // dropped ninth waveform would be noticed even though no record in the set owns it.
    const int boxes = window.findChildren<QCheckBox *>().size();
    ModalCatcher catcher;

    QString expected;
    if (fromFile) {
        const QString path = fixtures::writeRecordFile(dir.path(), QStringLiteral("ninth.jvd"), fixtures::flat(50000),
                                                       QStringLiteral("Ninth"));
        // A file is refused inside openPath() itself, so the message is already caught when the
        // call returns.
        set->openPath(path);
        expected = QStringLiteral("The plot holds eight waveforms, so %1 was not opened. Remove a waveform from the "
                                  "plot and open it again.")
                       .arg(QDir::toNativeSeparators(path));
    } else {
        // The reply is refused with a null result and no message yet; the count of 0 below proves
        // the silence. The name is remembered until reportNotAdded() is called, so a batch of
        // replies is not interrupted by a dialog.
        QVERIFY(!plottest::addReply(&window, fixtures::flat(50000), QStringLiteral("NV Slot: 9")));
        QCOMPARE(catcher.seen(), 0);
        set->reportNotAdded();
        expected = QStringLiteral("The plot holds eight waveforms, so NV Slot: 9 was not added. Remove a waveform "
                                  "from the plot and retrieve it again.");
    }

    // Compares the pointers in order, so the eight records must be the same objects as before, not
    // merely eight of them.
    QCOMPARE(set->records(), full);
    QCOMPARE(plot->graphCount(), 8);
    QCOMPARE(window.findChildren<QCheckBox *>().size(), boxes);
    QCOMPARE(catcher.texts, QStringList({expected}));
    QVERIFY2(titleLine(&window)->text() != QLatin1String("Ninth"), "the dropped file must not title the plot");
    // Said once: nothing is left to say the next time.
    set->reportNotAdded();
    // The catcher has counted one message in all, so the second reportNotAdded() stayed silent.
    // For the file row this also shows that a refused file is not kept for the batch report.
    QCOMPARE(catcher.seen(), 1);
}

void tst_DataSet::hitTestOrder_data()
{
    QTest::addColumn<double>("gapPx");      // the later trace lies this far above the earlier one
    QTest::addColumn<double>("pressAbove"); // the press lies this far above the earlier trace
    QTest::addColumn<int>("selected");      // -1: none

    // With both traces in reach the one loaded first wins, even when the press lies exactly on the
    // later one. Nearness does not decide, so both 2 px rows select index 0.
    QTest::newRow("both in reach, press on the later") << 2.0 << 2.0 << 0;
    QTest::newRow("both in reach, press on the earlier") << 2.0 << 0.0 << 0;
    QTest::newRow("only the later in reach") << 12.0 << 12.0 << 1;
    QTest::newRow("only the earlier in reach") << 12.0 << 0.0 << 0;
    // A press 30 px above the earlier trace is still 18 px above the later one, which is out of
    // reach too. The rows together place the reach at 2 px or more but under 12 px.
    QTest::newRow("neither in reach") << 12.0 << 30.0 << -1;
}

void tst_DataSet::hitTestOrder()
{
    QFETCH(double, gapPx);
    QFETCH(double, pressAbove);
    QFETCH(int, selected);

    JV_MainWindow window;
    QCustomPlot *plot = window.getPlot();
    QVERIFY2(plottest::showLaidOut(&window, plot), "the window must be exposed");
    // Turns a gap in pixels into levels for a vertical axis that spans 60000. With an axis 400 px
    // high one pixel is 150 units, so a gap of 2 px puts the later trace at 30300. The height is
    // meaningful only once the window is shown and laid out.
    const double unitsPerPx = 60000.0 / plot->axisRect()->height();
    const auto earlierLevel = quint16(30000);
    jv_data *earlier = plottest::addReply(&window, fixtures::flat(earlierLevel));
    jv_data *later = plottest::addReply(&window, fixtures::flat(quint16(earlierLevel + qRound(gapPx * unitsPerPx))));
    QVERIFY(earlier && later);
    // The standard view has to be in place before the pixel checks, since the conversion above
    // rests on its vertical span.
    window.standardView();
    plot->replot();
    // Pixel rows grow downwards, so the later trace, lying higher, has the smaller y and the
    // difference is positive. The tolerance of 0.6 px leaves room for rounding; a different span
    // of the axis would fail here rather than give a misleading selection below.
    QVERIFY2(qAbs(plot->yAxis->coordToPixel(earlierLevel) - plottest::pointOnTrace(plot, later, 0).y() - gapPx) < 0.6,
             "the traces must lie the wanted gap apart");

    // The later trace starts out selected, so leaving it alone would show.
    later->trace()->setSelection(QCPDataSelection(later->trace()->data()->dataRange()));
    // Read before the press, because a press that hits no trace moves this cursor.
    const double x1 = plottest::cursorX(window.getCursors(), 0);
    // The press is aimed at x 250 and, on the vertical axis, the given distance above the earlier
    // trace; subtracting moves the point up on the screen.
    const QPoint at(qRound(plot->xAxis->coordToPixel(250)),
                    qRound(plot->yAxis->coordToPixel(earlierLevel) - pressAbove));
    plottest::click(plot, Qt::LeftButton, at);

    // With -1 both comparisons expect false, so a press on empty plot must also clear the
    // selection the later trace started with.
    QCOMPARE(earlier->isSelected(), selected == 0);
    QCOMPARE(later->isSelected(), selected == 1);
    // A miss puts the first cursor under the press, at the coordinate of the whole pixel that was
    // clicked. A hit selects the trace and must leave the cursor where it was.
    if (selected < 0)
        QCOMPARE(plottest::cursorX(window.getCursors(), 0), plottest::xAt(plot, at.x()));
    else
        QCOMPARE(plottest::cursorX(window.getCursors(), 0), x1);
}

void tst_DataSet::replyKeepsSelection()
{
    JV_MainWindow window;
    QCustomPlot *plot = window.getPlot();
    QVERIFY2(plottest::showLaidOut(&window, plot), "the window must be exposed");
    jv_data *first = plottest::addReply(&window, fixtures::flat(20000));
    QVERIFY(first);
    plot->replot();
    // Selects through a real click rather than by setting the selection, so the state under test
    // is the one a user would produce. The replot before it brings the new trace to the screen
    // first.
    plottest::click(plot, Qt::LeftButton, plottest::pointOnTrace(plot, first, 200));
    QVERIFY2(first->isSelected(), "the click must select the trace");

    jv_data *second = plottest::addReply(&window, fixtures::flat(40000));
    QVERIFY(second);

    QVERIFY2(first->isSelected(), "a reply must not take the selection away");
    QVERIFY2(!second->isSelected(), "a new record arrives unselected");
    // The set's own idea of the selected record has to agree with the flag on the record.
    QCOMPARE(window.getDataSet()->selectedData(), first);
}

void tst_DataSet::clearData_data()
{
    QTest::addColumn<int>("loaded");

    QTest::newRow("empty set") << 0;
    QTest::newRow("three records") << 3;
    QTest::newRow("full set") << 8;
}

void tst_DataSet::clearData()
{
    QFETCH(int, loaded);

    JV_MainWindow window;
    jvDataSet *set = window.getDataSet();
    QCustomPlot *plot = window.getPlot();
    for (int i = 0; i < loaded; ++i)
        QVERIFY(plottest::addReply(&window, fixtures::flat(quint16(1000 * (i + 1)))));
    // This copy outlives the clearing and holds plain pointers. They are compared afterwards but
    // not followed, because the records may have been deleted by then.
    const QList<jv_data *> before = set->records();
    // Guarded pointers, since a box may be deleted at once or later. The check below accepts a box
    // that is gone, or one that is hidden and out of its layout.
    QList<QPointer<QCheckBox>> boxes;
    QList<jv_data *> removed;
    for (jv_data *record : before) {
        boxes.append(record->checkBox());
        // The record passes itself along with the signal, so the list gathers who was removed and
        // in what order.
        connect(record, &jv_data::dataRemoved, this, [&removed](jv_data *r) { removed.append(r); });
    }
    const double x1 = plottest::cursorX(window.getCursors(), 0);
    const double x2 = plottest::cursorX(window.getCursors(), 1);

    set->clearData();

    // Equality covers three things at once: each record reported its removal, none did so twice,
    // and they went in load order. For the empty set both lists are empty.
    QCOMPARE(removed, before);
    QVERIFY(set->records().isEmpty());
    QCOMPARE(plot->graphCount(), 0);
    for (const QPointer<QCheckBox> &box : qAsConst(boxes))
        QVERIFY2(!box || (box->isHidden() && !plottest::layoutHolding(&window, box)),
                 "a cleared record's box must leave the column");
    // Clearing takes the waveforms away but not the measuring positions, so both cursors must
    // stand where they stood.
    QCOMPARE(plottest::cursorX(window.getCursors(), 0), x1);
    QCOMPARE(plottest::cursorX(window.getCursors(), 1), x2);
}

void tst_DataSet::removedRecordGoesLater()
{
    JV_MainWindow window;
    jvDataSet *set = window.getDataSet();
    QVERIFY(plottest::addReply(&window, fixtures::flat(10000)));
    // Guarded pointers turn null when the object is deleted, which lets the test tell a record
    // that has left the set from one that has been destroyed. A plain pointer could not show the
    // difference.
    QPointer<jv_data> record = plottest::addReply(&window, fixtures::flat(20000));
    QVERIFY(record);
    QPointer<QCheckBox> box = record->checkBox();
    QVERIFY2(plottest::layoutHolding(&window, box), "the box must sit in the column");

    {
        // The waveform is in no file, so its removal is asked about first.
        ModalCatcher question(pressing(QStringLiteral("Remove")));
        // The call comes back only after the question has been answered. The catcher lives in this
        // block alone, so it plays no part in the steps that follow.
        QVERIFY2(plottest::chooseFromMenu(record, QStringLiteral("Remove from Plot")), "the menu entry must exist");
        QCOMPARE(question.seen(), 1);
    }

    // The removal starts from the record's own menu, so the record is still in use further up the
    // call stack. Deleting it on the spot would return into a destroyed object, which is why it
    // leaves the set now and is deleted later.
    QVERIFY2(record, "the record must outlive the signal that removed it");
    QCOMPARE(set->records().size(), 1);
    QVERIFY2(!set->records().contains(record.data()), "the removed record must leave the set");
    QVERIFY2(!box || (box->isHidden() && !plottest::layoutHolding(&window, box)),
             "the removed record's box must leave the column");

    // Deferred deletes wait for an event loop, and this test does not return to one. Sending the
    // posted events of that type by hand runs them here; a null receiver means the events of all
    // objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(record.isNull(), "the removed record must be deleted once deferred deletes run");
    QCOMPARE(window.getPlot()->graphCount(), 1);
}

void tst_DataSet::saveAllNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("removeIndex");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("records"); // which of the three records each file holds

    // File names are the title, a dash and a number from 1, with the extension .jvd. An empty
    // title therefore gives "-1.jvd".
    const QList<int> all = {0, 1, 2};
    QTest::newRow("plain title") << QStringLiteral("Cable") << -1
                                 << QStringList{"Cable-1.jvd", "Cable-2.jvd", "Cable-3.jvd"} << all;
    QTest::newRow("empty title") << QString() << -1 << QStringList{"-1.jvd", "-2.jvd", "-3.jvd"} << all;
    // Numbers follow the position among the records that are left, not the original load order.
    // Without record 1, record 2 moves up and is saved as Cable-2.jvd, with no gap.
    QTest::newRow("second of three removed") << QStringLiteral("Cable") << 1
                                             << QStringList{"Cable-1.jvd", "Cable-2.jvd"} << QList<int>{0, 2};
    // Dots stay and each separator becomes an underscore, so "../../evil" turns into ".._.._evil"
    // and the name stays a single component inside the chosen folder.
    QTest::newRow("climbing title") << QStringLiteral("../../evil") << -1
                                    << QStringList{".._.._evil-1.jvd", ".._.._evil-2.jvd", ".._.._evil-3.jvd"} << all;
    QTest::newRow("absolute title") << QStringLiteral("/tmp/evil") << 0
                                    << QStringList{"_tmp_evil-1.jvd", "_tmp_evil-2.jvd"} << QList<int>{1, 2};
    QTest::newRow("separators and colon") << QStringLiteral("a\\b/c:d") << -1
                                          << QStringList{"a_b_c_d-1.jvd", "a_b_c_d-2.jvd", "a_b_c_d-3.jvd"} << all;
    // Each character is replaced on its own, without merging: nine refused characters give nine
    // underscores.
    QTest::newRow("every refused character") << QStringLiteral("<>:\"/\\|?*") << 2
                                             << QStringList{"_________-1.jvd", "_________-2.jvd"} << QList<int>{0, 1};
    QTest::newRow("control characters") << QStringLiteral("tab\there\x01") << 2
                                        << QStringList{"tab_here_-1.jvd", "tab_here_-2.jvd"} << QList<int>{0, 1};
}

void tst_DataSet::saveAllNames()
{
    QFETCH(QString, title);
    QFETCH(int, removeIndex);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, records);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The folder lies three levels below the root so that a title which climbs out is noticed. An
    // unchanged "../../evil" would land in the folder a, which filesBelow() also searches.
    const QString folder = root.filePath(QStringLiteral("a/b/F"));
    QVERIFY(QDir().mkpath(folder));

    JV_MainWindow window;
    titleLine(&window)->setText(title);
    // Makes sure the line edit passed the title on unchanged, control characters included;
    // otherwise the file names would be tested against a different title.
    QCOMPARE(window.getTitle(), title);
    const QVector<fixtures::Record> made = threeRecords();
    for (const fixtures::Record &record : made)
        QVERIFY(plottest::addReply(&window, record));
    if (removeIndex >= 0)
        window.getDataSet()->records().at(removeIndex)->removeGraph();

    // The return value lists the files that could not be written, so an empty list means complete
    // success.
    const QStringList failures = window.getDataSet()->saveAll(folder);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));

    QStringList expected;
    for (const QString &name : names)
        expected.append(QStringLiteral("a/b/F/") + name);
    // Compares the whole tree under the root, so a file that is missing, misplaced or left over
    // fails the test.
    QCOMPARE(filesBelow(root.path()), expected);
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray bytes = readAll(QDir(folder).filePath(names.at(i)));
        // The title inside the file is the one typed, unchanged; replacing characters concerns the
        // file name alone. For the row with the second record removed, Cable-2.jvd must hold the
        // text of record 2, at level 30000.
        QCOMPARE(bytes, fixtures::replyRecordText(made.at(records.at(i))) + "\n<Title>" + title.toUtf8());
    }
}

void tst_DataSet::bulkSaveReportsFailures_data()
{
    QTest::addColumn<bool>("folderVanishes");
    QTest::addColumn<QStringList>("blocked");  // names taken by folders
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<QStringList>("written");

    const QStringList all = {"Cable-1.jvd", "Cable-2.jvd", "Cable-3.jvd"};
    QTest::newRow("all written") << false << QStringList() << QStringList() << all;
    QTest::newRow("folder gone") << true << QStringList() << all << QStringList();
    // A folder of that name cannot be written as a file. Files 1 and 3 must still appear, so one
    // failure does not end the saving.
    QTest::newRow("second name is a folder") << false << QStringList{"Cable-2.jvd"}
                                             << QStringList{"Cable-2.jvd"}
                                             << QStringList{"Cable-1.jvd", "Cable-3.jvd"};
}

// Runs the real bulk save: the folder dialog is answered with a folder, which
// in one case is removed between the answer and the writing.
void tst_DataSet::bulkSaveReportsFailures()
{
    QFETCH(bool, folderVanishes);
    QFETCH(QStringList, blocked);
    QFETCH(QStringList, failing);
    QFETCH(QStringList, written);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath(QStringLiteral("F"));
    QVERIFY(QDir().mkpath(folder));
    for (const QString &name : blocked)
        QVERIFY(QDir(folder).mkdir(name));

    JV_MainWindow window;
    titleLine(&window)->setText(QStringLiteral("Cable"));
    for (const fixtures::Record &record : threeRecords())
        QVERIFY(plottest::addReply(&window, record));

    QString caption;
    // Runs while a dialog is open inside bulkSave(), so what it does happens between the dialog's
    // appearance and the moment bulkSave() goes on.
    ModalCatcher catcher([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            caption = dialog->windowTitle();
            dialog->setDirectory(folder);
            // Through QDialog: the file dialog checks the choice in its own accept().
            static_cast<QDialog *>(dialog)->accept();
            // By now the choice has been accepted with the folder present, so the folder
            // disappears only before the writing. Removing it earlier would have the dialog refuse
            // the choice instead.
            if (folderVanishes)
                QDir(folder).removeRecursively();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            box->accept();
        }
    });
    window.getDataSet()->bulkSave();

    QCOMPARE(caption, QStringLiteral("Select Save Location"));
    // The catcher counts each dialog in seen() but keeps no text for the file dialog. Success is
    // therefore one dialog and no text, and failure is two dialogs and one text: a single report
    // covers all failed files, three of them when the folder is gone.
    QCOMPARE(catcher.texts.size(), failing.isEmpty() ? 0 : 1);
    QCOMPARE(catcher.seen(), failing.isEmpty() ? 1 : 2);
    for (const QString &name : failing)
        QVERIFY2(catcher.texts.constFirst().contains(name),
                 qPrintable(QStringLiteral("the report must name %1").arg(name)));
    for (const QString &name : written) {
        // value(0) gives an empty string when there was no report, where at(0) would be out of
        // range. That keeps the check valid for the row in which all files are written.
        QVERIFY2(!catcher.texts.value(0).contains(name),
                 qPrintable(QStringLiteral("the report must not name %1").arg(name)));
        QVERIFY2(QFileInfo(QDir(folder).filePath(name)).isFile(),
                 qPrintable(QStringLiteral("%1 must be written").arg(name)));
    }
    if (folderVanishes)
        QVERIFY2(filesBelow(root.path()).isEmpty(), "nothing may be written anywhere else");
}

void tst_DataSet::unreadableFile_data()
{
    QTest::addColumn<QString>("relativePath");

    // Two ways to fail: a path whose parent folder does not exist, and a path that exists and ends
    // in .jvd but is a folder. The second cannot be caught by looking at the name or at mere
    // existence.
    QTest::newRow("missing file") << QStringLiteral("nowhere/missing.jvd");
    QTest::newRow("a folder") << QStringLiteral("folder.jvd");
}

void tst_DataSet::unreadableFile()
{
    QFETCH(QString, relativePath);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.jvd")));
    const QString path = dir.filePath(relativePath);

    JV_MainWindow window;
    QCustomPlot *plot = window.getPlot();
    // One record is loaded first, so the test can tell that a failed open leaves existing work
    // alone: the record, its graph, the title and the view.
    jv_data *loaded = plottest::addReply(&window, fixtures::flat(20000));
    QVERIFY(loaded);
    window.standardView();
    const QList<double> shown = view(plot);
    titleLine(&window)->setText(QStringLiteral("Kept"));

    ModalCatcher catcher;
    window.getDataSet()->openPath(path);

    QCOMPARE(catcher.texts.size(), 1);
    QVERIFY2(catcher.texts.constFirst().contains(QDir::toNativeSeparators(path)),
             qPrintable(QStringLiteral("the message must name the file: ") + catcher.texts.constFirst()));
    // A message box without a parent is not tied to the window and could end up behind it.
    QVERIFY2(catcher.hadParent.constFirst(), "the message belongs to the window");
    QCOMPARE(window.getDataSet()->records(), QList<jv_data *>{loaded});
    QCOMPARE(plot->graphCount(), 1);
    QCOMPARE(window.getTitle(), QStringLiteral("Kept"));
    QCOMPARE(view(plot), shown);
}

// With nothing loaded, a failed open leaves the view as it was: the
// unreadable file's flat trace leaves no mark on it, and nothing is refitted.
void tst_DataSet::unreadableFileOnEmptyPlot()
{
    JV_MainWindow window;
    QCustomPlot *plot = window.getPlot();
    // A range set by hand, so that fitting the view to any data, or resetting it, would change the
    // numbers compared below.
    plot->xAxis->setRange(100, 200);
    const QList<double> shown = view(plot);
    ModalCatcher catcher;
    window.getDataSet()->openPath(QStringLiteral("/nonexistent-folder/missing.jvd"));

    QCOMPARE(catcher.seen(), 1);
    QCOMPARE(plot->graphCount(), 0);
    QCOMPARE(view(plot), shown);
}

void tst_DataSet::openDialogTakesExistingFilesOnly()
{
    JV_MainWindow window;
    QCustomPlot *plot = window.getPlot();
    plot->xAxis->setRange(100, 200);
    // Starts at a value other than the expected one, so the comparison below fails if the handler
    // did not get to see a file dialog.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QStringList filters;
    ModalCatcher catcher([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            mode = dialog->fileMode();
            filters = dialog->nameFilters();
            dialog->reject();
        }
    });

    // Goes through the window's own action, found by object name, so the connection from the menu
    // to the dialog is tested along with the dialog's settings.
    QAction *open = window.findChild<QAction *>(QStringLiteral("actionOpen_Waveform_from_File"));
    QVERIFY(open);
    open->trigger();

    QCOMPARE(catcher.seen(), 1);
    QCOMPARE(mode, QFileDialog::ExistingFile);
    QCOMPARE(filters, QStringList{QStringLiteral("Jorvel File(*.jvd)")});
    QVERIFY(window.getDataSet()->records().isEmpty());
    // Cancelling the dialog must act as if it had not been opened: no record is added and the view
    // is not refitted.
    QCOMPARE(plot->xAxis->range().lower, 100.0);
    QCOMPARE(plot->xAxis->range().upper, 200.0);
}

void tst_DataSet::openChecksFile_data()
{
    QTest::addColumn<QString>("source");      // a file of the source tree, or empty
    QTest::addColumn<QByteArray>("bytes");    // written to a new file when there is no source
    QTest::addColumn<qint64>("sparseSize");   // or a sparse file of this size
    QTest::addColumn<QString>("message");     // %1: the file; empty when the file loads
    QTest::addColumn<QString>("title");

    // The samples folder lies directly in the source tree, so one step up leads to the other files
    // used below. The test cleans the path before using it.
    const QString tree = QStringLiteral(JORVEL_SAMPLES_DIR "/../");
    for (const samplefiles::Sample &sample : samplefiles::all())
        QTest::newRow(qPrintable(sample.file)) << samplefiles::path(sample.file) << QByteArray() << qint64(0)
                                               << QString() << sample.title;
    // A round trip: what the program's own file format code produces must be accepted when opened,
    // with the title that was stored in it.
    QTest::newRow("saved by the program")
        << QString()
        << jvdfile::fileBytes(fixtures::replyRecordText(fixtures::flat(30000)), QStringLiteral("NV Slot: 2"))
        << qint64(0) << QString() << QStringLiteral("NV Slot: 2");

    const QString notWaveform = QStringLiteral("%1 is not a Jorvel waveform file.");
    QTest::newRow("empty") << QString() << QByteArray() << qint64(0) << notWaveform << QString();
    QTest::newRow("text") << tree + "README.md" << QByteArray() << qint64(0) << notWaveform << QString();
    QTest::newRow("picture") << tree + "resources/icons/ZEV.png" << QByteArray() << qint64(0)
                             << notWaveform << QString();
    // A fixed seed gives the same 5000 bytes in each run, so a failure can be repeated.
    QRandomGenerator generator(4711);
    QByteArray noise(5000, '\0');
    for (char &b : noise)
        b = char(generator.bounded(256));
    QTest::newRow("random bytes") << QString() << noise << qint64(0) << notWaveform << QString();
    const QByteArray record = fixtures::recordText(fixtures::flat(30000));
    int cut = 0;
    // Each pass moves to just behind the next line break, so after 1000 passes the text up to the
    // cut holds 1000 full lines. The record must have at least that many; otherwise indexOf()
    // returns -1 and the search starts again from the front.
    for (int i = 0; i < 1000; ++i)
        cut = record.indexOf('\n', cut) + 1;
    // The title is appended properly after the shortened data, so the file is well formed at its
    // end and must be refused for the missing numbers.
    QTest::newRow("cut after 1000 numbers")
        << QString() << jvdfile::fileBytes(record.left(cut), QStringLiteral("Cut")) << qint64(0)
        << notWaveform << QString();
    // 4 shifted left by 30 is 4294967296 bytes, beyond the range of int, hence the cast before the
    // shift. The message differs from the others: such a file is turned away for its size, not for
    // its content.
    QTest::newRow("sparse 4 GB") << QString() << QByteArray() << (qint64(4) << 30)
                                 << QStringLiteral("%1 is too large to be a Jorvel waveform file.") << QString();
}

// A file is opened into the window only when it holds a waveform; any other
// file adds nothing, says why, and leaves the view and the title as they were.
void tst_DataSet::openChecksFile()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, sparseSize);
    QFETCH(QString, message);
    QFETCH(QString, title);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The message is compared with this exact path, so the ".." from the data rows is resolved
    // first. An empty source stays empty and is replaced below.
    QString path = QDir::cleanPath(source);
    if (source.isEmpty()) {
        path = dir.filePath(QStringLiteral("wave.jvd"));
        QVERIFY(writeBytes(path, bytes));
        // Extending the file by resize() sets its length without writing the data, so on file
        // systems with sparse files the test needs hardly any disk space.
        if (sparseSize > 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY2(file.resize(sparseSize), qPrintable(file.errorString()));
        }
    }
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));

    JV_MainWindow window;
    QCustomPlot *plot = window.getPlot();
    jvDataSet *set = window.getDataSet();
    jv_data *first = plottest::addReply(&window, fixtures::flat(20000));
    QVERIFY(first);
    // Neither range is fitted to the flat trace at 20000, so a refit caused by a refused file
    // would be seen in the final comparison.
    plot->xAxis->setRange(100, 200);
    plot->yAxis->setRange(5000, 25000);
    titleLine(&window)->setText(QStringLiteral("Kept"));
    const QList<double> shown = view(plot);
    const int boxes = window.findChildren<QCheckBox *>().size();

    ModalCatcher catcher;
    set->openPath(path);

    // An empty message marks the rows that must load. The file becomes the last record, its title
    // is taken over by the window, replacing "Kept", and its box is labelled with the file name
    // without the folder.
    if (message.isEmpty()) {
        QCOMPARE(catcher.seen(), 0);
        QCOMPARE(set->records().size(), 2);
        jv_data *opened = set->records().constLast();
        QCOMPARE(opened->currentTitle(), title);
        QCOMPARE(window.getTitle(), title);
        QCOMPARE(opened->checkBox()->text(), QFileInfo(path).fileName());
        QCOMPARE(plot->graphCount(), 2);
        return;
    }
    // Exactly one message with exactly this text, so a refused file is not reported twice and the
    // reason matches the row.
    QCOMPARE(catcher.texts, QStringList{message.arg(QDir::toNativeSeparators(path))});
    QVERIFY2(catcher.hadParent.constFirst(), "the message belongs to the window");
    QCOMPARE(set->records(), QList<jv_data *>{first});
    QCOMPARE(plot->graphCount(), 1);
    QCOMPARE(window.findChildren<QCheckBox *>().size(), boxes);
    QCOMPARE(window.getTitle(), QStringLiteral("Kept"));
    QCOMPARE(view(plot), shown);
}

void tst_DataSet::bulkSaveAsksBeforeReplacing_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("answer");      // Replace, Cancel, or a key: Escape, Return
    QTest::addColumn<QString>("question");    // %1: the first existing file
    QTest::addColumn<bool>("written");

    const QString one = QStringLiteral("%1 already exists. Replace it?");
    const QStringList all = {"Cable-1.jvd", "Cable-2.jvd", "Cable-3.jvd"};
    // With no old file there is nothing to ask, so the answer and the question stay empty and are
    // not used.
    QTest::newRow("none exists") << QStringList() << QString() << QString() << true;
    QTest::newRow("one exists, Replace") << QStringList{"Cable-2.jvd"} << QStringLiteral("Replace") << one << true;
    QTest::newRow("one exists, Cancel") << QStringList{"Cable-2.jvd"} << QStringLiteral("Cancel") << one << false;
    // Several old files lead to one question that gives their number and names the first, here 2
    // and Cable-1.jvd, rather than one question for each.
    QTest::newRow("two exist, Escape")
        << QStringList{"Cable-1.jvd", "Cable-3.jvd"} << QStringLiteral("Escape")
        << QStringLiteral("2 of the files to be saved already exist, the first of them %1. Replace them?")
        << false;
    // Return presses the default button, so this row fixes that the default is Cancel and that a
    // hasty key press replaces nothing.
    QTest::newRow("all exist, Return takes Cancel")
        << all << QStringLiteral("Return")
        << QStringLiteral("3 of the files to be saved already exist, the first of them %1. Replace them?")
        << false;
    QTest::newRow("all exist, Replace")
        << all << QStringLiteral("Replace")
        << QStringLiteral("3 of the files to be saved already exist, the first of them %1. Replace them?")
        << true;
}

void tst_DataSet::bulkSaveAsksBeforeReplacing()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(bool, written);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath(QStringLiteral("F"));
    QVERIFY(QDir().mkpath(folder));
    // The old content names its file and is unlike a waveform, so the test can tell afterwards
    // whether a file was replaced or left alone.
    for (const QString &name : existing)
        QVERIFY(writeBytes(QDir(folder).filePath(name), "old " + name.toUtf8()));

    JV_MainWindow window;
    titleLine(&window)->setText(QStringLiteral("Cable"));
    const QVector<fixtures::Record> made = threeRecords();
    for (const fixtures::Record &record : made)
        QVERIFY(plottest::addReply(&window, record));

    QStringList asked;
    QWidget *askedParent = nullptr;
    QStringList buttons;
    ModalCatcher catcher([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            dialog->setDirectory(folder);
            // accept() is protected in QFileDialog but public in QDialog, so the cast is what
            // makes the call possible. The function is virtual, so the file dialog's own version
            // still runs.
            static_cast<QDialog *>(dialog)->accept();
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(modal);
        // A dialog of another kind is closed rather than left open, since an open one would keep
        // bulkSave() from returning.
        if (!box) {
            modal->close();
            return;
        }
        asked.append(box->text());
        askedParent = box->parentWidget();
        // Button texts may carry an ampersand that marks the shortcut letter; it is dropped so the
        // texts can be compared with plain words.
        for (QAbstractButton *button : box->buttons())
            buttons.append(button->text().remove(QLatin1Char('&')));
        // The keys go to the box itself, which tests what it does with them, whereas Replace and
        // Cancel are answered by clicking the button with that text.
        if (answer == QLatin1String("Escape") || answer == QLatin1String("Return")) {
            QTest::keyClick(box, answer == QLatin1String("Escape") ? Qt::Key_Escape : Qt::Key_Return);
            return;
        }
        for (QAbstractButton *button : box->buttons()) {
            if (button->text().remove(QLatin1Char('&')) == answer)
                button->click();
        }
    });
    window.getDataSet()->bulkSave();

    // One dialog is the folder choice alone and two are the choice and the question. A third would
    // mean a further message, which neither a completed nor a cancelled save may show here.
    if (existing.isEmpty()) {
        QCOMPARE(catcher.seen(), 1);
        QCOMPARE(asked, QStringList());
    } else {
        QCOMPARE(catcher.seen(), 2);
        QCOMPARE(asked, QStringList{question.arg(QDir::toNativeSeparators(QDir(folder).filePath(existing.constFirst())))});
        QCOMPARE(askedParent, static_cast<QWidget *>(&window));
        // The order of buttons in a message box depends on the platform, so both sides are
        // compared in alphabetical order.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Cancel", "Replace"}));
    }
    if (written) {
        // entryList() sorts by name by default, so the lists compare directly. Hidden files are
        // included to reveal a temporary file left behind by the saving.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"Cable-1.jvd", "Cable-2.jvd", "Cable-3.jvd"}));
        for (int i = 0; i < made.size(); ++i)
            QCOMPARE(readAll(QDir(folder).filePath(QStringLiteral("Cable-%1.jvd").arg(i + 1))),
                     fixtures::replyRecordText(made.at(i)) + "\n<Title>Cable");
    } else {
        // Cancel stops the whole save, not just the files that exist. In the row with Cable-2.jvd
        // alone, files 1 and 3 must not appear either, and the old bytes must be intact.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), existing);
        for (const QString &name : existing)
            QCOMPARE(readAll(QDir(folder).filePath(name)), "old " + name.toUtf8());
    }
}

// Under a file-size limit that only the middle record's file exceeds, the
// others are written, the middle one is named in the report and its old copy
// stays as it was.
void tst_DataSet::bulkSaveCutShort()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath(QStringLiteral("F"));
    QVERIFY(QDir().mkpath(folder));
    const QString oldFirst = QDir(folder).filePath(QStringLiteral("Cable-1.jvd"));
    const QString oldSecond = QDir(folder).filePath(QStringLiteral("Cable-2.jvd"));
    // The first and second names are taken, so one save covers both fates of an old copy: the
    // first is replaced and the second survives a failed write. The third name is free.
    QVERIFY(writeBytes(oldFirst, "old first"));
    QVERIFY(writeBytes(oldSecond, "old second"));

    JV_MainWindow window;
    jvDataSet *set = window.getDataSet();
    // Records from files keep their own titles, so one long title makes one
    // large file.
    const QStringList titles = {QStringLiteral("first"), QString(3000, QLatin1Char('t')),
                                QStringLiteral("third")};
    // The input files go to the root and not to F, so they stay out of the folder listing checked
    // at the end. They are also written before the size limit applies.
    for (int i = 0; i < titles.size(); ++i)
        set->openPath(fixtures::writeRecordFile(root.path(), QStringLiteral("in%1.jvd").arg(i),
                                                fixtures::flat(quint16(10000 * (i + 1))),
                                                titles.at(i)));
    QCOMPARE(set->records().size(), 3);
    // Set after the files are opened, because opening a file puts that file's title into the
    // window. It decides the file names, while the contents keep the records' own titles.
    titleLine(&window)->setText(QStringLiteral("Cable"));
    // Worked out before the limit applies, both to choose the limit and to know the exact bytes
    // the files should end up with.
    QList<QByteArray> expected;
    for (const jv_data *record : set->records())
        expected.append(jvdfile::fileBytes(record->recordText(), record->currentTitle()));
    // The limit is the larger of the two small files plus 16 bytes. The middle title has 3000
    // characters against 5 in the others, so its file is far above the limit; the check below
    // confirms it.
    const rlim_t limit = rlim_t(qMax(expected.at(0).size(), expected.at(2).size()) + 16);
    QVERIFY2(rlim_t(expected.at(1).size()) > limit, "the middle file must exceed the limit");

    ModalCatcher catcher([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            dialog->setDirectory(folder);
            static_cast<QDialog *>(dialog)->accept();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            // Replace the old files when asked; take note of the report.
            const QList<QAbstractButton *> buttons = box->buttons();
            // The question and the report are both message boxes and are told apart by the Replace
            // button. It is clicked where present; the report has none and is simply accepted.
            for (QAbstractButton *button : buttons) {
                if (button->text() == QLatin1String("Replace")) {
                    button->click();
                    return;
                }
            }
            box->accept();
        }
    });
    {
        // The block keeps the limit to the save alone. It ends before the files are read back and
        // before any other test runs.
        FileSizeLimit sizeLimit(limit);
        QVERIFY2(sizeLimit.isActive(), qPrintable(sizeLimit.errorString()));
        set->bulkSave();
    }

    // The first text is the question about the two old files and the second is the report, so
    // index 1 picks the report.
    QCOMPARE(catcher.texts.size(), 2);
    const QString report = catcher.texts.at(1);
    QVERIFY2(report.contains(QDir::toNativeSeparators(oldSecond)),
             qPrintable(QStringLiteral("the report must name Cable-2.jvd: ") + report));
    QVERIFY2(!report.contains(QLatin1String("Cable-1")) && !report.contains(QLatin1String("Cable-3")),
             qPrintable(QStringLiteral("the report names a file that was written: ") + report));
    QCOMPARE(readAll(oldFirst), expected.at(0));
    // The old bytes must still be there after the failed write, so the file may not be emptied or
    // partly overwritten on the way to the failure.
    QCOMPARE(readAll(oldSecond), QByteArray("old second"));
    QCOMPARE(readAll(QDir(folder).filePath(QStringLiteral("Cable-3.jvd"))), expected.at(2));
    // Hidden and system files are listed too, so an unfinished copy of the middle file left in the
    // folder would fail the test.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{"Cable-1.jvd", "Cable-2.jvd", "Cable-3.jvd"}));
}

// Supplies main() with a QApplication, which the widgets in these tests need. The class is
// declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(tst_DataSet)
#include "tst_dataset.moc"
