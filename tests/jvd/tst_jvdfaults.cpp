/*
 * Checks how the jvd commands name cable faults, give their ohms and take the line impedance Z0.
 * Most tests build a synthetic cable with known reflection coefficients, write its trace to a
 * waveform file, call a command function on that file and read back its exit code, text and JSON.
 * Expected values come from the scene, from a second run of a command, or from rows in the
 * matching _data slot. The waveform files go to one folder shared by the whole run, while saved
 * cables go to a configuration folder that init() replaces before each row, so no row sees a cable
 * that another one saved.
 */
#include "commands.h"
#include "commandtable.h"
#include "faultkind.h"
#include "faultwords.h"
#include "guicommands.h"
#include "jvdtesthelpers.h"
#include "recordfixtures.h"
#include "testfiles.h"
#include "traceshape.h"
#include "twoendedcable.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using jvdtest::run;

namespace {

// Looks the command up by its first word, so that a data row can hold any command line as plain
// words. The list must not be empty, since first() is called on it unchecked.
jvdtest::Result runWords(const QStringList &words)
{
    const commandtable::Command *command = commandtable::find(words.first());
    return run(command ? command->run : nullptr, words);
}

/// A quiet lossy cable of Vp 0.66 with discontinuities of these reflection
/// coefficients at these delays in samples.
traceshape::Scene cable(const QVector<QPair<int, double>> &faults)
{
    traceshape::Scene scene;
    scene.skinLoss = 2.2e-3;
    scene.dcLoss = 4e-6;
    scene.noise = 60.0;
    // Turns a delay in samples into the distance a scene expects. A delay of 120 at Vp 0.66
    // becomes 120 * 6 * 0.66 = 475.2. Events are numbered 8 samples later than these delays:
    // infoNote() looks for delay 120 at sample 128, and compareShowsRho() looks for delay 100 at
    // sample 108.
    for (const auto &[delay, gamma] : faults)
        scene.discontinuities.push_back({delay * 6.0 * scene.vp, gamma});
    return scene;
}

/// The scene's trace as a waveform file with this stored fault code.
QString writeScene(const QString &folder, const QString &name, const traceshape::Scene &scene, int faultCode = 3)
{
    const QVector<quint16> samples = cabletest::traceOf(scene);
    fixtures::Record record;
    // The record holds Vp in thousandths, so 0.66 is stored as 660. Rounding matters because a
    // bare cast would drop a product just under a whole number to the one below.
    record.velocity = quint16(std::lround(scene.vp * 1000));
    record.faultCode = faultCode;
    // The lambda captures the vector by value, so the record keeps its samples without depending
    // on the local variable. The copy is cheap because QVector shares its data.
    record.sample = [samples](int k) { return samples[k]; };
    return fixtures::writeRecordFile(folder, name, record, name);
}

// The events of the first file in a --json output, which is an array with one object per file.
// Output that doesn't parse, or has no such entry, gives an empty array instead of a failure here,
// so callers check the exit code or the events themselves.
QJsonArray eventsOf(const jvdtest::Result &r)
{
    return QJsonDocument::fromJson(r.out.toUtf8()).array().at(0).toObject().value(QStringLiteral("events")).toArray();
}

/// The reflection whose onset lies within a sample of `sample`.
QJsonObject eventNear(const QJsonArray &events, int sample)
{
    // The first match wins, and events of another kind are passed over even at the right sample.
    // With no match the result is an empty object, which knownFaults() takes as a fault not found.
    for (const QJsonValue &event : events) {
        if (std::abs(event.toObject().value(QStringLiteral("sample")).toInt() - sample) <= 1
            && event.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("reflection"))
            return event.toObject();
    }
    return QJsonObject();
}

/// The shunt across a line of `z0` that reflects `gamma`.
double shuntOhms(double gamma, double z0)
{
    // A shunt R in parallel with the line that continues behind it reflects gamma = -z0 / (2R +
    // z0), solved here for R. With gamma -0.5 and z0 75 that is 75 * (2 - 1) / 2 = 37.5 ohms, and
    // gamma -1 gives 0. Gamma must be below zero: towards zero the ohms grow without limit, and a
    // positive gamma gives a negative result.
    return z0 * (-1.0 / gamma - 1.0) / 2.0;
}

/// "rho -0.41 ± 0.02" as a reflections line gives it, for the reflection at `sample`.
QString rhoOnLine(const QString &text, int sample)
{
    static const QRegularExpression rho(QStringLiteral("rho -?\\d+\\.\\d\\d \u00b1 \\d+\\.\\d\\d"));
    // The sample is padded to three characters to match the column in the text, and the space
    // after it ends the number. Unlike eventNear() this allows no tolerance, so the caller must
    // pass the sample exactly as printed. A line without a rho, or no such line, gives an empty
    // string.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("reflection  sample %1 ").arg(sample, 3)))
            return rho.match(line).captured(0);
    }
    return QString();
}

