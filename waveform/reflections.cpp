#include "reflections.h"

#include <algorithm>
#include <cmath>

namespace reflections {

namespace {

// Noise units (standard deviations) and shares that decide what a pulse is.
constexpr double pulseLevel = 5.0;      // a sample further off the baseline belongs to a pulse
constexpr double quietLevel = 3.0;      // a sample this close to the level a pulse rises from has not moved,
constexpr double quietShare = 0.05;     // nor one this small against the pulse
constexpr int pulseWidening = 2;        // samples either side of those kept out of the baseline too
constexpr double detectionLevel = 6.0;  // a pulse must reach this far and rise this much from its col
constexpr double ridingShare = 0.25;    // a bump rising less than this share of its height rides on another pulse
constexpr double smallestSize = 0.01;   // of the launch pulse; below it, ripples of its ringing are as large
constexpr double launchStartShare = 0.1; // the launch pulse leaves at its first sample above this share

constexpr int baselineHalfWindow = 40;  // of the running median that first finds the pulses
constexpr double baselineWidth = 20.0;  // samples, the spread of the line fit's weights
constexpr int fewestQuiet = 8;

// The steepest tangent of a raised-cosine edge meets the level the edge rises
// from this share of its rise time after the edge begins.
constexpr double pi = 3.14159265358979323846;
constexpr double tangentLag = 0.5 - 1.0 / pi;

double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0.0;
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 != 0)
        return *middle;
    return (*std::max_element(values.begin(), middle) + *middle) / 2.0;
}

/// Median absolute deviation, scaled to a normal distribution's standard deviation.
double madSigma(QVector<double> values)
{
    const double centre = median(values);
    for (double &v : values)
        v = std::abs(v - centre);
    return 1.4826 * median(values);
}

QVector<double> runningMedian(const QVector<double> &trace)
{
    const int n = trace.size();
    QVector<double> result(n);
    for (int k = 0; k < n; ++k) {
        const int from = std::max(0, k - baselineHalfWindow);
        const int to = std::min(n - 1, k + baselineHalfWindow);
        result[k] = median(trace.mid(from, to - from + 1));
    }
    return result;
}

/// A straight line through the unmasked samples around each point, by least
/// squares weighted with a bell of the baseline's width: near samples count
/// most, and across a gap left by a pulse the samples on both sides carry the
/// line over it without a jump.
QVector<double> quietLine(const QVector<double> &trace, const QVector<bool> &masked)
{
    const int n = trace.size();
    QVector<int> quiet;
    for (int k = 0; k < n; ++k) {
        if (!masked[k])
            quiet.append(k);
    }
    if (quiet.size() < fewestQuiet)
        return QVector<double>(n, median(trace));

    QVector<double> weightAt(n);
    for (int d = 0; d < n; ++d)
        weightAt[d] = std::exp(-0.5 * (double(d) / baselineWidth) * (double(d) / baselineWidth));
    QVector<double> result(n);
    for (int k = 0; k < n; ++k) {
        double sum = 0.0, sumX = 0.0, sumY = 0.0;
        for (const int j : qAsConst(quiet)) {
            const double w = weightAt[std::abs(j - k)];
            sum += w;
            sumX += w * (j - k);
            sumY += w * trace[j];
        }
        const double meanX = sumX / sum;
        const double meanY = sumY / sum;
        double spreadXX = 0.0, spreadXY = 0.0;
        for (const int j : qAsConst(quiet)) {
            const double w = weightAt[std::abs(j - k)];
            spreadXX += w * (j - k - meanX) * (j - k - meanX);
            spreadXY += w * (j - k - meanX) * (trace[j] - meanY);
        }
        const double slope = spreadXX > 0.0 ? spreadXY / spreadXX : 0.0;
        result[k] = meanY - slope * meanX;
    }
    return result;
}

