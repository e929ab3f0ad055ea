#include "faultkind.h"
#include "jvdfile.h"
#include "measurement.h"
#include "recordcodec.h"
#include "reflections.h"
#include "rng.h"
#include "samplefiles.h"
#include "traceshape.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

using reflections::Event;
using reflections::Polarity;

namespace {

constexpr int recordLength = traceshape::kRecordSamples;
constexpr int launchSample = traceshape::kLaunchSample;

/// A reflection to put into a synthetic trace. Like a pulse on a real cable it
/// comes back weaker and smeared the further it travelled.
struct Echo
{
    int start;          ///< first sample it moves
    double amplitude;   ///< before the cable's loss; negative for a short
    double metres;      ///< how far it travelled, for loss and smearing
};

struct TraceShape
{
    double noise = 110.0;
    quint64 seed = 1;
    bool launch = true;
    QVector<Echo> echoes;
};

/// The trace without noise: a wandering baseline, the launch pulse with its
/// ringing, and the echoes.
QVector<double> cleanTrace(const TraceShape &shape)
{
    std::vector<double> y(recordLength);
    for (int k = 0; k < recordLength; ++k)
        y[size_t(k)] = 29800.0 + 150.0 * std::sin(0.9 + k / 47.0);
    if (shape.launch)
        traceshape::addLaunch(y, launchSample);
    for (const Echo &echo : shape.echoes) {
        traceshape::addPulse(y, echo.start, echo.amplitude * traceshape::attenuation(echo.metres),
                             traceshape::riseAfter(echo.metres), traceshape::decayAfter(echo.metres));
    }
    return QVector<double>(y.begin(), y.end());
}

QVector<quint16> trace(const TraceShape &shape)
{
    traceshape::Rng noise(shape.seed);
    const QVector<double> clean = cleanTrace(shape);
    QVector<quint16> samples(recordLength);
    for (int k = 0; k < recordLength; ++k)
        samples[k] = quint16(std::clamp(std::round(clean[k] + shape.noise * noise.gauss()), 0.0, 65535.0));
    return samples;
}

/// The size an echo must be given: its own highest sample against the launch
/// pulse's, both without noise.
double expectedSize(const Echo &echo)
{
    double echoPeak = 0.0;
    double launchPeak = 0.0;
    for (int k = 0; k < recordLength; ++k) {
        echoPeak = std::max(echoPeak, std::abs(echo.amplitude) * traceshape::attenuation(echo.metres)
                                          * traceshape::pulse(k - echo.start, traceshape::riseAfter(echo.metres),
                                                              traceshape::decayAfter(echo.metres)));
        launchPeak = std::max(launchPeak, traceshape::kLaunchAmplitude
                                              * traceshape::pulse(k - launchSample, traceshape::kLaunchRise,
                                                                  traceshape::kLaunchDecay));
    }
    return echoPeak / launchPeak;
}

QString describe(const QVector<Event> &events)
{
    QStringList parts;
    for (const Event &e : events) {
        parts << QStringLiteral("%1%2 (peak %3, size %4)")
                     .arg(e.polarity == Polarity::Up ? QLatin1Char('+') : QLatin1Char('-'))
                     .arg(e.sample)
                     .arg(e.peakSample)
                     .arg(e.size, 0, 'f', 3);
    }
    return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QLatin1String(", "));
}

/// What a row expects of one reflection: where it starts, which way it goes
/// and, for an echo, the event it repeats (1 is the first reflection).
struct Expected
{
    int sample;
    Polarity polarity;
    int echoOf = -1;
};

/// A cable of Vp 0.66 with the baseline level, its far end matched beyond
/// the record, nothing else on it yet.
traceshape::Scene cable(double noise)
{
    traceshape::Scene scene;
    scene.noise = noise;
    return scene;
}

/// Adds the discontinuity whose reflection starts at `sample`.
void addAt(traceshape::Scene &scene, int sample, double gamma)
{
    scene.discontinuities.push_back({(sample - launchSample) * 6.0 * scene.vp, gamma});
}

