#include "reflections.h"

#include "skinline.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace reflections {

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

// Fitting each reflection as a copy of the launch pulse through the line.
constexpr int longestCopy = 64;         // samples of the launch pulse's decay carried on, at most: the
                                        // instrument's has fallen to nothing in half that
constexpr double copyEndShare = 1e-4;   // of its height: where its decay is carried on to
constexpr int modelSteps = 8;           // a sample, of the launch pulse's model
constexpr int edgeSteps = 24;           // the longest edge the model is fitted with
constexpr int onsetSteps = 32;          // half steps: onsets tried over two samples
constexpr int onsetRefinements = 24;    // golden sections between the onset grid's points
constexpr int edgeCandidates = 5;       // edges the launch pulse cannot tell apart, tried on the reflections
constexpr int windowLead = 3;           // samples before a reflection's onset it is fitted from
constexpr int windowRises = 3;          // and its rise times past its extreme
constexpr int windowTrail = 8;          // and these samples more
constexpr int rateEvents = 6;           // the strongest reflections the dispersion is fitted to
constexpr double coarseRates[] = {0.0, 0.0015, 0.003, 0.005, 0.0075, 0.011, 0.016, 0.024, 0.035, 0.05};
constexpr int goldenSteps = 6;
constexpr int wholeRateSteps = 10;      // golden sections of the rate fitted on the whole record
constexpr int largestGroup = 6;         // copies fitted together at most
constexpr double ridgeShare = 1e-9;     // of the largest diagonal, for a copy out of sight
constexpr double arrivalStep = 0.5;     // samples: the first trial moves of a copy's arrival, halved thrice
constexpr double arrivalReach = 1.5;    // and the furthest it moves
constexpr double levelKnots = 96.0;     // samples between the knots of the resting level's spline: stiff
                                        // enough to leave a reflection's long tail to its copy
constexpr double looseKnots = 48.0;     // and of the looser level hidden reflections are sought against, which
                                        // leaves no stretch of wander for one
constexpr int wholeRateCopies = 16;     // the rate fitted on the whole record for at most so many reflections:
                                        // a trace more crowded is no cable's run of faults, and its windows'
                                        // rate stands
constexpr double splitLevel = 10.0;     // noise deviations a hidden second reflection stands out by
constexpr double splitShare = 0.1;      // of the copy it hides behind, at least
constexpr double splitSamples = 2.0;    // from that copy's arrival, at least
constexpr double splitStep = 0.25;      // samples between the arrivals tried
constexpr double largestRho = 1.5;      // no passive discontinuity reflects more; beyond is the fit's failure
constexpr double leastThrough = 0.1;    // what a discontinuity lets through, at least, for those beyond
// Shares of rho in its error: the launch pulse's area and its model's edge
// (near reflections read within 1 % on the trace shapes); for each unit of
// dispersion, the line's loss at DC and how far a real
// line's shape strays from the model's (measured on the trace shapes, far
// reflections read low by up to 3 % a unit); the part of the tail beyond the
// record that the fit carries on; and, for copies whose windows overlap,
// how they share out what they overlap.
constexpr double shapeShare = 0.02;
constexpr double dispersionShare = 0.035;
constexpr double beyondShare = 0.25;
constexpr double overlapShare = 0.5;

constexpr int baselineHalfWindow = 40;  // of the running median that first finds the pulses
constexpr double baselineWidth = 20.0;  // samples, the spread of the line fit's weights
constexpr int fewestQuiet = 8;
constexpr double bellReach = 6.0;       // baseline widths: the line fit's weights end there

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

