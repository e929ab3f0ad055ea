#include "pseudoterminal.h"

#include "seriallock.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

/// No lock file of the device is left, once the stale ones a test of this
/// process planted are gone.
bool lockFree(const QString &device)
{
    seriallock::removeStale(device);
    const QStringList files = seriallock::candidates(device);
    return std::none_of(files.begin(), files.end(), [](const QString &file) { return QFileInfo::exists(file); });
}

} // namespace

PseudoTerminal::PseudoTerminal()
{
    // A recycled pts number may come with a lock file another program left,
    // which is none of the tests' business. Such a pty is passed over, held
    // open meanwhile so the next one is another.
    std::vector<int> passedOver;
    for (int attempt = 0; attempt < 16 && master < 0; ++attempt) {
        const int fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (fd < 0)
            break;
        if (grantpt(fd) != 0 || unlockpt(fd) != 0) {
            ::close(fd);
            break;
        }
        const QString path = QString::fromLocal8Bit(ptsname(fd));
        if (lockFree(path)) {
            master = fd;
            slave = path;
        } else {
            passedOver.push_back(fd);
        }
    }
    for (const int fd : passedOver)
        ::close(fd);
}

PseudoTerminal::~PseudoTerminal()
{
    if (master >= 0)
        ::close(master);
}
