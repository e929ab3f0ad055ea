// The running instrument: pty I/O, reply pacing, fault injection and the
// control commands read from stdin.
#pragma once

#include "faults.h"
#include "memory.h"
#include "pty.h"
#include "wirecommand.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace jvsim {

struct Options {
    bool fast = false;
    int replyDelayMs = 150;
    std::string link;
    uint64_t seed = 1;
};

class Simulator {
public:
    explicit Simulator(const Options &opt);
    int run();

private:
    struct Reply {
        bool active = false;
        bool started = false;
        double startAt = 0; // ms
        double t0 = 0;      // pacing origin once started
        std::string data;
        size_t sent = 0;
        bool hangupAfter = false;
    };
    enum class PortState { Open, Draining, Down };

    double now() const;
    void emit(const std::string &line);
    void emitEvent(const char *tag, const std::string &rest = std::string());

    bool openPort(bool replacing);
    void readPort();
    void onWireByte(uint8_t b);
    void onWireCommand(const WireCommand &c);
    void babbleEarly(const WireCommand &c);
    void scheduleReply(std::string bytes, bool hangupAfter);
    void cutReply();
    void pump();
    void serviceTimers();
    double nextDeadline() const;
    void hangUp();

    void readStdin();
    void onControlLine(const std::string &line);
    void cmdStore(const std::vector<std::string> &w);
    void cmdFault(const std::vector<std::string> &w);

    ReadFault faultFor(Bank b, int reg) const;
    // Returns a reference so the caller can count in place, with no separate setter.
    long &failFirstUsed(Bank b, int reg);
    long &attempts(Bank b, int reg);

    // Members are initialised in declaration order, so opt_ is ready before mem_ and the rest. It
    // is a copy, so the caller's Options need not outlive the constructor.
    Options opt_;
    Memory mem_;
    Pty pty_;
    // Keeps a half-received command between calls, so four bytes split over several reads still
    // make one command.
    WireParser parser_;
    PortState port_ = PortState::Open;
    double lastRxMs_ = 0;
    double drainStart_ = 0;
    double reopenAt_ = 0;
    // One slot, not a queue: assigning a new reply replaces whatever was still unsent.
    Reply reply_;
    std::string babble_;
    bool writeBlocked_ = false;
    bool fast_ = false;

    ReadFault defaultFault_;
    // Looking up an absent key with operator[] would insert a default fault, which the const
    // faultFor() cannot do.
    std::map<std::pair<int, int>, ReadFault> regFaults_; // (bank, reg)
    // Indexed by register number, which must lie in 0..255 because operator[] checks nothing; a
    // register byte from the wire fits. The empty braces start the counts at zero.
    std::array<long, 256> failUsedNv_{}, failUsedVol_{};
    std::array<long, 256> attemptsNv_{}, attemptsVol_{};
    ClearFault clearFault_ = ClearFault::Ok;
    uint64_t babbleSerial_ = 0;
    uint64_t synthSerial_ = 0;

    bool quit_ = false;
    bool stdinOpen_ = true;
    std::string stdinBuf_;
    double startMs_ = 0;
};

// Installs SIGTERM/SIGHUP/SIGINT handling that wakes the main loop.
bool installSignalPipe();

} // namespace jvsim
