// Splits the PC's byte stream into 4-byte commands.
#pragma once

#include <cstdint>
#include <vector>

namespace jvsim {

struct WireCommand {
    enum Kind { ReadNv, ReadVol, Clear } kind = ReadNv;
    int reg = 0;
};

class WireParser {
public:
    struct Result {
        enum Kind { Nothing, Command, Bad } kind = Nothing;
        WireCommand command;
        std::vector<uint8_t> badBytes;
    };

    Result feed(uint8_t byte);
    // Gives up on a half-received command (the PC went quiet mid-way).
    Result abandon();
    bool partial() const { return !buf_.empty(); }
    // True once a read command has come in as far as its register byte (only
    // its closing 0 is missing); `c` then holds the read.
    bool readUnderWay(WireCommand &c) const;

private:
    static bool isPrefix(const std::vector<uint8_t> &b);
    std::vector<uint8_t> buf_;
};

} // namespace jvsim