/// Adds a discontinuity at `sample` whose reflection stands `sigmas` noise
/// deviations tall, upward for a positive number.
void addStanding(traceshape::Scene &scene, int sample, double sigmas)
{
    const double metres = (sample - launchSample) * 6.0 * scene.vp;
    scene.discontinuities.push_back(
        {metres, std::copysign(traceshape::gammaStanding(scene, metres, std::abs(sigmas)), sigmas)});
}

QString describeTruth(const traceshape::Trace &trace)
{
    QStringList parts;
    for (const traceshape::TrueReflection &t : trace.reflections) {
        parts << QStringLiteral("%1 (%2 noise deviations%3)")
                     .arg(t.sample)
                     .arg(t.peak / std::abs(t.peak) * t.sigmas, 0, 'f', 1)
                     .arg(t.echoOf >= 0 ? QStringLiteral(", echo") : QString());
    }
    return parts.join(QLatin1String(", "));
}

} // namespace

Q_DECLARE_METATYPE(Echo)
Q_DECLARE_METATYPE(QVector<Echo>)
Q_DECLARE_METATYPE(samplefiles::Reflection)
Q_DECLARE_METATYPE(QVector<samplefiles::Reflection>)
Q_DECLARE_METATYPE(traceshape::Scene)
Q_DECLARE_METATYPE(Expected)
Q_DECLARE_METATYPE(QVector<Expected>)

class tst_Reflections : public QObject
{
    Q_OBJECT

private slots:
    void samples_data();
    void samples();
    void simulatorWaveforms_data();
    void simulatorWaveforms();
    void synthetic_data();
    void synthetic();
    void nothingWithoutLaunch_data();
    void nothingWithoutLaunch();
    void launchOnlyAtAnyNoise_data();
    void launchOnlyAtAnyNoise();
    void lossShrinksEchoes();
    void noiseEstimate_data();
    void noiseEstimate();
    void baselineFollowsWander();
    void conditions_data();
    void conditions();
    void coefficients_data();
    void coefficients();
    void hiddenPair_data();
    void hiddenPair();
    void launchAndSkipped();
};

void tst_Reflections::samples_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QVector<samplefiles::Reflection>>("expected");

    // Sample, polarity and distance of each fault as the sample list gives them.
    for (const samplefiles::Sample &sample : samplefiles::all())
        QTest::newRow(qPrintable(sample.kind)) << sample.file << sample.reflections;
}

void tst_Reflections::samples()
{
    QFETCH(QString, file);
    QFETCH(QVector<samplefiles::Reflection>, expected);

    const jvdfile::Loaded loaded = jvdfile::load(samplefiles::path(file));
    QCOMPARE(loaded.error, jvdfile::LoadError::None);
    const recordcodec::DecodedRecord record = recordcodec::decodeRecord(loaded.contents.rawText);
    const double vp = record.velocity() / 1000.0;
    const double step = measurement::distance(measurement::metresFactor, measurement::cursorDistance(0, 1), vp);

    const QVector<Event> events = reflections::findEvents(record.samples);
    QVERIFY2(events.size() == expected.size() + 1, qPrintable(describe(events)));
    QCOMPARE(events.first().sample, launchSample);
    QCOMPARE(events.first().polarity, Polarity::Up);
    QCOMPARE(events.first().size, 1.0);
    for (int i = 0; i < expected.size(); ++i) {
        const Event &found = events[i + 1];
        const double metres = measurement::distance(
            measurement::metresFactor, measurement::cursorDistance(events.first().sample, found.sample), vp);
        const QString where = QStringLiteral("reflection %1 at %2 (%3 m): %4")
                                  .arg(i + 1).arg(found.sample).arg(metres).arg(describe(events));
        QVERIFY2(std::abs(found.sample - expected[i].sample) <= 1, qPrintable(where));
        QVERIFY2(std::abs(metres - expected[i].metres) <= step, qPrintable(where));
        QVERIFY2(found.polarity == expected[i].polarity, qPrintable(where));
        QVERIFY2(found.size > 0.0 && found.size < 1.1, qPrintable(where));
    }
}

void tst_Reflections::simulatorWaveforms_data()
{
    QTest::addColumn<quint64>("seed");
    for (const quint64 seed : {1ull, 2ull, 7ull})
        QTest::addRow("seed %llu", seed) << seed;
}