// The %1 takes the rejected value as typed, so an empty value shows as '' in the message.
const QString z0Problem = QStringLiteral("jvd: Z0 must be a number of ohms above 0 and at most 10000, such as 50 or 75, not '%1'");

} // namespace

// Qt Test runs initTestCase() once, then init() before every data row of every test. A slot ending
// in _data supplies the rows for the slot it is named after, and the column names there must match
// the QFETCH names.
class tst_JvdFaults : public QObject
{
    Q_OBJECT

private slots:
    void ohmsFigures_data();
    void ohmsFigures();
    void initTestCase();
    void init();
    void knownFaults_data();
    void knownFaults();
    void infoNote_data();
    void infoNote();
    void compareShowsRho();
    void badZ0_data();
    void badZ0();
    void z0FromCable_data();
    void z0FromCable();

private:
    // Shared by all tests and removed with the object. Rows that write the same file name, such as
    // note.jvd, replace the file of the row before.
    QTemporaryDir dir;
    // A pointer because the folder is replaced for each row; letting go of the old QTemporaryDir
    // deletes it with whatever was saved in it.
    std::unique_ptr<QTemporaryDir> config;
};

void tst_JvdFaults::initTestCase()
{
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    guicommands::provide();
}

// Each case keeps its cables in a configuration folder of its own.
void tst_JvdFaults::init()
{
    config = std::make_unique<QTemporaryDir>();
    QVERIFY2(config->isValid(), qPrintable(config->errorString()));
    // Has to be set before a command looks for its cables, which is why it is done here and not in
    // the tests. On Linux this variable decides where per-user configuration lives.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
}

