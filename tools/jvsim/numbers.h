// The numbers of the control lines and fault specifications: plain decimals,
// the whole word, no leading space or '+'. Each leaves `out` alone when the
// word is not acceptable.
#pragma once

#include <cstdint>
#include <string>

namespace jvsim {

// A whole number from lo to hi; a '-' only where lo allows a negative one.
bool parseInt(const std::string &s, long lo, long hi, long &out);

// A finite real number.
bool parseReal(const std::string &s, double &out);

// A seed: digits only.
bool parseU64(const std::string &s, uint64_t &out);

} // namespace jvsim