void tst_Reflections::simulatorWaveforms()
{
#ifndef JVSIM_BINARY
    QSKIP("the instrument simulator is not built");
#else
    QFETCH(quint64, seed);
    // Every waveform the simulator stores, from 17 m to 1750 m: its fault (or
    // far end) where the simulator put cursor 2, a resistive short's open far
    // end after it, and nothing else.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess simulator;
    simulator.start(QStringLiteral(JVSIM_BINARY),
                    {QStringLiteral("--seed"), QString::number(seed), QStringLiteral("--export"), folder.path()});
    QVERIFY(simulator.waitForFinished(60000));
    QCOMPARE(simulator.exitCode(), 0);

    const QRegularExpression name(QStringLiteral("-(open|short|resistive|good|deadshort)-\\d+m\\.jvd$"));
    const QStringList files = QDir(folder.path()).entryList({QStringLiteral("*.jvd")});
    QVERIFY2(files.size() >= 12, qPrintable(files.join(QLatin1Char(' '))));
    for (const QString &file : files) {
        const QString kind = name.match(file).captured(1);
        QVERIFY2(!kind.isEmpty(), qPrintable(file));
        const jvdfile::Loaded loaded = jvdfile::load(folder.filePath(file));
        QCOMPARE(loaded.error, jvdfile::LoadError::None);
        const recordcodec::DecodedRecord record = recordcodec::decodeRecord(loaded.contents.rawText);
        const QVector<Event> events = reflections::findEvents(record.samples);
        const QString found = file + QStringLiteral(": ") + describe(events);

        const bool resistive = kind == QLatin1String("resistive");
        QVERIFY2(events.size() == (resistive ? 3 : 2), qPrintable(found));
        QVERIFY2(events[0].sample == record.cursor1, qPrintable(found));
        QVERIFY2(std::abs(events[1].sample - record.cursor2) <= 1, qPrintable(found));
        const bool opens = kind == QLatin1String("open") || kind == QLatin1String("good");
        QVERIFY2(events[1].polarity == (opens ? Polarity::Up : Polarity::Down), qPrintable(found));
        if (resistive)
            QVERIFY2(events[2].polarity == Polarity::Up, qPrintable(found));
    }
#endif
}

void tst_Reflections::synthetic_data()
{
    QTest::addColumn<double>("noise");
    QTest::addColumn<QVector<Echo>>("echoes");

    const QVector<Echo> open = {{83, 24000, 300}};
    const QVector<Echo> weakShort = {{208, -4500, 800}};
    const QVector<Echo> farEnd = {{380, 24000, 1500}};
    const QVector<Echo> twoClose = {{200, 12000, 700}, {206, 12000, 720}};
    const QVector<Echo> twoCloseDown = {{150, -9000, 500}, {155, -9000, 520}};
    const QVector<Echo> oppositeFar = {{150, 12000, 500}, {300, -12000, 1000}};
    const QVector<Echo> oppositeClose = {{200, -12000, 700}, {207, 12000, 725}};
    const QVector<Echo> nearEnd = {{500, 15000, 1800}};
    const QVector<Echo> lastSamples = {{504, 15000, 1800}};
    const QVector<Echo> nearLaunch = {{30, -15000, 60}};
    const QVector<Echo> three = {{100, -6000, 350}, {180, 8000, 650}, {400, 10000, 1500}};
    for (const double noise : {20.0, 110.0, 300.0}) {
        const auto row = [noise](const char *name) -> QTestData & {
            return QTest::addRow("%s, noise %g", name, noise);
        };
        row("open") << noise << open;
        row("weak short") << noise << weakShort;
        row("far end") << noise << farEnd;
        row("two opens 6 samples apart") << noise << twoClose;
        row("two shorts 5 samples apart") << noise << twoCloseDown;
        row("up then down, far apart") << noise << oppositeFar;
        row("down then up, 7 samples apart") << noise << oppositeClose;
        row("near the end of the record") << noise << nearEnd;
        row("in the last four samples") << noise << lastSamples;
        row("close after the launch") << noise << nearLaunch;
        row("three") << noise << three;
    }
}

