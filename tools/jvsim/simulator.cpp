/*
 * Plays an instrument on a serial port: it takes command bytes from a pty, answers with stored
 * waveforms, and lets control lines on stdin change registers and inject faults. One thread does
 * it all: run lets serviceTimers do what is due, then sleeps in poll until nextDeadline or until
 * the pty, stdin or the signal pipe needs attention. Wire bytes pass through parser_ to
 * onWireCommand, which only schedules reply_; serviceTimers starts it and pump writes it. A
 * hang-up takes port_ from Open through Draining to Down, and a new pty brings it back to Open.
 */
#include "simulator.h"

#include "numbers.h"
#include "rng.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace jvsim {

namespace {

// 38400 baud 8N1 is 3840 bytes/s; 64-byte chunks keep the pace smooth.
constexpr size_t kChunkBytes = 64;
// A chunk lasts 16.67 ms, so a 7400-byte reply of 116 chunks takes about 1.9 s.
constexpr double kChunkMs = kChunkBytes * 1000.0 / 3840.0;
// A half-received command is dropped after this much silence.
constexpr double kPartialTimeoutMs = 1000.0;
// Hang-up: let the client read what was sent (bounded), then stay away a while.
constexpr double kDrainMinMs = 50.0;
// Ends the wait even when the client never reads the rest.
constexpr double kDrainMaxMs = 500.0;
constexpr double kDownMs = 200.0;
constexpr size_t kMaxControlLine = 65536;

// Both ends of the pipe that carries a signal into the poll loop. They are globals because a
// signal handler is passed no context, and stay -1 until installSignalPipe has made the pipe.
int g_signalWrite = -1;
int g_signalRead = -1;

// Only write is called, as it may be used inside a handler; the real work is left to run. errno is
// restored because the signal may land between a failed call and the test of its errno.
void onSignal(int)
{
    const int saved = errno;
    if (g_signalWrite >= 0) {
        const char c = 1;
        [[maybe_unused]] ssize_t r = ::write(g_signalWrite, &c, 1);
    }
    errno = saved;
}

// The monotonic clock does not jump when the system time is set, so pacing and timeouts hold.
double monotonicMs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Runs of blanks yield no empty words: "store  nv 3 " gives three, and a blank line gives none.
std::vector<std::string> splitWords(const std::string &line)
{
    std::vector<std::string> w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])))
            ++j;
        if (j > i)
            w.push_back(line.substr(i, j - i));
        i = j;
    }
    return w;
}

std::string hexBytes(const std::vector<uint8_t> &b)
{
    std::string s;
    char buf[4];
    for (size_t i = 0; i < b.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", b[i]);
        if (i)
            s += ' ';
        s += buf;
    }
    return s;
}

std::string bankWord(Bank b) { return b == Bank::NonVolatile ? "NV" : "VOL"; }

} // namespace

