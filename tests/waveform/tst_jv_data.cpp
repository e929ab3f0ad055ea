/*
 * Runs one record object on a live QCustomPlot and checks what becomes of its data: the graph, the
 * check box, the menu, the signals and the saved bytes. Fixtures supply a reply or a file, the
 * constructor turns it into a graph of 508 points, and the tests read that graph back. Each test
 * row gets a new plot from init, and cleanup deletes the listed records ahead of it. The mouse
 * tests fix the axes first, so that a press can be placed by pixel. The save tests set up a
 * ModalCatcher before saveData, because a modal dialog blocks that call until something answers
 * it.
 */
#include "colormenu.h"
#include "jv_data.h"
#include "modalcatcher.h"
#include "recordfixtures.h"
#include "testfiles.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

// addColumn and QFETCH carry their values in a QVariant, so an enum used as a test column has to
// be declared as a metatype.
Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::GlobalColor)

using testfiles::readAll;
using testfiles::writeBytes;

namespace {

// Halfway up the 0 to 60000 range that flatRecordOnPlot sets, which leaves room above and below
// the trace for presses up to 60 pixels away.
constexpr double flatValue = 30000.0;

// A level trace, so the distance of a press from it is simply the number of rows between them,
// whatever the column. The cursors and the fault code differ from each other and from zero, so a
// mix-up between fields shows; fault code 1 is read back as Open.
fixtures::Record flatRecord()
{
    fixtures::Record record = fixtures::flat(quint16(flatValue), 660);
    record.cursor1 = 7;
    record.cursor2 = 197;
    record.faultCode = 1;
    return record;
}

// The graph's container keeps its points sorted by key, so the values come out in sample order and
// can be compared index by index with fixtureValues.
QVector<double> traceValues(const jv_data &record)
{
    QVector<double> values;
    for (auto it = record.trace()->data()->constBegin(); it != record.trace()->data()->constEnd(); ++it)
        values.append(it->value);
    return values;
}

QVector<double> traceKeys(const jv_data &record)
{
    QVector<double> keys;
    for (auto it = record.trace()->data()->constBegin(); it != record.trace()->data()->constEnd(); ++it)
        keys.append(it->key);
    return keys;
}

// What the trace should hold: samples 0 to 507 as doubles. The fixture's sample function is called
// afresh for each index, so it must depend on the index alone.
QVector<double> fixtureValues(const fixtures::Record &record)
{
    QVector<double> values;
    for (int k = 0; k < 508; ++k)
        values.append(record.sample(k));
    return values;
}

// Where pressesThatMiss puts its press. OnTrace serves the rows in which the trace itself is
// hidden or has no points.
enum class Place { OnTrace, LeftOfAxisRect, BelowAxisRect };

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template and has to be
// used at global scope.
Q_DECLARE_METATYPE(Place)

class tst_jv_data : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fromReply();
    void fromFile_data();
    void fromFile();
    void unreadableFile_data();
    void unreadableFile();
    void getVelocity_data();
    void getVelocity();
    void resetCursors_data();
    void resetCursors();
    void setColor_data();
    void setColor();
    void hitTest_data();
    void hitTest();
    void pressesThatMiss_data();
    void pressesThatMiss();
    void removeGraph();
    void saveOpenSave();
    void saveAskedForByDialog();
    void saveDialogAddsSuffix_data();
    void saveDialogAddsSuffix();
    void replaceQuestionNamesFinalFile();
    void failedSave_data();
    void failedSave();
    void cancelledSave();

private:
    /// A record from an instrument reply, its trace fitted to the standard
    /// view and the plot laid out, so pixel positions are meaningful.
    jv_data *flatRecordOnPlot();
    QPoint tracePoint(int pixelOffset) const;

    // Made by init and deleted by cleanup around every test row, so no graph, axis range or
    // selection carries over from one row to the next.
    QCustomPlot *plot = nullptr;
    // Records made on the heap, which cleanup deletes even when a check fails and the test
    // function returns early. A record made on the stack must not be added here.
    QList<jv_data *> records;
};

void tst_jv_data::initTestCase()
{
    // QSignalSpy stores the arguments of errorType by value, which needs the type registered;
    // hitTest reads the fault type back from such a spy.
    qRegisterMetaType<JV_FaultTypes>();
}