void tst_Reflections::synthetic()
{
    QFETCH(double, noise);
    QFETCH(QVector<Echo>, echoes);

    // Several seeds per row: a lucky draw must not carry a wrong algorithm.
    for (quint64 seed = 1; seed <= 12; ++seed) {
        TraceShape shape;
        shape.noise = noise;
        shape.seed = seed;
        shape.echoes = echoes;
        const QVector<Event> events = reflections::findEvents(trace(shape));
        const QString found = QStringLiteral("seed %1: %2").arg(seed).arg(describe(events));
        QVERIFY2(events.size() == echoes.size() + 1, qPrintable(found));
        QVERIFY2(events.first().sample == launchSample, qPrintable(found));
        for (int i = 0; i < echoes.size(); ++i) {
            const Event &event = events[i + 1];
            const Echo &echo = echoes[i];
            QVERIFY2(std::abs(event.sample - echo.start) <= 1, qPrintable(found));
            QVERIFY2(event.polarity == (echo.amplitude > 0 ? Polarity::Up : Polarity::Down), qPrintable(found));
        }
    }
}

void tst_Reflections::nothingWithoutLaunch_data()
{
    QTest::addColumn<QVector<quint16>>("samples");

    QTest::newRow("flat record") << QVector<quint16>(recordLength, 30000);
    QTest::newRow("all zero") << QVector<quint16>(recordLength, 0);
    QTest::newRow("all full scale") << QVector<quint16>(recordLength, 65535);
    QTest::newRow("no samples") << QVector<quint16>();
    TraceShape noiseOnly;
    noiseOnly.launch = false;
    noiseOnly.noise = 300;
    QTest::newRow("noise only") << trace(noiseOnly);
    TraceShape shortOnly = noiseOnly;
    shortOnly.echoes = {{200, -16000, 500}};
    QTest::newRow("a dip but no launch") << trace(shortOnly);
}

void tst_Reflections::nothingWithoutLaunch()
{
    QFETCH(QVector<quint16>, samples);
    const QVector<Event> events = reflections::findEvents(samples);
    QVERIFY2(events.isEmpty(), qPrintable(describe(events)));
}

void tst_Reflections::launchOnlyAtAnyNoise_data()
{
    QTest::addColumn<double>("noise");
    for (const double noise : {5.0, 20.0, 110.0, 300.0, 600.0})
        QTest::addRow("noise %g", noise) << noise;
}

void tst_Reflections::launchOnlyAtAnyNoise()
{
    QFETCH(double, noise);
    // The launch pulse's decay and ringing are part of it, never a reflection.
    for (quint64 seed = 1; seed <= 25; ++seed) {
        TraceShape shape;
        shape.noise = noise;
        shape.seed = seed;
        const QVector<Event> events = reflections::findEvents(trace(shape));
        QVERIFY2(events.size() == 1 && events.first().sample == launchSample,
                 qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(describe(events))));
    }
}

void tst_Reflections::lossShrinksEchoes()
{
    // The same open at growing distances: every one found where it starts,
    // each smaller than the one before, and its size what the trace shows.
    double previous = 2.0;
    for (const double metres : {200.0, 600.0, 1000.0, 1400.0, 1800.0}) {
        const int start = launchSample + int(std::lround(metres / (6.0 * 0.66)));
        TraceShape shape;
        shape.seed = quint64(metres);
        shape.echoes = {{start, 24000, metres}};
        const QVector<Event> events = reflections::findEvents(trace(shape));
        const QString found = QStringLiteral("%1 m: %2").arg(metres).arg(describe(events));
        QVERIFY2(events.size() == 2, qPrintable(found));
        QVERIFY2(std::abs(events[1].sample - start) <= 1, qPrintable(found));
        const double size = expectedSize(shape.echoes.first());
        QVERIFY2(std::abs(events[1].size - size) < 0.03, qPrintable(found + QStringLiteral(", size wanted %1").arg(size)));
        QVERIFY2(events[1].size < previous, qPrintable(found));
        previous = events[1].size;
    }
}

void tst_Reflections::noiseEstimate_data()
{
    QTest::addColumn<double>("noise");
    for (const double noise : {20.0, 110.0, 300.0})
        QTest::addRow("noise %g", noise) << noise;
}

