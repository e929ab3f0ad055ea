#include "traceshape.h"

#include "rng.h"

#include <algorithm>
#include <cmath>

namespace traceshape {

double pulse(double t, double rise, double decay)
{
    const double u = t + 0.5;
    if (u <= 0.0)
        return 0.0;
    if (u < rise)
        return 0.5 * (1.0 - std::cos(kPi * u / rise));
    return std::exp(-(u - rise) / decay);
}

void addPulse(std::vector<double> &y, int start, double amplitude, double rise, double decay)
{
    for (size_t k = 0; k < y.size(); ++k)
        y[k] += amplitude * pulse(static_cast<double>(k) - start, rise, decay);
}

void addLaunch(std::vector<double> &y, int start, double scale)
{
    addPulse(y, start, kLaunchAmplitude * scale, kLaunchRise, kLaunchDecay);
    // The front end settles with a damped ring once the pulse has left.
    for (int k = std::max(0, start + 4); k < static_cast<int>(y.size()); ++k) {
        const double t = k - (start + 4);
        y[static_cast<size_t>(k)] += kRinging * scale * std::exp(-t / 5.0) * std::sin(2.0 * kPi * t / 4.5);
    }
}

double attenuation(double metres) { return std::exp(-metres / 2600.0); }
double riseAfter(double metres) { return 1.2 + metres / 700.0; }
double decayAfter(double metres) { return 2.5 + metres / 260.0; }

double pulsePeak(double metres)
{
    const double rise = riseAfter(metres);
    double peak = 0.0;
    for (int t = 0; t <= static_cast<int>(rise) + 1; ++t)
        peak = std::max(peak, pulse(t, rise, decayAfter(metres)));
    return peak;
}

double skinArrived(double a, double t)
{
    if (t <= 0.0)
        return 0.0;
    if (a <= 0.0)
        return 1.0;
    return std::erfc(a / (2.0 * std::sqrt(t)));
}

std::vector<double> skinPulse(double a, int samples)
{
    // The pulse's own shape in steps fine against its edge, each met by the
    // share of the line's response that arrives within its step: both on one
    // grid, so the shares are differences of one table. The edge begins half
    // a sample before the start, so the steps do too.
    constexpr int perSample = 20;
    constexpr int lead = perSample / 2;
    constexpr double step = 1.0 / perSample;
    const int widest = static_cast<int>(25.0 * kLaunchDecay) * perSample;
    const int count = std::max(0, samples);
    std::vector<double> shape(static_cast<size_t>(widest));
    for (int i = 0; i < widest; ++i)
        shape[static_cast<size_t>(i)] = pulse((i - lead) * step, kLaunchRise, kLaunchDecay);
    std::vector<double> arrived(static_cast<size_t>(count * perSample + lead + 2));
    for (size_t m = 0; m < arrived.size(); ++m)
        arrived[m] = skinArrived(a, (static_cast<double>(m) - 0.5) * step);
    std::vector<double> result(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        // The step at t = (i − lead) step meets what arrives between
        // k − t − step/2 and k − t + step/2: without dispersion, all of it
        // at t = k.
        double sum = 0.0;
        for (int i = 0; i < widest && i < k * perSample + lead + 1; ++i) {
            const int upper = k * perSample + lead - i + 1;
            sum += shape[static_cast<size_t>(i)]
                   * (arrived[static_cast<size_t>(upper)] - arrived[static_cast<size_t>(std::max(0, upper - 1))]);
        }
        result[static_cast<size_t>(k)] = sum;
    }
    return result;
}

int sampleAt(const Scene &scene, double metres)
{
    return kLaunchSample + static_cast<int>(std::lround(metres / (6.0 * scene.vp)));
}

double transmission(const Scene &scene, int index)
{
    double share = 1.0;
    for (int j = 0; j < index; ++j) {
        const double gamma = scene.discontinuities[static_cast<size_t>(j)].gamma;
        share *= 1.0 - gamma * gamma;
    }
    return share;
}

double gammaStanding(const Scene &scene, double metres, double sigmas)
{
    const double reaches = kLaunchAmplitude * scene.launchScale
                           * transmission(scene, static_cast<int>(scene.discontinuities.size()))
                           * reflectionPeak(scene, metres);
    return sigmas * scene.noise / reaches;
}

namespace {

/// The share of a pulse's area the line's loss at DC leaves.
double lossAtDc(const Scene &scene, double metres) { return std::exp(-scene.dcLoss * metres); }

} // namespace

double reflectionPeak(const Scene &scene, double metres)
{
    if (scene.skinLoss <= 0.0)
        return attenuation(metres) * pulsePeak(metres);
    // The peak of the response lies at about a² / 6 samples, the pulse's a
    // sample or two later.
    const double a = scene.skinLoss * metres;
    const std::vector<double> shape = skinPulse(a, static_cast<int>(a * a / 4.0) + 8);
    return lossAtDc(scene, metres) * *std::max_element(shape.begin(), shape.end());
}

namespace {

struct Placed {
    TrueReflection truth;
    double metres = 0.0;
    double amplitude = 0.0;
    int source = -1; // for an echo, the discontinuity's own reflection
};

/// Adds a reflection of `amplitude` (its launch share and coefficients,
/// before the line's loss) that travelled `metres` and starts at `start`;
/// returns its signed extreme.
double addReflection(const Scene &scene, std::vector<double> &y, int start, double amplitude, double metres)
{
    if (scene.skinLoss <= 0.0) {
        addPulse(y, start, amplitude * attenuation(metres), riseAfter(metres), decayAfter(metres));
        return amplitude * attenuation(metres) * pulsePeak(metres);
    }
    const double kept = amplitude * lossAtDc(scene, metres);
    const std::vector<double> shape = skinPulse(scene.skinLoss * metres, static_cast<int>(y.size()) - start);
    double extreme = 0.0;
    for (int k = std::max(0, start); k < static_cast<int>(y.size()); ++k) {
        const double v = kept * shape[static_cast<size_t>(k - start)];
        y[static_cast<size_t>(k)] += v;
        if (std::abs(v) > std::abs(extreme))
            extreme = v;
    }
    return extreme;
}

} // namespace

Trace render(const Scene &scene)
{
    const int n = std::max(0, scene.samples);
    std::vector<double> y(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        y[static_cast<size_t>(k)] = scene.baseline
                                    + scene.wander * std::sin(scene.wanderPhase + 2.0 * kPi * k / scene.wanderPeriod);
    addLaunch(y, kLaunchSample, scene.launchScale);

    const double launch = kLaunchAmplitude * scene.launchScale;
    std::vector<Placed> placed;
    for (size_t i = 0; i < scene.discontinuities.size(); ++i) {
        const Discontinuity &d = scene.discontinuities[i];
        if (d.gamma == 0.0)
            continue;
        // There and back through the discontinuities before it.
        const double there = launch * transmission(scene, static_cast<int>(i)) * d.gamma;
        Placed own;
        own.metres = d.metres;
        own.amplitude = there;
        own.truth.sample = sampleAt(scene, d.metres);
        own.truth.gamma = d.gamma;
        if (scene.skinLoss > 0.0)
            own.truth.area = transmission(scene, static_cast<int>(i)) * d.gamma * lossAtDc(scene, d.metres);
        placed.push_back(own);
        if (scene.sourceGamma == 0.0)
            continue;
        // Sent out again by the instrument end, the same way a second time.
        Placed echo;
        echo.metres = 2.0 * d.metres;
        echo.amplitude = there * scene.sourceGamma * transmission(scene, static_cast<int>(i)) * d.gamma;
        echo.truth.gamma = d.gamma;
        if (scene.skinLoss > 0.0)
            echo.truth.area = echo.amplitude / launch * lossAtDc(scene, echo.metres);
        echo.truth.sample = kLaunchSample + 2 * (own.truth.sample - kLaunchSample);
        echo.source = static_cast<int>(placed.size()) - 1;
        placed.push_back(echo);
    }

    for (Placed &p : placed) {
        p.truth.peak = addReflection(scene, y, p.truth.sample, p.amplitude, p.metres);
        p.truth.sigmas = scene.noise > 0.0 ? std::abs(p.truth.peak) / scene.noise : 0.0;
    }

    Trace trace;
    std::vector<int> order;
    for (size_t i = 0; i < placed.size(); ++i) {
        if (placed[i].truth.sample < n)
            order.push_back(static_cast<int>(i));
    }
    std::stable_sort(order.begin(), order.end(), [&placed](int a, int b) {
        return placed[static_cast<size_t>(a)].truth.sample < placed[static_cast<size_t>(b)].truth.sample;
    });
    for (const int i : order) {
        TrueReflection truth = placed[static_cast<size_t>(i)].truth;
        const int source = placed[static_cast<size_t>(i)].source;
        if (source >= 0)
            truth.echoOf = static_cast<int>(std::find(order.begin(), order.end(), source) - order.begin());
        trace.reflections.push_back(truth);
    }

    Rng noise(mixSeed(scene.seed, 0x7E));
    for (int k = 0; k < n; ++k)
        y[static_cast<size_t>(k)] += scene.noise * noise.gauss();
    for (const Spike &spike : scene.spikes) {
        if (spike.sample >= 0 && spike.sample < n) {
            y[static_cast<size_t>(spike.sample)] += spike.counts;
            trace.spikes.push_back(spike.sample);
        }
    }
    trace.samples.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        trace.samples[static_cast<size_t>(k)] =
            static_cast<uint16_t>(std::clamp(std::round(y[static_cast<size_t>(k)]), 0.0, 65535.0));
    return trace;
}

namespace {

constexpr int kClosest = 12;   // samples between two discontinuities' onsets
constexpr int kEchoClear = 8;  // samples between a discontinuity and any echo
constexpr int kFirstDelay = 14; // samples after the launch: out of its decay

double between(Rng &rng, double low, double high) { return low + (high - low) * rng.uniform(); }

double logBetween(Rng &rng, double low, double high) { return low * std::pow(high / low, rng.uniform()); }

double randomSign(Rng &rng) { return rng.uniform() < 0.5 ? -1.0 : 1.0; }

/// Delays (samples after the launch) of up to `count` discontinuities before
/// the far end at `end`, clear of each other, of the end and of every echo.
std::vector<int> clearDelays(Rng &rng, int count, int end, int last)
{
    std::vector<int> delays;
    const int highest = std::min(end, last) - kClosest;
    for (int tries = 0; static_cast<int>(delays.size()) < count && tries < 40; ++tries) {
        if (highest < kFirstDelay)
            break;
        const int d = rng.range(kFirstDelay, highest);
        bool clear = std::abs(d - end) >= kClosest && std::abs(2 * d - end) >= kEchoClear;
        for (const int other : delays) {
            clear = clear && std::abs(d - other) >= kClosest && std::abs(2 * d - other) >= kEchoClear
                    && std::abs(d - 2 * other) >= kEchoClear;
        }
        if (clear)
            delays.push_back(d);
    }
    std::sort(delays.begin(), delays.end());
    return delays;
}

/// What an acquisition in the field adds to the cable: noise, wander, a
/// weakened launch and the instrument end's echo.
void drawConditions(Rng &rng, Scene &scene)
{
    scene.noise = logBetween(rng, 40.0, 250.0);
    scene.launchScale = between(rng, 0.8, 1.0);
    scene.baseline = between(rng, 28000.0, 32000.0);
    scene.wander = between(rng, 100.0, 400.0);
    scene.wanderPeriod = between(rng, 250.0, 1000.0);
    scene.wanderPhase = between(rng, 0.0, 2.0 * kPi);
    scene.sourceGamma = randomSign(rng) * between(rng, 0.1, 0.4);
}

} // namespace

Scene realisticScene(uint64_t seed)
{
    Rng rng(mixSeed(seed, 0x5CE7E));
    Scene scene;
    scene.seed = mixSeed(seed, 0x7015E);
    scene.vp = between(rng, 0.55, 0.75);
    drawConditions(rng, scene);

    const double step = 6.0 * scene.vp;
    const int last = scene.samples - 1 - kLaunchSample;
    const int end = rng.range(40, 560);
    const double kind = rng.uniform();
    const double endGamma = kind < 0.45 ? 1.0 : kind < 0.7 ? -1.0 : 0.0;
    for (const int delay : clearDelays(rng, rng.range(0, 3), end, last)) {
        Discontinuity d;
        d.metres = delay * step;
        // Its height in noise deviations, then the Γ that gives it there.
        const double sigmas = rng.uniform() < 0.45 ? between(rng, 4.0, 7.0) : logBetween(rng, 8.0, 80.0);
        d.gamma = randomSign(rng) * std::min(0.9, gammaStanding(scene, d.metres, sigmas));
        scene.discontinuities.push_back(d);
    }
    scene.discontinuities.push_back({end * step, endGamma});

    if (rng.uniform() < 1.0 / 3.0) {
        const int count = rng.range(1, 3);
        for (int i = 0; i < count; ++i) {
            Spike spike;
            spike.sample = rng.range(kLaunchSample + 10, scene.samples - 1);
            spike.counts = randomSign(rng) * between(rng, 4.0, 8.0) * scene.noise;
            scene.spikes.push_back(spike);
        }
    }
    return scene;
}

namespace {

/// A lossy line of the skin effect's as faultScene() draws it.
void drawSkinLoss(Rng &rng, Scene &scene)
{
    scene.skinLoss = between(rng, 1.8e-3, 2.6e-3);
    scene.dcLoss = between(rng, 2e-6, 6e-6);
}

/// Γ inside one of the fault kinds' classes, a sixth of its width clear of
/// its bounds (the dead short's and open's outer bounds are ±1 itself).
double gammaOfKind(Rng &rng, int kind)
{
    struct Span {
        double low, high;
    };
    static const Span kinds[] = {{-1.0, -0.89}, {-0.89, -0.3}, {-0.3, -0.03}, {0.03, 0.5}, {0.5, 1.0}};
    const Span &span = kinds[kind];
    const double clear = (span.high - span.low) / 6.0;
    const double low = span.low == -1.0 ? -1.0 : span.low + clear;
    const double high = span.high == 1.0 ? 1.0 : span.high - clear;
    return between(rng, low, high);
}

} // namespace

Scene faultScene(uint64_t seed)
{
    Rng rng(mixSeed(seed, 0xFA017));
    Scene scene;
    scene.seed = mixSeed(seed, 0xFA0115E);
    scene.vp = between(rng, 0.55, 0.75);
    drawConditions(rng, scene);
    drawSkinLoss(rng, scene);
    const double step = 6.0 * scene.vp;
    const int last = scene.samples - 1 - kLaunchSample;
    for (const int delay : clearDelays(rng, rng.range(1, 3), 100000, std::min(last, 490 + kClosest)))
        scene.discontinuities.push_back({delay * step, gammaOfKind(rng, rng.range(0, 4))});
    return scene;
}

Scene pairScene(uint64_t seed, int gap, int shape)
{
    Rng rng(mixSeed(seed, 0x9A125));
    Scene scene;
    scene.seed = mixSeed(seed, 0x9A1215E);
    scene.vp = between(rng, 0.55, 0.75);
    drawConditions(rng, scene);
    drawSkinLoss(rng, scene);
    scene.sourceGamma = 0.0;
    const double step = 6.0 * scene.vp;
    const int delay = rng.range(kFirstDelay, 300);
    double first = 0.0;
    double second = 0.0;
    if (shape == 0) {
        first = randomSign(rng) * between(rng, 0.05, 0.15);
        second = randomSign(rng) * between(rng, 0.3, 1.0);
    } else {
        first = (shape == 1 ? -1.0 : 1.0) * between(rng, 0.1, 0.5);
        second = -first;
    }
    scene.discontinuities = {{delay * step, first}, {(delay + gap) * step, second}};
    // Both stand at least 8 noise deviations tall: a quieter acquisition
    // when the draw made one weaker.
    for (size_t i = 0; i < scene.discontinuities.size(); ++i) {
        const Discontinuity &d = scene.discontinuities[i];
        const double tall = kLaunchAmplitude * scene.launchScale * transmission(scene, static_cast<int>(i))
                            * std::abs(d.gamma) * reflectionPeak(scene, d.metres);
        scene.noise = std::min(scene.noise, tall / 8.0);
    }
    return scene;
}

TwoEndedCable twoEndedCable(uint64_t seed)
{
    Rng rng(mixSeed(seed, 0x2E4D5));
    TwoEndedCable cable;
    const double vp = between(rng, 0.55, 0.75);
    const double step = 6.0 * vp;
    const int span = rng.range(60, 470);
    int delay = 0;
    do {
        delay = rng.range(kFirstDelay, span - kFirstDelay);
        // Where an echo of the fault falls the far end must not; from either
        // end the echo lies as far from it.
    } while (std::abs(2 * delay - span) < kEchoClear);
    cable.lengthMetres = (span + between(rng, -0.4, 0.4)) * step;
    cable.faultMetres = (delay + between(rng, -0.4, 0.4)) * step;
    const double kind = rng.uniform();
    const double sign = randomSign(rng);

    Scene *ends[] = {&cable.fromA, &cable.fromB};
    for (int e = 0; e < 2; ++e) {
        Scene &scene = *ends[e];
        scene.seed = mixSeed(seed, 0xA0 + static_cast<uint64_t>(e));
        scene.vp = vp;
        drawConditions(rng, scene);
    }
    if (kind < 0.7) {
        cable.gamma = sign * 0.9;
    } else {
        // Partial: as tall as asked from the end that sees it further away.
        const double sigmas = logBetween(rng, 8.0, 40.0);
        const double further = std::max(cable.faultMetres, cable.lengthMetres - cable.faultMetres);
        const double noisier = std::max(cable.fromA.noise, cable.fromB.noise);
        Scene probe = cable.fromA;
        probe.noise = noisier;
        cable.gamma = sign * std::min(0.9, gammaStanding(probe, further, sigmas));
    }
    cable.fromA.discontinuities = {{cable.faultMetres, cable.gamma}, {cable.lengthMetres, 1.0}};
    cable.fromB.discontinuities = {{cable.lengthMetres - cable.faultMetres, cable.gamma}, {cable.lengthMetres, 1.0}};
    return cable;
}

} // namespace traceshape
