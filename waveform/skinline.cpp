#include "skinline.h"

#include <cmath>

namespace skinline {

namespace {
constexpr double pi = 3.14159265358979323846;
}

double rampResponse(double a, double t)
{
    if (!(t > 0.0))
        return 0.0;
    if (!(a > 0.0))
        return t;
    const double z = a / (2.0 * std::sqrt(t));
    return (t + 0.5 * a * a) * std::erfc(z) - a * std::sqrt(t / pi) * std::exp(-z * z);
}

QVector<double> dispersed(const QVector<double> &shape, double area, double a, double delay, int from, int to)
{
    const int count = std::max(0, to - from);
    QVector<double> result(count, 0.0);
    if (count == 0 || shape.isEmpty() || !(area != 0.0) || !std::isfinite(delay))
        return result;
    // A sample of the pulse, a triangle one sample wide either side, through
    // the line: the second difference of the ramp response. Sample k of the
    // result meets sample j of the pulse n = k − whole − j samples on, the
    // fraction of the delay put aside, so one table of the ramp response, at
    // n − fraction for n from −1 on, serves every pair.
    const double whole = std::floor(delay);
    const double fraction = delay - whole;
    const double lastReach = to - 1 - whole;
    if (lastReach < 0.0)
        return result;
    const int last = int(std::min(lastReach, double(to - from) + shape.size()));
    QVector<double> ramp(last + 3);
    for (int i = 0; i < ramp.size(); ++i)
        ramp[i] = rampResponse(a, double(i - 1) - fraction);
    const double *r = ramp.constData() + 1;
    const double *p = shape.constData();
    double *out = result.data();
    for (int k = 0; k < count; ++k) {
        const double reach = from + k - whole;
        if (reach < 0.0)
            continue;
        // Pulse samples that arrived, within the table's reach.
        const int upto = int(std::min(reach, double(shape.size() - 1)));
        const int lowest = int(std::max(0.0, reach - last));
        double sum = 0.0;
        for (int j = lowest; j <= upto; ++j) {
            const int n = int(reach) - j;
            sum += p[j] * (r[n + 1] - 2.0 * r[n] + r[n - 1]);
        }
        out[k] = sum / area;
    }
    return result;
}

} // namespace skinline