/// The median of the samples within baselineHalfWindow of each, kept
/// sorted as the window slides.
QVector<double> runningMedian(const QVector<double> &trace)
{
    const int n = trace.size();
    QVector<double> result(n);
    std::vector<double> window;
    window.reserve(2 * baselineHalfWindow + 1);
    int from = 0;
    int to = -1;
    for (int k = 0; k < n; ++k) {
        const int wantFrom = std::max(0, k - baselineHalfWindow);
        const int wantTo = std::min(n - 1, k + baselineHalfWindow);
        for (; to < wantTo; ++to)
            window.insert(std::upper_bound(window.begin(), window.end(), trace[to + 1]), trace[to + 1]);
        for (; from < wantFrom; ++from)
            window.erase(std::lower_bound(window.begin(), window.end(), trace[from]));
        const size_t m = window.size();
        result[k] = m % 2 != 0 ? window[m / 2] : (window[m / 2 - 1] + window[m / 2]) / 2.0;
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

    // Within the record's quiet stretch the bell is the same everywhere;
    // past a few of its widths it weighs nothing a double holds against the
    // near samples, so only those within reach are summed. Inside a long
    // pulse it reaches further: it is tabled out to the whole record.
    const int reach = std::min(n, int(std::ceil(bellReach * baselineWidth)));
    QVector<double> bell(n + 1);
    for (int d = 0; d <= n; ++d)
        bell[d] = std::exp(-0.5 * (double(d) / baselineWidth) * (double(d) / baselineWidth));
    const double *weightAt = bell.constData();
    const double *y = trace.constData();
    const bool *skip = masked.constData();
    QVector<double> result(n);
    for (int k = 0; k < n; ++k) {
        const int gap = std::max({0, k - quiet.last(), quiet.first() - k});
        double sum = 0.0, sumX = 0.0, sumXX = 0.0, sumY = 0.0, sumXY = 0.0;
        if (gap == 0) {
            const int last = std::min(n - 1, k + reach);
            for (int j = std::max(0, k - reach); j <= last; ++j) {
                if (skip[j])
                    continue;
                const double w = weightAt[std::abs(j - k)];
                const double d = j - k;
                sum += w;
                sumX += w * d;
                sumXX += w * d * d;
                sumY += w * y[j];
                sumXY += w * d * y[j];
            }
        }
        // Inside a pulse longer than the reach, and past the quiet stretch,
        // the quiet samples count however far: all of them out to the bell's
        // reach past the nearest, as further ones weigh nothing beside it.
        if (!(sum > 0.0)) {
            const double width = baselineWidth + gap;
            const auto after = std::lower_bound(quiet.cbegin(), quiet.cend(), k);
            int nearest = n;
            if (after != quiet.cend())
                nearest = *after - k;
            if (after != quiet.cbegin())
                nearest = std::min(nearest, k - *(after - 1));
            const double span = nearest + bellReach * width;
            const auto first = std::lower_bound(quiet.cbegin(), quiet.cend(), int(std::floor(k - span)));
            const auto last = std::upper_bound(quiet.cbegin(), quiet.cend(), int(std::ceil(k + span)));
            for (auto j = first; j != last; ++j) {
                const double d = *j - k;
                const double u = d / width;
                const double w = gap == 0 ? weightAt[std::abs(*j - k)] : std::exp(-0.5 * u * u);
                sum += w;
                sumX += w * d;
                sumXX += w * d * d;
                sumY += w * y[*j];
                sumXY += w * d * y[*j];
            }
        }
        const double meanX = sumX / sum;
        const double meanY = sumY / sum;
        const double spreadXX = sumXX - sumX * meanX;
        const double spreadXY = sumXY - sumX * meanY;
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

/// Where a parabola through the sample at `at` and its two neighbours has
/// its vertex, from `at`, within half a sample; 0 at the record's ends or
/// where the three make no crest `sign` way.
double vertexOffset(const QVector<double> &y, int at, double sign)
{
    if (at <= 0 || at + 1 >= y.size())
        return 0.0;
    const double before = sign * y[at - 1];
    const double here = sign * y[at];
    const double after = sign * y[at + 1];
    const double curve = before - 2.0 * here + after;
    if (!(curve < 0.0))
        return 0.0;
    return std::clamp(0.5 * (before - after) / curve, -0.5, 0.5);
}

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
    QVector<double> negated(n);
    for (int k = 0; k < n; ++k)
        negated[k] = -residual[k];
    for (const Pulse &pulse : pulses) {
        const QVector<double> &z = pulse.sign > 0 ? residual : negated;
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

/// The launch pulse's own decay: an exponential through its upper part from
/// its extreme on, before the ringing of the front end, which sets in as it
/// falls, bends it. None when the pulse does not decay.
struct Decay
{
    double intercept = 0.0;
    double slope = 0.0;

    bool decays() const { return slope < 0.0; }
    double at(int k) const { return decays() ? std::exp(intercept + slope * k) : 0.0; }
};

Decay launchDecay(const QVector<double> &x, const Event &launch, int end)
{
    double sum = 0.0, sumK = 0.0, sumL = 0.0, sumKK = 0.0, sumKL = 0.0;
    for (int k = launch.peakSample; k < end && x[k] >= tailFitShare * x[launch.peakSample]; ++k) {
        const double l = std::log(x[k]);
        sum += 1.0;
        sumK += k;
        sumL += l;
        sumKK += k * k;
        sumKL += k * l;
    }
    Decay decay;
    const double spread = sum * sumKK - sumK * sumK;
    if (sum <= 0.0 || spread <= 0.0)
        return decay;
    const double slope = (sum * sumKL - sumK * sumL) / spread;
    if (slope >= 0.0)
        return decay;
    decay.slope = slope;
    decay.intercept = (sumL - slope * sumK) / sum;
    return decay;
}

/// The launch pulse's tail past its end, carried on from its own decay.
QVector<double> launchTail(int n, const Decay &decay, int end)
{
    QVector<double> tail(n, 0.0);
    for (int k = end; k < n; ++k)
        tail[k] = decay.at(k);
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

/// The launch pulse as every reflection is a copy of it, between samples as
/// well as on them: its edge a raised cosine, then its own decay carried on,
/// without the ringing of the front end, which stays at the instrument. Its
/// edge is barely more than a sample long, so straight lines between its
/// samples would put its extreme and its shape off; the model's edge and
/// onset are fitted to the samples instead (see modelCopies()). Time 0 is the
/// launch pulse's first sample; `length` samples from there hold all of it.
struct LaunchCopy
{
    skinline::Polyline pulse;
    double area = 0.0;
    int length = 0;
    bool nowhereNegative = true; ///< so a copy's extreme lies where copyPeak() looks for it
};

/// A unit pulse whose raised-cosine edge rises from `onset` for `rise`
/// samples and then decays by e every `decayLength` samples, at `t`.
double modelPulse(double t, double onset, double rise, double decayLength)
{
    const double u = t - onset;
    if (u <= 0.0)
        return 0.0;
    if (u < rise)
        return 0.5 * (1.0 - std::cos(pi * u / rise));
    return std::exp(-(u - rise) / decayLength);
}

/// The model with the edge `rise` long from `onset` on, its height fitted
/// to the launch pulse's samples `first` to `last`; none when no height fits.
LaunchCopy modelCopy(const QVector<double> &x, const Event &launch, int first, int last, double onset, int riseSteps,
                     double decayLength)
{
    const double rise = double(riseSteps) / modelSteps;
    double gg = 0.0, gx = 0.0;
    for (int k = first; k <= last; ++k) {
        const double g = modelPulse(k, onset, rise, decayLength);
        gg += g * g;
        gx += g * x[k];
    }
    LaunchCopy copy;
    const double height = gg > 0.0 ? gx / gg : 0.0;
    if (!(height > 0.0))
        return copy;
    QVector<int> at;
    QVector<double> value;
    for (int i = 0; i <= riseSteps; ++i) {
        at.append(i);
        value.append(height * 0.5 * (1.0 - std::cos(pi * i / riseSteps)));
    }
    const int decaySteps = modelSteps / 2;
    for (int i = riseSteps + decaySteps;; i += decaySteps) {
        const double v = height * std::exp(-double(i - riseSteps) / modelSteps / decayLength);
        const bool over = v <= copyEndShare * height || onset - launch.sample + double(i) / modelSteps >= longestCopy;
        at.append(i);
        value.append(over ? 0.0 : v);
        if (over)
            break;
    }
    copy.pulse = skinline::polyline(onset - launch.sample, modelSteps, at, value);
    copy.area = copy.pulse.area;
    copy.length = int(std::ceil(onset - launch.sample + double(at.last()) / modelSteps)) + 1;
    return copy;
}

/// The model's edge and onset fitted to the launch pulse's samples from two
/// before its first to the last of its upper part, its height fitted at each
/// trial. The samples fix the edge only where they fall on it, so every edge
/// length whose best onset fits within the noise of the best fit is as good
/// as the launch pulse can tell: a few of them, evenly spread over that
/// range, are returned for the reflections to choose from.
QVector<LaunchCopy> modelCopies(const QVector<double> &x, const Event &launch, int end, const Decay &decay,
                                double noise)
{
    const double decayLength = -1.0 / decay.slope;
    const int first = std::max(0, launch.sample - 2);
    int last = launch.peakSample;
    while (last + 1 < end && x[last + 1] >= tailFitShare * x[launch.peakSample])
        ++last;
    QVector<double> bestOnset(edgeSteps + 1, 0.0);
    QVector<double> bestMisfit(edgeSteps + 1, -1.0);
    double least = -1.0;
    const auto misfitAt = [&](double onset, double rise) {
        double gg = 0.0, gx = 0.0, xx = 0.0;
        for (int k = first; k <= last; ++k) {
            const double g = modelPulse(k, onset, rise, decayLength);
            gg += g * g;
            gx += g * x[k];
            xx += x[k] * x[k];
        }
        return gg > 0.0 ? xx - gx * gx / gg : -1.0;
    };
    const double onsetStep = 1.0 / (2 * modelSteps);
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    for (int r = 1; r <= edgeSteps; ++r) {
        const double rise = double(r) / modelSteps;
        for (int o = 0; o <= onsetSteps; ++o) {
            const double onset = launch.sample - 1.5 + o * onsetStep;
            const double misfit = misfitAt(onset, rise);
            if (misfit >= 0.0 && (bestMisfit[r] < 0.0 || misfit < bestMisfit[r])) {
                bestMisfit[r] = misfit;
                bestOnset[r] = onset;
            }
        }
        if (bestMisfit[r] < 0.0)
            continue;
        // The grid's step moves the edge's samples by far more than the
        // noise: the onset is found between its points.
        double low = bestOnset[r] - onsetStep;
        double high = bestOnset[r] + onsetStep;
        for (int step = 0; step < onsetRefinements; ++step) {
            const double left = high - golden * (high - low);
            const double right = low + golden * (high - low);
            const double leftMisfit = misfitAt(left, rise);
            const double rightMisfit = misfitAt(right, rise);
            if (leftMisfit >= 0.0 && (rightMisfit < 0.0 || leftMisfit < rightMisfit))
                high = right;
            else
                low = left;
        }
        const double refined = 0.5 * (low + high);
        const double refinedMisfit = misfitAt(refined, rise);
        if (refinedMisfit >= 0.0 && refinedMisfit < bestMisfit[r]) {
            bestMisfit[r] = refinedMisfit;
            bestOnset[r] = refined;
        }
        if (bestMisfit[r] >= 0.0 && (least < 0.0 || bestMisfit[r] < least))
            least = bestMisfit[r];
    }
    QVector<int> fitting;
    for (int r = 1; r <= edgeSteps; ++r) {
        if (bestMisfit[r] >= 0.0 && bestMisfit[r] <= least + noise * noise)
            fitting.append(r);
    }
    QVector<LaunchCopy> copies;
    const int count = std::min(int(fitting.size()), edgeCandidates);
    for (int i = 0; i < count; ++i) {
        const int r = fitting[count == 1 ? 0 : i * (fitting.size() - 1) / (count - 1)];
        const LaunchCopy copy = modelCopy(x, launch, first, last, bestOnset[r], r, decayLength);
        if (copy.area > 0.0)
            copies.append(copy);
    }
    return copies;
}

/// The launch pulse's samples from its start to its extreme, straight
/// between them, then the rest to its end: for a pulse that does not decay,
/// which no edge model fits.
LaunchCopy sampledCopy(const QVector<double> &x, const Event &launch, int end)
{
    const QVector<double> shape = x.mid(launch.sample, std::max(1, end - launch.sample));
    QVector<int> at{0};
    QVector<double> value{0.0};
    for (int j = 0; j < shape.size(); ++j) {
        at.append(j + 1);
        value.append(shape[j]);
    }
    at.append(shape.size() + 1);
    value.append(0.0);
    LaunchCopy copy;
    copy.pulse = skinline::polyline(-1.0, 1, at, value);
    // Only an odd trace gives a pulse whose area is below its height.
    copy.pulse.area = std::max(copy.pulse.area, x[launch.peakSample]);
    copy.area = copy.pulse.area;
    copy.length = shape.size() + 1;
    copy.nowhereNegative = std::all_of(shape.cbegin(), shape.cend(), [](double v) { return v >= 0.0; });
    return copy;
}

/// The launch pulse's copies to choose from: its model's, or its samples'
/// when it does not decay.
QVector<LaunchCopy> launchCopies(const QVector<double> &residual, const Event &launch, int end, const Decay &decay,
                                 double noise)
{
    QVector<LaunchCopy> copies;
    if (decay.decays())
        copies = modelCopies(residual, launch, end, decay, noise);
    if (copies.isEmpty())
        copies.append(sampledCopy(residual, launch, end));
    return copies;
}

/// Where the copy of the launch pulse that arrives at 0 through a line of
/// dispersion `a` has its extreme, between samples.
double copyPeak(const LaunchCopy &launch, double a)
{
    // The line's impulse response rises until a²/6 samples and falls after,
    // so a pulse that is nowhere negative peaks between a²/6 after its start
    // and a²/6 after its end; the samples around that stretch are enough.
    int from = 0;
    int to = launch.length + int(a * a / 2.0) + 4;
    if (launch.nowhereNegative) {
        const double rising = a * a / 6.0;
        const double pulseEnd = launch.pulse.start + double(launch.pulse.at.last()) / launch.pulse.perSample;
        from = std::max(0, int(std::floor(launch.pulse.start + rising)) - 2);
        to = std::max(from + 3, int(std::ceil(pulseEnd + rising)) + 3);
    }
    const QVector<double> copy = skinline::dispersed(launch.pulse, a, 0.0, from, to);
    const int at = int(std::max_element(copy.begin(), copy.end()) - copy.begin());
    return from + at + vertexOffset(copy, at, 1.0);
}

/// One reflection fitted as a copy of the launch pulse.
struct Copy
{
    int from = 0;           ///< its window: where it is fitted
    int to = 0;
    double delay = 0.0;     ///< where the copy arrives, between samples
    double a = 0.0;         ///< the dispersion it met
    QVector<double> window; ///< its samples in the window, of unit area as a whole
    QVector<double> whole;  ///< its samples from `from` to the end of the record
    double height = 0.0;    ///< fitted: its area, in counts over samples
    double spread = 0.0;    ///< the standard deviation of `height` the noise gives
};

/// Where each reflection is fitted: from a little before its onset to a
/// few times its rise past its extreme.
QVector<Copy> copyWindows(const QVector<Event> &events, int end, int n)
{
    QVector<Copy> copies;
    for (int i = 1; i < events.size(); ++i) {
        const Event &e = events[i];
        Copy copy;
        copy.from = std::max(end, e.sample - windowLead);
        copy.to = std::max(copy.from, std::min(n, e.peakSample + windowRises * (e.peakSample - e.sample) + windowTrail));
        copies.append(copy);
    }
    return copies;
}

/// Puts each copy where the trace has its reflection's extreme, through a
/// line whose dispersion is `rate` for each sample of delay.
void placeCopies(QVector<Copy> &copies, const QVector<Event> &events, const QVector<double> &y,
                 const LaunchCopy &launch, double rate)
{
    const int launchSample = events.first().sample;
    for (int i = 0; i < copies.size(); ++i) {
        const Event &e = events[i + 1];
        Copy &copy = copies[i];
        copy.a = rate * (e.sample - launchSample);
        const double sign = e.polarity == Polarity::Up ? 1.0 : -1.0;
        copy.delay = e.peakSample + vertexOffset(y, e.peakSample, sign) - copyPeak(launch, copy.a);
        copy.window = skinline::dispersed(launch.pulse, copy.a, copy.delay, copy.from, copy.to);
    }
}

/// A symmetric matrix of least squares' normal equations, row by row in one
/// block.
struct Normal
{
    explicit Normal(int size) : size(size), gram(size_t(size) * size_t(size), 0.0), right(size_t(size), 0.0) {}
    double &at(int i, int j) { return gram[size_t(i) * size_t(size) + size_t(j)]; }

    int size;
    std::vector<double> gram;
    std::vector<double> right;
};

/// What the normal equations give: the fitted values, and the diagonal of
/// the inverse (each value's variance for a noise of one) for the first few.
struct Solution
{
    std::vector<double> values;
    std::vector<double> variances;
};

/// Solves the normal equations by their Cholesky factor, a small ridge on
/// the diagonal first: a copy that no sample of its window sees would leave
/// them singular. Only the upper triangle of `normal` need be filled.
Solution solveNormal(Normal normal, int withVariance)
{
    const int p = normal.size;
    double largest = 0.0;
    for (int i = 0; i < p; ++i)
        largest = std::max(largest, normal.at(i, i));
    const double ridge = ridgeShare * std::max(largest, 1e-300);
    // The factor L, lower, in the lower triangle: A = L Lᵀ.
    double *g = normal.gram.data();
    for (int j = 0; j < p; ++j) {
        double *rowJ = g + size_t(j) * size_t(p);
        double d = rowJ[j] + ridge;
        for (int k = 0; k < j; ++k)
            d -= rowJ[k] * rowJ[k];
        const double pivot = std::sqrt(std::max(d, ridge));
        rowJ[j] = pivot;
        for (int i = j + 1; i < p; ++i) {
            double *rowI = g + size_t(i) * size_t(p);
            double v = g[size_t(j) * size_t(p) + size_t(i)];
            for (int k = 0; k < j; ++k)
                v -= rowI[k] * rowJ[k];
            rowI[j] = v / pivot;
        }
    }
    Solution solution;
    std::vector<double> z(normal.right);
    for (int i = 0; i < p; ++i) {
        const double *rowI = g + size_t(i) * size_t(p);
        for (int k = 0; k < i; ++k)
            z[size_t(i)] -= rowI[k] * z[size_t(k)];
        z[size_t(i)] /= rowI[i];
    }
    for (int i = p - 1; i >= 0; --i) {
        for (int k = i + 1; k < p; ++k)
            z[size_t(i)] -= g[size_t(k) * size_t(p) + size_t(i)] * z[size_t(k)];
        z[size_t(i)] /= g[size_t(i) * size_t(p) + size_t(i)];
    }
    solution.values = z;
    // The inverse's diagonal: |L⁻¹ eᵢ|².
    solution.variances.assign(size_t(std::max(0, withVariance)), 0.0);
    std::vector<double> column(static_cast<size_t>(p));
    for (int c = 0; c < std::min(withVariance, p); ++c) {
        double sum = 0.0;
        for (int i = c; i < p; ++i) {
            const double *rowI = g + size_t(i) * size_t(p);
            double v = i == c ? 1.0 : 0.0;
            for (int k = c; k < i; ++k)
                v -= rowI[k] * column[size_t(k)];
            column[size_t(i)] = v / rowI[i];
            sum += column[size_t(i)] * column[size_t(i)];
        }
        solution.variances[size_t(c)] = sum;
    }
    return solution;
}

/// The heights of all copies, least squares over their windows; copies
/// whose windows overlap (in a chain, of at most largestGroup: a longer
/// chain is no cable's) are fitted together, so they share out what they
/// overlap. With `spreads`, each height's standard deviation for a
/// noise of `noise` too. Returns the sum of squares left over the windows.
double fitHeights(QVector<Copy> &copies, const QVector<double> &y, double noise, bool spreads)
{
    const int count = copies.size();
    for (int first = 0; first < count;) {
        int last = first;
        int reach = copies[first].to;
        while (last + 1 < count && last + 1 - first < largestGroup && copies[last + 1].from < reach)
            reach = std::max(reach, copies[++last].to);
        const int m = last - first + 1;
        Normal normal(m);
        for (int i = 0; i < m; ++i) {
            const Copy &ci = copies[first + i];
            const double *wi = ci.window.constData() - ci.from;
            const double *yk = y.constData();
            for (int k = ci.from; k < ci.to; ++k)
                normal.right[size_t(i)] += yk[k] * wi[k];
            for (int j = i; j < m; ++j) {
                const Copy &cj = copies[first + j];
                const double *wj = cj.window.constData() - cj.from;
                double sum = 0.0;
                for (int k = std::max(ci.from, cj.from); k < std::min(ci.to, cj.to); ++k)
                    sum += wi[k] * wj[k];
                normal.at(i, j) = sum;
            }
        }
        const Solution solution = solveNormal(normal, spreads ? m : 0);
        for (int i = 0; i < m; ++i) {
            copies[first + i].height = solution.values[size_t(i)];
            copies[first + i].spread =
                spreads ? noise * std::sqrt(std::max(0.0, solution.variances[size_t(i)])) : 0.0;
        }
        first = last + 1;
    }
    // Over the windows, each sample once.
    const int n = y.size();
    QVector<bool> seen(n, false);
    QVector<double> left(n, 0.0);
    for (const Copy &c : qAsConst(copies)) {
        for (int k = c.from; k < c.to; ++k) {
            seen[k] = true;
            left[k] += c.height * c.window[k - c.from];
        }
    }
    double squares = 0.0;
    for (int k = 0; k < n; ++k) {
        if (seen[k])
            squares += (y[k] - left[k]) * (y[k] - left[k]);
    }
    return squares;
}

/// The dispersion rate (for each sample of delay) that fits the strongest
/// reflections best: a coarse search, then golden sections around the best.
struct Rate
{
    double rate = 0.0;
    double misfit = 0.0; ///< the sum of squares the copies leave over their windows
};

/// The rate between `low` and `high` where `misfit` is least, by `steps`
/// golden sections: the better of the last two trials.
template<typename Misfit>
Rate goldenMinimum(double low, double high, int steps, Misfit misfit)
{
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    double left = high - golden * (high - low);
    double right = low + golden * (high - low);
    double leftMisfit = misfit(left);
    double rightMisfit = misfit(right);
    for (int step = 0; step < steps; ++step) {
        if (leftMisfit < rightMisfit) {
            high = right;
            right = left;
            rightMisfit = leftMisfit;
            left = high - golden * (high - low);
            leftMisfit = misfit(left);
        } else {
            low = left;
            left = right;
            leftMisfit = rightMisfit;
            right = low + golden * (high - low);
            rightMisfit = misfit(right);
        }
    }
    return leftMisfit < rightMisfit ? Rate{left, leftMisfit} : Rate{right, rightMisfit};
}

Rate fitRate(const QVector<Event> &events, const QVector<double> &y, const LaunchCopy &launch, int end,
               double noise, const QVector<Copy> &arrived = {})
{
    // The strongest reflections alone: the weaker say little of the shape.
    QVector<int> order;
    for (int i = 1; i < events.size(); ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(),
                     [&events](int a, int b) { return events[a].amplitude > events[b].amplitude; });
    order = order.mid(0, rateEvents);
    std::sort(order.begin(), order.end());
    QVector<Event> strongest{events.first()};
    for (const int i : qAsConst(order))
        strongest.append(events[i]);
    const QVector<Copy> windows = copyWindows(strongest, end, y.size());
    const int launchSample = events.first().sample;
    const auto misfit = [&](double rate) {
        QVector<Copy> copies = windows;
        if (arrived.isEmpty()) {
            placeCopies(copies, strongest, y, launch, rate);
        } else {
            for (int i = 0; i < copies.size(); ++i) {
                Copy &c = copies[i];
                c.delay = arrived[order[i] - 1].delay;
                c.a = rate * std::max(0.0, c.delay - launchSample);
                c.window = skinline::dispersed(launch.pulse, c.a, c.delay, c.from, c.to);
            }
        }
        return fitHeights(copies, y, noise, false);
    };
    int best = 0;
    double bestMisfit = 0.0;
    const int rates = int(sizeof(coarseRates) / sizeof(coarseRates[0]));
    for (int r = 0; r < rates; ++r) {
        const double value = misfit(coarseRates[r]);
        if (r == 0 || value < bestMisfit) {
            best = r;
            bestMisfit = value;
        }
    }
    const Rate refined = goldenMinimum(coarseRates[std::max(0, best - 1)], coarseRates[std::min(rates - 1, best + 1)],
                                       goldenSteps, misfit);
    if (refined.misfit > bestMisfit)
        return {coarseRates[best], bestMisfit};
    return refined;
}

/// Whether another copy's window overlaps that of copy `i`.
bool overlaps(const QVector<Copy> &copies, int i)
{
    for (int j = 0; j < copies.size(); ++j) {
        if (j != i && copies[j].from < copies[i].to && copies[i].from < copies[j].to)
            return true;
    }
    return false;
}

/// A uniform cubic B-spline of unit knot spacing, nonzero on 0 < u < 4.
double bspline(double u)
{
    if (u <= 0.0 || u >= 4.0)
        return 0.0;
    if (u < 1.0)
        return u * u * u / 6.0;
    if (u < 2.0) {
        const double v = u - 1.0;
        return (1.0 + 3.0 * v + 3.0 * v * v - 3.0 * v * v * v) / 6.0;
    }
    if (u < 3.0) {
        const double v = 3.0 - u;
        return (1.0 + 3.0 * v + 3.0 * v * v - 3.0 * v * v * v) / 6.0;
    }
    const double v = 4.0 - u;
    return v * v * v / 6.0;
}

/// Every copy's height fitted at once with the level the trace rests at, a
/// smooth spline from `end` to the end of the record, its knots
/// `knotSpacing` apart, by least squares over
/// all of those samples, the launch pulse's tail taken out first. A
/// reflection's long low tail is then the copy's, never the level's, and
/// copies that overlap share out what they overlap. Each height's standard
/// deviation for a noise of `noise` too. Returns the level, 0 before `end`.
QVector<double> jointFit(QVector<Copy> &copies, const QVector<double> &trace, const QVector<double> &launchTailPart,
                         int end, double noise, double knotSpacing = levelKnots)
{
    const int n = trace.size();
    const int m = copies.size();
    QVector<double> level(n, 0.0);
    if (end >= n || m == 0)
        return level;
    const double span = double(n - 1 - end) / knotSpacing;
    const int knots = int(std::floor(span)) + 4;
    const int p = m + knots;
    Normal normal(p);
    std::vector<double> row(static_cast<size_t>(p));
    std::vector<int> used;
    used.reserve(size_t(p));
    for (int k = end; k < n; ++k) {
        used.clear();
        for (int i = 0; i < m; ++i) {
            const Copy &c = copies[i];
            if (k >= c.from && c.whole[k - c.from] != 0.0) {
                row[size_t(i)] = c.whole[k - c.from];
                used.push_back(i);
            }
        }
        const double u = (k - end) / knotSpacing;
        const int cell = std::min(int(u), knots - 4);
        for (int b = cell; b < cell + 4; ++b) {
            row[size_t(m + b)] = bspline(u - b + 3.0);
            used.push_back(m + b);
        }
        const double value = trace[k] - launchTailPart[k];
        double *g = normal.gram.data();
        for (size_t a = 0; a < used.size(); ++a) {
            const size_t i = size_t(used[a]);
            normal.right[i] += row[i] * value;
            for (size_t b = a; b < used.size(); ++b) {
                const size_t j = size_t(used[b]);
                g[i * size_t(p) + j] += row[i] * row[j];
            }
        }
    }
    const Solution solution = solveNormal(normal, m);
    const std::vector<double> &solved = solution.values;
    for (int i = 0; i < m; ++i) {
        copies[i].height = solved[size_t(i)];
        copies[i].spread = noise * std::sqrt(std::max(0.0, solution.variances[size_t(i)]));
    }
    for (int k = end; k < n; ++k) {
        const double u = (k - end) / knotSpacing;
        const int cell = std::min(int(u), knots - 4);
        for (int b = cell; b < cell + 4; ++b)
            level[k] += solved[size_t(m + b)] * bspline(u - b + 3.0);
    }
    return level;
}

/// Each copy's arrival, between samples, moved to where its window fits the
/// trace best with every other copy and the level taken out, its height
/// fitted at each trial; its dispersion follows its delay at `rate`. Their
/// `whole` is left as it was, for the caller to work out again.
void refineArrivals(QVector<Copy> &copies, const QVector<double> &trace, const QVector<double> &launchTailPart,
                    const QVector<double> &level, const LaunchCopy &launch, int launchSample, int end, double rate)
{
    const int n = trace.size();
    QVector<double> all(n, 0.0);
    for (const Copy &c : qAsConst(copies)) {
        for (int k = c.from; k < n; ++k)
            all[k] += c.height * c.whole[k - c.from];
    }
    for (Copy &c : copies) {
        if (c.to <= c.from)
            continue;
        QVector<double> own(c.to - c.from);
        for (int k = c.from; k < c.to; ++k)
            own[k - c.from] = trace[k] - (k >= end ? launchTailPart[k] : 0.0) - level[k] - all[k]
                              + c.height * c.whole[k - c.from];
        const auto misfit = [&](double delay) {
            const QVector<double> w =
                skinline::dispersed(launch.pulse, rate * std::max(0.0, delay - launchSample), delay,
                                    c.from, c.to);
            double ww = 0.0, wy = 0.0, yy = 0.0;
            for (int k = 0; k < w.size(); ++k) {
                ww += w[k] * w[k];
                wy += w[k] * own[k];
                yy += own[k] * own[k];
            }
            return ww > 0.0 ? yy - wy * wy / ww : yy;
        };
        double best = c.delay;
        double bestMisfit = misfit(best);
        for (double step = arrivalStep; step >= arrivalStep / 8.0; step /= 2.0) {
            const double centre = best;
            for (const double trial : {centre - step, centre + step}) {
                const double value = misfit(trial);
                if (value < bestMisfit) {
                    best = trial;
                    bestMisfit = value;
                }
            }
        }
        c.delay = std::clamp(best, c.delay - arrivalReach, c.delay + arrivalReach);
        c.a = rate * std::max(0.0, c.delay - launchSample);
        c.window = skinline::dispersed(launch.pulse, c.a, c.delay, c.from, c.to);
    }
}

/// How long after its arrival a copy peaks, against the dispersion it met,
/// from none to `reach`: a parabola through copyPeak() at none, half and all
/// of it, as working it out for every trial of a rate would cost more than
/// the rest of the trial.
struct PeakLag
{
    PeakLag(const LaunchCopy &launch, double reach)
        : reach(reach), none(copyPeak(launch, 0.0)), half(copyPeak(launch, reach / 2.0)), all(copyPeak(launch, reach))
    {
    }
    double at(double a) const
    {
        const double x = reach > 0.0 ? a / reach : 0.0;
        return none + x * (4.0 * half - 3.0 * none - all) + x * x * (2.0 * all + 2.0 * none - 4.0 * half);
    }

    double reach;
    double none;
    double half;
    double all;
};

/// The sum of squares the copies and the level leave from `end` to the end
/// of the record, each copy's whole response through a line of dispersion
/// `rate`, moved so that its extreme stays at its `peaks`: a copy that met
/// more dispersion peaks later after its arrival, and where the trace peaks
/// is what the samples pin.
double wholeRecordMisfit(QVector<Copy> copies, const QVector<double> &peaks, const QVector<PeakLag> &lags,
                         const QVector<double> &trace, const QVector<double> &launchTailPart,
                         const LaunchCopy &launch, int launchSample, int end, double noise, double rate)
{
    const int n = trace.size();
    for (int i = 0; i < copies.size(); ++i) {
        Copy &c = copies[i];
        c.a = rate * std::max(0.0, c.delay - launchSample);
        c.delay = peaks[i] - lags[i].at(c.a);
        c.whole = skinline::dispersed(launch.pulse, c.a, c.delay, c.from, n);
    }
    const QVector<double> level = jointFit(copies, trace, launchTailPart, end, noise);
    QVector<double> left(n, 0.0);
    for (int k = end; k < n; ++k)
        left[k] = trace[k] - launchTailPart[k] - level[k];
    for (const Copy &c : qAsConst(copies)) {
        for (int k = c.from; k < n; ++k)
            left[k] -= c.height * c.whole[k - c.from];
    }
    double squares = 0.0;
    for (int k = end; k < n; ++k)
        squares += left[k] * left[k];
    return squares;
}

/// The dispersion rate that fits the whole record best, every copy's tail
/// and the level included, the extremes kept: golden sections between no
/// dispersion and twice `start`. A far reflection's window holds too little
/// of its tail to pin the rate, and its rho follows the rate nearly one for
/// one, as most of its area lies in the tail. Of more than rateEvents
/// copies, the largest are fitted and the rest held as they are.
double wholeRecordRate(const QVector<Copy> &copies, const QVector<double> &trace, const QVector<double> &launchTailPart,
                       const LaunchCopy &launch, int launchSample, int end, double noise, double start)
{
    QVector<Copy> fitted = copies;
    QVector<double> held = trace;
    if (copies.size() > rateEvents) {
        QVector<int> order(copies.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&copies](int a, int b) {
            return std::abs(copies[a].height) > std::abs(copies[b].height);
        });
        for (auto i = order.cbegin() + rateEvents; i != order.cend(); ++i) {
            const Copy &c = copies[*i];
            for (int k = c.from; k < held.size(); ++k)
                held[k] -= c.height * c.whole[k - c.from];
        }
        order.resize(rateEvents);
        std::sort(order.begin(), order.end());
        fitted.clear();
        for (const int i : qAsConst(order))
            fitted.append(copies[i]);
    }
    const double highest = std::max(2.0 * start, coarseRates[1]);
    QVector<double> peaks;
    QVector<PeakLag> lags;
    for (const Copy &c : qAsConst(fitted)) {
        peaks.append(c.delay + copyPeak(launch, c.a));
        lags.append(PeakLag(launch, highest * std::max(0.0, c.delay - launchSample)));
    }
    const auto misfit = [&](double rate) {
        return wholeRecordMisfit(fitted, peaks, lags, held, launchTailPart, launch, launchSample, end, noise, rate);
    };
    return goldenMinimum(0.0, highest, wholeRateSteps, misfit).rate;
}

/// Fills in every reflection's rho and rhoError as findEvents() describes.
/// A second reflection each copy's window holds beyond what the noise and
/// the copy's share of it explain: where a copy of the launch pulse fits
/// what the fitted copies leave, at least splitLevel of its own noise and
/// splitShare of the copy it hides behind, and apart from that copy's
/// arrival by splitSamples.
QVector<Event> hiddenPulses(const QVector<Copy> &copies, const QVector<double> &trace,
                            const QVector<double> &launchTailPart, const QVector<double> &level,
                            const LaunchCopy &launch, int launchSample, int end, double rate, double noise,
                            double launchAmplitude)
{
    const int n = trace.size();
    QVector<double> left(n, 0.0);
    for (int k = end; k < n; ++k)
        left[k] = trace[k] - launchTailPart[k] - level[k];
    for (const Copy &c : copies) {
        for (int k = c.from; k < n; ++k)
            left[k] -= c.height * c.whole[k - c.from];
    }
    QVector<Event> found;
    for (const Copy &c : copies) {
        double bestScore = 0.0, bestDelay = 0.0, bestHeight = 0.0, bestTop = 0.0;
        for (double d = c.from - windowLead; d < c.to - windowLead; d += splitStep) {
            if (std::abs(d - c.delay) < splitSamples)
                continue;
            const double a = rate * std::max(0.0, d - launchSample);
            const QVector<double> w = skinline::dispersed(launch.pulse, a, d, c.from, c.to);
            double ww = 0.0, wy = 0.0, top = 0.0;
            for (int k = 0; k < w.size(); ++k) {
                ww += w[k] * w[k];
                wy += w[k] * left[c.from + k];
                top = std::max(top, std::abs(w[k]));
            }
            if (!(ww > 0.0))
                continue;
            const double score = wy / std::sqrt(ww) / noise;
            if (std::abs(score) > std::abs(bestScore)) {
                bestScore = score;
                bestDelay = d;
                bestHeight = wy / ww;
                bestTop = top;
            }
        }
        if (std::abs(bestScore) < splitLevel || std::abs(bestHeight) < splitShare * std::abs(c.height))
            continue;
        const double a = rate * std::max(0.0, bestDelay - launchSample);
        Event e;
        e.sample = std::max(end, int(std::ceil(bestDelay + launch.pulse.start)));
        e.peakSample = std::clamp(int(std::lround(bestDelay + copyPeak(launch, a))), e.sample, n - 1);
        e.polarity = bestHeight > 0.0 ? Polarity::Up : Polarity::Down;
        e.amplitude = std::abs(bestHeight) * bestTop;
        e.size = e.amplitude / launchAmplitude;
        found.append(e);
    }
    return found;
}

void fitCoefficients(QVector<Event> &events, const QVector<double> &trace, const QVector<double> &restLevel,
                     const QVector<double> &launchTailPart, const Decay &decay, int end, double noise,
                     QVector<Event> *hidden = nullptr)
{
    const int n = trace.size();
    if (events.size() < 2)
        return;
    QVector<double> y(n);
    for (int k = 0; k < n; ++k)
        y[k] = trace[k] - restLevel[k];
    for (int k = end; k < n; ++k)
        y[k] -= launchTailPart[k];

    // Of the edges the launch pulse leaves open, the one whose copies fit
    // the reflections best: they meet the edge at other fractions of a
    // sample.
    const QVector<LaunchCopy> candidates = launchCopies(y, events.first(), end, decay, noise);
    LaunchCopy launch = candidates.first();
    Rate fitted = fitRate(events, y, launch, end, noise);
    for (int i = 1; i < candidates.size(); ++i) {
        const Rate trial = fitRate(events, y, candidates[i], end, noise);
        if (trial.misfit < fitted.misfit) {
            fitted = trial;
            launch = candidates[i];
        }
    }
    const double rate = fitted.rate;
    QVector<Copy> copies = copyWindows(events, end, n);
    placeCopies(copies, events, y, launch, rate);
    for (Copy &c : copies)
        c.whole = skinline::dispersed(launch.pulse, c.a, c.delay, c.from, n);

    // The rate fitted again with each copy at its own arrival, then the
    // arrivals once more at that rate.
    const int launchSample = events.first().sample;
    QVector<double> level = jointFit(copies, trace, launchTailPart, end, noise);
    refineArrivals(copies, trace, launchTailPart, level, launch, launchSample, end, rate);
    for (int k = end; k < n; ++k)
        y[k] = trace[k] - launchTailPart[k] - level[k];
    // Each copy's arrival fitted again at `at`, with the level of the copies
    // as they are; the level of the copies where they arrived.
    const auto arriveAgain = [&](double at) {
        refineArrivals(copies, trace, launchTailPart, jointFit(copies, trace, launchTailPart, end, noise), launch,
                       launchSample, end, at);
        for (Copy &c : copies)
            c.whole = skinline::dispersed(launch.pulse, c.a, c.delay, c.from, n);
        return jointFit(copies, trace, launchTailPart, end, noise);
    };
    const double arrivedRate = fitRate(events, y, launch, end, noise, copies).rate;
    for (Copy &c : copies) {
        c.a = arrivedRate * std::max(0.0, c.delay - launchSample);
        c.whole = skinline::dispersed(launch.pulse, c.a, c.delay, c.from, n);
    }
    level = arriveAgain(arrivedRate);
    // Then the rate on the whole record, tails and all, each copy moved so
    // that its extreme stays where it was, and the arrivals again at it.
    double wholeRate = arrivedRate;
    if (copies.size() <= wholeRateCopies) {
        wholeRate = wholeRecordRate(copies, trace, launchTailPart, launch, launchSample, end, noise, arrivedRate);
        for (Copy &c : copies) {
            const double peak = c.delay + copyPeak(launch, c.a);
            c.a = wholeRate * std::max(0.0, c.delay - launchSample);
            c.delay = peak - copyPeak(launch, c.a);
            c.whole = skinline::dispersed(launch.pulse, c.a, c.delay, c.from, n);
        }
        level = arriveAgain(wholeRate);
    }
    if (hidden) {
        QVector<Copy> loose = copies;
        const QVector<double> looseLevel = jointFit(loose, trace, launchTailPart, end, noise, looseKnots);
        *hidden = hiddenPulses(loose, trace, launchTailPart, looseLevel, launch, launchSample, end, wholeRate, noise,
                               events.first().amplitude);
    }

    // Divided by what the discontinuities before each let through, there
    // and back; echoes are no discontinuities.
    double through = 1.0;
    double throughError = 0.0; // relative
    for (int i = 1; i < events.size(); ++i) {
        Event &e = events[i];
        const Copy &c = copies[i - 1];
        double covered = 0.0;
        for (const double v : c.whole)
            covered += v;
        const double beyond = std::clamp(1.0 - covered, 0.0, 1.0);
        // The copies have the launch pulse's area as a whole; their heights
        // are counts of area.
        const double height = c.height / launch.area;
        const double heightError = 3.0 * c.spread / launch.area
                                   + std::abs(height) * (shapeShare + dispersionShare * c.a + beyondShare * beyond
                                                         + (overlaps(copies, i - 1) ? overlapShare : 0.0));
        const bool echo = e.echoOf >= 0;
        const double share = echo ? 1.0 : through;
        const double rho = height / share;
        e.rho = std::clamp(rho, -largestRho, largestRho);
        const double error = heightError / share + std::abs(rho) * (echo ? 0.0 : throughError);
        e.rhoError = std::isfinite(error) ? std::min(error, 2.0 * largestRho) : 2.0 * largestRho;
        if (!std::isfinite(e.rho))
            e.rho = 0.0;
        if (!echo) {
            const double passes = std::max(1.0 - e.rho * e.rho, leastThrough);
            through *= passes;
            throughError += 2.0 * std::abs(e.rho) * e.rhoError / passes;
        }
    }
}

} // namespace

namespace {

/// estimateBaseline() with the trace's running median at hand.
QVector<double> baselineOf(const QVector<double> &trace, const QVector<double> &running, double noise)
{
    if (trace.isEmpty())
        return {};
    // The running median hardly sees pulses but lags where the level slopes
    // near the ends of the record; it only finds the pulses for the line fit
    // to leave out. Finding them again from the line would let a stretch
    // once taken for a pulse keep the line away from itself.
    const QVector<bool> mask = pulseMask(trace, running, pulseLevel * noise);
    return quietLine(trace, mask);
}

/// estimateNoise() with the trace's running median at hand.
double noiseOf(const QVector<double> &trace, const QVector<double> &running)
{
    if (trace.size() < 2)
        return 1.0;
    // Steps between samples ignore slow wander, but the steps of the pulses
    // and their ringing still widen them; the quiet samples around the
    // baseline found with that first figure give the true one.
    const double rough = std::max(roughNoise(trace), 1.0);
    const QVector<double> baseline = baselineOf(trace, running, rough);
    const QVector<bool> mask = pulseMask(trace, baseline, pulseLevel * rough);
    QVector<double> quiet;
    for (int k = 0; k < trace.size(); ++k) {
        if (!mask[k])
            quiet.append(trace[k] - baseline[k]);
    }
    return std::max(quiet.size() < fewestQuiet ? rough : madSigma(quiet), 1.0);
}

} // namespace

double estimateNoise(const QVector<double> &trace)
{
    return noiseOf(trace, runningMedian(trace));
}

QVector<double> estimateBaseline(const QVector<double> &trace, double noise)
{
    return baselineOf(trace, runningMedian(trace), noise);
}

QVector<Event> findEvents(const QVector<quint16> &samples, Coefficients coefficients)
{
    const int n = samples.size();
    QVector<double> trace(n);
    for (int k = 0; k < n; ++k)
        trace[k] = samples[k];
    const QVector<double> running = runningMedian(trace);
    const double noise = noiseOf(trace, running);
    const QVector<double> baseline = baselineOf(trace, running, noise);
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
    const Decay decay = launchDecay(residual, launch, end);
    const QVector<double> tail = launchTail(n, decay, end);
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
    if (coefficients == Coefficients::Fitted) {
        // Two reflections too close for the finder show as one copy that
        // leaves the other in what it does not fit.
        QVector<Event> hidden;
        fitCoefficients(result, trace, baseline, tail, decay, end, noise, &hidden);
        // One that would start before its neighbour's extreme, or peak after
        // the next one starts, is no pulse of its own.
        bool added = false;
        for (const Event &h : qAsConst(hidden)) {
            const auto at = std::upper_bound(result.begin() + 1, result.end(), h.sample,
                                             [](int sample, const Event &e) { return sample < e.sample; });
            if ((at - 1)->peakSample < h.sample && (at == result.end() || h.peakSample < at->sample)) {
                const int index = int(at - result.begin());
                for (Event &e : result) {
                    if (e.echoOf >= index)
                        ++e.echoOf;
                }
                result.insert(index, h);
                added = true;
            }
        }
        if (added)
            fitCoefficients(result, trace, baseline, tail, decay, end, noise);
    }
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

} // namespace reflections
