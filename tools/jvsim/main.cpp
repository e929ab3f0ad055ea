// jvsim: stands in for a Jorvel instrument on the far end of a pseudo-terminal.
#include "memory.h"
#include "simulator.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The stream is a parameter because --help prints to stdout, while a bad option prints the same
// text to stderr.
void usage(FILE *to)
{
    std::fputs("usage: jvsim [--fast] [--reply-delay MS] [--link PATH] [--seed N] [--export DIR]\n"
               "  --fast            send replies as fast as the pty takes them (default: 38400 baud pace)\n"
               "  --reply-delay MS  wait from a command's last byte to the reply (default 150)\n"
               "  --link PATH       keep a symlink at PATH to the current pty slave; it is gone\n"
               "                    while the line is down and once jvsim ends\n"
               "  --seed N          seed for the cable models and noise (default 1)\n"
               "  --export DIR      write the stored waveforms as .jvd files and exit\n"
               "Prints 'CLOCK <ms>' (time 0 of the log on the monotonic clock), 'PORT <slave>',\n"
               "then an event log on stdout; control commands on stdin:\n"
               "  store nv|vol REG length=M vp=V fault=KIND [at=M] [cablevp=V] [seed=N]\n"
               "      vp: as the instrument stores it; cablevp: the cable's own, where the\n"
               "      reflections come back (default: vp)\n"
               "  fault nv|vol REG|all none|silent|mono|gone|cut N|hangup N|failfirst K|babble N|synth N C\n"
               "      gone: no reply, and jvsim ends (the instrument is unplugged);\n"
               "      cut N: only the first N bytes; hangup N: N bytes, then the line drops;\n"
               "      failfirst K: no reply to the first K reads; babble N: N bytes of chatter\n"
               "      while the read command is still coming in, then the reply\n"
               "  clearfault ok|c|none    babble N    rate wire|fast    attempts nv|vol REG\n"
               "  export DIR    quit\n",
               to);
}

// Writes out only on success. A leading sign is refused first because strtoull accepts "-1" and
// wraps it to a huge value.
bool parseNumber(const char *s, unsigned long long hi, unsigned long long &out)
{
    if (!s || !*s || *s == '-' || *s == '+')
        return false;
    // strtoull sets errno on overflow but does not clear it, so a stale error would make a good
    // number fail. The end pointer check below turns away trailing text such as "12x".
    errno = 0;
    char *end = nullptr;
    const unsigned long long v = std::strtoull(s, &end, 10);
    if (errno != 0 || *end != '\0' || v > hi)
        return false;
    out = v;
    return true;
}

} // namespace

// Exit status 2 means a bad command line and 1 a failed export or signal pipe; otherwise the
// status is 0 or whatever run() returns.
int main(int argc, char **argv)
{
    // Line buffering lets a program reading stdout through a pipe see each log line as soon as it
    // is complete, instead of in large blocks.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    jvsim::Options opt;
    std::string exportDir;
    bool exportOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inlineValue = false;
        // Both "--seed=5" and "--seed 5" work. The split is at the first equals sign, so
        // "--link=/tmp/a=b" keeps "/tmp/a=b" as its value.
        const size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        auto takeValue = [&]() -> bool {
            if (inlineValue)
                return true;
            if (i + 1 >= argc) {
                std::fprintf(stderr, "jvsim: %s needs a value\n", arg.c_str());
                return false;
            }
            // Advancing i here makes the outer loop skip the word just used as a value. That word
            // is taken even if it starts with dashes.
            value = argv[++i];
            return true;
        };
        unsigned long long n = 0;
        // This option has no value, so "--fast=1" falls through to the unknown option branch.
        if (arg == "--fast" && !inlineValue) {
            opt.fast = true;
        } else if (arg == "--reply-delay") {
            if (!takeValue() || !parseNumber(value.c_str(), 60000, n)) {
                std::fprintf(stderr, "jvsim: --reply-delay wants 0..60000 ms\n");
                return 2;
            }
            opt.replyDelayMs = static_cast<int>(n);
            // A short delay is only warned about; it still takes effect, so such lost replies can
            // be produced on purpose.
            if (n <= 90)
                std::fprintf(stderr, "jvsim: warning: replies starting within 90 ms are partly lost by the PC\n");
        } else if (arg == "--link") {
            if (!takeValue() || value.empty())
                return 2;
            opt.link = value;
        } else if (arg == "--seed") {
            if (!takeValue() || !parseNumber(value.c_str(), ~0ull, n)) {
                std::fprintf(stderr, "jvsim: --seed wants a non-negative integer\n");
                return 2;
            }
            opt.seed = n;
        } else if (arg == "--export") {
            if (!takeValue() || value.empty())
                return 2;
            exportDir = value;
            exportOnly = true;
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else {
            // Prints argv[i] because arg may already have lost its "=value" part.
            std::fprintf(stderr, "jvsim: unknown option %s\n", argv[i]);
            usage(stderr);
            return 2;
        }
    }

    // Export waits until all options are parsed, so a --seed given after --export still counts. No
    // Simulator is created on this path.
    if (exportOnly) {
        jvsim::Memory mem;
        mem.loadDefaults(opt.seed);
        std::string err;
        // The paths returned were all written completely, even when a later file failed, so they
        // are listed before the error is reported.
        for (const std::string &path : mem.exportTo(exportDir, err))
            std::printf("%s\n", path.c_str());
        if (!err.empty()) {
            std::fprintf(stderr, "jvsim: %s\n", err.c_str());
            return 1;
        }
        return 0;
    }

    if (!jvsim::installSignalPipe()) {
        std::perror("jvsim: pipe");
        return 1;
    }
    jvsim::Simulator sim(opt);
    return sim.run();
}
