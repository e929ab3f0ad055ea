/*
 * Fills two banks of numbered registers with waveforms and writes the exportable ones to files.
 * Loading turns table rows, and random filler for the rest of the non-volatile bank, into cable
 * models; each goes to makeWaveform with a description and a file stem derived from the same
 * model. Registers count from 1 and index the arrays directly, so element 0 stays unused. The
 * seeds of all these models derive from the one passed to loadDefaults.
 */
#include "memory.h"

#include "rng.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace jvsim {

namespace {

// One table row. Its position decides the register number, so inserting a row moves the later ones
// and changes their seeds. For FaultKind::None the atM value is ignored.
struct NamedCable {
    const char *name;
    double lengthM;
    double vp;
    FaultKind fault;
    double atM;
};

// A spread of jobs a technician might have saved.
const NamedCable kNvDefaults[] = {
    {"Feeder 3", 600, 0.67, FaultKind::Open, 420},
    {"Pump house supply", 310, 0.62, FaultKind::Short, 135},
    {"Street lighting loop 7", 1200, 0.69, FaultKind::Resistive, 880},
    {"Telephone pair 12/13", 1450, 0.66, FaultKind::None, 0},
    {"Substation B tail", 240, 0.56, FaultKind::DeadShort, 52},
    {"Coax drop 4", 95, 0.78, FaultKind::Open, 64},
    {"Pump 2 control", 1500, 0.72, FaultKind::Short, 1020},
    {"Farm feed", 950, 0.58, FaultKind::Resistive, 300},
    {"Spare duct cable", 220, 0.64, FaultKind::None, 0},
    {"Alarm loop", 2000, 0.75, FaultKind::Open, 1610},
    {"Well pump drop", 800, 0.56, FaultKind::DeadShort, 610},
    {"Gate intercom", 760, 0.71, FaultKind::None, 0},
};

// These fill the volatile bank from register 1; registers past the last row stay empty after
// loading, as this bank gets no filler.
const NamedCable kVolDefaults[] = {
    {"Trace 1", 480, 0.66, FaultKind::Open, 230},
    {"Trace 2", 480, 0.66, FaultKind::None, 0},
    {"Trace 3", 150, 0.60, FaultKind::Short, 88},
    {"Trace 4", 1100, 0.70, FaultKind::Resistive, 515},
    {"Trace 5", 330, 0.55, FaultKind::DeadShort, 17},
    {"Trace 6", 1900, 0.80, FaultKind::Open, 1750},
    {"Trace 7", 60, 0.68, FaultKind::None, 0},
    {"Trace 8", 700, 0.62, FaultKind::Short, 402},
};

CableModel modelFor(const NamedCable &c, uint64_t seed)
{
    CableModel m;
    m.lengthM = c.lengthM;
    m.vp = c.vp;
    m.fault = c.fault;
    // A good cable has its point of interest at the far end, so "Telephone pair 12/13" gets 1450
    // here and not the 0 from the table.
    m.atM = c.fault == FaultKind::None ? c.lengthM : c.atM;
    m.seed = seed;
    return m;
}

// Filler for the registers nobody named: varied but always within the record.
CableModel fillerModel(int reg, uint64_t seed)
{
    // Seeding by register makes each filler independent of the others. The draws below come from
    // one sequence, so adding or reordering them changes the filler cables.
    Rng g(mixSeed(seed, 0x1000u + static_cast<unsigned>(reg)));
    CableModel m;
    m.vp = 0.55 + 0.01 * g.range(0, 25);
    // The distance covered by 480 samples at this cable's vp. Length is scaled between 40 m and
    // this reach, which is why vp must be drawn first.
    const double reach = 480.0 * metresPerSample(vpThousandths(m.vp));
    m.lengthM = std::round(40.0 + g.uniform() * (reach - 40.0));
    m.fault = static_cast<FaultKind>(g.range(0, 4));
    // The fault lies from a tenth of the length onward, with a floor of 5 m: a 1000 m cable and a
    // draw of 0.5 give 525 m, while a 40 m cable and a draw of 0 give 4 m, raised to 5.
    m.atM = m.fault == FaultKind::None ? m.lengthM
                                       : std::max(5.0, std::round(m.lengthM * (0.1 + 0.85 * g.uniform())));
    m.seed = mixSeed(seed, 0x2000u + static_cast<unsigned>(reg));
    return m;
}

// Creates each level in turn: "out/a/b" tries "out", "out/a" and "out/a/b". The empty piece before
// a leading slash is skipped.
bool makeDirs(const std::string &dir, std::string &err)
{
    std::string path;
    size_t pos = 0;
    while (pos <= dir.size()) {
        const size_t slash = dir.find('/', pos);
        const size_t end = slash == std::string::npos ? dir.size() : slash;
        path = dir.substr(0, end);
        if (!path.empty() && ::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
            err = "cannot create " + path + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    // EEXIST is also what mkdir reports when a plain file has that name, so the final path is
    // checked here. An empty dir fails here too.
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        err = dir + " is not a directory";
        return false;
    }
    return true;
}

} // namespace

bool parseBank(const std::string &word, Bank &out)
{
    if (word == "nv") {
        out = Bank::NonVolatile;
        return true;
    }
    if (word == "vol") {
        out = Bank::Volatile;
        return true;
    }
    return false;
}

bool registerInRange(Bank b, int reg)
{
    return reg >= 1 && reg <= (b == Bank::NonVolatile ? kNvCount : kVolCount);
}

std::string bankPrefix(Bank b) { return b == Bank::NonVolatile ? "nv" : "vol"; }

std::string formatMetres(double m)
{
    char buf[32];
    // Whole values drop the decimal, giving "420" but "12.5"; file names and descriptions both use
    // this form.
    if (std::fabs(m - std::round(m)) < 1e-6)
        std::snprintf(buf, sizeof buf, "%.0f", m);
    else
        std::snprintf(buf, sizeof buf, "%.1f", m);
    return buf;
}

std::string describeCable(const std::string &name, const CableModel &m)
{
    if (m.fault == FaultKind::None)
        return name + " good, end at " + formatMetres(m.lengthM) + " m";
    return name + " " + faultKindWords(m.fault) + " at " + formatMetres(m.atM) + " m";
}

std::string fileStemFor(Bank b, int reg, const CableModel &m)
{
    char num[8];
    // Zero padding keeps non-volatile files in register order when sorted by name. Register 4 of
    // the defaults becomes "nv004-good-1450m", and volatile register 2 becomes "vol2-good-480m".
    std::snprintf(num, sizeof num, b == Bank::NonVolatile ? "%03d" : "%d", reg);
    const bool good = m.fault == FaultKind::None;
    return bankPrefix(b) + num + "-" + (good ? "good" : faultKindToken(m.fault)) + "-" +
           formatMetres(good ? m.lengthM : m.atM) + "m";
}

void Memory::loadDefaults(uint64_t seed)
{
    clear();
    int reg = 1;
    for (const NamedCable &c : kNvDefaults) {
        const CableModel m = modelFor(c, mixSeed(seed, static_cast<uint64_t>(reg)));
        nv_[static_cast<size_t>(reg)] = makeWaveform(m, describeCable(c.name, m), fileStemFor(Bank::NonVolatile, reg, m));
        ++reg;
    }
    // Carries on from the register after the last named one, so the table can grow without a
    // change here.
    for (; reg <= kNvCount; ++reg) {
        const CableModel m = fillerModel(reg, seed);
        Waveform w = makeWaveform(m, describeCable("Register " + std::to_string(reg), m),
                                  fileStemFor(Bank::NonVolatile, reg, m));
        // exportTo skips waveforms with this flag off, which keeps the fillers out of the exported
        // set.
        w.exported = false;
        nv_[static_cast<size_t>(reg)] = std::move(w);
    }
    reg = 1;
    for (const NamedCable &c : kVolDefaults) {
        // The offset gives volatile register 1 a different seed input from non-volatile register
        // 1.
        const CableModel m = modelFor(c, mixSeed(seed, 0x800u + static_cast<uint64_t>(reg)));
        vol_[static_cast<size_t>(reg)] = makeWaveform(m, describeCable(c.name, m), fileStemFor(Bank::Volatile, reg, m));
        ++reg;
    }
}

void Memory::clear()
{
    for (auto &s : nv_)
        s.reset();
    for (auto &s : vol_)
        s.reset();
}

// Does no range check of its own; put checks before calling, and any other caller must too.
std::optional<Waveform> &Memory::slot(Bank b, int reg)
{
    return b == Bank::NonVolatile ? nv_[static_cast<size_t>(reg)] : vol_[static_cast<size_t>(reg)];
}

// Null means either an empty register or a number out of range. The pointer refers to the stored
// waveform itself, so it must not be used after clear(), and a put to that register changes what
// it shows.
const Waveform *Memory::get(Bank b, int reg) const
{
    if (!registerInRange(b, reg))
        return nullptr;
    const auto &s = b == Bank::NonVolatile ? nv_[static_cast<size_t>(reg)] : vol_[static_cast<size_t>(reg)];
    return s ? &*s : nullptr;
}

// A register out of range is ignored without any report.
void Memory::put(Bank b, int reg, Waveform w)
{
    if (registerInRange(b, reg))
        slot(b, reg) = std::move(w);
}

// Stops at the first failure and returns the paths finished so far, so a non-empty err is the only
// sign of trouble. It is not cleared here; the caller must pass it in empty.
std::vector<std::string> Memory::exportTo(const std::string &dir, std::string &err) const
{
    std::vector<std::string> written;
    if (!makeDirs(dir, err))
        return written;
    auto writeOne = [&](const Waveform &w) {
        const std::string path = dir + "/" + w.fileStem + ".jvd";
        const std::string data = jvdContents(w);
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f) {
            err = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
        // fclose comes first in the condition so the file is closed even after a short write. It
        // also flushes buffered data, so a full disk may show up only here.
        if (std::fclose(f) != 0 || !ok) {
            err = "cannot write " + path;
            return false;
        }
        written.push_back(path);
        return true;
    };
    for (const auto &s : nv_)
        if (s && s->exported && !writeOne(*s))
            return written;
    for (const auto &s : vol_)
        if (s && s->exported && !writeOne(*s))
            return written;
    return written;
}

} // namespace jvsim