/// The samples that belong to a pulse: each run of samples further off the
/// baseline than `level`, a little either side, and past the run's end its
/// decaying tail: as long as a tail that fell from the extreme to `level`
/// during the rest of the run needs to fall to a tenth of `level`.
QVector<bool> pulseMask(const QVector<double> &trace, const QVector<double> &baseline, double level)
{
    const int n = trace.size();
    QVector<bool> standsOut(n, false);
    for (int k = 0; k < n; ++k) {
        if (std::abs(trace[k] - baseline[k]) <= level)
            continue;
        for (int j = std::max(0, k - pulseWidening); j <= std::min(n - 1, k + pulseWidening); ++j)
            standsOut[j] = true;
    }
    QVector<bool> mask = standsOut;
    for (int k = 0; k < n;) {
        if (!standsOut[k]) {
            ++k;
            continue;
        }
        int end = k;
        int extreme = k;
        for (; end < n && standsOut[end]; ++end) {
            if (std::abs(trace[end] - baseline[end]) > std::abs(trace[extreme] - baseline[extreme]))
                extreme = end;
        }
        const double ratio = std::abs(trace[extreme] - baseline[extreme]) / level;
        const int tail = int(std::ceil(std::log(10.0) / std::log(std::max(ratio, 10.0)) * (end - extreme)));
        for (int j = end; j < std::min(n, end + tail); ++j)
            mask[j] = true;
        k = end;
    }
    return mask;
}

double roughNoise(const QVector<double> &trace)
{
    QVector<double> steps;
    steps.reserve(trace.size() - 1);
    for (int k = 0; k + 1 < trace.size(); ++k)
        steps.append(trace[k + 1] - trace[k]);
    // A step holds the noise of two samples.
    return madSigma(steps) / std::sqrt(2.0);
}

/// Local maxima reaching `level`; of a flat top, its first sample.
QVector<int> peaksAbove(const QVector<double> &z, double level)
{
    const int n = z.size();
    QVector<int> peaks;
    for (int k = 0; k < n; ++k) {
        if (z[k] < level || (k > 0 && z[k - 1] >= z[k]))
            continue;
        int last = k;
        while (last + 1 < n && z[last + 1] == z[k])
            ++last;
        if (last + 1 < n && z[last + 1] > z[k])
            continue;
        peaks.append(k);
    }
    return peaks;
}

/// How far a peak rises above the higher of the two lowest points that part
/// it from higher ground on either side. A side that runs into the end of the
/// record without meeting higher ground does not count: the record cut it off.
double prominence(const QVector<double> &z, int peak)
{
    const double height = z[peak];
    double leftLow = height;
    int k = peak - 1;
    for (; k >= 0 && z[k] <= height; --k)
        leftLow = std::min(leftLow, z[k]);
    const bool leftBounded = k >= 0;
    double rightLow = height;
    k = peak + 1;
    for (; k < z.size() && z[k] <= height; ++k)
        rightLow = std::min(rightLow, z[k]);
    const bool rightBounded = k < z.size();

    double base;
    if (leftBounded && rightBounded)
        base = std::max(leftLow, rightLow);
    else if (leftBounded)
        base = leftLow;
    else if (rightBounded)
        base = rightLow;
    else
        base = std::min(leftLow, rightLow);
    return height - base;
}

struct Pulse
{
    int peak = 0;
    double sign = 1.0;
};

/// Where a reflection's leading edge starts. The edge's steepest step is
/// extended down to the level it rises from; a smeared edge starts a little
/// before that point, by the share of its rise time a raised cosine needs.
int reflectionStart(const QVector<double> &z, int previousPeak, int peak, double foot, double noise)
{
    const int first = std::max(0, previousPeak);
    const double height = z[peak];
    const double half = foot + (height - foot) / 2.0;
    int k = peak;
    while (k - 1 >= first && z[k - 1] > half)
        --k;
    if (k == first)
        return std::clamp(k, previousPeak + 1, peak);
    const int below = k - 1;

    int steepest = -1;
    double rise = 0.0;
    for (int j = std::max(first, below - 2); j <= std::min(peak - 1, below + 1); ++j) {
        const double step = z[j + 1] - z[j];
        if (steepest < 0 || step > rise) {
            steepest = j;
            rise = step;
        }
    }
    // An edge that reaches its peak in the step after its steepest one is too
    // sharp for its shape to show; it starts at that step when the sample
    // before it is still quiet.
    const double quiet = std::max(quietLevel * noise, quietShare * (height - foot));
    if (steepest + 1 == peak && steepest - 1 >= first && z[steepest - 1] - foot <= quiet)
        return std::clamp(steepest, previousPeak + 1, peak);
    const double crossing = steepest + (foot - z[steepest]) / rise;
    const double riseTime = (height - foot) * (pi / 2.0) / rise;
    const int start = int(std::ceil(crossing - tangentLag * riseTime - 1e-9));
    return std::clamp(start, previousPeak + 1, peak);
}

