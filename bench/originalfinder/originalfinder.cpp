// The reflection finder as it was before each reflection's rho was fitted (see originalfinder.h).
#include "originalfinder.h"

#include <algorithm>
#include <cmath>

namespace originalfinder {

namespace {

// Noise units (standard deviations) and shares that decide what a pulse is.
constexpr double pulseLevel = 5.0;      // a sample further off the baseline belongs to a pulse
constexpr double quietLevel = 3.0;      // a sample this close to the level a pulse rises from has not moved,
constexpr double quietShare = 0.05;     // nor one this small against the pulse
constexpr int pulseWidening = 2;        // samples either side of those kept out of the baseline too
constexpr double detectionLevel = 6.0;  // a pulse must reach this far and rise this much from its col
constexpr double ridingShare = 0.25;    // a bump rising less than this share of its height rides on another pulse
constexpr double launchStartShare = 0.1; // the launch pulse leaves at its first sample above this share
constexpr double launchShare = 0.5;     // of the strongest upward pulse: the first this large is the launch

constexpr double loneLevel = 3.5;       // a sample this far from the middle of its neighbours and itself stands alone
constexpr double matchedLevel = 5.0;    // of the correlated trace's own noise, for a pulse to count there
constexpr double aloneLevel = 4.0;      // and without its largest sample's share
constexpr int sameSamples = 3;          // peaks this close, of one polarity, are one pulse
constexpr double shapeEndShare = 0.05;  // the launch pulse's shape ends where it has fallen to this share
constexpr double tailFitShare = 0.4;    // its decay is taken from its samples above this share
constexpr int longestShape = 24;        // samples
constexpr double ringingShare = 0.03;   // of the launch: its ringing where the pulse ends
constexpr double echoingSize = 0.1;     // of the launch: a reflection this strong comes back as an echo
constexpr double echoShare = 0.5;       // an echo is at most this share of the reflection it repeats
constexpr int echoSamples = 3;          // and arrives within this many samples of twice its delay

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
/// line over it without a jump. Past the last quiet sample of the record (or
/// before the first) the line is carried on over a gap with no samples on its
/// far side; the bell widens by the gap there, as a slope taken from a few
/// samples would throw the line off by their noise times the gap.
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
        const int gap = std::max({0, k - quiet.last(), quiet.first() - k});
        const double width = baselineWidth + gap;
        const auto weight = [&](int j) {
            const double d = std::abs(j - k);
            return gap == 0 ? weightAt[int(d)] : std::exp(-0.5 * (d / width) * (d / width));
        };
        double sum = 0.0, sumX = 0.0, sumY = 0.0;
        for (const int j : qAsConst(quiet)) {
            const double w = weight(j);
            sum += w;
            sumX += w * (j - k);
            sumY += w * trace[j];
        }
        const double meanX = sumX / sum;
        const double meanY = sumY / sum;
        double spreadXX = 0.0, spreadXY = 0.0;
        for (const int j : qAsConst(quiet)) {
            const double w = weight(j);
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

/// A single sample is never a pulse: every pulse the cable sends back spans
/// several samples, as the launch pulse does. A sample further than `level`
/// from the middle one of itself and its two neighbours stands alone, and
/// that middle value takes its place; every other sample stays as it is.
QVector<double> withoutSpikes(const QVector<double> &x, double level)
{
    const int n = x.size();
    if (n < 3)
        return x;
    const auto middle = [](double a, double b, double c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); };
    QVector<double> result = x;
    for (int k = 0; k < n; ++k) {
        // Past each end the record goes on as its last two samples point.
        const double before = k > 0 ? x[k - 1] : 2.0 * x[1] - x[2];
        const double after = k + 1 < n ? x[k + 1] : 2.0 * x[n - 2] - x[n - 3];
        const double m = middle(before, x[k], after);
        if (std::abs(x[k] - m) > level)
            result[k] = m;
    }
    return result;
}

/// The sample of the raw trace that is the pulse's extreme, next to where
/// the despiked trace has it.
int rawPeak(const QVector<double> &residual, double sign, int peak)
{
    int best = peak;
    for (int k = std::max(0, peak - 1); k <= std::min(int(residual.size()) - 1, peak + 1); ++k) {
        if (sign * residual[k] > sign * residual[best])
            best = k;
    }
    return best;
}

/// Whether the despiked trace still has a crest next to `peak` that reaches
/// `level` and rises half of it from its col: a pulse keeps one, a spike
/// alone or on another pulse's slope does not.
bool keepsCrest(const QVector<double> &z, int peak, double level)
{
    const int n = z.size();
    for (int k = std::max(0, peak - 1); k <= std::min(n - 1, peak + 1); ++k) {
        if (z[k] >= level && (k == 0 || z[k] >= z[k - 1]) && (k + 1 == n || z[k] >= z[k + 1])
            && prominence(z, k) >= 0.5 * level)
            return true;
    }
    return false;
}

/// Pulses that stand out of the trace by `level` both from the baseline and
/// from the col that parts them from higher ground, and keep a crest of that
/// height once spikes are taken out.
QVector<Pulse> standingPulses(const QVector<double> &residual, const QVector<double> &smooth, double level)
{
    const int n = residual.size();
    QVector<Pulse> pulses;
    for (const double sign : {1.0, -1.0}) {
        QVector<double> z(n);
        QVector<double> despiked(n);
        for (int k = 0; k < n; ++k) {
            z[k] = sign * residual[k];
            despiked[k] = sign * smooth[k];
        }
        for (const int peak : peaksAbove(z, level)) {
            const double rises = prominence(z, peak);
            if (rises >= level && rises >= ridingShare * z[peak] && keepsCrest(despiked, peak, level))
                pulses.append({peak, sign});
        }
    }
    std::sort(pulses.begin(), pulses.end(), [](const Pulse &a, const Pulse &b) { return a.peak < b.peak; });
    return pulses;
}

struct Found
{
    QVector<Event> events;
    int launch = -1;
};

/// Each pulse as an event, its amplitude and onset measured on the raw trace
/// from the level it rises from since the pulse before it, and which of them
/// is the launch.
Found eventsOf(const QVector<Pulse> &pulses, const QVector<double> &residual, double noise)
{
    const int n = residual.size();
    Found found;
    int previousPeak = -1;
    for (const Pulse &pulse : pulses) {
        QVector<double> z(n);
        for (int k = 0; k < n; ++k)
            z[k] = pulse.sign * residual[k];
        const int first = std::max(0, previousPeak);
        // With no sample before its extreme to rise from (the extreme is the
        // record's first sample), a pulse rose from the baseline.
        const double lowest =
            pulse.peak > first ? *std::min_element(z.begin() + first, z.begin() + pulse.peak + 1) : 0.0;
        const double foot = std::max(0.0, lowest);
        // A crest no higher than where it rises from since the pulse before
        // it, as on a flat clipped top, is part of that pulse: no edge of its
        // own to start from.
        if (!(z[pulse.peak] > foot))
            continue;

        Event event;
        event.peakSample = pulse.peak;
        event.polarity = pulse.sign > 0 ? Polarity::Up : Polarity::Down;
        event.amplitude = z[pulse.peak] - foot;
        event.sample = reflectionStart(z, previousPeak, pulse.peak, foot, noise);
        found.events.append(event);
        previousPeak = pulse.peak;
    }
    // An open close to the instrument sends back nearly all of the pulse, and
    // a wider copy may show a higher sample than the launch itself; the
    // launch is the first upward pulse at least half as high as the highest.
    double strongest = 0.0;
    for (const Event &event : qAsConst(found.events)) {
        if (event.polarity == Polarity::Up)
            strongest = std::max(strongest, event.amplitude);
    }
    for (int i = 0; i < found.events.size() && found.launch < 0; ++i) {
        if (found.events[i].polarity == Polarity::Up && found.events[i].amplitude >= launchShare * strongest)
            found.launch = i;
    }
    if (found.launch >= 0) {
        Event &launch = found.events[found.launch];
        const int previousPeak = found.launch > 0 ? found.events[found.launch - 1].peakSample : -1;
        const double foot = residual[launch.peakSample] - launch.amplitude;
        launch.sample = launchStart(residual, previousPeak, launch.peakSample, foot, noise);
    }
    return found;
}

/// Where the launch pulse ends: the first sample after its extreme where it
/// has fallen to a small share of its height.
int launchEnd(const QVector<double> &x, const Event &launch)
{
    const double height = x[launch.peakSample];
    int end = launch.peakSample + 1;
    while (end < x.size() && end - launch.sample < longestShape && x[end] > shapeEndShare * height)
        ++end;
    return end;
}

/// The launch pulse's tail past its end, carried on from its own decay: an
/// exponential through its upper part from its extreme on, before the
/// ringing of the front end, which sets in as it falls, bends it. Nothing
/// when the pulse does not decay.
QVector<double> launchTail(const QVector<double> &x, const Event &launch, int end)
{
    const int n = x.size();
    double sum = 0.0, sumK = 0.0, sumL = 0.0, sumKK = 0.0, sumKL = 0.0;
    for (int k = launch.peakSample; k < end && x[k] >= tailFitShare * x[launch.peakSample]; ++k) {
        const double l = std::log(x[k]);
        sum += 1.0;
        sumK += k;
        sumL += l;
        sumKK += k * k;
        sumKL += k * l;
    }
    QVector<double> tail(n, 0.0);
    const double spread = sum * sumKK - sumK * sumK;
    if (sum <= 0.0 || spread <= 0.0)
        return tail;
    const double slope = (sum * sumKL - sumK * sumL) / spread;
    if (slope >= 0.0)
        return tail;
    const double intercept = (sumL - slope * sumK) / sum;
    for (int k = end; k < n; ++k)
        tail[k] = std::exp(intercept + slope * k);
    return tail;
}

/// The launch pulse as the trace shows it, from its first sample to its
/// end, scaled to unit energy: what every reflection is a weaker, wider copy
/// of.
QVector<double> launchShape(const QVector<double> &x, const Event &launch, int end)
{
    QVector<double> shape = x.mid(launch.sample, end - launch.sample);
    double energy = 0.0;
    for (const double v : qAsConst(shape))
        energy += v * v;
    for (double &v : shape)
        v /= std::sqrt(energy);
    return shape;
}

/// The trace correlated with the pulse shape: at each sample, how much of a
/// pulse starting there the trace holds. Past the end of the record the
/// trace counts as zero.
QVector<double> correlate(const QVector<double> &x, const QVector<double> &shape)
{
    const int n = x.size();
    QVector<double> result(n, 0.0);
    for (int k = 0; k < n; ++k) {
        for (int j = 0; j < shape.size() && k + j < n; ++j)
            result[k] += shape[j] * x[k + j];
    }
    return result;
}

/// Standard deviation of the correlated trace from `from` on, where the shape
/// at each sample covers no pulse of the trace; of all of it from `from` when
/// too little is quiet.
double matchedSpread(const QVector<double> &matched, const QVector<bool> &pulse, int from, int width)
{
    QVector<double> quiet;
    QVector<double> all;
    for (int k = std::max(0, from); k < matched.size(); ++k) {
        all.append(matched[k]);
        bool clear = true;
        for (int j = k; j < std::min(int(matched.size()), k + width) && clear; ++j)
            clear = !pulse[j];
        if (clear)
            quiet.append(matched[k]);
    }
    return madSigma(quiet.size() >= fewestQuiet ? quiet : all);
}

/// Pulses the correlated trace shows after the launch, each standing `level`
/// out of it and from its col, and still `alone` with the one sample that
/// adds most to it put level with its neighbours: a pulse's evidence is
/// spread over its width, a spike's lies in one sample. Each is placed at the
/// extreme of the despiked trace within the shape's width from where the
/// correlation peaks.
QVector<Pulse> matchedPulses(const QVector<double> &matched, const QVector<double> &residual,
                             const QVector<double> &shape, const QVector<double> &smooth, double level, double alone,
                             int launchPeak)
{
    const int n = matched.size();
    const int width = shape.size();
    QVector<Pulse> pulses;
    for (const double sign : {1.0, -1.0}) {
        QVector<double> z(n);
        for (int k = 0; k < n; ++k)
            z[k] = sign * matched[k];
        for (const int at : peaksAbove(z, level)) {
            if (at <= launchPeak)
                continue;
            const double rises = prominence(z, at);
            if (rises < level || rises < ridingShare * z[at])
                continue;
            double most = 0.0;
            for (int j = at; j < std::min(n, at + width); ++j) {
                const double between = 0.5 * (residual[std::max(0, j - 1)] + residual[std::min(n - 1, j + 1)]);
                most = std::max(most, sign * shape[j - at] * (residual[j] - between));
            }
            if (z[at] - most < alone)
                continue;
            int peak = at;
            for (int k = at; k < std::min(n, at + width); ++k) {
                if (sign * smooth[k] > sign * smooth[peak])
                    peak = k;
            }
            if (sign * smooth[peak] > 0.0)
                pulses.append({rawPeak(residual, sign, peak), sign});
        }
    }
    return pulses;
}

/// A strong reflection goes back out from the instrument end and returns at
/// twice its delay, weaker. Such an event is marked as the echo of the first.
void markEchoes(QVector<Event> &events)
{
    if (events.isEmpty())
        return;
    const int launch = events.first().sample;
    for (int i = 1; i < events.size(); ++i) {
        for (int j = 1; j < i; ++j) {
            const Event &first = events[j];
            if (first.echoOf < 0 && first.size >= echoingSize && events[i].size <= echoShare * first.size
                && std::abs(2 * (first.sample - launch) - (events[i].sample - launch)) <= echoSamples) {
                events[i].echoOf = j;
                break;
            }
        }
    }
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

    // The launch pulse, among the pulses that stand well out of the noise.
    const double spikeLevel = loneLevel * noise;
    const Found first = eventsOf(
        standingPulses(residual, withoutSpikes(residual, spikeLevel), detectionLevel * noise), residual, noise);
    if (first.launch < 0)
        return {};
    const Event &launch = first.events[first.launch];

    // Close to the launch its decay is still falling; a reflection there
    // rides on it. Taking the decay off leaves the reflection on the level.
    const int end = launchEnd(residual, launch);
    const QVector<double> tail = launchTail(residual, launch, end);
    for (int k = end; k < n; ++k)
        residual[k] -= tail[k];
    const QVector<double> smooth = withoutSpikes(residual, spikeLevel);

    // Pulses that stand well out of the noise on their own; two close
    // together stay two.
    QVector<Pulse> pulses = standingPulses(residual, smooth, detectionLevel * noise);

    // Weaker ones show in the trace correlated with its own launch pulse.
    const QVector<double> pulseShape = launchShape(residual, launch, end);
    const int width = pulseShape.size();
    const QVector<double> matched = correlate(residual, pulseShape);
    const QVector<bool> pulse = pulseMask(smooth, QVector<double>(n, 0.0), pulseLevel * noise);
    // Whole counts: as the trace's noise, never below one.
    const double matchedNoise = std::max(matchedSpread(matched, pulse, launch.peakSample + width, width), 1.0);
    for (const Pulse &candidate : matchedPulses(matched, residual, pulseShape, smooth, matchedLevel * matchedNoise,
                                                aloneLevel * matchedNoise, launch.peakSample)) {
        const bool known = std::any_of(pulses.cbegin(), pulses.cend(), [&](const Pulse &p) {
            return p.sign == candidate.sign && std::abs(p.peak - candidate.peak) <= sameSamples;
        });
        if (!known)
            pulses.append(candidate);
    }
    std::sort(pulses.begin(), pulses.end(), [](const Pulse &a, const Pulse &b) { return a.peak < b.peak; });
    const Found all = eventsOf(pulses, residual, noise);
    if (all.launch < 0)
        return {};

    // Nothing comes back before the pulse has left. As it settles, its
    // ringing is as large as a small reflection at first and fades within a
    // few half widths of it.
    QVector<Event> events = all.events.mid(all.launch);
    const double launchAmplitude = events.first().amplitude;
    QVector<Event> result;
    for (Event event : qAsConst(events)) {
        event.size = event.amplitude / launchAmplitude;
        const double ringing = ringingShare * std::exp(-2.0 * (event.peakSample - end) / width);
        if (result.isEmpty() || event.size >= ringing)
            result.append(event);
    }
    markEchoes(result);
    return result;
}

QVector<Event> ownReflections(const QVector<Event> &events)
{
    QVector<Event> own;
    for (int i = 1; i < events.size(); ++i) {
        if (events[i].echoOf < 0)
            own.append(events[i]);
    }
    return own;
}

} // namespace originalfinder
