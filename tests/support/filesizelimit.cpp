/*
 * Saves the file size limit before lowering it, and puts it back, signal handler included, only if
 * lowering it worked.
 */
#include "filesizelimit.h"

#include <cerrno>
#include <cstring>

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    if (getrlimit(RLIMIT_FSIZE, &previous) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Starting from the saved values keeps the hard limit, so the soft one can be raised again
    // later.
    struct rlimit limit = previous;
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        std::signal(SIGXFSZ, previousHandler);
        return;
    }
    active = true;
}

FileSizeLimit::~FileSizeLimit()
{
    if (!active)
        return;
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
}
