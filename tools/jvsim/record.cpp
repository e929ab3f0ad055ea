#include "record.h"

#include <algorithm>
#include <cstdio>

namespace jvsim {

namespace {

void appendNumber(std::string &s, unsigned v)
{
    char buf[8];
    const int n = std::snprintf(buf, sizeof buf, "%u ", v);
    s.append(buf, static_cast<size_t>(n));
}

size_t numberTextLen(unsigned v) { return (v >= 100 ? 3 : v >= 10 ? 2 : 1) + 1; }

size_t recordTextLen(const Record &r)
{
    size_t n = 0;
    for (uint8_t b : r)
        n += numberTextLen(b);
    return n;
}

} // namespace

Waveform makeWaveform(const CableModel &m, const std::string &title, const std::string &fileStem)
{
    Waveform w;
    w.title = title;
    w.fileStem = fileStem;
    w.exported = true;

    // The instrument acquires 1024 samples and keeps the first 508 in the
    // record; the rest follows the record on the wire. If a trace happens to
    // print short, more of the acquisition is sent so the reply stays long
    // enough for the PC to take it.
    std::vector<uint16_t> s = traceSamples(m, 2048);

    const int vpT = vpThousandths(m.vp);
    const int r2 = 2 * reflectionSample(m) + 6;
    const int r1 = 2 * kLaunchSample + 6;
    Record &r = w.record;
    r.fill(0);
    r[0] = static_cast<uint8_t>(vpT >> 8);
    r[1] = static_cast<uint8_t>(vpT & 0xFF);
    r[2] = static_cast<uint8_t>(r2 >> 8);
    r[3] = static_cast<uint8_t>(r2 & 0xFF);
    r[4] = static_cast<uint8_t>(r1);
    r[5] = 0;
    r[6] = static_cast<uint8_t>(m.fault);
    for (int k = 0; k < kRecordSamples; ++k) {
        r[static_cast<size_t>(7 + 2 * k)] = static_cast<uint8_t>(s[static_cast<size_t>(k)] >> 8);
        r[static_cast<size_t>(8 + 2 * k)] = static_cast<uint8_t>(s[static_cast<size_t>(k)] & 0xFF);
    }
    r[1023] = 0;

    size_t len = 2 + recordTextLen(r);
    for (size_t k = kRecordSamples; k < s.size(); ++k) {
        if (k >= 1024 && len >= kMinReplyBytes)
            break;
        // Every number costs a space, and the PC allows 4000 of the offset-2 byte.
        if (kRecordBytes + w.trailer.size() >= 3900)
            break;
        const uint8_t hi = static_cast<uint8_t>(s[k] >> 8);
        const uint8_t lo = static_cast<uint8_t>(s[k] & 0xFF);
        w.trailer.push_back(hi);
        w.trailer.push_back(lo);
        len += numberTextLen(hi) + numberTextLen(lo);
    }
    return w;
}

Waveform emptyWaveform()
{
    Waveform w;
    w.title = "Empty register";
    w.fileStem = "empty";
    w.exported = false;
    w.record.fill(0);
    w.record[3] = 6; // R2 = 6 -> cursor 2 at sample 0
    w.record[4] = 6; // R1 = 6 -> cursor 1 at sample 0
    w.record[6] = static_cast<uint8_t>(FaultKind::None);
    size_t len = 2 + recordTextLen(w.record);
    while (len < kMinReplyBytes) {
        w.trailer.push_back(0);
        len += 2;
    }
    return w;
}

std::string recordText(const Waveform &w)
{
    std::string s;
    s.reserve(kMinReplyBytes + 1024);
    for (uint8_t b : w.record)
        appendNumber(s, b);
    for (uint8_t b : w.trailer)
        appendNumber(s, b);
    return s;
}

std::string readReply(const Waveform &w)
{
    std::string s;
    s.push_back(static_cast<char>(kFrameStart));
    s += recordText(w);
    s.push_back(static_cast<char>(kFrameEnd));
    return s;
}

std::string jvdContents(const Waveform &w)
{
    std::string s = recordText(w);
    std::replace(s.begin(), s.end(), ' ', '\n');
    s += '\n';
    s += "<Title>";
    s += w.title;
    return s;
}

size_t offset2Count(const std::string &reply)
{
    if (reply.size() < 3)
        return 0;
    return static_cast<size_t>(std::count(reply.begin(), reply.end(), reply[2]));
}

bool pcAccepts(const std::string &reply)
{
    return reply.size() >= 7000 && offset2Count(reply) <= 4000;
}

} // namespace jvsim
