/*
 * Gathers bytes in buf_ until four are held, then yields a command or reports all four as bad and
 * slides on to the next possible start. Either way at most three bytes stay between calls. Those
 * can be peeked at as an unfinished read or dropped through abandon().
 */
#include "wirecommand.h"

namespace jvsim {

// 'D' 'D' reg 0, 'V' 'M' reg 0, 'C' 'L' 'R' 0.
bool WireParser::isPrefix(const std::vector<uint8_t> &b)
{
    if (b.empty())
        return true;
    const uint8_t c0 = b[0];
    if (c0 != 'D' && c0 != 'V' && c0 != 'C')
        return false;
    if (b.size() > 1) {
        const uint8_t want = c0 == 'D' ? 'D' : c0 == 'V' ? 'M' : 'L';
        if (b[1] != want)
            return false;
    }
    // For 'D' and 'V' the third byte is the register, so any value passes.
    if (b.size() > 2 && c0 == 'C' && b[2] != 'R')
        return false;
    if (b.size() > 3 && b[3] != 0)
        return false;
    return b.size() <= 4;
}

WireParser::Result WireParser::feed(uint8_t byte)
{
    Result r;
    buf_.push_back(byte);
    if (buf_.size() < 4)
        return r;
    if (isPrefix(buf_)) {
        r.kind = Result::Command;
        r.command.kind = buf_[0] == 'D' ? WireCommand::ReadNv
                       : buf_[0] == 'V' ? WireCommand::ReadVol
                                        : WireCommand::Clear;
        r.command.reg = buf_[0] == 'C' ? 0 : buf_[2];
        buf_.clear();
        return r;
    }
    r.kind = Result::Bad;
    r.badBytes = buf_;
    // Resync: the next command may already have begun inside these bytes.
    buf_.erase(buf_.begin());
    // After 'D' 'V' 'M' 5, dropping the 'D' leaves a valid prefix, and a following 0 completes a
    // read of register 5.
    while (!buf_.empty() && !isPrefix(buf_))
        buf_.erase(buf_.begin());
    return r;
}

bool WireParser::readUnderWay(WireCommand &c) const
{
    if (buf_.size() != 3 || buf_[0] == 'C' || !isPrefix(buf_))
        return false;
    c.kind = buf_[0] == 'D' ? WireCommand::ReadNv : WireCommand::ReadVol;
    c.reg = buf_[2];
    return true;
}

WireParser::Result WireParser::abandon()
{
    Result r;
    if (buf_.empty())
        return r;
    r.kind = Result::Bad;
    r.badBytes = buf_;
    buf_.clear();
    return r;
}

} // namespace jvsim