void tst_Reflections::noiseEstimate()
{
    QFETCH(double, noise);
    // The pulses and the wander are there, yet the estimate is the noise's.
    TraceShape shape;
    shape.noise = noise;
    shape.echoes = {{150, 20000, 500}, {300, -15000, 1000}};
    const QVector<quint16> samples = trace(shape);
    const QVector<double> values(samples.begin(), samples.end());
    const double estimate = reflections::estimateNoise(values);
    QVERIFY2(std::abs(estimate / noise - 1.0) < 0.15, qPrintable(QString::number(estimate)));
}

void tst_Reflections::baselineFollowsWander()
{
    TraceShape shape;
    shape.noise = 110;
    shape.echoes = {{150, 20000, 500}, {300, -15000, 1000}};
    const QVector<quint16> samples = trace(shape);
    const QVector<double> values(samples.begin(), samples.end());
    const QVector<double> baseline = reflections::estimateBaseline(values, reflections::estimateNoise(values));
    QCOMPARE(baseline.size(), recordLength);
    // Compared with the wandering level itself, under the pulses as well.
    TraceShape levelOnly;
    levelOnly.launch = false;
    levelOnly.noise = 0;
    const QVector<double> level = cleanTrace(levelOnly);
    double worst = 0.0;
    int where = 0;
    for (int k = 0; k < recordLength; ++k) {
        if (std::abs(baseline[k] - level[k]) > worst) {
            worst = std::abs(baseline[k] - level[k]);
            where = k;
        }
    }
    QVERIFY2(worst < 0.6 * shape.noise, qPrintable(QStringLiteral("off by %1 at sample %2").arg(worst).arg(where)));
}

void tst_Reflections::conditions_data()
{
    QTest::addColumn<traceshape::Scene>("scene");
    QTest::addColumn<QVector<Expected>>("expected");
    // Samples an onset may lie from the truth: a weak pulse's edge is only a
    // few deviations tall, and the noise moves where it seems to start.
    QTest::addColumn<int>("within");

    const Polarity up = Polarity::Up;
    const Polarity down = Polarity::Down;
    const auto spiked = [](traceshape::Scene scene, const QVector<QPair<int, double>> &spikes) {
        for (const auto &spike : spikes)
            scene.spikes.push_back({spike.first, spike.second * scene.noise});
        return scene;
    };

    // Single samples of 4 to 8 noise deviations, either way, on a cable
    // whose matched end shows nothing, and on the slope of an open's pulse.
    traceshape::Scene matchedEnd = cable(110);
    addAt(matchedEnd, 380, 0.0);
    QTest::newRow("spikes on a quiet cable")
        << spiked(matchedEnd, {{40, 8}, {95, -4}, {150, 5}, {233, -8}, {300, 6.5}, {420, -7}, {507, 8}})
        << QVector<Expected>{} << 1;
    traceshape::Scene openEnd = cable(110);
    addAt(openEnd, 200, 1.0);
    QTest::newRow("spikes on a reflection's slope")
        << spiked(openEnd, {{120, 8}, {205, 8}, {209, -8}, {214, 6}})
        << QVector<Expected>{{200, up}} << 1;

    traceshape::Scene weak = cable(110);
    addStanding(weak, 70, 6.0);
    addStanding(weak, 160, -5.0);
    addStanding(weak, 300, 4.5);
    addStanding(weak, 420, -7.0);
    QTest::newRow("weak reflections, 4.5 to 7 noise deviations")
        << weak << QVector<Expected>{{70, up}, {160, down}, {300, up}, {420, down}} << 2;

    // From 80 m to 1900 m: the further, the smaller and the wider.
    traceshape::Scene lossy = cable(60);
    addAt(lossy, 28, 0.15);
    addAt(lossy, 150, -0.2);
    addAt(lossy, 300, 0.25);
    addAt(lossy, 490, -1.0);
    QTest::newRow("loss and dispersion")
        << lossy << QVector<Expected>{{28, up}, {150, down}, {300, up}, {490, down}} << 1;

    // Strong discontinuities: each passes on only 1 - Γ² to those beyond.
    traceshape::Scene several = cable(110);
    addAt(several, 60, 0.6);
    addAt(several, 130, -0.6);
    addAt(several, 190, 0.5);
    addAt(several, 330, 1.0);
    QTest::newRow("several discontinuities")
        << several << QVector<Expected>{{60, up}, {130, down}, {190, up}, {330, up}} << 1;

    // An open sent back out by the instrument end, and a fault further on
    // that is no echo.
    traceshape::Scene echoed = cable(110);
    echoed.sourceGamma = -0.35;
    addAt(echoed, 108, 1.0);
    QTest::newRow("echo of an open")
        << echoed << QVector<Expected>{{108, up}, {208, down, 1}} << 1;
    traceshape::Scene echoedShort = cable(110);
    echoedShort.sourceGamma = 0.3;
    addAt(echoedShort, 90, -0.8);
    addAt(echoedShort, 300, -0.2);
    QTest::newRow("echo of a short, a fault beyond it")
        << echoedShort << QVector<Expected>{{90, down}, {172, up, 1}, {300, down}} << 1;

    traceshape::Scene wandering = cable(50);
    wandering.wander = 300;
    wandering.wanderPeriod = 400;
    addStanding(wandering, 140, 5.5);
    addAt(wandering, 260, -0.1);
    addAt(wandering, 430, 1.0);
    QTest::newRow("baseline wander of 300 counts")
        << wandering << QVector<Expected>{{140, up}, {260, down}, {430, up}} << 1;

    // Below a count of noise the samples' rounding is all there is.
    traceshape::Scene quantised = cable(0.4);
    addAt(quantised, 100, 0.02);
    addAt(quantised, 250, -0.01);
    addAt(quantised, 400, 0.0);
    QTest::newRow("integer quantisation")
        << quantised << QVector<Expected>{{100, up}, {250, down}} << 1;

    QTest::newRow("a matched far end") << matchedEnd << QVector<Expected>{} << 1;
    traceshape::Scene faultThenMatched = matchedEnd;
    faultThenMatched.discontinuities.insert(faultThenMatched.discontinuities.begin(),
                                            {(150 - launchSample) * 6.0 * faultThenMatched.vp, -0.3});
    QTest::newRow("a fault, then a matched far end")
        << faultThenMatched << QVector<Expected>{{150, down}} << 1;
}