/// Where the launch pulse starts. The instrument's own pulse is strong and
/// sharp: it leaves at its first sample that clearly stands out, both of the
/// noise and against its own height.
int launchStart(const QVector<double> &z, int previousPeak, int peak, double foot, double noise)
{
    const double level = foot + std::max(quietLevel * noise, launchStartShare * (z[peak] - foot));
    int k = peak;
    while (k - 1 > previousPeak && z[k - 1] > level)
        --k;
    return k;
}

} // namespace

double estimateNoise(const QVector<double> &trace)
{
    if (trace.size() < 2)
        return 1.0;
    // Steps between samples ignore slow wander, but the steps of the pulses
    // and their ringing still widen them; the quiet samples around the
    // baseline found with that first figure give the true one.
    const double rough = std::max(roughNoise(trace), 1.0);
    const QVector<double> baseline = estimateBaseline(trace, rough);
    const QVector<bool> mask = pulseMask(trace, baseline, pulseLevel * rough);
    QVector<double> quiet;
    for (int k = 0; k < trace.size(); ++k) {
        if (!mask[k])
            quiet.append(trace[k] - baseline[k]);
    }
    return std::max(quiet.size() < fewestQuiet ? rough : madSigma(quiet), 1.0);
}

QVector<double> estimateBaseline(const QVector<double> &trace, double noise)
{
    if (trace.isEmpty())
        return {};
    // The running median hardly sees pulses but lags where the level slopes
    // near the ends of the record; it only finds the pulses for the line fit
    // to leave out. Finding them again from the line would let a stretch
    // once taken for a pulse keep the line away from itself.
    const QVector<bool> mask = pulseMask(trace, runningMedian(trace), pulseLevel * noise);
    return quietLine(trace, mask);
}

QVector<Event> findEvents(const QVector<quint16> &samples)
{
    const int n = samples.size();
    QVector<double> trace(n);
    for (int k = 0; k < n; ++k)
        trace[k] = samples[k];
    const double noise = estimateNoise(trace);
    const QVector<double> baseline = estimateBaseline(trace, noise);
    QVector<double> residual(n);
    for (int k = 0; k < n; ++k)
        residual[k] = trace[k] - baseline[k];

    const double level = detectionLevel * noise;
    QVector<Pulse> pulses;
    for (const double sign : {1.0, -1.0}) {
        QVector<double> z(n);
        for (int k = 0; k < n; ++k)
            z[k] = sign * residual[k];
        for (const int peak : peaksAbove(z, level)) {
            const double rises = prominence(z, peak);
            if (rises >= level && rises >= ridingShare * z[peak])
                pulses.append({peak, sign});
        }
    }
    std::sort(pulses.begin(), pulses.end(),
              [](const Pulse &a, const Pulse &b) { return a.peak < b.peak; });

    QVector<Event> events;
    int launch = -1;
    int previousPeak = -1;
    for (const Pulse &pulse : qAsConst(pulses)) {
        QVector<double> z(n);
        for (int k = 0; k < n; ++k)
            z[k] = pulse.sign * residual[k];
        const int first = std::max(0, previousPeak);
        const double lowest = *std::min_element(z.begin() + first, z.begin() + pulse.peak + 1);
        const double foot = std::max(0.0, lowest);

        Event event;
        event.peakSample = pulse.peak;
        event.polarity = pulse.sign > 0 ? Polarity::Up : Polarity::Down;
        event.amplitude = z[pulse.peak] - foot;
        event.sample = reflectionStart(z, previousPeak, pulse.peak, foot, noise);
        if (event.polarity == Polarity::Up
            && (launch < 0 || event.amplitude > events[launch].amplitude)) {
            launch = events.size();
            event.sample = launchStart(z, previousPeak, pulse.peak, foot, noise);
        }
        events.append(event);
        previousPeak = pulse.peak;
    }
    if (launch < 0)
        return {};

    // Nothing comes back before the pulse has left.
    events = events.mid(launch);
    const double launchAmplitude = events.first().amplitude;
    QVector<Event> result;
    for (Event event : qAsConst(events)) {
        event.size = event.amplitude / launchAmplitude;
        if (event.size >= smallestSize)
            result.append(event);
    }
    return result;
}

} // namespace reflections