// Has to succeed before run if signals are to end the loop with its clean-up. Both ends are
// non-blocking: the handler cannot hang on a full pipe, and run can drain the pipe until it is
// empty.
bool installSignalPipe()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    for (int fd : fds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    // Stored before the handlers are installed, so that the first signal already finds the pipe.
    g_signalRead = fds[0];
    g_signalWrite = fds[1];
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    // Writing to a closed pipe then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

// startMs_ is time 0 for every logged moment and for all deadlines. The registers are filled here,
// before run opens a port, so the first read already finds them.
Simulator::Simulator(const Options &opt) : opt_(opt), fast_(opt.fast)
{
    startMs_ = monotonicMs();
    mem_.loadDefaults(opt_.seed);
}

double Simulator::now() const { return monotonicMs() - startMs_; }

void Simulator::emit(const std::string &rawLine)
{
    // Keep the log plain ASCII even when echoing junk typed on stdin.
    std::string line = rawLine;
    for (char &c : line)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            c = '?';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed per line, so that a program reading the log through a pipe sees each event at once.
    std::fflush(stdout);
}

void Simulator::emitEvent(const char *tag, const std::string &rest)
{
    char ts[32];
    std::snprintf(ts, sizeof ts, "%.1f", now());
    std::string line = std::string(tag) + " " + ts;
    if (!rest.empty())
        line += " " + rest;
    emit(line);
}

// --- port ------------------------------------------------------------------

bool Simulator::openPort(bool replacing)
{
    std::string err;
    if (!pty_.open(err)) {
        std::fprintf(stderr, "jvsim: %s\n", err.c_str());
        return false;
    }
    // A failed link is only a warning: the port works all the same and the line below gives its
    // real path.
    if (!opt_.link.empty() && !pointLink(opt_.link, pty_.slavePath(), err))
        std::fprintf(stderr, "jvsim: cannot point %s at %s: %s\n", opt_.link.c_str(), pty_.slavePath().c_str(),
                     err.c_str());
    port_ = PortState::Open;
    writeBlocked_ = false;
    // Logged after the link has been set, so a client that waits for this line can open either
    // name.
    emit((replacing ? "NEWPORT " : "PORT ") + pty_.slavePath());
    return true;
}

void Simulator::hangUp()
{
    // The name goes with the line, as an unplugged adapter's device does: a
    // client that opens it meanwhile must not reach whatever pty gets the
    // freed number next.
    if (!opt_.link.empty())
        removeLink(opt_.link);
    pty_.close();
    port_ = PortState::Down;
    // serviceTimers opens the replacement once this moment has passed.
    reopenAt_ = now() + kDownMs;
    babble_.clear();
    writeBlocked_ = false;
    // The line is gone, so half a command is dropped here without a BAD line, and the next port
    // starts with a fresh parser.
    parser_.abandon();
    reply_ = Reply();
    emitEvent("HANGUP");
}

void Simulator::readPort()
{
    if (!pty_.isOpen())
        return;
    uint8_t buf[512];
    // Reads until the non-blocking master has nothing left. The slave end held in pty_ keeps this
    // from failing merely because the client has closed its own.
    for (;;) {
        const ssize_t n = ::read(pty_.master(), buf, sizeof buf);
        if (n > 0) {
            for (ssize_t i = 0; i < n && pty_.isOpen(); ++i)
                onWireByte(buf[i]);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN, or nothing more to read
    }
}

void Simulator::onWireByte(uint8_t b)
{
    // Each byte restarts the silence timeout for a partial command.
    lastRxMs_ = now();
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", b);
    emitEvent("RX", hex);
    const WireParser::Result r = parser_.feed(b);
    WireCommand early;
    if (r.kind == WireParser::Result::Bad)
        emitEvent("BAD", hexBytes(r.badBytes));
    else if (r.kind == WireParser::Result::Command)
        onWireCommand(r.command);
    else if (parser_.readUnderWay(early))
        babbleEarly(early);
}

// A babbling register chatters as soon as its number arrives: the PC is still
// writing the command and must not take any of it for the reply.
void Simulator::babbleEarly(const WireCommand &c)
{
    const Bank bank = c.kind == WireCommand::ReadNv ? Bank::NonVolatile : Bank::Volatile;
    const ReadFault f = faultFor(bank, c.reg);
    if (f.kind != ReadFault::Babble || port_ != PortState::Open)
        return;
    // The serial number puts a different value into the seed for each burst and nothing comes from
    // the clock, so bursts differ within a run.
    babble_ += babbleText(static_cast<size_t>(f.a), mixSeed(opt_.seed, 0xBAB000 + babbleSerial_++));
    emitEvent("BABBLE", std::to_string(f.a));
    // Written at once rather than on the next pass of the loop, as the text must go out while the
    // command is still coming in.
    pump();
}

// A register's own entry wins over the default even when its kind is None, which exempts that
// register from a fault set for all.
ReadFault Simulator::faultFor(Bank b, int reg) const
{
    const auto it = regFaults_.find({static_cast<int>(b), reg});
    return it == regFaults_.end() ? defaultFault_ : it->second;
}

// Returns a reference, so the caller can raise the count or reset it. The mask limits the index to
// 0..255.
long &Simulator::failFirstUsed(Bank b, int reg)
{
    return (b == Bank::NonVolatile ? failUsedNv_ : failUsedVol_)[static_cast<size_t>(reg & 0xFF)];
}

long &Simulator::attempts(Bank b, int reg)
{
    return (b == Bank::NonVolatile ? attemptsNv_ : attemptsVol_)[static_cast<size_t>(reg & 0xFF)];
}

void Simulator::onWireCommand(const WireCommand &c)
{
    if (c.kind == WireCommand::Clear) {
        emitEvent("CMD", "CLR");
    } else {
        const Bank bank = c.kind == WireCommand::ReadNv ? Bank::NonVolatile : Bank::Volatile;
        emitEvent("CMD", bankWord(bank) + " " + std::to_string(c.reg));
        // Counted before any fault is applied, so reads that get no reply are included.
        ++attempts(bank, c.reg);
    }
    // The PC has given up on whatever was still going out.
    cutReply();
    // While draining, the truncated reply has gone out and the line is about to drop, so a new
    // command is logged but not answered.
    if (port_ != PortState::Open) {
        emitEvent("NOREPLY", "hangup");
        return;
    }

    if (c.kind == WireCommand::Clear) {
        switch (clearFault_) {
        // Only Ok clears the memory; the two faulty answers leave every register as it was.
        case ClearFault::Ok:
            mem_.clear();
            scheduleReply("CLR OK\r", false);
            break;
        case ClearFault::OnlyC:
            scheduleReply("C", false);
            break;
        case ClearFault::Silent:
            emitEvent("NOREPLY", "clearfault");
            break;
        }
        return;
    }

    const Bank bank = c.kind == WireCommand::ReadNv ? Bank::NonVolatile : Bank::Volatile;
    const Waveform *w = mem_.get(bank, c.reg);
    // Built once and used for every register that get reports as empty or out of range, so such a
    // read still gets a full reply.
    static const Waveform empty = emptyWaveform();
    const std::string normal = readReply(w ? *w : empty);
    const ReadFault f = faultFor(bank, c.reg);
    switch (f.kind) {
    case ReadFault::None:
    // The chatter has been handled by babbleEarly, and the normal reply follows it.
    case ReadFault::Babble:
        scheduleReply(normal, false);
        break;
    case ReadFault::Silent:
        emitEvent("NOREPLY", "silent");
        break;
    case ReadFault::Gone:
        // Unplugged the moment the read arrives: no reply, and the simulator
        // ends so its device goes away with it.
        emitEvent("NOREPLY", "gone");
        quit_ = true;
        break;
    case ReadFault::FailFirst: {
        // With f.a = 2 the first two reads are logged as 1/2 and 2/2 without a reply, and the
        // third is answered. Each register has its own count, even under a fault set for all.
        long &used = failFirstUsed(bank, c.reg);
        if (used < f.a) {
            ++used;
            emitEvent("NOREPLY", "failfirst " + std::to_string(used) + "/" + std::to_string(f.a));
        } else {
            scheduleReply(normal, false);
        }
        break;
    }
    case ReadFault::Cut:
        // substr stops at the end of the reply, so a count beyond its length sends it whole; 0
        // gives an empty reply that still logs TXSTART and TXEND.
        scheduleReply(normal.substr(0, static_cast<size_t>(f.a)), false);
        break;
    case ReadFault::Hangup:
        scheduleReply(normal.substr(0, static_cast<size_t>(f.a)), true);
        break;
    case ReadFault::Mono:
        // Given the length of the normal reply, so that length is not what sets it apart.
        scheduleReply(monoReply(normal.size()), false);
        break;
    case ReadFault::Synth:
        scheduleReply(synthReply(static_cast<size_t>(f.a), static_cast<size_t>(f.b),
                                 mixSeed(opt_.seed, 0x5E000 + synthSerial_++)),
                      false);
        break;
    }
}

// Replaces any earlier reply without logging it, which is why onWireCommand calls cutReply first.
// Nothing is written until serviceTimers has marked the reply as started and set t0.
void Simulator::scheduleReply(std::string bytes, bool hangupAfter)
{
    reply_ = Reply();
    reply_.active = true;
    reply_.startAt = now() + opt_.replyDelayMs;
    reply_.data = std::move(bytes);
    reply_.hangupAfter = hangupAfter;
}

// TXEND is logged only if TXSTART was. Bytes already written stay in the pty for the client to
// read; only the unsent rest is dropped.
void Simulator::cutReply()
{
    if (reply_.active && reply_.started)
        emitEvent("TXEND", std::to_string(reply_.sent));
    reply_ = Reply();
}

// Writes whatever is due: babble first, then the reply at the chosen pace.
void Simulator::pump()
{
    // After EAGAIN nothing is tried again until run sees POLLOUT and lifts the flag.
    if (!pty_.isOpen() || writeBlocked_)
        return;
    const int fd = pty_.master();
    while (!babble_.empty()) {
        const ssize_t n = ::write(fd, babble_.data(), babble_.size());
        if (n > 0) {
            babble_.erase(0, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            writeBlocked_ = true;
            return;
        } else {
            // Any other failure discards the rest, otherwise this loop would not end.
            babble_.clear();
        }
    }
    if (!reply_.active || !reply_.started)
        return;

    const double t = now();
    size_t allowed = reply_.data.size();
    if (!fast_) {
        // After a stall (client not reading) carry on at the normal pace rather than bursting.
        const double due = reply_.t0 + static_cast<double>(reply_.sent / kChunkBytes) * kChunkMs;
        // sent / kChunkBytes counts whole chunks, so with 128 bytes sent the next is due 33.3 ms
        // after t0. If that moment is more than 100 ms past, t0 is moved so that the chunk is due
        // right now.
        if (t - due > 100.0)
            reply_.t0 = t - static_cast<double>(reply_.sent / kChunkBytes) * kChunkMs;
        // The first chunk may go at t0 itself, hence the + 1. After 40 ms, floor(40 / 16.67) + 1 =
        // 3 chunks, so 192 bytes in total may have gone out.
        const double chunks = std::floor((t - reply_.t0) / kChunkMs) + 1.0;
        allowed = std::min(allowed, static_cast<size_t>(chunks) * kChunkBytes);
    }
    bool failed = false;
    while (reply_.sent < allowed) {
        const ssize_t n = ::write(fd, reply_.data.data() + reply_.sent, allowed - reply_.sent);
        if (n > 0) {
            reply_.sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            writeBlocked_ = true;
            break;
        } else {
            // A write error ends the reply like a finished one, and TXEND then shows how many
            // bytes really went out.
            failed = true;
            break;
        }
    }
    if (reply_.sent >= reply_.data.size() || failed) {
        emitEvent("TXEND", std::to_string(reply_.sent));
        // Saved first, because the reset below clears it.
        const bool hang = reply_.hangupAfter;
        reply_ = Reply();
        if (hang) {
            // Closing the pty here could throw away bytes the client has not read yet, so
            // serviceTimers hangs up later.
            port_ = PortState::Draining;
            drainStart_ = now();
        }
    }
}

void Simulator::serviceTimers()
{
    const double t = now();
    // Without this, the start of a broken command would be joined to the next one.
    if (parser_.partial() && t - lastRxMs_ >= kPartialTimeoutMs) {
        const WireParser::Result r = parser_.abandon();
        emitEvent("BAD", hexBytes(r.badBytes));
    }
    if (reply_.active && !reply_.started && t >= reply_.startAt && pty_.isOpen()) {
        reply_.started = true;
        // The pace counts from the actual start, not the planned one, so a late wake-up does not
        // cause a burst.
        reply_.t0 = t;
        emitEvent("TXSTART", std::to_string(reply_.data.size()));
    }
    pump();
    // Comes after pump, so a reply that has just finished is seen here in the same pass. The
    // minimum wait applies even if nothing seems unread.
    if (port_ == PortState::Draining) {
        const double waited = now() - drainStart_;
        if (waited >= kDrainMaxMs || (waited >= kDrainMinMs && pty_.unreadByClient() == 0))
            hangUp();
    }
    if (port_ == PortState::Down && now() >= reopenAt_) {
        // On failure the port stays Down and is tried again a second later.
        if (!openPort(true))
            reopenAt_ = now() + 1000.0;
    }
}

// Must name a moment for each thing serviceTimers waits for, or poll would sleep past it. 1e18
// stands for nothing due.
double Simulator::nextDeadline() const
{
    double d = 1e18;
    if (parser_.partial())
        d = std::min(d, lastRxMs_ + kPartialTimeoutMs);
    if (reply_.active && !reply_.started)
        d = std::min(d, reply_.startAt);
    // A blocked write has no due time, since POLLOUT wakes the loop instead.
    if (reply_.active && reply_.started && !writeBlocked_) {
        if (fast_)
            d = std::min(d, now());
        else
            d = std::min(d, reply_.t0 + static_cast<double>(reply_.sent / kChunkBytes) * kChunkMs);
    }
    // No event tells that the client has read everything, so the queue is looked at every 5 ms.
    if (port_ == PortState::Draining)
        d = std::min(d, now() + 5.0);
    if (port_ == PortState::Down)
        d = std::min(d, reopenAt_);
    return d;
}

// --- control commands ------------------------------------------------------

void Simulator::readStdin()
{
    char buf[4096];
    // One read per wake-up, because stdin may be blocking and poll has vouched for only one. A
    // line that arrives in pieces collects in stdinBuf_.
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0) {
        if (errno == EINTR || errno == EAGAIN)
            return;
        stdinOpen_ = false;
    } else if (n == 0) {
        stdinOpen_ = false;
    } else {
        stdinBuf_.append(buf, static_cast<size_t>(n));
    }
    size_t nl;
    // Stops at quit, so lines after it are not carried out.
    while (!quit_ && (nl = stdinBuf_.find('\n')) != std::string::npos) {
        std::string line = stdinBuf_.substr(0, nl);
        stdinBuf_.erase(0, nl + 1);
        onControlLine(line);
    }
    // Complete lines are already gone, so only an unfinished one is measured.
    if (stdinBuf_.size() > kMaxControlLine) {
        stdinBuf_.clear();
        emit("ERR line too long");
    }
    // The end of input acts as quit, but a last line without a newline is still carried out first.
    if (!stdinOpen_) {
        if (!quit_ && !stdinBuf_.empty())
            onControlLine(stdinBuf_);
        stdinBuf_.clear();
        quit_ = true;
    }
}

void Simulator::onControlLine(const std::string &rawLine)
{
    std::string line = rawLine;
    // Lets input with CR LF line ends work.
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    const std::vector<std::string> w = splitWords(line);
    if (w.empty())
        return;
    const std::string &cmd = w[0];

    if (cmd == "quit") {
        emit("OK");
        quit_ = true;
    } else if (cmd == "rate") {
        if (w.size() != 2 || (w[1] != "wire" && w[1] != "fast")) {
            emit("ERR usage: rate wire|fast");
            return;
        }
        emit("OK");
        const bool wasFast = fast_;
        fast_ = w[1] == "fast";
        // In fast mode far more may have been sent than the wire pace allows. With the old t0 the
        // rest would wait for the schedule to catch up: 6400 bytes are 100 chunks, or 1.67 s.
        if (wasFast && !fast_ && reply_.started)
            reply_.t0 = now() - static_cast<double>(reply_.sent / kChunkBytes) * kChunkMs;
    } else if (cmd == "store") {
        cmdStore(w);
    } else if (cmd == "fault") {
        cmdFault(w);
    } else if (cmd == "clearfault") {
        if (w.size() != 2 || (w[1] != "c" && w[1] != "none" && w[1] != "ok")) {
            emit("ERR usage: clearfault c|none|ok");
            return;
        }
        emit("OK");
        clearFault_ = w[1] == "ok" ? ClearFault::Ok : w[1] == "c" ? ClearFault::OnlyC : ClearFault::Silent;
    } else if (cmd == "babble") {
        long n = 0;
        if (w.size() != 2 || !parseInt(w[1], 0, 100000, n)) {
            emit("ERR usage: babble N (0..100000)");
            return;
        }
        // Still allowed while draining, as the pty is open until hangUp.
        if (!pty_.isOpen() || port_ == PortState::Down) {
            emit("ERR port is down");
            return;
        }
        emit("OK");
        babble_ += babbleText(static_cast<size_t>(n), mixSeed(opt_.seed, 0xBAB000 + babbleSerial_++));
        emitEvent("BABBLE", std::to_string(n));
        pump();
    } else if (cmd == "export") {
        // The rest of the line is the directory, so names with spaces work.
        const size_t at = line.find("export") + 6;
        // The first word is export, so the first match in the line is the command itself. If only
        // blanks follow, the erase below removes them all and the usage error is given.
        std::string dir = line.substr(at);
        dir.erase(0, dir.find_first_not_of(" \t"));
        while (!dir.empty() && std::isspace(static_cast<unsigned char>(dir.back())))
            dir.pop_back();
        if (dir.empty()) {
            emit("ERR usage: export DIR");
            return;
        }
        // Written before answering, so OK means the files are there.
        std::string err;
        mem_.exportTo(dir, err);
        emit(err.empty() ? "OK" : "ERR " + err);
    } else if (cmd == "attempts") {
        Bank b;
        long reg = 0;
        // Takes 0..255 for both banks, wider than store, so reads of registers that cannot be
        // stored can be counted too.
        if (w.size() != 3 || !parseBank(w[1], b) || !parseInt(w[2], 0, 255, reg)) {
            emit("ERR usage: attempts nv|vol REG");
            return;
        }
        emit("OK " + std::to_string(attempts(b, static_cast<int>(reg))));
    } else {
        emit("ERR unknown command " + cmd);
    }
}

void Simulator::cmdStore(const std::vector<std::string> &w)
{
    Bank bank;
    long reg = 0;
    // The tests run left to right, so bank and reg are used only after they have been parsed.
    if (w.size() < 3 || !parseBank(w[1], bank) || !parseInt(w[2], 0, 255, reg) ||
        !registerInRange(bank, static_cast<int>(reg))) {
        emit("ERR usage: store nv 1..255|vol 1..8 length=M vp=V fault=KIND at=M [cablevp=V] [seed=N]");
        return;
    }
    // Filled from the words in any order, a repeated key taking its last value. Nothing reaches
    // mem_ until every check has passed, so a refused command leaves the register as it was.
    CableModel m;
    bool haveLength = false, haveVp = false, haveFault = false, haveAt = false, haveSeed = false;
    for (size_t i = 3; i < w.size(); ++i) {
        const size_t eq = w[i].find('=');
        if (eq == std::string::npos) {
            emit("ERR expected key=value, got " + w[i]);
            return;
        }
        const std::string key = w[i].substr(0, eq);
        const std::string val = w[i].substr(eq + 1);
        // A key counts as given only if its value parses. cablevp=0 is refused because 0 in the
        // model means no speed of its own.
        bool ok = true;
        if (key == "length")
            ok = haveLength = parseReal(val, m.lengthM);
        else if (key == "vp")
            ok = haveVp = parseReal(val, m.vp);
        else if (key == "cablevp")
            ok = parseReal(val, m.cableVp) && m.cableVp != 0.0;
        else if (key == "fault")
            ok = haveFault = parseFaultKind(val, m.fault);
        else if (key == "at")
            ok = haveAt = parseReal(val, m.atM);
        else if (key == "seed")
            ok = haveSeed = parseU64(val, m.seed);
        else {
            emit("ERR unknown key " + key);
            return;
        }
        if (!ok) {
            emit("ERR bad value for " + key);
            return;
        }
    }
    if (!haveLength || !haveVp || !haveFault) {
        emit("ERR store needs length=, vp= and fault=");
        return;
    }
    // A good cable has no fault distance, so an at= given for one is overwritten.
    if (m.fault == FaultKind::None)
        m.atM = m.lengthM;
    else if (!haveAt) {
        emit("ERR store needs at= for a fault");
        return;
    }
    // Derived from bank and register, so storing the same cable there again gives the same trace.
    // NV uses 0x3001..0x30FF and VOL 0x3401..0x3408, which do not overlap.
    if (!haveSeed)
        m.seed = mixSeed(opt_.seed, (bank == Bank::NonVolatile ? 0x3000u : 0x3400u) + static_cast<uint64_t>(reg));
    // Needed before makeWaveform, which copies the echo's position into the record without testing
    // it.
    const std::string problem = checkModel(m);
    if (!problem.empty()) {
        emit("ERR " + problem);
        return;
    }
    emit("OK");
    const int r = static_cast<int>(reg);
    const std::string name = bankWord(bank) + " " + std::to_string(r);
    mem_.put(bank, r, makeWaveform(m, describeCable(name, m), fileStemFor(bank, r, m)));
}

void Simulator::cmdFault(const std::vector<std::string> &w)
{
    // Parsed into a local first, so a bad specification changes nothing. A good one replaces every
    // setting made per register and starts all failfirst counts again.
    if (w.size() >= 2 && w[1] == "all") {
        ReadFault f;
        std::string err;
        if (!parseReadFault(w, 2, f, err)) {
            emit("ERR " + err);
            return;
        }
        emit("OK");
        defaultFault_ = f;
        regFaults_.clear();
        failUsedNv_.fill(0);
        failUsedVol_.fill(0);
        return;
    }
    Bank bank;
    long reg = 0;
    if (w.size() < 4 || !parseBank(w[1], bank) || !parseInt(w[2], 0, 255, reg) ||
        !registerInRange(bank, static_cast<int>(reg))) {
        emit("ERR usage: fault nv 1..255|vol 1..8|all KIND [ARG...]");
        return;
    }
    ReadFault f;
    std::string err;
    if (!parseReadFault(w, 3, f, err)) {
        emit("ERR " + err);
        return;
    }
    emit("OK");
    regFaults_[{static_cast<int>(bank), static_cast<int>(reg)}] = f;
    // Setting a fault again starts its failfirst count from zero, even if the kind is the same.
    failFirstUsed(bank, static_cast<int>(reg)) = 0;
}

// --- main loop -------------------------------------------------------------

int Simulator::run()
{
    // Tested before a port is opened, so that a regular file of that name is not replaced by the
    // link.
    if (!opt_.link.empty()) {
        std::string err;
        if (!linkPathUsable(opt_.link, err)) {
            std::fprintf(stderr, "jvsim: %s\n", err.c_str());
            return 1;
        }
    }
    // Where the log's time 0 lies on the system's monotonic clock, so that a
    // client on the same machine can set its own moments against the log.
    char clock[64];
    std::snprintf(clock, sizeof clock, "CLOCK %.3f", startMs_);
    emit(clock);
    if (!openPort(false))
        return 1;

    while (!quit_) {
        serviceTimers();
        if (quit_)
            break;

        pollfd fds[3];
        nfds_t nfds = 0;
        // Stays in slot 0. If no pipe was installed this is -1, which poll ignores.
        fds[nfds++] = {g_signalRead, POLLIN, 0};
        // The slots of stdin and the port depend on what is open, so each index is noted for the
        // tests after poll, with -1 for absent.
        const int stdinIdx = stdinOpen_ ? static_cast<int>(nfds) : -1;
        if (stdinOpen_)
            fds[nfds++] = {STDIN_FILENO, POLLIN, 0};
        const int portIdx = pty_.isOpen() ? static_cast<int>(nfds) : -1;
        // POLLOUT is asked for only while blocked; a writable pty would otherwise wake poll at
        // once, over and over.
        if (pty_.isOpen())
            fds[nfds++] = {pty_.master(), static_cast<short>(POLLIN | (writeBlocked_ ? POLLOUT : 0)), 0};

        const double deadline = nextDeadline();
        int timeout = -1;
        if (deadline < 1e17) {
            const double wait = deadline - now();
            // Rounded up: a wait of 0.4 ms cut to 0 would make the loop spin until the deadline.
            timeout = wait <= 0 ? 0 : static_cast<int>(std::ceil(wait));
        }
        const int n = ::poll(fds, nfds, timeout);
        if (n < 0 && errno != EINTR) {
            std::perror("jvsim: poll");
            break;
        }
        // A timeout or a signal goes back to serviceTimers; after a signal the next poll finds the
        // byte in the pipe.
        if (n <= 0)
            continue;

        if (fds[0].revents & POLLIN) {
            char drain[16];
            while (::read(g_signalRead, drain, sizeof drain) > 0) {
            }
            break;
        }
        if (portIdx >= 0) {
            const short re = fds[portIdx].revents;
            // The waiting output itself is written by pump in the next pass.
            if (re & POLLOUT)
                writeBlocked_ = false;
            if (re & POLLIN)
                readPort();
        }
        // POLLHUP counts as well, because a closed pipe may report nothing else, and readStdin has
        // to see the end of input.
        if (stdinIdx >= 0 && (fds[stdinIdx].revents & (POLLIN | POLLHUP | POLLERR)))
            readStdin();
    }

    // Reached by quit, by the end of input and by a signal alike, so the link does not outlive the
    // device it points at.
    pty_.close();
    if (!opt_.link.empty())
        removeLink(opt_.link);
    return 0;
}

} // namespace jvsim