void tst_Reflections::conditions()
{
    QFETCH(traceshape::Scene, scene);
    QFETCH(QVector<Expected>, expected);
    QFETCH(int, within);

    // Several seeds of the noise: a lucky draw must not carry a wrong algorithm.
    for (quint64 seed = 1; seed <= 8; ++seed) {
        scene.seed = seed;
        const traceshape::Trace trace = traceshape::render(scene);
        const QVector<Event> events =
            reflections::findEvents(QVector<quint16>(trace.samples.begin(), trace.samples.end()));
        const QString found = QStringLiteral("seed %1: %2; the trace holds %3")
                                  .arg(seed)
                                  .arg(describe(events), describeTruth(trace));
        QVERIFY2(scene.spikes.size() == trace.spikes.size(), qPrintable(found));
        QVERIFY2(events.size() == expected.size() + 1, qPrintable(found));
        QVERIFY2(events.first().sample == launchSample, qPrintable(found));
        for (int i = 0; i < expected.size(); ++i) {
            const Event &event = events[i + 1];
            QVERIFY2(std::abs(event.sample - expected[i].sample) <= within, qPrintable(found));
            QVERIFY2(event.polarity == expected[i].polarity, qPrintable(found));
            QVERIFY2(event.echoOf == expected[i].echoOf, qPrintable(found));
            // Its size is what the cable sent back: (1 - Γ²) of those before
            // it, the loss, and the peak of its widened pulse.
            const auto truth = std::find_if(trace.reflections.begin(), trace.reflections.end(),
                                            [&](const traceshape::TrueReflection &t) {
                                                return t.sample == expected[i].sample;
                                            });
            QVERIFY2(truth != trace.reflections.end(), qPrintable(found));
            double launchPeak = 0.0;
            for (int t = 0; t < 4; ++t) {
                launchPeak = std::max(launchPeak, traceshape::kLaunchAmplitude * scene.launchScale
                                                      * traceshape::pulse(t, traceshape::kLaunchRise,
                                                                          traceshape::kLaunchDecay));
            }
            const double size = std::abs(truth->peak) / launchPeak;
            QVERIFY2(std::abs(event.size - size) < 0.03,
                     qPrintable(found + QStringLiteral(", size wanted %1").arg(size)));
        }
    }
}

