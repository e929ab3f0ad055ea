#include "jvdfile.h"
#include "measurement.h"
#include "recordcodec.h"
#include "reflections.h"
#include "samplefiles.h"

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

constexpr double pi = 3.14159265358979323846;
constexpr int recordLength = 508;
constexpr int launchSample = 8;

/// A reflection to put into a synthetic trace. Like a pulse on a real cable it
/// comes back weaker and smeared the further it travelled.
struct Echo
{
    int start;          ///< first sample it moves
    double amplitude;   ///< before the cable's loss; negative for a short
    double metres;      ///< how far it travelled, for loss and smearing
};

/// Fixed-seed generator, the same numbers on every machine.
class Noise
{
public:
    explicit Noise(quint64 seed) : state(seed) {}

    double gauss()
    {
        double u1 = uniform();
        const double u2 = uniform();
        if (u1 < 1e-12)
            u1 = 1e-12;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * pi * u2);
    }

private:
    double uniform() { return double(next() >> 11) / 9007199254740992.0; }
    quint64 next()
    {
        quint64 z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    quint64 state;
};

/// A pulse starting at sample 0: a raised-cosine edge of `rise` samples, then
/// an exponential decay. The edge already shows in its first sample.
double pulse(double t, double rise, double decay)
{
    if (t < 0.0)
        return 0.0;
    const double u = t + 0.5;
    if (u < rise)
        return 0.5 * (1.0 - std::cos(pi * u / rise));
    return std::exp(-(u - rise) / decay);
}

double loss(double metres) { return std::exp(-metres / 2600.0); }
double riseAfter(double metres) { return 1.2 + metres / 700.0; }
double decayAfter(double metres) { return 2.5 + metres / 260.0; }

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
    QVector<double> y(recordLength);
    for (int k = 0; k < recordLength; ++k) {
        y[k] = 29800.0 + 150.0 * std::sin(0.9 + k / 47.0);
        if (shape.launch) {
            y[k] += 28000.0 * pulse(k - launchSample, 1.2, 3.0);
            const double t = k - (launchSample + 4);
            if (t >= 0)
                y[k] += 900.0 * std::exp(-t / 5.0) * std::sin(2.0 * pi * t / 4.5);
        }
        for (const Echo &echo : shape.echoes) {
            y[k] += echo.amplitude * loss(echo.metres)
                    * pulse(k - echo.start, riseAfter(echo.metres), decayAfter(echo.metres));
        }
    }
    return y;
}

QVector<quint16> trace(const TraceShape &shape)
{
    Noise noise(shape.seed);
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
        echoPeak = std::max(echoPeak, std::abs(echo.amplitude) * loss(echo.metres)
                                          * pulse(k - echo.start, riseAfter(echo.metres),
                                                  decayAfter(echo.metres)));
        launchPeak = std::max(launchPeak, 28000.0 * pulse(k - launchSample, 1.2, 3.0));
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

} // namespace

Q_DECLARE_METATYPE(Echo)
Q_DECLARE_METATYPE(QVector<Echo>)
Q_DECLARE_METATYPE(samplefiles::Reflection)
Q_DECLARE_METATYPE(QVector<samplefiles::Reflection>)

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

QTEST_GUILESS_MAIN(tst_Reflections)
#include "tst_reflections.moc"