void tst_JvdFaults::knownFaults_data()
{
    // The seed alone picks the scene, and the row name carries it, so a failing cable can be run
    // again by its row.
    QTest::addColumn<quint64>("seed");
    for (quint64 seed = 1; seed <= 10; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

// Lossy cables with faults of known reflection coefficient: each fault found
// is named by the kind of the rho given for it, a short's ohms are the
// shunt that rho and its error make at the Z0 given, and without a Z0 only
// the ohms are missing. How close the rho comes to the truth is the
// finder's own concern (bench_faultsize); the kind and ohms must follow it.
void tst_JvdFaults::knownFaults()
{
    QFETCH(quint64, seed);
    const traceshape::Scene scene = traceshape::faultScene(seed);
    const traceshape::Trace trace = traceshape::render(scene);
    const QString path = writeScene(dir.path(), QStringLiteral("faults%1.jvd").arg(seed), scene);
    const double z0 = 75.0;
    const jvdtest::Result json = run(cmdReflections, {QStringLiteral("reflections"), QStringLiteral("--json"),
                                                      QStringLiteral("--z0"), QStringLiteral("75"), path});
    const jvdtest::Result text = run(cmdReflections, {QStringLiteral("reflections"), QStringLiteral("--z0=75"), path});
    const jvdtest::Result bare = run(cmdReflections, {QStringLiteral("reflections"), QStringLiteral("--json"), path});
    QCOMPARE(json.code, 0);
    QCOMPARE(text.code, 0);
    QCOMPARE(bare.code, 0);
    const QJsonArray events = eventsOf(json);
    const QJsonArray bareEvents = eventsOf(bare);
    // The last loop walks both arrays with one index, so they must be equally long before it
    // starts.
    QCOMPARE(bareEvents.size(), events.size());

    int checked = 0;
    for (const traceshape::TrueReflection &truth : trace.reflections) {
        // Echoes are reflections of reflections, and the commands name no fault for them, so only
        // first-hand reflections are compared with the truth.
        if (truth.echoOf >= 0)
            continue;
        const QJsonObject event = eventNear(events, truth.sample);
        // A fault that was not found is passed over here, because detection is not what this test
        // measures. The count in checked keeps the test from passing when nothing at all was
        // found.
        if (event.isEmpty())
            continue;
        const double rho = event.value(QStringLiteral("rho")).toDouble();
        const double error = event.value(QStringLiteral("rho_error")).toDouble();
        const QString where = QStringLiteral("sample %1, true rho %2, found %3 ± %4")
                                  .arg(truth.sample).arg(truth.gamma).arg(rho).arg(error);
        // The same sign as the truth: a short is never called an open.
        QVERIFY2(rho * truth.gamma > 0.0, qPrintable(where));
        // Classifies the rho as printed, already rounded, so the name in the output has to agree
        // with the number shown beside it.
        const faultkind::Kind kind = faultkind::classify(rho);
        QCOMPARE(event.value(QStringLiteral("fault")).toString(), faultkind::name(kind));
        const QJsonValue ohms = event.value(QStringLiteral("resistance_ohm"));
        const QJsonValue low = event.value(QStringLiteral("resistance_low_ohm"));
        const QJsonValue high = event.value(QStringLiteral("resistance_high_ohm"));
        if (faultkind::isShunt(kind)) {
            QVERIFY2(ohms.isDouble() && low.isDouble(), qPrintable(where));
            // Rho and the ohms are both rounded: three decimals, three significant figures.
            const auto at = [z0](double r) { return shuntOhms(std::max(r, -1.0), z0); };
            // The ohms rise as a negative rho nears zero, so r - 0.001 gives the lower limit and r
            // + 0.001 the upper one. Three significant figures can be off by up to 0.5 percent,
            // hence 0.995 and 1.005, and the 0.01 covers very small values. For rho -0.5 at 75
            // ohms, about 37.15 to 37.85 passes.
            const auto near = [&at](double shown, double r) {
                return shown >= at(r - 0.001) * 0.995 - 0.01 && shown <= at(r + 0.001) * 1.005 + 0.01;
            };
            QVERIFY2(near(ohms.toDouble(), rho), qPrintable(where + QStringLiteral(", %1 Ω").arg(ohms.toDouble())));
            // The stronger reflection, rho - error, belongs to the lower resistance, and rho +
            // error to the higher one.
            QVERIFY2(near(low.toDouble(), rho - error), qPrintable(where + QStringLiteral(", low %1").arg(low.toDouble())));
            // Once the error reaches zero or beyond, no finite shunt bounds the resistance from
            // above. A rho of -0.15 with an error of 0.2 reaches +0.05, so the high figure must be
            // null.
            QCOMPARE(high.isNull(), rho + error >= 0.0);
            QVERIFY2(high.isNull() || near(high.toDouble(), rho + error),
                     qPrintable(where + QStringLiteral(", high %1").arg(high.toDouble())));
            QVERIFY2(text.out.contains(QStringLiteral("  %1  ").arg(faultkind::name(kind))) && text.out.contains(QStringLiteral(" \u03a9")),
                     qPrintable(text.out));
        } else {
            QVERIFY2(ohms.isNull() && low.isNull() && high.isNull(), qPrintable(where));
        }
        ++checked;
    }
    QVERIFY(checked > 0);
    for (int i = 0; i < events.size(); ++i) {
        QJsonObject withZ0 = events[i].toObject();
        QJsonObject without = bareEvents[i].toObject();
        for (const char *key : {"resistance_ohm", "resistance_low_ohm", "resistance_high_ohm"}) {
            // isNull() is false for a missing key, which reads as undefined. The three keys must
            // therefore be present with a null value even when no Z0 is given.
            QVERIFY(without.value(QLatin1String(key)).isNull());
            withZ0.remove(QLatin1String(key));
            without.remove(QLatin1String(key));
        }
        // With the ohms taken out of both, everything else must be equal, so giving a Z0 changes
        // no other field of an event.
        QCOMPARE(without, withZ0);
        // The launch pulse and echoes name no fault.
        const bool named = !withZ0.value(QStringLiteral("fault")).isNull();
        // Event 0 is the launch pulse. It has neither a fault nor a rho, while an echo has a rho
        // but no fault.
        QCOMPARE(named, i > 0 && withZ0.value(QStringLiteral("echo_of")).isNull());
        QCOMPARE(withZ0.value(QStringLiteral("rho")).isNull(), i == 0);
    }
}

void tst_JvdFaults::infoNote_data()
{
    QTest::addColumn<int>("stored");        // the instrument's fault code
    QTest::addColumn<double>("gamma");      // of the one discontinuity, at sample 128
    QTest::addColumn<QString>("kind");      // the trace's first fault, empty for none
    QTest::addColumn<QString>("note");      // empty: no note
    // In the notes %1 stands for the rho and %2 for the sample, both filled in by infoNote() from
    // the JSON. The rows fix which pairs disagree: a resistive short contradicts a stored Short,
    // but a partial open does not contradict a stored Open. Code 3, no fault, and the unknown code
    // 9 give no note whatever the trace shows.
    QTest::newRow("stored Open, a short") << 1 << -0.6 << "short" << "a short (rho %1) at sample %2 where the instrument stored Open";
    QTest::newRow("stored Short, a short") << 2 << -0.6 << "short" << "";
    QTest::newRow("stored Short, a resistive short") << 2 << -0.15 << "resistive short"
                                                     << "a resistive short (rho %1) at sample %2 where the instrument stored Short";
    QTest::newRow("stored Resistive Short, an open") << 4 << 1.0 << "open"
                                                     << "an open (rho %1) at sample %2 where the instrument stored Resistive Short";
    QTest::newRow("stored Dead Short, an open") << 0 << 1.0 << "open"
                                                << "an open (rho %1) at sample %2 where the instrument stored Dead Short";
    QTest::newRow("stored Open, a partial open") << 1 << 0.25 << "partial open" << "";
    QTest::newRow("stored Open, an open") << 1 << 1.0 << "open" << "";
    QTest::newRow("stored no fault, a short") << 3 << -0.6 << "short" << "";
    QTest::newRow("stored no fault, an open") << 3 << 1.0 << "open" << "";
    QTest::newRow("an unknown code, a short") << 9 << -0.6 << "short" << "";
    // A reflection of 0.01 is too small to count as a fault, so there is nothing to set against
    // the stored Short.
    QTest::newRow("stored Short, a splice alone") << 2 << 0.01 << "" << "";
}

// The note says when the trace's own first fault is not of the kind the
// instrument stored, in text and in JSON alike.
void tst_JvdFaults::infoNote()
{
    QFETCH(int, stored);
    QFETCH(double, gamma);
    QFETCH(QString, kind);
    QFETCH(QString, note);
    const QString path = writeScene(dir.path(), QStringLiteral("note.jvd"), cable({{120, gamma}}), stored);
    const jvdtest::Result text = run(cmdInfo, {QStringLiteral("info"), path});
    const jvdtest::Result json = run(cmdInfo, {QStringLiteral("info"), QStringLiteral("--json"), path});
    QCOMPARE(text.code, 0);
    QCOMPARE(json.code, 0);
    const QJsonObject info = QJsonDocument::fromJson(json.out.toUtf8()).array().at(0).toObject();
    const QJsonValue fault = info.value(QStringLiteral("trace_fault"));
    if (kind.isEmpty()) {
        QVERIFY2(fault.isNull(), qPrintable(json.out));
    } else {
        QCOMPARE(fault.toObject().value(QStringLiteral("kind")).toString(), kind);
        // Delay 120 in the scene is sample 128 in the trace, give or take one for the onset.
        QVERIFY(std::abs(fault.toObject().value(QStringLiteral("sample")).toInt() - 128) <= 1);
    }
    // Without a note the text has no such line at all, while the JSON still has the key, set to
    // null.
    if (note.isEmpty()) {
        QVERIFY2(!text.out.contains(QStringLiteral("\nnote:")), qPrintable(text.out));
        QVERIFY(info.value(QStringLiteral("fault_note")).isNull());
        return;
    }
    const QJsonObject found = fault.toObject();
    // The figures come from the command's own JSON and not from the scene, so the note must agree
    // with the rho that was found, shown with two decimals.
    const QString expected = QStringLiteral("the trace shows ")
                             + note.arg(QString::number(found.value(QStringLiteral("rho")).toDouble(), 'f', 2))
                                   .arg(found.value(QStringLiteral("sample")).toInt());
    QCOMPARE(info.value(QStringLiteral("fault_note")).toString(), expected);
    // The pattern runs from the line break before the fault line to the one after the note, so the
    // note must come directly below the fault and end there.
    QVERIFY2(text.out.contains(QStringLiteral("\nfault:     %1\nnote:      %2\n")
                                   .arg(info.value(QStringLiteral("fault")).toString(), expected)),
             qPrintable(text.out));
}

// Each reflection of a comparison gives its rho on either trace, as jvd
// reflections finds it on that trace.
void tst_JvdFaults::compareShowsRho()
{
    // The first fault grows, the one at delay 200 is only in the current trace, and the open end
    // at 300 stays, so both one-sided and two-sided rows can occur.
    const QString baseline = writeScene(dir.path(), QStringLiteral("before.jvd"), cable({{100, -0.4}, {300, 1.0}}));
    const QString current = writeScene(dir.path(), QStringLiteral("after.jvd"), cable({{100, -0.7}, {200, -0.2}, {300, 1.0}}));
    const jvdtest::Result before = run(cmdReflections, {QStringLiteral("reflections"), baseline});
    const jvdtest::Result after = run(cmdReflections, {QStringLiteral("reflections"), current});
    const jvdtest::Result text = run(cmdCompare, {QStringLiteral("compare"), baseline, current});
    const jvdtest::Result json = run(cmdCompare, {QStringLiteral("compare"), QStringLiteral("--json"), baseline, current});
    // A comparison may end with a code other than 0, so this only asks that text and JSON agree
    // and that the code is neither 1 nor 2; badZ0() shows 2 as the code for wrong arguments.
    QVERIFY2(text.code == json.code && json.code != 1 && json.code != 2, qPrintable(text.err));
    const QJsonArray reflections =
        QJsonDocument::fromJson(json.out.toUtf8()).object().value(QStringLiteral("reflections")).toArray();
    const QStringList rows = text.out.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^(unchanged|moved|new|gone|rho changed) +(up|down) +sample ")));
    // Rows and JSON entries are paired by index below, so their number and order must be the same.
    QCOMPARE(rows.size(), reflections.size());
    QVERIFY(reflections.size() >= 2);
    const QJsonArray beforeEvents =
        eventsOf(run(cmdReflections, {QStringLiteral("reflections"), QStringLiteral("--json"), baseline}));
    const QJsonArray afterEvents =
        eventsOf(run(cmdReflections, {QStringLiteral("reflections"), QStringLiteral("--json"), current}));
    for (int i = 0; i < reflections.size(); ++i) {
        const QJsonObject r = reflections[i].toObject();
        QStringList sides;
        if (r.contains(QStringLiteral("baseline_sample"))) {
            const int sample = r.value(QStringLiteral("baseline_sample")).toInt();
            // Cuts off the leading "rho ", because the comparison row writes it once in front of
            // both sides.
            sides << rhoOnLine(before.out, sample).mid(4);
            QCOMPARE(r.value(QStringLiteral("baseline_rho")).toDouble(), eventNear(beforeEvents, sample).value(QStringLiteral("rho")).toDouble());
            QCOMPARE(r.value(QStringLiteral("baseline_rho_error")).toDouble(), eventNear(beforeEvents, sample).value(QStringLiteral("rho_error")).toDouble());
        }
        if (r.contains(QStringLiteral("current_sample"))) {
            const int sample = r.value(QStringLiteral("current_sample")).toInt();
            sides << rhoOnLine(after.out, sample).mid(4);
            QCOMPARE(r.value(QStringLiteral("current_rho")).toDouble(), eventNear(afterEvents, sample).value(QStringLiteral("rho")).toDouble());
        }
        // A reflection on both traces ends in "rho A → B" and one found on a single trace in "rho
        // A". Joining the list covers both, as a single entry gets no arrow.
        QVERIFY2(rows[i].endsWith(QStringLiteral("  rho ") + sides.join(QStringLiteral(" \u2192 "))),
                 qPrintable(rows[i] + QLatin1Char('\n') + before.out + after.out));
    }
    // The short grew from -0.4 to -0.7 at one place: one reflection, on both.
    const QString grown = rows.filter(QStringLiteral("down  sample 108 ")).value(0);
    QVERIFY2(grown.contains(QStringLiteral(" \u2192 ")), qPrintable(text.out));
}

void tst_JvdFaults::badZ0_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("usage");
    // The placeholders stand for paths that badZ0() fills in when the row runs, as the file is
    // written only then.
    const QString file = QStringLiteral("%FILE%");
    const QStringList commands[] = {
        {QStringLiteral("reflections"), file},
        {QStringLiteral("report"), file, QStringLiteral("-o"), QStringLiteral("%OUT%")},
        {QStringLiteral("index"), QStringLiteral("%DIR%")},
        {QStringLiteral("vp"), file, QStringLiteral("--length"), QStringLiteral("135m"), QStringLiteral("--save"), QStringLiteral("C")},
        {QStringLiteral("locate"), file, file, QStringLiteral("--length"), QStringLiteral("800m"), QStringLiteral("--save"), QStringLiteral("C")},
    };
    for (const QStringList &command : commands) {
        const QString usage = QStringLiteral("usage: jvd ") + command.first();
        // Values at the edges of what is accepted: 0 is just outside the range below and 10001
        // above, while 1e3 would be 1000 but is refused for its exponent, and 50,5 for its comma.
        for (const char *value : {"fifty", "0", "-50", "10001", "1e3", "50,5", ""}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 '%2'").arg(command.first(), QLatin1String(value))))
                << (command + QStringList{QStringLiteral("--z0"), QLatin1String(value)}) << z0Problem.arg(QLatin1String(value))
                << usage;
        }
        if (command.first() == QLatin1String("vp") || command.first() == QLatin1String("locate"))
            QTest::newRow(qPrintable(command.first() + QStringLiteral(" without --save")))
                << (command.mid(0, command.size() - 2) + QStringList{QStringLiteral("--z0"), QStringLiteral("50")})
                << "jvd: --z0 is kept with a cable, so it needs --save NAME" << usage;
    }
    QTest::newRow("report from both ends")
        << QStringList{"report", file, "-o", "%OUT%", "--two-ends", file, "--length", "800m", "--z0", "50"}
        << "jvd: --z0 does not go with --two-ends" << "usage: jvd report";
}

// A wrong Z0 stops every command that takes one before it does anything:
// nothing is written, nothing is saved.
void tst_JvdFaults::badZ0()
{
    QFETCH(QStringList, words);
    QFETCH(QString, message);
    QFETCH(QString, usage);
    const QString folder = dir.filePath(QStringLiteral("bad"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = writeScene(folder, QStringLiteral("short.jvd"), cable({{60, -0.5}}), 2);
    // Replaces in every word of the list, so locate gets the same file for both of its arguments.
    words.replaceInStrings(QStringLiteral("%FILE%"), file);
    words.replaceInStrings(QStringLiteral("%OUT%"), dir.filePath(QStringLiteral("page.pdf")));
    words.replaceInStrings(QStringLiteral("%DIR%"), folder);
    const jvdtest::Result r = runWords(words);
    QCOMPARE(r.code, 2);
    // The refusal goes to the error stream alone, as exactly two lines: the message, then the
    // usage of that command.
    QCOMPARE(r.out, QString());
    const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], message);
    QVERIFY2(lines[1].startsWith(usage), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("page.pdf"))));
    // The folder must hold just the trace written above, and the configuration folder nothing,
    // which shows that neither index nor --save left a file behind.
    QCOMPARE(testfiles::entries(folder), QStringList{"short.jvd"});
    QCOMPARE(testfiles::entries(config->path()), QStringList());
}

