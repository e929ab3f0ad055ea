// What the reflection finder and the comparison must guarantee for any
// trace at all.
#include "properties.h"

#include "comparison.h"
#include "faultkind.h"
#include "fuzzinput.h"
#include "measurement.h"
#include "reflections.h"
#include "twoends.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

using reflections::Event;

namespace fuzzproperties {

namespace {

// An echo arrives within this many samples of twice the delay of the
// reflection it repeats.
constexpr int echoReach = 3;
// The difference of a trace and itself, aligned on its own launch pulse,
// comes from rounding alone.
constexpr double roundingCounts = 1e-6;

QString plain(double value)
{
    return QString::number(value, 'g', 17);
}

bool isFlat(const QVector<quint16> &trace)
{
    return std::all_of(trace.cbegin(), trace.cend(), [&trace](quint16 s) { return s == trace.first(); });
}

/// The events of one trace: the launch pulse first, every onset within the
/// trace, before its own extreme and after the extreme of the event before
/// it, so the onsets stand in order; every echo names an earlier reflection
/// that is not an echo itself, is weaker than it and comes at about twice its
/// delay.
QString eventsFailure(const QVector<Event> &events, const QVector<quint16> &trace, const QString &which)
{
    const int n = trace.size();
    if (events.isEmpty())
        return QString();
    if (isFlat(trace))
        return QStringLiteral("%1: a flat trace has %2 events").arg(which).arg(events.size());
    const Event &launch = events.first();
    if (launch.polarity != reflections::Polarity::Up || launch.size != 1.0 || launch.echoOf != -1)
        return QStringLiteral("%1: the launch pulse at %2 goes %3 with the size %4 and echoes %5, "
                              "not up with the size 1 on its own")
            .arg(which).arg(launch.sample)
            .arg(launch.polarity == reflections::Polarity::Up ? QStringLiteral("up") : QStringLiteral("down"),
                 plain(launch.size))
            .arg(launch.echoOf);
    for (int i = 0; i < events.size(); ++i) {
        const Event &e = events.at(i);
        if (e.sample < 0 || e.sample > e.peakSample || e.peakSample >= n)
            return QStringLiteral("%1: event %2 starts at %3 with its extreme at %4, in a trace of %5 samples")
                .arg(which).arg(i).arg(e.sample).arg(e.peakSample).arg(n);
        if (i > 0 && e.sample <= events.at(i - 1).peakSample)
            return QStringLiteral("%1: event %2 starts at %3, not after the extreme %4 of the one before it")
                .arg(which).arg(i).arg(e.sample).arg(events.at(i - 1).peakSample);
        if (!std::isfinite(e.amplitude) || !(e.amplitude > 0.0) || !std::isfinite(e.size) || !(e.size > 0.0))
            return QStringLiteral("%1: event %2 has the amplitude %3 and the size %4")
                .arg(which).arg(i).arg(plain(e.amplitude), plain(e.size));
        if (e.echoOf == -1)
            continue;
        if (e.echoOf < 1 || e.echoOf >= i)
            return QStringLiteral("%1: event %2 echoes event %3, which is no earlier reflection")
                .arg(which).arg(i).arg(e.echoOf);
        const Event &source = events.at(e.echoOf);
        if (source.echoOf != -1)
            return QStringLiteral("%1: event %2 echoes event %3, itself an echo").arg(which).arg(i).arg(e.echoOf);
        if (!(e.size < source.size))
            return QStringLiteral("%1: echo %2 of size %3 is not weaker than event %4 of size %5")
                .arg(which).arg(i).arg(plain(e.size)).arg(e.echoOf).arg(plain(source.size));
        const int delay = e.sample - launch.sample;
        const int sourceDelay = source.sample - launch.sample;
        if (std::abs(delay - 2 * sourceDelay) > echoReach)
            return QStringLiteral("%1: echo %2, %3 samples after the launch, repeats event %4 at %5 samples")
                .arg(which).arg(i).arg(delay).arg(e.echoOf).arg(sourceDelay);
    }
    return QString();
}

/// The kind of a rho by the instrument's table, written out on its own, for
/// rho as printed, to two decimals.
faultkind::Kind kindByTable(double fitted)
{
    using faultkind::Kind;
    const double rho = QString::number(fitted, 'f', 2).toDouble();
    if (rho <= -0.89)
        return Kind::DeadShort;
    if (rho <= -0.3)
        return Kind::Short;
    if (rho < -0.03)
        return Kind::ResistiveShort;
    if (rho <= 0.03)
        return Kind::Minor;
    return rho < 0.5 ? Kind::PartialOpen : Kind::Open;
}

/// Every event's rho finite, within −1.5 to 1.5 and of its kind by the
/// table, its error finite and not negative, the launch pulse's both 0; a
/// resistance only for a shunt kind with a Z0, never negative.
QString coefficientsFailure(const QVector<Event> &events, double z0, const QString &which)
{
    for (int i = 0; i < events.size(); ++i) {
        const Event &e = events.at(i);
        if (!std::isfinite(e.rho) || !std::isfinite(e.rhoError) || e.rho < -1.5 || e.rho > 1.5 || e.rhoError < 0.0
            || (i == 0 && (e.rho != 0.0 || e.rhoError != 0.0)))
            return QStringLiteral("%1: event %2 has rho %3 ± %4").arg(which).arg(i).arg(plain(e.rho), plain(e.rhoError));
        const faultkind::Kind kind = faultkind::classify(e.rho);
        if (kind != kindByTable(e.rho))
            return QStringLiteral("%1: event %2 of rho %3 is a %4").arg(which).arg(i).arg(plain(e.rho), faultkind::name(kind));
        const std::optional<faultkind::Resistance> r = faultkind::shuntResistance(e.rho, e.rhoError, z0);
        if (r.has_value() != (faultkind::isShunt(kind) && z0 > 0.0))
            return QStringLiteral("%1: event %2 of rho %3 with Z0 %4 %5 a resistance")
                .arg(which).arg(i).arg(plain(e.rho), plain(z0), r ? QStringLiteral("has") : QStringLiteral("has no"));
        if (r && (!(r->ohms >= 0.0) || !(r->lowest >= 0.0) || r->lowest > r->ohms
                  || (r->highest && !(*r->highest >= r->ohms))))
            return QStringLiteral("%1: event %2 of rho %3 ± %4 is %5 ohms from %6")
                .arg(which).arg(i).arg(plain(e.rho), plain(e.rhoError), plain(r->ohms), plain(r->lowest));
    }
    return QString();
}

bool sameEvent(const Event &a, const Event &b)
{
    return a.sample == b.sample && a.peakSample == b.peakSample && a.polarity == b.polarity
           && a.amplitude == b.amplitude && a.size == b.size && a.echoOf == b.echoOf && a.rho == b.rho
           && a.rhoError == b.rhoError;
}

/// The own reflections are the events past the launch pulse that echo none,
/// in their order.
QString ownFailure(const QVector<Event> &events, const QVector<Event> &own, const QString &which)
{
    QVector<Event> expected;
    for (int i = 1; i < events.size(); ++i) {
        if (events.at(i).echoOf < 0)
            expected.append(events.at(i));
    }
    if (own.size() != expected.size()
        || !std::equal(own.cbegin(), own.cend(), expected.cbegin(), sameEvent))
        return QStringLiteral("%1: %2 own reflections of %3 events, not the %4 past the launch that echo none")
            .arg(which).arg(own.size()).arg(events.size()).arg(expected.size());
    return QString();
}

/// The form of a distance with its error in `unit`, from or to another.
QRegularExpression distanceForm(const QString &unit)
{
    const QString one = QStringLiteral("-?\\d+\\.\\d %1 \u00b1 \\d+\\.\\d %1").arg(QRegularExpression::escape(unit));
    return QRegularExpression(QStringLiteral("^%1( \u2192 %1)?$").arg(one));
}

/// A distance with its error as the panel's texts give it, in metres ("m")
/// or feet ("ft"). The forms are compiled once: compiling them for each
/// distance took half of the fuzzers' time.
QString distanceTextFailure(const QString &text, const QString &unit)
{
    static const QRegularExpression metres = distanceForm(QStringLiteral("m"));
    static const QRegularExpression feet = distanceForm(QStringLiteral("ft"));
    const QRegularExpression &form = unit == QLatin1String("ft") ? feet : metres;
    if (!form.match(text).hasMatch())
        return QStringLiteral("distance text '%1' is not a finite distance in %2 with its error").arg(text, unit);
    return QString();
}

/// Each reflection's distance from the launch pulse, as jvd gives it, is
/// finite and written as a number.
QString distancesFailure(const QVector<Event> &events, double vp, double vpError)
{
    for (int i = 1; i < events.size(); ++i) {
        const double gap = measurement::cursorDistance(events.first().sample, events.at(i).sample);
        const double metres = measurement::distance(measurement::metresFactor, gap, vp);
        const double error = measurement::distanceError(measurement::metresFactor, gap, vp, vpError);
        if (!std::isfinite(metres) || !std::isfinite(error) || error < 0.0)
            return QStringLiteral("event %1 at %2 m with the error %3 m").arg(i).arg(plain(metres), plain(error));
        const measurement::DistanceWithError shown = measurement::distanceWithError(gap, vp, vpError);
        QString failure = distanceTextFailure(shown.metresText(), QStringLiteral("m"));
        if (failure.isEmpty())
            failure = distanceTextFailure(shown.feetText(), QStringLiteral("ft"));
        if (!failure.isEmpty())
            return QStringLiteral("event %1: %2").arg(i).arg(failure);
    }
    return QString();
}

/// The launch pulses and the lists of reflections of a comparison against
/// those the finder gives each trace on its own.
QString reflectionsFailure(const comparison::Result &result, const QVector<Event> &baselineEvents,
                           const QVector<Event> &currentEvents)
{
    const QVector<Event> before = reflections::ownReflections(baselineEvents);
    const QVector<Event> after = reflections::ownReflections(currentEvents);
    // Onsets stand in order, so each names one event of its trace.
    const auto find = [](const QVector<Event> &events, int sample) {
        return std::find_if(events.cbegin(), events.cend(), [sample](const Event &e) { return e.sample == sample; });
    };
    int onBaseline = 0;
    int onCurrent = 0;
    int previousGap = 0;
    for (int i = 0; i < result.reflections.size(); ++i) {
        const comparison::Reflection &r = result.reflections.at(i);
        const bool wasThere = r.baselineSample >= 0;
        const bool isThere = r.currentSample >= 0;
        const bool expectBoth = r.change == comparison::Change::Unchanged || r.change == comparison::Change::Moved;
        if (expectBoth != (wasThere && isThere) || (r.change == comparison::Change::New && (wasThere || !isThere))
            || (r.change == comparison::Change::Gone && (!wasThere || isThere)))
            return QStringLiteral("reflection %1 is %2 with the samples %3 and %4")
                .arg(i).arg(comparison::changeName(r.change)).arg(r.baselineSample).arg(r.currentSample);
        const auto earlier = find(before, r.baselineSample);
        const auto later = find(after, r.currentSample);
        if (wasThere && (earlier == before.cend() || earlier->polarity != r.polarity || earlier->size != r.baselineSize))
            return QStringLiteral("reflection %1 at baseline sample %2 is no own reflection of the baseline as listed")
                .arg(i).arg(r.baselineSample);
        if (isThere && (later == after.cend() || later->polarity != r.polarity || later->size != r.currentSize))
            return QStringLiteral("reflection %1 at current sample %2 is no own reflection of the current trace as listed")
                .arg(i).arg(r.currentSample);
        if ((!wasThere && r.baselineSize != 0.0) || (!isThere && r.currentSize != 0.0))
            return QStringLiteral("reflection %1 has a size on a trace it is not on").arg(i);
        onBaseline += wasThere;
        onCurrent += isThere;

        const int gapBefore = r.baselineSample - result.baselineLaunch;
        const int gapAfter = r.currentSample - result.currentLaunch;
        if (r.change == comparison::Change::Unchanged && std::abs(gapAfter - gapBefore) > result.tolerance)
            return QStringLiteral("reflection %1 is unchanged but moved by %2 samples, past the tolerance %3")
                .arg(i).arg(gapAfter - gapBefore).arg(result.tolerance);
        if (r.change == comparison::Change::Moved && std::abs(gapAfter - gapBefore) <= result.tolerance)
            return QStringLiteral("reflection %1 moved by %2 samples, within the tolerance %3")
                .arg(i).arg(gapAfter - gapBefore).arg(result.tolerance);
        // Along the cable: where it is now, or where it was when gone.
        const int gap = isThere ? gapAfter : gapBefore;
        if (i > 0 && gap < previousGap)
            return QStringLiteral("reflection %1 lies %2 samples from the launch, before the one listed before it at %3")
                .arg(i).arg(gap).arg(previousGap);
        previousGap = gap;
    }
    if (onBaseline != before.size() || onCurrent != after.size())
        return QStringLiteral("%1 and %2 reflections listed on the traces, which have %3 and %4 of their own")
            .arg(onBaseline).arg(onCurrent).arg(before.size()).arg(after.size());
    return QString();
}

/// The aligned baseline, the difference and its largest deviation.
QString differenceFailure(const comparison::Result &result, const QVector<quint16> &baseline,
                          const QVector<quint16> &current, const Event &currentLaunch)
{
    const int n = current.size();
    if (result.alignedBaseline.size() != n || result.difference.size() != n)
        return QStringLiteral("aligned baseline of %1 and difference of %2 samples for a trace of %3")
            .arg(result.alignedBaseline.size()).arg(result.difference.size()).arg(n);
    const int shift = result.currentLaunch - result.baselineLaunch;
    for (int k = 0; k < n; ++k) {
        const bool reaches = k - shift >= 0 && k - shift < baseline.size();
        const double aligned = result.alignedBaseline.at(k);
        const double d = result.difference.at(k);
        if (reaches != std::isfinite(aligned) || reaches != std::isfinite(d))
            return QStringLiteral("sample %1, %2 from the baseline, has the aligned baseline %3 and the difference %4")
                .arg(k).arg(k - shift).arg(plain(aligned), plain(d));
        if (reaches && d != current.at(k) - aligned)
            return QStringLiteral("difference %1 at sample %2 is not the current trace less the aligned baseline")
                .arg(plain(d)).arg(k);
    }
    if (!std::isfinite(result.noise) || result.noise < 1.0)
        return QStringLiteral("noise of the difference %1").arg(plain(result.noise));

    const comparison::Deviation &largest = result.largest;
    if (largest.sample < 0)
        return QString();
    if (largest.sample >= n || largest.sample < currentLaunch.peakSample
        || largest.counts != result.difference.at(largest.sample))
        return QStringLiteral("largest deviation at sample %1 of %2 counts, searched from the launch's extreme at %3")
            .arg(largest.sample).arg(plain(largest.counts)).arg(currentLaunch.peakSample);
    if (!std::isfinite(largest.deviations) || largest.deviations < 0.0)
        return QStringLiteral("largest deviation of %1 noise deviations").arg(plain(largest.deviations));
    for (int k = largest.sample + 1; k < n; ++k) {
        if (std::abs(result.difference.at(k)) > std::abs(largest.counts))
            return QStringLiteral("difference %1 at sample %2 beyond the largest %3 at sample %4")
                .arg(plain(result.difference.at(k))).arg(k).arg(plain(largest.counts)).arg(largest.sample);
    }
    return QString();
}

/// The rows jvd prints: one a reflection, every distance finite.
QString rowsFailure(const comparison::Result &result, double vp, double vpError)
{
    const QVector<comparison::Row> rows = comparison::rows(result, vp, vpError);
    if (rows.size() != result.reflections.size())
        return QStringLiteral("%1 rows for %2 reflections").arg(rows.size()).arg(result.reflections.size());
    static const QRegularExpression sizes(QStringLiteral("^\\d+\\.\\d\\d( \u2192 \\d+\\.\\d\\d)?$"));
    for (int i = 0; i < rows.size(); ++i) {
        const comparison::Row &row = rows.at(i);
        QString failure = distanceTextFailure(row.metres, QStringLiteral("m"));
        if (failure.isEmpty())
            failure = distanceTextFailure(row.feet, QStringLiteral("ft"));
        if (failure.isEmpty() && !sizes.match(row.size).hasMatch())
            failure = QStringLiteral("size text '%1'").arg(row.size);
        if (!failure.isEmpty())
            return QStringLiteral("row %1: %2").arg(i).arg(failure);
    }
    static const QRegularExpression notFinite(QStringLiteral("nan|inf"));
    if (comparison::differenceText(result).contains(notFinite))
        return QStringLiteral("difference in words: %1").arg(comparison::differenceText(result));
    return QString();
}

/// A trace compared with itself: aligned exactly when it has a launch pulse,
/// then every reflection unchanged in place and size, and no difference.
QString selfFailure(const comparison::Result &result, const QVector<Event> &events)
{
    if (!result.aligned)
        return QString();
    if (result.gain != 1.0 || result.currentLaunch != result.baselineLaunch)
        return QStringLiteral("compared with itself: gain %1, launch %2 against %3")
            .arg(plain(result.gain)).arg(result.currentLaunch).arg(result.baselineLaunch);
    if (result.changed() || comparison::verdictText(result) != QLatin1String("unchanged"))
        return QStringLiteral("compared with itself: %1").arg(comparison::verdictText(result));
    for (const comparison::Reflection &r : result.reflections) {
        if (r.baselineSample != r.currentSample || r.baselineSize != r.currentSize)
            return QStringLiteral("compared with itself: a reflection at %1 of size %2 paired with one at %3 of size %4")
                .arg(r.baselineSample).arg(plain(r.baselineSize)).arg(r.currentSample).arg(plain(r.currentSize));
    }
    if (result.reflections.size() != reflections::ownReflections(events).size())
        return QStringLiteral("compared with itself: %1 reflections listed").arg(result.reflections.size());
    for (int k = 0; k < result.difference.size(); ++k) {
        if (!(std::abs(result.difference.at(k)) <= roundingCounts))
            return QStringLiteral("compared with itself: difference %1 at sample %2")
                .arg(plain(result.difference.at(k))).arg(k);
    }
    return QString();
}

/// The fault located from both ends of a cable whose traces are `trace`
/// from end A and `other` from end B: distances and Vp finite, the two
/// distances adding up to the length, onsets within the traces and in order,
/// and a reason for every location that gives no distance.
QString twoEndsFailure(const QVector<quint16> &trace, const QVector<quint16> &other, double metres,
                       std::optional<int> atA)
{
    const twoends::Location location = twoends::locate(trace, other, metres, atA);
    if (!location.located()) {
        if (location.findings.isEmpty())
            return QStringLiteral("two ends: no distance and no reason");
        return QString();
    }
    for (const twoends::Side *side : {&location.a, &location.b}) {
        if (side->launch < 0 || side->fault <= side->launch || side->fault >= trace.size()
            || (side->farEnd >= 0 && (side->farEnd <= side->fault || side->farEnd >= trace.size())))
            return QStringLiteral("two ends: launch %1, fault %2, far end %3")
                .arg(side->launch).arg(side->fault).arg(side->farEnd);
    }
    for (const double value : {location.fromA, location.fromB, location.error, location.vp, location.vpError}) {
        if (!std::isfinite(value) || value < 0.0)
            return QStringLiteral("two ends: a figure of %1").arg(plain(value));
    }
    if (std::abs(location.fromA + location.fromB - metres) > 1e-9 * metres)
        return QStringLiteral("two ends: %1 m and %2 m on a cable of %3 m")
            .arg(plain(location.fromA), plain(location.fromB), plain(metres));
    const twoends::Rounded rounded = twoends::rounded(location);
    for (const auto &[length, fromA, fromB] : {std::make_tuple(rounded.length.metres, rounded.fromA.metres, rounded.fromB.metres),
                                                std::make_tuple(rounded.length.feet, rounded.fromA.feet, rounded.fromB.feet)}) {
        bool numbers[3] = {false, false, false};
        const double sum = fromA.toDouble(&numbers[0]) + fromB.toDouble(&numbers[1]);
        const double whole = length.toDouble(&numbers[2]);
        if (!numbers[0] || !numbers[1] || !numbers[2] || std::abs(sum - whole) > 0.05)
            return QStringLiteral("two ends: rounded to %1 and %2 of %3").arg(fromA, fromB, length);
    }
    return QString();
}

bool sampled = false;
// A fitted input costs the fuzzer tens of times an input without the fit
// (most of them crowded with pulses); one in 32 keeps the fit's share of
// the time near a half.
constexpr uint fittedShare = 32;

/// Whether an input has its reflections' rho fitted: every one, or when
/// sampling one in fittedShare, by a hash of its samples (a fuzzer's corpus
/// repeats the same few values at any one place).
bool fittedInput(const QVector<quint16> &trace)
{
    return !sampled || qHash(trace) % fittedShare == 0;
}

reflections::Coefficients coefficientsFor(bool fitted)
{
    return fitted ? reflections::Coefficients::Fitted : reflections::Coefficients::Skipped;
}

} // namespace

void sampleCostlyChecks(bool sample)
{
    sampled = sample;
}

QString checkReflections(const QByteArray &input)
{
    fuzzinput::Reader reader(input);
    const double vp = fuzzinput::storedVp(reader.word());
    const double vpError = fuzzinput::vpError(reader.byte());
    const QVector<quint16> trace = fuzzinput::samples(reader);

    // Fitting each reflection's rho costs several times what finding the
    // pulses does; when sampling, it runs for one input in fittedShare, the
    // pulses alone for the rest, to keep the fuzzer fast.
    const bool fitted = fittedInput(trace);
    const QVector<Event> events = reflections::findEvents(trace, coefficientsFor(fitted));
    QString failure = eventsFailure(events, trace, QStringLiteral("trace"));
    if (failure.isEmpty())
        failure = ownFailure(events, reflections::ownReflections(events), QStringLiteral("trace"));
    if (failure.isEmpty())
        failure = distancesFailure(events, vp, vpError);
    // A Z0 from the Vp bytes: none for an even word, 1 to 300 ohms else.
    const quint16 vpWord = quint16((quint8(input.size() > 0 ? input.at(0) : 0) << 8) | quint8(input.size() > 1 ? input.at(1) : 0));
    if (failure.isEmpty() && fitted)
        failure = coefficientsFailure(events, vpWord % 2 ? 1.0 + vpWord % 300 : 0.0, QStringLiteral("trace"));
    // The same trace seen from the other end too, on a length the Vp bytes
    // make up, the fault named at a sample of the error byte's when it is
    // odd. It finds the trace's reflections twice over, so it runs for one
    // input in eight (by the trace's first sample), to keep the fuzzer fast.
    if (failure.isEmpty() && !trace.isEmpty() && trace.first() % 8 == 0) {
        const quint8 errorByte = quint8(input.size() > 2 ? input.at(2) : 0);
        failure = twoEndsFailure(trace, trace, 1.0 + std::abs(vp) * 1000.0,
                                 errorByte % 2 ? std::optional<int>(errorByte * 2) : std::nullopt);
    }
    return failure;
}

QString checkComparison(const QByteArray &input)
{
    fuzzinput::Reader reader(input);
    const quint8 toleranceByte = reader.byte();
    // Even: the tolerance the baseline's launch pulse suggests.
    const int tolerance = toleranceByte % 2 == 0 ? -1 : toleranceByte / 2;
    const double vp = fuzzinput::storedVp(reader.word());
    const double vpError = fuzzinput::vpError(reader.byte());
    const int shift = qint8(reader.byte());
    const QVector<quint16> baseline = fuzzinput::samples(reader);
    // The current trace is the baseline moved along by the shift, then with
    // the samples the rest of the input names set to its values.
    QVector<quint16> current(baseline.size());
    for (int k = 0; k < current.size(); ++k)
        current[k] = baseline.at(std::clamp(k - shift, 0, int(baseline.size()) - 1));
    while (reader.remaining() >= 4) {
        const int at = reader.word() % current.size();
        current[at] = reader.word();
    }

    // When sampling, both traces' rho fitted for one input in fittedShare,
    // as for the finder's own target; for the rest the comparison weighs
    // reflections without rho.
    const reflections::Coefficients coefficients = coefficientsFor(fittedInput(baseline));
    const QVector<Event> baselineEvents = reflections::findEvents(baseline, coefficients);
    const QVector<Event> currentEvents = reflections::findEvents(current, coefficients);
    QString failure = eventsFailure(baselineEvents, baseline, QStringLiteral("baseline"));
    if (failure.isEmpty())
        failure = eventsFailure(currentEvents, current, QStringLiteral("current trace"));
    if (failure.isEmpty() && coefficients == reflections::Coefficients::Fitted)
        failure = coefficientsFailure(currentEvents, 0.0, QStringLiteral("current trace"));
    if (!failure.isEmpty())
        return failure;

    // The events found above, not found a second time: the finder costs most.
    const comparison::Result result = comparison::compare(baseline, current, baselineEvents, currentEvents, tolerance);
    const int baselineLaunch = baselineEvents.isEmpty() ? -1 : baselineEvents.first().sample;
    const int currentLaunch = currentEvents.isEmpty() ? -1 : currentEvents.first().sample;
    if (result.baselineLaunch != baselineLaunch || result.currentLaunch != currentLaunch)
        return QStringLiteral("launch pulses at %1 and %2, the finder has them at %3 and %4")
            .arg(result.baselineLaunch).arg(result.currentLaunch).arg(baselineLaunch).arg(currentLaunch);
    if (result.aligned != (baselineLaunch >= 0 && currentLaunch >= 0))
        return QStringLiteral("aligned is %1 with the launch pulses at %2 and %3")
            .arg(result.aligned).arg(baselineLaunch).arg(currentLaunch);
    if (!result.aligned) {
        if (!result.reflections.isEmpty() || !result.alignedBaseline.isEmpty() || !result.difference.isEmpty()
            || result.largest.sample != -1)
            return QStringLiteral("a comparison that could not align filled in more than the launch pulses");
        return QString();
    }

    if (!std::isfinite(result.gain) || !(result.gain > 0.0))
        return QStringLiteral("gain %1").arg(plain(result.gain));
    // The default comes from the width of the baseline's launch pulse: at least a sample.
    if (tolerance >= 0 ? result.tolerance != tolerance : result.tolerance < 1)
        return QStringLiteral("tolerance %1 used for %2 asked").arg(result.tolerance).arg(tolerance);
    failure = reflectionsFailure(result, baselineEvents, currentEvents);
    if (failure.isEmpty())
        failure = differenceFailure(result, baseline, current, currentEvents.first());
    if (failure.isEmpty())
        failure = rowsFailure(result, vp, vpError);
    if (failure.isEmpty() && current == baseline)
        failure = selfFailure(result, baselineEvents);
    return failure;
}

} // namespace fuzzproperties
