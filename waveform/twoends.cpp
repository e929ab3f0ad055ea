#include "twoends.h"

#include "measurement.h"

#include <cmath>
#include <cstdlib>

namespace twoends {

namespace {

/// The distance of `samples` sample steps at Vp 1, in metres.
double metresAtVpOne(double samples)
{
    return measurement::distance(measurement::metresFactor, measurement::cursorDistance(0.0, samples), 1.0);
}

/// Reads one trace: its launch pulse, the fault's reflection and the last
/// reflection past it. Adds what is missing to `findings`.
Side readSide(const QVector<quint16> &samples, std::optional<int> at, int side, QVector<Finding> *findings)
{
    Side result;
    // Where the pulses are is all it needs: no rho.
    const QVector<reflections::Event> events = reflections::findEvents(samples, reflections::Coefficients::Skipped);
    if (events.isEmpty()) {
        findings->append({Trouble::NoLaunch, side});
        return result;
    }
    result.launch = events.first().sample;
    const QVector<reflections::Event> own = reflections::ownReflections(events);
    for (const reflections::Event &event : own)
        result.onsets.append(event.sample);
    int chosen = -1;
    if (at) {
        // The reflection that starts nearest the sample asked for, echoes too:
        // the user may know better than the finder which one is the fault.
        int nearest = reachSamples + 1;
        for (int i = 1; i < events.size(); ++i) {
            const int off = std::abs(events[i].sample - *at);
            if (off < nearest) {
                nearest = off;
                chosen = i;
            }
        }
        if (chosen < 0) {
            findings->append({Trouble::NoReflectionAt, side});
            return result;
        }
    } else {
        for (int i = 1; i < events.size() && chosen < 0; ++i) {
            if (events[i].echoOf < 0)
                chosen = i;
        }
        if (chosen < 0) {
            findings->append({Trouble::NoReflection, side});
            return result;
        }
    }
    const reflections::Event &fault = events[chosen];
    result.fault = fault.sample;
    result.polarity = fault.polarity;
    result.size = fault.size;
    // Past one fault the far end, an open of the whole pulse that got
    // through, stands out of whatever else a trace shows there: a splice, the
    // pulse going back and forth, the noise.
    double largest = 0.0;
    for (const reflections::Event &event : own) {
        if (event.sample > result.fault && event.size > largest) {
            largest = event.size;
            result.farEnd = event.sample;
        }
    }
    return result;
}

double tenths(double value)
{
    return std::round(value * 10.0) / 10.0;
}

} // namespace

Rounded rounded(const Location &location)
{
    Rounded result;
    for (const auto &[factor, unit] : {qMakePair(measurement::metresFactor, &measurement::MetresAndFeet::metres),
                                       qMakePair(measurement::feetFactor, &measurement::MetresAndFeet::feet)}) {
        const double perMetre = factor / measurement::metresFactor;
        // Each to a tenth, the part from B is what is left of the rounded length.
        const double length = tenths(location.lengthMetres * perMetre);
        const double fromA = tenths(location.fromA * perMetre);
        result.length.*unit = measurement::distanceText(length);
        result.fromA.*unit = measurement::distanceText(fromA);
        result.fromB.*unit = measurement::distanceText(length - fromA);
        result.error.*unit = measurement::errorText(location.error * perMetre);
    }
    result.vp = QString::number(location.vp, 'f', 4);
    // Wide enough for the Vp as rounded, to four decimals, as well.
    const double rounding = std::abs(result.vp.toDouble() - location.vp);
    result.vpError = QString::number(measurement::errorToFourDecimals(location.vpError + rounding), 'f', 4);
    return result;
}

Location locate(const QVector<quint16> &a, const QVector<quint16> &b, double lengthMetres, std::optional<int> atA,
                std::optional<int> atB)
{
    Location location;
    location.lengthMetres = lengthMetres;
    if (a == b) {
        location.findings.append({Trouble::SameTrace, -1});
        return location;
    }
    location.a = readSide(a, atA, 0, &location.findings);
    location.b = readSide(b, atB, 1, &location.findings);
    if (!location.located())
        return location;

    // The whole cable is gA + gB samples long; each onset stands within half
    // a sample of the true one, so each gap within one sample and the sum
    // within two.
    const int span = location.a.gap() + location.b.gap();
    location.vp = lengthMetres / metresAtVpOne(span);
    location.vpError = span > 2 ? lengthMetres / metresAtVpOne(span - 2) - location.vp : location.vp;
    location.fromA = measurement::distance(measurement::metresFactor,
                                           measurement::cursorDistance(0.0, location.a.gap()), location.vp);
    location.fromB = lengthMetres - location.fromA;
    // Moving one onset by a sample moves the fault by one sample step; the
    // worst case moves both gaps in opposite ways, which keeps their sum.
    location.error = measurement::distanceError(measurement::metresFactor, 0.0, location.vp, 0.0);

    if (location.a.polarity != location.b.polarity)
        location.findings.append({Trouble::OppositePolarity, -1});
    if (location.vp < measurement::lowestCableVp || location.vp > measurement::highestCableVp)
        location.findings.append({Trouble::VpOutOfRange, -1});
    // The far end's gap is read within a sample, the span within two; a far
    // pulse comes back wide and its onset is read later by a sample or so for
    // every hundred it travelled.
    location.farEndTolerance = 3 + span / 100;
    for (const auto &[side, index] : {qMakePair(&location.a, 0), qMakePair(&location.b, 1)}) {
        if (side->farEnd >= 0 && std::abs(side->farEnd - side->launch - span) > location.farEndTolerance)
            location.findings.append({Trouble::FarEndMisfit, index});
    }
    return location;
}

} // namespace twoends