void tst_jv_data::init()
{
    plot = new QCustomPlot;
    // iSelectItems covers items, not graphs, so QCustomPlot's own click handling leaves the
    // trace's selection alone and hitTest sees what contextMenu did. With iSelectPlottables, the
    // plot's default tolerance of 8 pixels would select the trace in the rows that press 3 pixels
    // away.
    plot->setInteractions(QCP::iRangeZoom | QCP::iSelectItems);
    plot->resize(640, 420);
    plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(plot));
}

void tst_jv_data::cleanup()
{
    // The records go first, because their traces are graphs that the plot owns and deletes. The
    // list is then cleared, so the next row's cleanup does not delete the same records again.
    qDeleteAll(records);
    records.clear();
    delete plot;
    plot = nullptr;
}

// The caller must not delete the result: it is in the records list. The reply and the name are
// locals that end with this call, while the record lives on until cleanup.
jv_data *tst_jv_data::flatRecordOnPlot()
{
    QByteArray reply = fixtures::instrumentReply(flatRecord());
    QString name = QStringLiteral("NV Slot: 3");
    auto *record = new jv_data(&reply, plot, &name);
    records.append(record);
    // Presses reach the record through this connection. A test that builds a record directly,
    // without this helper, has no mouse handling on it.
    connect(plot, &QCustomPlot::mousePress, record, &jv_data::contextMenu);
    // The constructor fits the axes to the trace, and a level trace has no height to fit. Fixed
    // ranges put it in the middle, and the replot lays the axis rectangle out so that coordToPixel
    // gives the positions on screen.
    plot->xAxis->setRange(0, 507);
    plot->yAxis->setRange(0, 60000);
    plot->replot();
    return record;
}

/// A pixel on the trace's column 250, `pixelOffset` rows from the trace,
/// chosen so that the real distance lies in [|offset|, |offset| + 1).
QPoint tst_jv_data::tracePoint(int pixelOffset) const
{
    const int x = qRound(plot->xAxis->coordToPixel(250));
    const double y = plot->yAxis->coordToPixel(flatValue);
    // Rounds away from the trace, never towards it. With y at 200.4, offset 3 gives row 204, a
    // distance of 3.6; rounding to the nearest row would give 203 and 2.6, which is within the
    // distance that still counts as a hit. Offset -2 gives row 198, a distance of 2.4.
    const int row = pixelOffset >= 0 ? int(std::ceil(y)) + pixelOffset
                                     : int(std::floor(y)) + pixelOffset;
    return QPoint(x, row);
}

void tst_jv_data::fromReply()
{
    fixtures::Record fixture;
    // A steady ramp from 20000 to 50420: no two samples are equal, so a shifted or swapped point
    // shows, and the upper part lies above 32767, where a signed 16-bit reading would turn
    // negative.
    fixture.sample = [](int k) { return quint16(20000 + 60 * k); };
    QByteArray reply = fixtures::instrumentReply(fixture);
    // The expected text is built by hand: the first and last byte of the reply are dropped and
    // each space becomes a newline.
    QByteArray expectedText = reply.mid(1, reply.size() - 2);
    expectedText.replace(' ', '\n');
    QString name = QStringLiteral("NV Slot: 12");

    jv_data record(&reply, plot, &name);

    QCOMPARE(record.checkBox()->text(), name);
    QVERIFY(record.checkBox()->isChecked());
    // Numbers past the 1024th stay in the record text untouched.
    QCOMPARE(record.recordText(), expectedText);
    // The constructor works on the caller's array in place: after it, the reply holds the record
    // text and not the bytes that were passed in.
    QCOMPARE(reply, expectedText);
    QVERIFY2(record.recordText().size() > fixtures::recordText(fixture).size(),
             "the fixture reply must carry numbers past the record");
    QCOMPARE(record.currentTitle(), QString());

    QCOMPARE(plot->graphCount(), 1);
    QCOMPARE(plot->graph(0), record.trace());
    QCOMPARE(record.trace()->data()->size(), 508);
    QVector<double> keys;
    for (int k = 0; k < 508; ++k)
        keys.append(k);
    QCOMPARE(traceKeys(record), keys);
    QCOMPARE(traceValues(record), fixtureValues(fixture));

    const QPen pen = record.trace()->pen();
    QCOMPARE(pen.color(), QColor(Qt::white));
    QCOMPARE(pen.widthF(), 1.0);
    QCOMPARE(pen.style(), Qt::SolidLine);
    QCOMPARE(record.penColor(), QColor(Qt::white));
    QVERIFY(record.trace()->antialiased());
    QVERIFY(!record.isSelected());

    // The axes are fitted to this trace alone.
    QCOMPARE(plot->xAxis->range().lower, 0.0);
    // The ranges end exactly on the first and last key and on the lowest and highest value, with
    // no margin: 0 to 507 across and 20000 to 50420 up.
    QCOMPARE(plot->xAxis->range().upper, 507.0);
    QCOMPARE(plot->yAxis->range().lower, 20000.0);
    QCOMPARE(plot->yAxis->range().upper, 20000.0 + 60 * 507);
}

