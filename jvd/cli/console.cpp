/*
 * Tells whether standard error is a terminal and turns SIGINT into a process-wide flag that
 * callers poll.
 */
#include "console.h"

#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

volatile std::sig_atomic_t interruptCaught = 0;

} // namespace

extern "C" {
static void noteInterrupt(int)
{
    interruptCaught = 1;
}
}

namespace console {

bool standardErrorIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

InterruptCatcher::InterruptCatcher()
{
    // Cleared before the handler goes in, so that an interrupt arriving right after is not wiped
    // out.
    interruptCaught = 0;
    previous = std::signal(SIGINT, noteInterrupt);
}

InterruptCatcher::~InterruptCatcher()
{
    std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous);
}

bool InterruptCatcher::caught()
{
    return interruptCaught != 0;
}

} // namespace console
