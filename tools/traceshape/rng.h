// Small deterministic generator: same seed, same waveforms, on every machine.
// Shared by the simulator and the trace shapes.
#pragma once

#include <cmath>
#include <cstdint>

namespace traceshape {

class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}

    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

    // Uniform integer in [lo, hi].
    int range(int lo, int hi)
    {
        const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
        return lo + static_cast<int>(next() % span);
    }

    // Standard normal (Box-Muller, one value per call is plenty here).
    double gauss()
    {
        double u1 = uniform();
        const double u2 = uniform();
        if (u1 < 1e-12)
            u1 = 1e-12;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    uint64_t state_;
};

// Derives an independent seed from a base seed and a salt (register number etc.).
inline uint64_t mixSeed(uint64_t base, uint64_t salt)
{
    Rng r(base * 0x100000001B3ull ^ (salt + 0x632BE59BD9B4E019ull));
    r.next();
    return r.next();
}

} // namespace traceshape

namespace jvsim {
using traceshape::mixSeed;
using traceshape::Rng;
} // namespace jvsim