void tst_jv_data::fromFile_data()
{
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<QString>("fileName");

    // The box shows the file name without its folder. The relative row has no slash to cut at, so
    // the whole name must come through.
    QTest::newRow("absolute path") << true << QStringLiteral("feeder 7.jvd");
    QTest::newRow("relative path, no slash") << false << QStringLiteral("plain.jvd");
    QTest::newRow("name without extension") << true << QStringLiteral("wave");
}

void tst_jv_data::fromFile()
{
    QFETCH(bool, absolute);
    QFETCH(QString, fileName);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString previous = QDir::currentPath();
    // Makes the temporary folder current, so that the bare name in the relative row finds the
    // file.
    QVERIFY(QDir::setCurrent(dir.path()));
    const fixtures::Record fixture = flatRecord();
    const QByteArray text = fixtures::recordText(fixture);
    QVERIFY(writeBytes(dir.filePath(fileName), text + "\n<Title>Feeder \u00c5"));

    QFile file(absolute ? dir.filePath(fileName) : fileName);
    jv_data record(&file, plot);
    // Put back right after the constructor has read the file and before the checks: a failed check
    // returns at once, and later tests would then start in a folder that QTemporaryDir has
    // removed.
    QDir::setCurrent(previous);

    QVERIFY(record.fileLoad().error == jvdfile::LoadError::None);
    QCOMPARE(record.checkBox()->text(), fileName);
    QVERIFY(record.checkBox()->isChecked());
    QCOMPARE(record.currentTitle(), QStringLiteral("Feeder \u00c5"));
    // The newline in front of the title mark stays with the record text, so a record read from a
    // file is one byte longer than the text written. saveOpenSave relies on the same rule.
    QCOMPARE(record.recordText(), text + '\n');
    QCOMPARE(record.trace()->data()->size(), 508);
    QCOMPARE(traceValues(record), fixtureValues(fixture));
    QCOMPARE(int(record.getVelocity()), 660);
    QCOMPARE(int(record.storedCursor1()), 7);
    QCOMPARE(int(record.storedCursor2()), 197);
    QCOMPARE(int(record.storedFaultType()), int(Open));
    QCOMPARE(record.penColor(), QColor(Qt::white));
    QCOMPARE(record.trace()->pen().widthF(), 1.0);

    // The box drives the trace's visibility.
    record.checkBox()->click();
    QVERIFY(!record.trace()->visible());
    record.checkBox()->click();
    QVERIFY(record.trace()->visible());
}

void tst_jv_data::unreadableFile_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("boxText");

    QTest::newRow("missing file") << QStringLiteral("gone.jvd") << QStringLiteral("gone.jvd");
    QTest::newRow("folder") << QStringLiteral("folder.jvd") << QStringLiteral("folder.jvd");
    QTest::newRow("missing folder") << QStringLiteral("none/x.jvd") << QStringLiteral("x.jvd");
}

void tst_jv_data::unreadableFile()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, boxText);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    // A folder with the name of a data file: the path exists, but it cannot be opened as a file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.jvd")));

    QFile file(dir.filePath(relativePath));
    jv_data record(&file, plot);

    QVERIFY2(record.fileLoad().error == jvdfile::LoadError::CannotRead,
             "an unopenable file must be reported");
    QVERIFY2(!record.fileLoad().reason.isEmpty(), "with the reason it could not be read");
    QCOMPARE(record.checkBox()->text(), boxText);
    // It reads like an empty file.
    QCOMPARE(record.recordText(), QByteArray());
    QCOMPARE(record.currentTitle(), QString());
    QCOMPARE(int(record.getVelocity()), 0);
    // With no numbers to read, the cursors come out as -3 and not 0, while velocity and fault type
    // take their zero values.
    QCOMPARE(int(record.storedCursor1()), -3);
    QCOMPARE(int(record.storedCursor2()), -3);
    QCOMPARE(int(record.storedFaultType()), int(DeadShort));
    // The trace still has its full 508 points, all at zero, so code that walks the samples needs
    // no special case for a file that failed to load.
    QCOMPARE(traceValues(record), QVector<double>(508, 0.0));
}