/// A cable whose loss is the skin effect's, as a dead short 400 samples out
/// comes back about a fifth as high as one at 30.
traceshape::Scene skinCable(double noise)
{
    traceshape::Scene scene = cable(noise);
    scene.skinLoss = 2.2e-3;
    scene.dcLoss = 3e-6;
    return scene;
}

void tst_Reflections::coefficients_data()
{
    QTest::addColumn<traceshape::Scene>("scene");
    // How far each rho may lie from its Γ, and whether its kind is sure.
    QTest::addColumn<double>("within");
    QTest::addColumn<bool>("kindSure");

    // Each kind near the instrument and far out, where a height reads it as
    // a much milder fault.
    const QVector<QPair<const char *, double>> kinds = {
        {"dead short", -1.0}, {"short", -0.6}, {"resistive short", -0.15}, {"partial open", 0.3}, {"open", 1.0}};
    for (const auto &kind : kinds) {
        for (const int sample : {40, 380}) {
            traceshape::Scene scene = skinCable(60);
            addAt(scene, sample, kind.second);
            // Far out the line's rate is least sure, and rho follows it.
            QTest::addRow("%s at sample %d", kind.first, sample) << scene << (sample < 100 ? 0.02 : 0.08) << true;
        }
    }
    // Two reflections a few samples apart, each with its own rho.
    traceshape::Scene splice = skinCable(40);
    addAt(splice, 150, 0.1);
    addAt(splice, 156, -0.8);
    QTest::newRow("a splice 6 samples before a short") << splice << 0.07 << false;
    traceshape::Scene wet = skinCable(40);
    addAt(wet, 200, -0.35);
    addAt(wet, 206, 0.35);
    QTest::newRow("a wet section, down then up") << wet << 0.07 << false;
    traceshape::Scene split = skinCable(40);
    addAt(split, 120, 0.35);
    addAt(split, 125, -0.35);
    QTest::newRow("a split section, up then down") << split << 0.07 << false;
    // Behind a strong discontinuity only 1 − Γ² of the pulse goes on and
    // comes back; rho is the far one's own.
    traceshape::Scene behind = skinCable(60);
    addAt(behind, 90, -0.6);
    addAt(behind, 260, 1.0);
    QTest::newRow("an open behind a short") << behind << 0.08 << true;
    // Most of a far reflection's tail runs off the end of the record.
    traceshape::Scene offTheEnd = skinCable(60);
    addAt(offTheEnd, 494, -1.0);
    QTest::newRow("a dead short whose tail runs off the record") << offTheEnd << 0.25 << false;
}

void tst_Reflections::coefficients()
{
    QFETCH(traceshape::Scene, scene);
    QFETCH(double, within);
    QFETCH(bool, kindSure);

    for (quint64 seed = 1; seed <= 6; ++seed) {
        scene.seed = seed;
        const traceshape::Trace trace = traceshape::render(scene);
        const QVector<Event> events =
            reflections::findEvents(QVector<quint16>(trace.samples.begin(), trace.samples.end()));
        QString found = QStringLiteral("seed %1:").arg(seed);
        for (const Event &e : events)
            found += QStringLiteral(" %1 rho %2 ± %3;").arg(e.sample).arg(e.rho, 0, 'f', 3).arg(e.rhoError, 0, 'f', 3);
        QVERIFY2(events.size() == int(trace.reflections.size()) + 1, qPrintable(found));
        for (int i = 0; i < int(trace.reflections.size()); ++i) {
            const traceshape::TrueReflection &truth = trace.reflections[size_t(i)];
            const Event &event = events[i + 1];
            const QString which = found + QStringLiteral(" the reflection at %1 of Γ %2").arg(truth.sample).arg(truth.gamma);
            QVERIFY2(std::abs(event.sample - truth.sample) <= 2, qPrintable(which));
            QVERIFY2(event.polarity == (truth.gamma > 0 ? Polarity::Up : Polarity::Down), qPrintable(which));
            QVERIFY2(std::abs(event.rho - truth.gamma) <= within, qPrintable(which));
            QVERIFY2(std::abs(event.rho - truth.gamma) <= event.rhoError, qPrintable(which));
            QVERIFY2(event.rhoError < 0.5 * std::abs(truth.gamma) || !kindSure, qPrintable(which));
            QVERIFY2(!kindSure || faultkind::classify(event.rho) == faultkind::classify(truth.gamma), qPrintable(which));
        }
    }
}

