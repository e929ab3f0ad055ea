// One libFuzzer entry point; JORVEL_FUZZ_TARGET names the check it drives.
#include "properties.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const fuzzproperties::Check check = [] {
        // The regression test runs every check on every input; a fuzzer
        // samples the costliest.
        fuzzproperties::sampleCostlyChecks(true);
        return fuzzproperties::checkFor(QStringLiteral(JORVEL_FUZZ_TARGET));
    }();
    if (!check) {
        std::fprintf(stderr, "unknown fuzz target %s\n", JORVEL_FUZZ_TARGET);
        __builtin_trap();
    }
    // A copy, so the decoders see an ordinary terminated byte array.
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const QString failure = check(input);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "property violated in %s: %s\n", JORVEL_FUZZ_TARGET, qPrintable(failure));
        __builtin_trap();
    }
    return 0;
}