void tst_jv_data::getVelocity_data()
{
    QTest::addColumn<int>("velocity");

    // The last rows aim at how the two bytes are joined: 255 fills the low byte alone, and 65535
    // fills both. Read as signed 16-bit, 65535 would come back as -1.
    QTest::newRow("0.55") << 550;
    QTest::newRow("0.66") << 660;
    QTest::newRow("low byte 255") << 255;
    QTest::newRow("high byte 255, unsigned") << 65535;
    QTest::newRow("zero") << 0;
}

void tst_jv_data::getVelocity()
{
    QFETCH(int, velocity);

    fixtures::Record fixture;
    fixture.velocity = quint16(velocity);
    QByteArray reply = fixtures::instrumentReply(fixture);
    QString name = QStringLiteral("V Slot: 1");
    jv_data record(&reply, plot, &name);
    QCOMPARE(int(record.getVelocity()), velocity);
}

void tst_jv_data::resetCursors_data()
{
    QTest::addColumn<int>("cursor1");
    QTest::addColumn<int>("cursor2");

    // Positions are passed on as stored, neither limited to the trace's keys 0 to 507 nor put in
    // order: -3 lies before the first sample, 32764 far past the last, and the pair 50 and 20
    // stays as it is.
    QTest::newRow("ordinary") << 10 << 100;
    QTest::newRow("cursor 1 before the trace") << -3 << 197;
    QTest::newRow("largest stored positions") << 124 << 32764;
    QTest::newRow("cursor 2 left of cursor 1") << 50 << 20;
}

void tst_jv_data::resetCursors()
{
    QFETCH(int, cursor1);
    QFETCH(int, cursor2);

    fixtures::Record fixture;
    fixture.cursor1 = cursor1;
    fixture.cursor2 = cursor2;
    QByteArray reply = fixtures::instrumentReply(fixture);
    QString name = QStringLiteral("V Slot: 2");
    jv_data record(&reply, plot, &name);

    // The record only announces its cursors: resetCursors must emit setCursors once, with cursor 1
    // as the first argument and cursor 2 as the second.
    QSignalSpy spy(&record, &jv_data::setCursors);
    QVERIFY(spy.isValid());
    record.resetCursors();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toDouble(), double(cursor1));
    QCOMPARE(spy.at(0).at(1).toDouble(), double(cursor2));
}

void tst_jv_data::setColor_data()
{
    QTest::addColumn<Qt::GlobalColor>("color");

    QTest::newRow("blue") << Qt::blue;
    QTest::newRow("red") << Qt::red;
    QTest::newRow("black") << Qt::black;
}

void tst_jv_data::setColor()
{
    QFETCH(Qt::GlobalColor, color);

    jv_data *record = flatRecordOnPlot();
    // Taken before the change, because the disabled colour is checked against what it was and not
    // against a fixed value.
    const QPalette before = record->checkBox()->palette();

    record->setColor(color);

    const QPen pen = record->trace()->pen();
    QCOMPARE(pen.color(), QColor(color));
    QCOMPARE(pen.widthF(), 1.0);
    QCOMPARE(pen.style(), Qt::SolidLine);
    QCOMPARE(record->penColor(), QColor(color));
    // A selected trace keeps its colour and is told apart by width alone, 2 against 1, so setColor
    // has to update the selection pen along with the normal one.
    const QPen selectedPen = record->trace()->selectionDecorator()->pen();
    QCOMPARE(selectedPen.color(), QColor(color));
    QCOMPARE(selectedPen.widthF(), 2.0);
    QCOMPARE(selectedPen.style(), Qt::SolidLine);

    const QPalette after = record->checkBox()->palette();
    // Also inactive: the window is printed while the print dialog is active.
    QCOMPARE(after.color(QPalette::Active, QPalette::WindowText), QColor(color));
    QCOMPARE(after.color(QPalette::Inactive, QPalette::WindowText), QColor(color));
    QCOMPARE(after.color(QPalette::Disabled, QPalette::WindowText),
             before.color(QPalette::Disabled, QPalette::WindowText));
}

