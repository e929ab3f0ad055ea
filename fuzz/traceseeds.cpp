// Writes the samples of a few traces drawn from the trace shapes into a
// folder, one file each: 508 samples of two bytes, the high one first, as a
// record holds them. make-seeds.sh puts them behind the fuzz targets' own
// leading bytes.
#include "traceshape.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using traceshape::Discontinuity;
using traceshape::Scene;
using traceshape::Spike;

bool write(const std::string &path, const traceshape::Trace &trace)
{
    std::vector<unsigned char> bytes;
    for (const uint16_t sample : trace.samples) {
        bytes.push_back(static_cast<unsigned char>(sample >> 8));
        bytes.push_back(static_cast<unsigned char>(sample & 0xFF));
    }
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

/// The scenes whose shapes the finder treats apart: a strong reflection with
/// its echo from the instrument end, single-sample spikes, a reflection
/// barely out of the noise, two reflections a few samples apart, and a launch
/// pulse cut off at the top of the range.
std::vector<std::pair<std::string, Scene>> scenes()
{
    std::vector<std::pair<std::string, Scene>> list;

    Scene echo;
    echo.sourceGamma = 0.35;
    echo.discontinuities = {{120.0, 0.6}, {900.0, 1.0}};
    list.emplace_back("echo", echo);

    Scene spikes;
    spikes.discontinuities = {{500.0, -1.0}};
    spikes.spikes = {{60, 900.0}, {61, -700.0}, {300, -800.0}};
    list.emplace_back("spikes", spikes);

    Scene weak;
    weak.discontinuities = {{300.0, traceshape::gammaStanding(weak, 300.0, 5.0)}, {1100.0, 1.0}};
    list.emplace_back("weak", weak);

    Scene pair;
    pair.noise = 60.0;
    pair.discontinuities = {{400.0, -0.3}, {416.0, 0.4}, {1300.0, 1.0}};
    list.emplace_back("close-pair", pair);

    Scene clipped;
    clipped.baseline = 50000.0;
    clipped.discontinuities = {{700.0, -1.0}};
    list.emplace_back("clipped", clipped);

    for (const uint64_t seed : {3u, 17u})
        list.emplace_back("realistic-" + std::to_string(seed), traceshape::realisticScene(seed));
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: traceseeds FOLDER\n");
        return 2;
    }
    for (const auto &[name, scene] : scenes()) {
        const std::string path = std::string(argv[1]) + "/" + name;
        if (!write(path, traceshape::render(scene))) {
            std::fprintf(stderr, "traceseeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