void tst_Reflections::launchAndSkipped()
{
    traceshape::Scene scene = skinCable(60);
    addAt(scene, 300, -1.0);
    const traceshape::Trace trace = traceshape::render(scene);
    const QVector<quint16> samples(trace.samples.begin(), trace.samples.end());
    const QVector<Event> fitted = reflections::findEvents(samples);
    const QVector<Event> skipped = reflections::findEvents(samples, reflections::Coefficients::Skipped);
    QCOMPARE(fitted.size(), 2);
    QCOMPARE(fitted.first().rho, 0.0);
    QCOMPARE(fitted.first().rhoError, 0.0);
    // Far out a dead short's height is a fraction of the launch pulse's; its
    // rho is still that of a dead short.
    QVERIFY2(fitted[1].size < 0.4, qPrintable(QString::number(fitted[1].size)));
    QVERIFY2(fitted[1].rho < -0.9, qPrintable(QString::number(fitted[1].rho)));
    // Skipping the fit finds the same pulses, with no rho.
    QCOMPARE(skipped.size(), fitted.size());
    for (int i = 0; i < skipped.size(); ++i) {
        QCOMPARE(skipped[i].sample, fitted[i].sample);
        QCOMPARE(skipped[i].size, fitted[i].size);
        QCOMPARE(skipped[i].rho, 0.0);
        QCOMPARE(skipped[i].rhoError, 0.0);
    }
}

void tst_Reflections::hiddenPair_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<double>("firstGamma");
    QTest::addColumn<int>("second");
    QTest::addColumn<double>("secondGamma");
    // A weaker reflection of the other polarity on the tail of a strong one,
    // which the finder alone takes for that one's tail.
    QTest::newRow("a short 6 samples behind an open") << 250 << 0.6 << 256 << -0.3;
    QTest::newRow("an open 6 samples behind a short") << 250 << -0.6 << 256 << 0.3;
}

void tst_Reflections::hiddenPair()
{
    QFETCH(int, first);
    QFETCH(double, firstGamma);
    QFETCH(int, second);
    QFETCH(double, secondGamma);
    for (quint64 seed = 1; seed <= 6; ++seed) {
        traceshape::Scene scene = skinCable(40);
        scene.seed = seed;
        addAt(scene, first, firstGamma);
        addAt(scene, second, secondGamma);
        const traceshape::Trace trace = traceshape::render(scene);
        const QVector<quint16> samples(trace.samples.begin(), trace.samples.end());
        const QVector<Event> fitted = reflections::findEvents(samples);
        const QVector<Event> skipped = reflections::findEvents(samples, reflections::Coefficients::Skipped);
        QString found = QStringLiteral("seed %1:").arg(seed);
        for (const Event &e : fitted)
            found += QStringLiteral(" %1 rho %2;").arg(e.sample).arg(e.rho, 0, 'f', 3);
        QVERIFY2(skipped.size() == 2, qPrintable(found));
        QVERIFY2(fitted.size() == 3, qPrintable(found));
        QVERIFY2(std::abs(fitted[1].sample - first) <= 2, qPrintable(found));
        QVERIFY2(std::abs(fitted[2].sample - second) <= 2, qPrintable(found));
        QVERIFY2(fitted[2].sample > fitted[1].peakSample, qPrintable(found));
        QVERIFY2(fitted[2].polarity == (secondGamma > 0 ? Polarity::Up : Polarity::Down), qPrintable(found));
        QVERIFY2(std::abs(fitted[1].rho - firstGamma) <= 0.08, qPrintable(found));
        QVERIFY2(std::abs(fitted[2].rho - secondGamma) <= 0.12, qPrintable(found));
    }
}

QTEST_GUILESS_MAIN(tst_Reflections)
#include "tst_reflections.moc"