void tst_jv_data::hitTest_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("startSelected");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("menuShown");

    // Positive offsets lie below the trace, as pixel rows grow downwards. The limit runs between 2
    // and 3 on both sides: offset 2 means a distance from 2 up to 3 and hits, offset 3 means 3 up
    // to 4 and misses. A middle press on the trace changes nothing, but one that misses still
    // deselects.
    QTest::newRow("left on the trace") << Qt::LeftButton << 0 << false << true << false;
    QTest::newRow("left 2 px below") << Qt::LeftButton << 2 << false << true << false;
    QTest::newRow("left 2 px above") << Qt::LeftButton << -2 << false << true << false;
    QTest::newRow("left 3 px below deselects") << Qt::LeftButton << 3 << true << false << false;
    QTest::newRow("left 3 px above deselects") << Qt::LeftButton << -3 << true << false << false;
    QTest::newRow("left far away deselects") << Qt::LeftButton << 60 << true << false << false;
    QTest::newRow("left far away, unselected") << Qt::LeftButton << 60 << false << false << false;
    QTest::newRow("right on the trace") << Qt::RightButton << 0 << false << true << true;
    QTest::newRow("right 2 px above") << Qt::RightButton << -2 << false << true << true;
    QTest::newRow("right 3 px below deselects") << Qt::RightButton << 3 << true << false << false;
    QTest::newRow("middle on the trace keeps unselected") << Qt::MiddleButton << 0 << false << false << false;
    QTest::newRow("middle on the trace keeps selected") << Qt::MiddleButton << 0 << true << true << false;
    QTest::newRow("middle 3 px away deselects") << Qt::MiddleButton << 3 << true << false << false;
}

void tst_jv_data::hitTest()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, offset);
    QFETCH(bool, startSelected);
    QFETCH(bool, selected);
    QFETCH(bool, menuShown);

    jv_data *record = flatRecordOnPlot();
    record->setTitle(QStringLiteral("Feeder 7"));
    if (startSelected)
        record->trace()->setSelection(QCPDataSelection(record->trace()->data()->dataRange()));
    QCOMPARE(record->isSelected(), startSelected);

    const QPoint pos = tracePoint(offset);
    // Checks the placement with the graph's own distance, so that a wrong layout fails here and is
    // not mistaken for a wrong hit test.
    const double distance = record->trace()->selectTest(pos, false);
    QVERIFY2(distance >= std::abs(offset) && distance < std::abs(offset) + 1,
             qPrintable(QStringLiteral("the press lies %1 px from the trace").arg(distance)));

    QSignalSpy titleSpy(record, &jv_data::newTitle);
    QSignalSpy errorSpy(record, &jv_data::errorType);
    QSignalSpy cursorSpy(record, &jv_data::setCursors);
    QVERIFY(titleSpy.isValid() && errorSpy.isValid() && cursorSpy.isValid());
    QStringList order;
    // Declared after the list, so it is destroyed first and takes both connections with it. The
    // record lives until cleanup and must not be left with a lambda that writes to a list that is
    // gone.
    QObject context;
    connect(record, &jv_data::newTitle, &context, [&order](const QString &) { order << "newTitle"; });
    connect(record, &jv_data::errorType, &context, [&order](JV_FaultTypes) { order << "errorType"; });

    QTest::mouseClick(plot, button, Qt::NoModifier, pos);

    QVERIFY2(record->isSelected() == selected,
             qPrintable(QStringLiteral("selected is %1").arg(record->isSelected())));
    QMenu *menu = record->menu()->popupMenu();
    QVERIFY2(menu->isVisible() == menuShown,
             qPrintable(QStringLiteral("menu visible is %1").arg(menu->isVisible())));
    if (menuShown) {
        // The menu opens with its corner at the press, and mouseClick has already returned while
        // it is still up, so it has to be closed here before the test goes on.
        QCOMPARE(menu->geometry().topLeft(), plot->mapToGlobal(pos));
        menu->close();
    }

    // A left or right press that selects the trace shows its fault type;
    // only a left one takes its title into the title line.
    const bool hit = (button == Qt::LeftButton || button == Qt::RightButton) && selected;
    // In the row where a middle press keeps the trace selected, selected is true but hit is false,
    // so the list must stay empty. A left hit must give newTitle and then errorType, in that
    // order.
    QStringList expected;
    if (hit && button == Qt::LeftButton)
        expected << "newTitle";
    if (hit)
        expected << "errorType";
    QCOMPARE(order, expected);
    if (hit)
        QCOMPARE(int(errorSpy.at(0).at(0).value<JV_FaultTypes>()), int(Open));
    if (hit && button == Qt::LeftButton)
        QCOMPARE(titleSpy.at(0).at(0).toString(), QStringLiteral("Feeder 7"));
    // Selecting a trace leaves the cursors alone, although this record has stored positions, 7 and
    // 197.
    QCOMPARE(cursorSpy.count(), 0);
}

