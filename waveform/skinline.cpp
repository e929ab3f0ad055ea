/*
 * Computes what a pulse looks like after a lossy line by superposition. polyline() reduces a pulse
 * to its slope changes and its area, and dispersed() sums one rampResponse() per slope change and
 * divides by that area. Nothing is kept between calls.
 */
#include "skinline.h"

#include <algorithm>
#include <cmath>

namespace skinline {

namespace {
constexpr double pi = 3.14159265358979323846;
}

double rampResponse(double a, double t)
{
    // The negated test also sends a NaN time to 0, and keeps zero out of the division and the
    // square root below.
    if (!(t > 0.0))
        return 0.0;
    if (!(a > 0.0))
        return t;
    const double z = a / (2.0 * std::sqrt(t));
    return (t + 0.5 * a * a) * std::erfc(z) - a * std::sqrt(t / pi) * std::exp(-z * z);
}

Polyline polyline(double start, int perSample, const QVector<int> &at, const QVector<double> &value)
{
    Polyline line;
    line.start = start;
    line.perSample = std::max(1, perSample);
    const int count = std::min(at.size(), value.size());
    const double step = 1.0 / line.perSample;
    double slope = 0.0;
    for (int i = 0; i < count; ++i) {
        // Neighbouring steps must differ, as their difference is the divisor. Past the last knot
        // the slope is 0, so the changes sum to zero: with perSample 4, steps 0, 4, 8 and values
        // 0, 1, 0 give changes 1, −2, 1 and area 1.
        const double after = i + 1 < count ? (value[i + 1] - value[i]) / ((at[i + 1] - at[i]) * step) : 0.0;
        line.at.append(at[i]);
        line.change.append(after - slope);
        slope = after;
        if (i + 1 < count)
            line.area += 0.5 * (value[i] + value[i + 1]) * (at[i + 1] - at[i]) * step;
    }
    return line;
}

QVector<double> dispersed(const Polyline &pulse, double a, double delay, int from, int to)
{
    const int count = std::max(0, to - from);
    QVector<double> result(count, 0.0);
    if (count == 0 || pulse.at.isEmpty() || !(pulse.area != 0.0) || !std::isfinite(delay))
        return result;
    // The pulse is a sum of ramps, one at each knot, so through the line a
    // sum of ramp responses. Sample k meets the knot `at` steps on at
    // n = (k − whole)·perSample − at steps, the fraction of the start put
    // aside, so one table of the ramp response serves every pair.
    const int per = pulse.perSample;
    const double step = 1.0 / per;
    const double placed = delay + pulse.start;
    const double whole = std::floor(placed);
    const double fraction = placed - whole;
    const double highest = (to - 1 - whole) * per;
    // Up to here no ramp has begun, so zeros are the answer; the upper bound keeps the conversion
    // to int in range.
    if (!(highest > 0.0) || highest > 1e9)
        return result;
    const int high = int(highest);
    const int earliest = *std::min_element(pulse.at.cbegin(), pulse.at.cend());
    const int latest = *std::max_element(pulse.at.cbegin(), pulse.at.cend());
    // The table starts at the earliest time the first sample needs, that of the latest knot. It
    // ends at `high`, so no knot may lie at a negative step.
    const int low = std::max(0, int(std::max(-1e9, (from - whole) * per)) - latest);
    QVector<double> ramp(high - low + 1);
    for (int i = 0; i < ramp.size(); ++i)
        ramp[i] = rampResponse(a, (low + i) * step - fraction);
    const double *r = ramp.constData();
    const int *at = pulse.at.constData();
    const double *change = pulse.change.constData();
    const int knots = pulse.at.size();
    double *out = result.data();
    for (int k = 0; k < count; ++k) {
        const double reach = (from + k - whole) * per;
        if (reach - earliest < low)
            continue;
        const int base = int(reach) - low;
        double sum = 0.0;
        for (int j = 0; j < knots; ++j) {
            // With placed 10.8 and perSample 4, sample 12 has reach 8; a knot at step 4 reads time
            // 4 / 4 − 0.8 = 0.2. A negative n is a ramp not yet begun.
            const int n = base - at[j];
            if (n >= 0)
                sum += change[j] * r[n];
        }
        out[k] = sum / pulse.area;
    }
    return result;
}

} // namespace skinline
