// The 1024-byte waveform record, its text form on the wire and the .jvd file.
#pragma once

#include "model.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace jvsim {

constexpr size_t kRecordBytes = 1024;
// Every normal read reply is made at least this long; the PC wants >= 7000.
constexpr size_t kMinReplyBytes = 7400;
constexpr uint8_t kFrameStart = 0x02;
constexpr uint8_t kFrameEnd = 0x03;

using Record = std::array<uint8_t, kRecordBytes>;

struct Waveform {
    std::string title;          // goes into the .jvd after "<Title>"
    std::string fileStem;       // export file name without ".jvd"
    bool exported = false;      // filler registers are not worth exporting
    Record record{};
    std::vector<uint8_t> trailer; // numbers the instrument sends after the record
};

// A stored waveform made from the model: record plus the rest of the acquisition.
Waveform makeWaveform(const CableModel &m, const std::string &title, const std::string &fileStem);

// What an erased register reads back as: Vp 0, both cursors at sample 0,
// fault code 3, every sample 0, and zeros after the record.
Waveform emptyWaveform();

// Decimal numbers, each followed by one space: the record, then the trailer.
std::string recordText(const Waveform &w);

// The bytes the instrument sends for a read.
std::string readReply(const Waveform &w);

// File contents as the PC saves them.
std::string jvdContents(const Waveform &w);

// The PC's own sanity test of a read reply.
bool pcAccepts(const std::string &reply);
size_t offset2Count(const std::string &reply);

} // namespace jvsim