void tst_jv_data::pressesThatMiss_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Place>("place");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("emptied");

    QTest::newRow("left of the axis rectangle, left button")
        << Qt::LeftButton << Place::LeftOfAxisRect << false << false;
    QTest::newRow("left of the axis rectangle, right button")
        << Qt::RightButton << Place::LeftOfAxisRect << false << false;
    QTest::newRow("below the axis rectangle, left button")
        << Qt::LeftButton << Place::BelowAxisRect << false << false;
    QTest::newRow("hidden trace, left button") << Qt::LeftButton << Place::OnTrace << true << false;
    QTest::newRow("hidden trace, right button") << Qt::RightButton << Place::OnTrace << true << false;
    QTest::newRow("trace without data, left button")
        << Qt::LeftButton << Place::OnTrace << false << true;
    QTest::newRow("trace without data, right button")
        << Qt::RightButton << Place::OnTrace << false << true;
}

// For a point outside the axis rectangle, or a graph without data, selectTest returns -1. That is
// below any pixel limit, so a handler that only asks whether the distance is small would take
// these presses for hits. The hidden rows press exactly where the trace would be drawn.
void tst_jv_data::pressesThatMiss()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Place, place);
    QFETCH(bool, hidden);
    QFETCH(bool, emptied);

    jv_data *record = flatRecordOnPlot();
    QPoint pos = tracePoint(0);
    const QRect rect = plot->axisRect()->rect();
    // Only one coordinate moves, so the press stays level with the trace, or in its column, and
    // misses by nothing but lying outside the rectangle.
    if (place == Place::LeftOfAxisRect)
        pos.setX(rect.left() - 8);
    else if (place == Place::BelowAxisRect)
        pos.setY(rect.bottom() + 8);
    QVERIFY2(rect.contains(pos) == (place == Place::OnTrace), "press placed wrongly");

    // Where there are points, the trace starts selected, so finding it unselected at the end is
    // not merely its initial state. An emptied trace has nothing to select.
    if (!emptied)
        record->trace()->setSelection(QCPDataSelection(record->trace()->data()->dataRange()));
    if (hidden) {
        record->checkBox()->click();
        QVERIFY2(!record->trace()->visible(), "clearing the box must hide the trace");
    }
    if (emptied) {
        record->trace()->data()->clear();
        plot->replot();
    }

    QSignalSpy titleSpy(record, &jv_data::newTitle);
    QSignalSpy errorSpy(record, &jv_data::errorType);
    QVERIFY(titleSpy.isValid() && errorSpy.isValid());

    QTest::mouseClick(plot, button, Qt::NoModifier, pos);

    QVERIFY2(!record->isSelected(), "a miss must leave the trace unselected");
    QVERIFY2(!record->menu()->popupMenu()->isVisible(), "a miss must not open the menu");
    record->menu()->popupMenu()->close();
    QCOMPARE(titleSpy.count(), 0);
    QCOMPARE(errorSpy.count(), 0);
}

void tst_jv_data::removeGraph()
{
    jv_data *record = flatRecordOnPlot();
    QByteArray reply = fixtures::instrumentReply(fixtures::Record());
    QString name = QStringLiteral("NV Slot: 4");
    auto *other = new jv_data(&reply, plot, &name);
    records.append(other);
    QCOMPARE(plot->graphCount(), 2);
    // A QPointer turns null when its object is deleted, which lets the test see the deletion
    // without touching a dangling pointer.
    const QPointer<QCPGraph> graph = record->trace();

    QSignalSpy spy(record, &jv_data::dataRemoved);
    QVERIFY(spy.isValid());
    record->removeGraph();

    QVERIFY2(graph.isNull(), "the plot must delete the removed graph");
    QCOMPARE(plot->graphCount(), 1);
    // The second record's graph moves from index 1 to index 0, so a graph index is no lasting
    // handle to a record.
    QCOMPARE(plot->graph(0), other->trace());
    QCOMPARE(spy.count(), 1);
    // The signal hands over the record itself. It is still in the records list, so a receiver
    // added to this test must not delete it.
    QCOMPARE(spy.at(0).at(0).value<jv_data *>(), record);
}

