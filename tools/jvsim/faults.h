// Misbehaviour that can be switched on per register, and the odd replies it needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jvsim {

struct ReadFault {
    enum Kind { None, Silent, Cut, Mono, FailFirst, Hangup, Synth, Babble, Gone } kind = None;
    long a = 0; // cut/hangup/synth/babble length, failfirst count
    long b = 0; // synth count of the offset-2 byte
};

// Parses "KIND [ARG...]" from words[from..]; sets err on failure.
bool parseReadFault(const std::vector<std::string> &words, size_t from, ReadFault &out, std::string &err);

enum class ClearFault { Ok, OnlyC, Silent };

// A framed reply of `length` bytes that is almost all one byte value (a
// stuck line); the PC must refuse it.
std::string monoReply(size_t length);

// Exactly n bytes in which the byte at offset 2 occurs exactly c times
// (1 <= c <= n, n >= 3). Looks like numbers separated by spaces.
std::string synthReply(size_t n, size_t c, uint64_t seed);

// Unsolicited digits and spaces.
std::string babbleText(size_t n, uint64_t seed);

} // namespace jvsim
