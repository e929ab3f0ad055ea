// Cable model: turns a cable description into a TDR trace.
#pragma once

#include "traceshape.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jvsim {

// Values are the fault codes the instrument stores in record byte 6.
enum class FaultKind { DeadShort = 0, Open = 1, Short = 2, None = 3, Resistive = 4 };

bool parseFaultKind(const std::string &word, FaultKind &out);
const char *faultKindToken(FaultKind k); // "open", "deadshort", ... (as typed on stdin)
const char *faultKindWords(FaultKind k); // "open", "dead short", ... (for titles)

struct CableModel {
    double lengthM = 100.0;
    double vp = 0.66;     // as the instrument was set and stores it
    double cableVp = 0.0; // the cable's own, which times the reflections; 0: the same as vp
    FaultKind fault = FaultKind::None;
    double atM = 0.0; // fault distance; ignored for a good cable
    uint64_t seed = 1;
};

constexpr int kRecordSamples = traceshape::kRecordSamples; // samples held in one 1024-byte record
constexpr int kLaunchSample = traceshape::kLaunchSample;   // where the launch pulse leaves; cursor 1 sits here

// Vp as the instrument stores it (thousandths).
int vpThousandths(double vp);
// Metres of cable per sample step: the PC uses 3.0 * 2 * Vp per sample.
double metresPerSample(int vpT);

// Empty string if the model fits a record, otherwise the reason it does not.
std::string checkModel(const CableModel &m);

// The Vp the reflections travel at: the cable's own, else the stored one.
double travelVp(const CableModel &m);

// Sample index of the reflection that cursor 2 marks (fault, or far end of a good cable).
int reflectionSample(const CableModel &m);

// The acquisition: `count` samples, 0..65535, deterministic from m.seed.
std::vector<uint16_t> traceSamples(const CableModel &m, int count);

} // namespace jvsim