void tst_jv_data::saveOpenSave()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString first = dir.filePath(QStringLiteral("first.jvd"));
    const QString second = dir.filePath(QStringLiteral("second.jvd"));
    // Holds letters outside ASCII and more than 200 characters, so a lossy encoding or a short
    // title limit would change the bytes.
    const QString title = QStringLiteral("Stra\u00dfe 7 \u03a9 ") + QString(200, QLatin1Char('x'));

    fixtures::Record fixture;
    fixture.faultCode = 4;
    // Falls from 65535 to 9258, so it stays within 16 bits for all 508 samples.
    fixture.sample = [](int k) { return quint16(65535 - 111 * k); };
    QByteArray reply = fixtures::instrumentReply(fixture);
    QString name = QStringLiteral("NV Slot: 9");
    jv_data retrieved(&reply, plot, &name);
    retrieved.setTitle(title);
    {
        // A save that works must open no dialog. The block ends the catcher's life before the
        // second record is opened.
        ModalCatcher catcher;
        retrieved.saveData(first);
        QCOMPARE(catcher.seen(), 0);
    }
    const QByteArray firstBytes = readAll(first);
    QCOMPARE(firstBytes, retrieved.recordText() + "\n<Title>" + title.toUtf8());

    QFile file(first);
    jv_data opened(&file, plot);
    QVERIFY(opened.fileLoad().error == jvdfile::LoadError::None);
    QCOMPARE(opened.currentTitle(), title);
    QCOMPARE(opened.recordText(), retrieved.recordText() + '\n');
    opened.saveData(second);

    // The opened record's text already ends in the newline that stood before the title mark, and
    // saving writes another one. The second file therefore equals the first with one newline added
    // right after the original record text.
    QByteArray expected = firstBytes;
    expected.insert(retrieved.recordText().size(), '\n');
    QCOMPARE(readAll(second), expected);
    QCOMPARE(traceValues(opened), traceValues(retrieved));
    QCOMPARE(opened.getVelocity(), retrieved.getVelocity());
    QCOMPARE(opened.storedCursor1(), retrieved.storedCursor1());
    QCOMPARE(opened.storedCursor2(), retrieved.storedCursor2());
    QCOMPARE(int(opened.storedFaultType()), int(ResistiveShort));
}

void tst_jv_data::saveAskedForByDialog()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("asked.jvd"));
    jv_data *record = flatRecordOnPlot();
    record->setTitle(QStringLiteral("Asked"));

    QString caption;
    QStringList filters;
    QWidget *parent = nullptr;
    // The handler runs inside saveData, while the dialog is open, and copies out what is checked
    // later. A modal of another kind is closed, since saveData could not return with it open.
    ModalCatcher catcher([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        caption = dialog->windowTitle();
        filters = dialog->nameFilters();
        parent = dialog->parentWidget();
        chooseInFileDialog(dialog, path);
    });
    record->saveData();

    QCOMPARE(catcher.seen(), 1);
    QCOMPARE(caption, QStringLiteral("Save Jorvel Data"));
    QCOMPARE(filters, QStringList{QStringLiteral("Jorvel File(*.jvd)")});
    QCOMPARE(parent, static_cast<QWidget *>(plot));
    QCOMPARE(readAll(path), record->recordText() + "\n<Title>Asked");
}

void tst_jv_data::saveDialogAddsSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");

    // The suffix is added only to a name that has none: openA becomes openA.jvd, while cable.txt
    // is kept as typed.
    QTest::newRow("no suffix typed") << QStringLiteral("openA") << QStringLiteral("openA.jvd");
    QTest::newRow("suffix typed") << QStringLiteral("openB.jvd") << QStringLiteral("openB.jvd");
    QTest::newRow("another suffix typed") << QStringLiteral("cable.txt") << QStringLiteral("cable.txt");
}

// The name is typed into the dialog's name field, as a user would.
void tst_jv_data::saveDialogAddsSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    jv_data *record = flatRecordOnPlot();
    record->setTitle(QStringLiteral("Typed"));

    ModalCatcher catcher([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        // The typed names carry no folder, so the dialog has to stand in the temporary one before
        // it is accepted.
        dialog->setDirectory(dir.path());
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->clear();
        QTest::keyClicks(name, typed);
        // QFileDialog's own accept is protected. Called through QDialog it is public and, being
        // virtual, still runs the file dialog's version, which completes the name.
        static_cast<QDialog *>(dialog)->accept();
    });
    record->saveData();

    QCOMPARE(catcher.seen(), 1);
    // Hidden entries are listed too, so a leftover temporary file, or a second file under the name
    // as typed, would fail this.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{written});
    QCOMPARE(readAll(dir.filePath(written)), record->recordText() + "\n<Title>Typed");
}