void tst_JvdFaults::z0FromCable_data()
{
    QTest::addColumn<QString>("how");   // "vp", "locate", or "old store": a store from before Z0 was kept
    QTest::newRow("saved by jvd vp") << "vp";
    QTest::newRow("saved by jvd locate") << "locate";
    QTest::newRow("a store without Z0") << "old store";
}

// A cable saved with its Z0 gives it to --cable as --z0 would, and --z0
// still wins; a cable kept without one gives no ohms, as no --z0 does.
void tst_JvdFaults::z0FromCable()
{
    QFETCH(QString, how);
    const QString name = QStringLiteral("Feeder 9");
    const QString shortFile = writeScene(dir.path(), QStringLiteral("short9.jvd"), cable({{80, -0.5}}), 2);
    jvdtest::Result saved;
    if (how == QLatin1String("vp")) {
        saved = run(cmdVp, {QStringLiteral("vp"), shortFile, QStringLiteral("--length"), QStringLiteral("356m"),
                            QStringLiteral("--save"), name, QStringLiteral("--z0"), QStringLiteral("75")});
    } else if (how == QLatin1String("locate")) {
        const cabletest::Cable ends;
        const QString a = ends.writeFile(0, dir.path(), QStringLiteral("a.jvd"), 660, QStringLiteral("A"));
        const QString b = ends.writeFile(1, dir.path(), QStringLiteral("b.jvd"), 660, QStringLiteral("B"));
        saved = run(cmdLocate, {QStringLiteral("locate"), a, b, QStringLiteral("--length"),
                                QString::number(ends.length()), QStringLiteral("--save"), name,
                                QStringLiteral("--z0=75")});
    } else {
        // Writes the store by hand inside this row's configuration folder. Its one cable has a Vp
        // and a length but no Z0, and no command runs, so saved stays unset and is checked only
        // for the other two rows.
        const QString store = config->filePath(QStringLiteral("ZEV/Jorvel/cables.json"));
        QVERIFY(QDir().mkpath(QFileInfo(store).absolutePath()));
        QVERIFY(testfiles::writeBytes(store, R"({"cables": [{"name": "Feeder 9", "vp": 0.66, "vp_error": 0.01,
            "length_m": 300, "files": ["/site/f9.jvd"], "saved": "2026-03-01T10:00:00Z"}]})"));
    }
    const bool kept = how != QLatin1String("old store");
    if (kept) {
        QCOMPARE(saved.code, 0);
        QVERIFY2(saved.err.endsWith(QStringLiteral(", Z0 75 \u03a9\n")), qPrintable(saved.err));
    }

    const jvdtest::Result listed = run(cmdCables, {QStringLiteral("cables"), QStringLiteral("--json")});
    QCOMPARE(listed.code, 0);
    const QJsonValue z0 = QJsonDocument::fromJson(listed.out.toUtf8()).array().at(0).toObject().value(QStringLiteral("z0_ohm"));
    // A default QJsonValue is null, not undefined, so the listing must carry the z0_ohm key even
    // for a cable without a Z0.
    QCOMPARE(z0, kept ? QJsonValue(75.0) : QJsonValue());
    const jvdtest::Result table = run(cmdCables, {QStringLiteral("cables")});
    const QStringList rows = table.out.split(QLatin1Char('\n'));
    // A header and one cable, each ended by a newline, split into three pieces, the last one
    // empty.
    QCOMPARE(rows.size(), 3);
    const int column = rows[0].indexOf(QStringLiteral("z0"));
    // A column of -1 would mean the header is missing. The value must start right under its
    // heading.
    QVERIFY2(column > 0 && rows[1].mid(column).startsWith(kept ? QStringLiteral("75 \u03a9 ") : QStringLiteral("none ")),
             qPrintable(table.out));

    const QStringList words{QStringLiteral("reflections"), QStringLiteral("--json"), shortFile};
    const QStringList vp{QStringLiteral("--vp"), QStringLiteral("0.66")};
    const jvdtest::Result byCable = run(cmdReflections, words + QStringList{QStringLiteral("--cable"), name});
    const jvdtest::Result byHand = run(cmdReflections, words + vp + (kept ? QStringList{QStringLiteral("--z0"), QStringLiteral("75")} : QStringList()));
    QCOMPARE(byCable.code, 0);
    // Event 0 is the launch pulse, so the short is event 1.
    const QJsonObject fault = eventsOf(byCable).at(1).toObject();
    QCOMPARE(fault.value(QStringLiteral("fault")).toString(), QStringLiteral("short"));
    QCOMPARE(fault.value(QStringLiteral("resistance_ohm")).isDouble(), kept);
    // For the old store neither run has a Z0, so both sides lack ohms and must lack them in the
    // same way.
    QCOMPARE(fault.value(QStringLiteral("resistance_ohm")), eventsOf(byHand).at(1).toObject().value(QStringLiteral("resistance_ohm")));

    // The cable's 75 and the 50 given here lead to different ohms, about 37.5 and 25 for a rho of
    // -0.5, so a cable that overrode --z0 would show up.
    const jvdtest::Result overridden = run(cmdReflections, words + QStringList{QStringLiteral("--cable"), name, QStringLiteral("--z0"), QStringLiteral("50")});
    const jvdtest::Result fifty = run(cmdReflections, words + vp + QStringList{QStringLiteral("--z0"), QStringLiteral("50")});
    QCOMPARE(eventsOf(overridden).at(1).toObject().value(QStringLiteral("resistance_ohm")),
             eventsOf(fifty).at(1).toObject().value(QStringLiteral("resistance_ohm")));
    // Two missing values would also compare equal, so this makes sure that the comparison above
    // was between real numbers.
    QVERIFY(eventsOf(fifty).at(1).toObject().value(QStringLiteral("resistance_ohm")).isDouble());
}

// Ohms to three significant figures at any size, never with an exponent.
void tst_JvdFaults::ohmsFigures_data()
{
    QTest::addColumn<double>("ohms");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0.0 << "0";
    // Below one the text stops at two decimals, so 0.6123 gives 0.61.
    QTest::newRow("below one") << 0.6123 << "0.61";
    QTest::newRow("tens") << 12.345 << "12.3";
    QTest::newRow("hundreds") << 299.6 << "300";
    // Digits past the third are rounded to zeros and kept as places, where printf's %.3g would
    // write 1.23e+03.
    QTest::newRow("thousands") << 1234.0 << "1230";
    QTest::newRow("tens of thousands") << 16234.0 << "16200";
    QTest::newRow("a million") << 1.0e6 << "1000000";
}

void tst_JvdFaults::ohmsFigures()
{
    QFETCH(double, ohms);
    QFETCH(QString, text);
    QCOMPARE(faultwords::ohmsText(ohms), text);
}

// Starts a QCoreApplication, so the tests need no display. The moc file is included below because
// the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(tst_JvdFaults)
#include "tst_jvdfaults.moc"
