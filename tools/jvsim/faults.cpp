/*
 * Turns the words of a fault command into a ReadFault and builds the odd reply texts such faults
 * call for. The parser is where ranges are enforced: synthReply trusts its length and count as
 * given, and the limits set for "synth" match what it expects. The two random generators draw from
 * an Rng built from the seed they are passed and share no state.
 */
#include "faults.h"

#include "numbers.h"
#include "record.h"
#include "rng.h"

namespace jvsim {

namespace {

constexpr long kMaxReply = 1000000;
// The same cap as the babble control command.
constexpr long kMaxBabble = 100000;

} // namespace

// The result is built in a local and copied to out at the very end, so a failed parse leaves the
// caller's fault as it was and changes only err.
bool parseReadFault(const std::vector<std::string> &w, size_t from, ReadFault &out, std::string &err)
{
    if (from >= w.size()) {
        err = "missing fault kind";
        return false;
    }
    const std::string &kind = w[from];
    const size_t nargs = w.size() - from - 1;
    auto need = [&](size_t n) {
        if (nargs != n) {
            err = kind + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s");
            return false;
        }
        return true;
    };
    ReadFault f;
    if (kind == "none" || kind == "silent" || kind == "mono" || kind == "gone") {
        if (!need(0))
            return false;
        f.kind = kind == "none"     ? ReadFault::None
               : kind == "silent"   ? ReadFault::Silent
               : kind == "mono"     ? ReadFault::Mono
                                    : ReadFault::Gone;
    } else if (kind == "cut" || kind == "hangup" || kind == "failfirst" || kind == "babble") {
        if (!need(1))
            return false;
        if (!parseInt(w[from + 1], 0, kind == "babble" ? kMaxBabble : kMaxReply, f.a)) {
            err = "bad count for " + kind;
            return false;
        }
        f.kind = kind == "cut"      ? ReadFault::Cut
               : kind == "hangup"   ? ReadFault::Hangup
               : kind == "babble"   ? ReadFault::Babble
                                    : ReadFault::FailFirst;
    } else if (kind == "synth") {
        if (!need(2))
            return false;
        if (!parseInt(w[from + 1], 3, kMaxReply, f.a)) {
            err = "synth length must be 3.." + std::to_string(kMaxReply);
            return false;
        }
        // The upper bound is the length parsed just before, so that has to come first: "synth 10
        // 10" passes and "synth 10 11" is refused.
        if (!parseInt(w[from + 2], 1, f.a, f.b)) {
            err = "synth count must be 1..length";
            return false;
        }
        f.kind = ReadFault::Synth;
    } else {
        err = "unknown fault " + kind;
        return false;
    }
    out = f;
    return true;
}

std::string monoReply(size_t length)
{
    // Short requests are raised, so a length of 10 still gives 8000 bytes: the start byte, 7998
    // zeros and the end byte.
    if (length < 8000)
        length = 8000;
    std::string s(length, '0');
    s.front() = static_cast<char>(kFrameStart);
    s.back() = static_cast<char>(kFrameEnd);
    return s;
}

std::string synthReply(size_t n, size_t c, uint64_t seed)
{
    // Spaces play the offset-2 byte; everything else is digits, framed by
    // 0x02/0x03. Spaces are spread evenly so the text reads as numbers; the
    // frame bytes are only given up when c leaves no other choice.
    Rng rng(seed);
    std::string s(n, '0');
    for (size_t i = 1; i + 1 < n; ++i)
        s[i] = static_cast<char>('0' + rng.range(0, 9));
    s[0] = static_cast<char>(kFrameStart);
    s[n - 1] = static_cast<char>(kFrameEnd);
    s[2] = ' ';

    std::vector<size_t> body; // candidate positions other than 2
    for (size_t i = 1; i + 1 < n; ++i)
        if (i != 2)
            body.push_back(i);
    size_t more = c - 1;
    const size_t fromBody = more < body.size() ? more : body.size();
    // Takes the middle of each of fromBody equal slices of body. For n = 10 and c = 4, body has 7
    // entries and the indices are 1, 3 and 5, which puts spaces at offsets 3, 5 and 7 besides the
    // one at 2. With fromBody at 0 the loop is skipped, so nothing divides by zero.
    for (size_t j = 0; j < fromBody; ++j)
        s[body[(2 * j + 1) * body.size() / (2 * fromBody)]] = ' ';
    more -= fromBody;
    if (more > 0) {
        s[n - 1] = ' ';
        --more;
    }
    if (more > 0)
        s[0] = ' ';
    return s;
}

std::string babbleText(size_t n, uint64_t seed)
{
    Rng rng(seed);
    std::string s;
    s.reserve(n);
    while (s.size() < n) {
        std::string num = std::to_string(rng.range(0, 255)) + " ";
        s += num;
    }
    // The last number may overshoot and is cut: for n = 5, "17 203 " becomes "17 20".
    s.resize(n);
    return s;
}

} // namespace jvsim