// The dialog asks about replacing the file the suffix leads to, and a No
// keeps it.
void tst_jv_data::replaceQuestionNamesFinalFile()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString existing = dir.filePath(QStringLiteral("openA.jvd"));
    const QByteArray oldBytes("1\n2\n\n<Title>old");
    QVERIFY(writeBytes(existing, oldBytes));
    jv_data *record = flatRecordOnPlot();

    QString question;
    // Counts file dialogs alone, whereas the catcher's own count includes the question box.
    int dialogsSeen = 0;
    ModalCatcher catcher([&](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            question = box->text();
            box->button(QMessageBox::No)->click();
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        // Back in the dialog after the answer: give up.
        if (++dialogsSeen > 1) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(dir.path());
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->clear();
        QTest::keyClicks(name, QStringLiteral("openA"));
        // Accepted from the event loop: the question it raises is a modal of
        // its own, which the catcher can only see once this handler returns.
        QMetaObject::invokeMethod(
            dialog, [dialog] { static_cast<QDialog *>(dialog)->accept(); }, Qt::QueuedConnection);
    });
    record->saveData();

    // Three modals in turn: the file dialog, the question about openA.jvd, and the file dialog
    // again after the No, which the handler then rejects.
    QCOMPARE(catcher.seen(), 3);
    QVERIFY2(question.contains(QLatin1String("openA.jvd")),
             qPrintable(QStringLiteral("the question must name openA.jvd: ") + question));
    QCOMPARE(readAll(existing), oldBytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"openA.jvd"});
}

void tst_jv_data::failedSave_data()
{
    QTest::addColumn<QString>("relativePath");

    // Root may write anywhere, so the failures come from the path itself.
    QTest::newRow("folder does not exist") << QStringLiteral("missing/wave.jvd");
    // The parent in this path is an ordinary file, so no folder can be made or entered there,
    // whatever rights the user has.
    QTest::newRow("parent is the old file") << QStringLiteral("old.jvd/wave.jvd");
}

void tst_jv_data::failedSave()
{
    QFETCH(QString, relativePath);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString oldPath = dir.filePath(QStringLiteral("old.jvd"));
    const QByteArray oldBytes("1\n2\n\n<Title>old");
    QVERIFY(writeBytes(oldPath, oldBytes));
    const QString path = dir.filePath(relativePath);
    jv_data *record = flatRecordOnPlot();

    ModalCatcher catcher;
    // With a path given, no file dialog comes up, so the one modal counted below is the message
    // about the failure.
    record->saveData(path);

    QCOMPARE(catcher.seen(), 1);
    QCOMPARE(catcher.texts.size(), 1);
    QVERIFY2(catcher.texts.at(0).contains(QDir::toNativeSeparators(path)),
             qPrintable(QStringLiteral("message \"%1\" does not name %2")
                            .arg(catcher.texts.at(0), path)));
    // The text must run more than two characters beyond the path it names, so a message made of
    // the path alone, even in quotes, does not pass.
    QVERIFY2(catcher.texts.at(0).size() > QDir::toNativeSeparators(path).size() + 2,
             qPrintable(QStringLiteral("message \"%1\" gives no reason").arg(catcher.texts.at(0))));
    QVERIFY2(catcher.hadParent.at(0), "the message box must belong to a window");
    QCOMPARE(catcher.windowTitles.at(0), QString());
    // The failed save must leave no trace: the old file keeps its bytes, and the folder gains
    // neither the missing subfolder nor a temporary file.
    QCOMPARE(readAll(oldPath), oldBytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"old.jvd"});
}

void tst_jv_data::cancelledSave()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString previous = QDir::currentPath();
    // A file written under an empty or relative name would land in the current folder. Making that
    // the empty temporary folder lets the listing at the end catch it.
    QVERIFY(QDir::setCurrent(dir.path()));
    jv_data *record = flatRecordOnPlot();

    {
        ModalCatcher catcher;
        // An empty path counts as a cancelled save: no dialog, no message and no file. It differs
        // from the call without an argument below, which asks for a name.
        record->saveData(QString());
        QCOMPARE(catcher.seen(), 0);
    }
    {
        // The dialog cancelled through the real save slot.
        ModalCatcher catcher([](QWidget *modal) { modal->close(); });
        record->saveData();
        QCOMPARE(catcher.seen(), 1);
    }
    // Restored before the temporary folder is removed at the end of the function, so the process
    // is not left in a folder that no longer exists.
    QDir::setCurrent(previous);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// The full QTEST_MAIN is needed here, since the plot, the check boxes and the dialogs are widgets
// and require a QApplication.
QTEST_MAIN(tst_jv_data)
#include "tst_jv_data.moc"
