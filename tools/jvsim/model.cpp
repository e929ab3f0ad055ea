/*
 * Checks a cable description and computes the noisy samples that a pulse sent down that cable
 * would return. checkModel is meant to run first, since it bounds the speeds and distances the
 * other calculations work with. reflectionSample turns metres into a sample index for both
 * checkModel and traceSamples, so the sample that is checked is also the one where the main echo
 * is drawn. traceSamples builds the curve in floating point (baseline, launch, echoes, noise) and
 * goes to 16 bits only at the end. Nothing is kept between calls.
 */
#include "model.h"

#include "rng.h"
#include "traceshape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace jvsim {

using traceshape::addPulse;
using traceshape::attenuation;
using traceshape::kPi;

namespace {

constexpr double kBaseline = 30000.0;

} // namespace

// Matches whole words, case included, and leaves out untouched on failure. The words must stay the
// same as those of faultKindToken.
bool parseFaultKind(const std::string &word, FaultKind &out)
{
    static const struct {
        const char *token;
        FaultKind kind;
    } table[] = {
        {"open", FaultKind::Open},           {"short", FaultKind::Short},
        {"deadshort", FaultKind::DeadShort}, {"resistive", FaultKind::Resistive},
        {"none", FaultKind::None},
    };
    for (const auto &e : table) {
        if (word == e.token) {
            out = e.kind;
            return true;
        }
    }
    return false;
}

const char *faultKindToken(FaultKind k)
{
    switch (k) {
    case FaultKind::DeadShort: return "deadshort";
    case FaultKind::Open: return "open";
    case FaultKind::Short: return "short";
    case FaultKind::Resistive: return "resistive";
    case FaultKind::None: break;
    }
    return "none";
}

const char *faultKindWords(FaultKind k)
{
    switch (k) {
    case FaultKind::DeadShort: return "dead short";
    case FaultKind::Open: return "open";
    case FaultKind::Short: return "short";
    case FaultKind::Resistive: return "resistive short";
    case FaultKind::None: break;
    }
    return "no fault";
}

// Rounds, because a product a hair under 660 would otherwise be cut to 659.
int vpThousandths(double vp) { return static_cast<int>(std::lround(vp * 1000.0)); }

double metresPerSample(int vpT) { return 6.0 * vpT / 1000.0; }

// With vp 0.66 but cableVp 0.80, an echo from 100 m comes after 21 samples of 4.8 m, which a
// reader using the stored 0.66 takes for about 83 m.
double travelVp(const CableModel &m) { return m.cableVp > 0.0 ? m.cableVp : m.vp; }

// At Vp 0.66 a sample is 3.96 m, so 100 m is 25.25 steps and the echo lies 25 samples after the
// launch.
int reflectionSample(const CableModel &m)
{
    const double step = metresPerSample(vpThousandths(travelVp(m)));
    const double d = m.fault == FaultKind::None ? m.lengthM : m.atM;
    long k = std::lround(d / step);
    if (k < 1)
        k = 1; // a reflection cannot coincide with the launch itself
    // A model within checkModel's ranges stays below this, at most 20000 / 1.8 = 11111 steps.
    if (k > 100000)
        k = 100000;
    return kLaunchSample + static_cast<int>(k);
}

std::string checkModel(const CableModel &m)
{
    // The tests are written as "not inside the range" so that NaN, which fails every comparison,
    // is refused too.
    if (!(m.vp >= 0.30 && m.vp <= 0.99))
        return "vp must be 0.30..0.99";
    if (m.cableVp != 0.0 && !(m.cableVp >= 0.30 && m.cableVp <= 0.99))
        return "cablevp must be 0.30..0.99";
    if (!(m.lengthM > 0.0 && m.lengthM <= 20000.0))
        return "length must be > 0 and <= 20000 m";
    if (m.fault != FaultKind::None && !(m.atM > 0.0 && m.atM <= m.lengthM))
        return "at must be > 0 and <= length";
    if (reflectionSample(m) > kRecordSamples - 1) {
        const double maxM = (kRecordSamples - 1 - kLaunchSample) * metresPerSample(vpThousandths(travelVp(m)));
        char buf[96];
        std::snprintf(buf, sizeof buf, "reflection beyond the record (max %.0f m at vp %.2f)", maxM, travelVp(m));
        return buf;
    }
    return std::string();
}

std::vector<uint16_t> traceSamples(const CableModel &m, int count)
{
    if (count < 0)
        count = 0;
    // Shape and noise draw from separate generators, so a change in how one is used does not shift
    // the other.
    Rng shapeRng(mixSeed(m.seed, 0x5A));
    Rng noise(mixSeed(m.seed, 0x7E));

    // Baseline sits near mid-scale with a little offset and slow wander.
    const double offset = (shapeRng.uniform() - 0.5) * 600.0;
    const double wanderAmp = 60.0 + shapeRng.uniform() * 120.0;
    const double wanderPhase = shapeRng.uniform() * 2.0 * kPi;
    std::vector<double> y(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        y[static_cast<size_t>(k)] = kBaseline + offset + wanderAmp * std::sin(wanderPhase + k / 47.0);

    // Launch pulse, with the usual ringing while the front end settles.
    traceshape::addLaunch(y, kLaunchSample);

    const int f = reflectionSample(m);
    const double d = m.fault == FaultKind::None ? m.lengthM : m.atM;
    const double att = attenuation(d);
    const double rise = traceshape::riseAfter(d);
    const double width = traceshape::decayAfter(d);
    const double base = kBaseline + offset;
    switch (m.fault) {
    case FaultKind::Open:
    case FaultKind::None: // a good cable shows its open far end
        addPulse(y, f, 24000.0 * att, rise, width);
        break;
    case FaultKind::Short:
        addPulse(y, f, -16000.0 * att, rise, width);
        break;
    case FaultKind::DeadShort:
        // Nearly everything comes back inverted: the dip goes almost to zero.
        addPulse(y, f, -(base - 900.0), rise, width);
        break;
    case FaultKind::Resistive: {
        // With the fault at the very end of the cable both pulses fall together, -4500 against
        // 17000 at equal attenuation.
        addPulse(y, f, -4500.0 * att, rise, width);
        // Most of the pulse carries on and still finds the open far end.
        const double stepM = metresPerSample(vpThousandths(travelVp(m)));
        const int end = kLaunchSample + static_cast<int>(std::lround(m.lengthM / stepM));
        addPulse(y, end, 17000.0 * attenuation(m.lengthM), traceshape::riseAfter(m.lengthM),
                 traceshape::decayAfter(m.lengthM));
        break;
    }
    }

    std::vector<uint16_t> out(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        const double v = std::round(y[static_cast<size_t>(k)] + 110.0 * noise.gauss());
        // Clamped before the cast, since converting a double outside 0..65535 to uint16_t is
        // undefined.
        out[static_cast<size_t>(k)] = static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
    }
    return out;
}

} // namespace jvsim
