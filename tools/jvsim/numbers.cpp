/*
 * Strict number parsing on top of the C library: the first character is checked here because
 * strtol and its relatives skip leading blanks and accept a sign, and the end pointer then shows
 * whether the whole word was used.
 */
#include "numbers.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace jvsim {

namespace {

bool startsAcceptably(const std::string &s)
{
    return !s.empty() && s[0] != '+' && !std::isspace(static_cast<unsigned char>(s[0]));
}

} // namespace

bool parseInt(const std::string &s, long lo, long hi, long &out)
{
    // strtol would take "-0" for a count that cannot be negative.
    if (!startsAcceptably(s) || (lo >= 0 && s[0] == '-'))
        return false;
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // "12x" stops at the x, and a lone "-" converts nothing, so both leave end on a character.
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool parseReal(const std::string &s, double &out)
{
    if (!startsAcceptably(s))
        return false;
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool parseU64(const std::string &s, uint64_t &out)
{
    // strtoull would accept "-1" and wrap it to the largest value.
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0])))
        return false;
    errno = 0;
    char *end = nullptr;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    out = v;
    return true;
}

} // namespace jvsim
