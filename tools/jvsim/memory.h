// The instrument's waveform store: non-volatile 1..255 and volatile 1..8.
#pragma once

#include "record.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace jvsim {

enum class Bank { NonVolatile, Volatile };

constexpr int kNvCount = 255;
constexpr int kVolCount = 8;

bool parseBank(const std::string &word, Bank &out); // "nv" / "vol"
bool registerInRange(Bank b, int reg);
std::string bankPrefix(Bank b); // "nv" / "vol" for file names

// "420", "12.5": distances in titles and file names.
std::string formatMetres(double m);

class Memory {
public:
    // Named cables in NV 1..12 and VOL 1..8, every other NV register filled
    // with a waveform derived from its number.
    void loadDefaults(uint64_t seed);
    void clear();

    // Null when the register is empty or out of range.
    const Waveform *get(Bank b, int reg) const;
    void put(Bank b, int reg, Waveform w);

    // Writes one .jvd per exported waveform; returns the paths, or sets err.
    std::vector<std::string> exportTo(const std::string &dir, std::string &err) const;

private:
    std::optional<Waveform> &slot(Bank b, int reg);
    std::array<std::optional<Waveform>, kNvCount + 1> nv_;
    std::array<std::optional<Waveform>, kVolCount + 1> vol_;
};

// Title and file stem for a waveform stored by `store` or made at start-up.
std::string describeCable(const std::string &name, const CableModel &m);
std::string fileStemFor(Bank b, int reg, const CableModel &m);

} // namespace jvsim
