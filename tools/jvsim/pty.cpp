/*
 * Opens a pseudo-terminal pair set up as a raw 8N1 line and manages the symlink that gives it a
 * fixed name. Pty::open keeps both ends and stores them only once every required step has worked,
 * so a failed open leaves the object closed. The link functions work on paths alone;
 * linkPathUsable belongs before pointLink, whose rename would replace a regular file as well.
 */
#include "pty.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace jvsim {

namespace {

std::string sysError(const char *what) { return std::string(what) + ": " + std::strerror(errno); }

void setFlags(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

} // namespace

bool Pty::open(std::string &err)
{
    close();
    const int m = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m < 0) {
        // The message is built before the descriptor is closed in these error paths, because close
        // can change errno.
        err = sysError("posix_openpt");
        return false;
    }
    if (::grantpt(m) != 0 || ::unlockpt(m) != 0) {
        err = sysError("grantpt/unlockpt");
        ::close(m);
        return false;
    }
    const char *name = ::ptsname(m);
    if (!name) {
        err = sysError("ptsname");
        ::close(m);
        return false;
    }
    // Copied at once, as ptsname returns a buffer that a later call may overwrite.
    std::string path = name;
    const int s = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (s < 0) {
        err = sysError("open slave");
        ::close(m);
        return false;
    }
    // Raw mode stops echo, line editing and newline translation from altering binary bytes.
    termios t {};
    if (::tcgetattr(s, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B38400);
        ::cfsetospeed(&t, B38400);
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
        t.c_cflag |= CS8 | CLOCAL | CREAD;
        t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        ::tcsetattr(s, TCSANOW, &t);
    }
    // Callers read and write the master until EAGAIN, so it must not block.
    setFlags(m);
    setFlags(s);
    master_ = m;
    slave_ = s;
    slavePath_ = path;
    return true;
}

void Pty::close()
{
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
}

// Counts the slave's input queue; a failed query gives 0, the same as fully read.
int Pty::unreadByClient() const
{
    int n = 0;
    if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &n) != 0)
        return 0;
    return n;
}

bool linkPathUsable(const std::string &link, std::string &err)
{
    struct stat st {};
    if (::lstat(link.c_str(), &st) != 0)
        return true;
    if (S_ISLNK(st.st_mode))
        return true;
    err = link + " exists and is not a symlink";
    return false;
}

bool pointLink(const std::string &link, const std::string &target, std::string &err)
{
    // symlink cannot overwrite, so the new link is made beside the old one and renamed over it.
    const std::string tmp = link + ".tmp" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    if (::symlink(target.c_str(), tmp.c_str()) != 0) {
        err = sysError("symlink");
        return false;
    }
    if (::rename(tmp.c_str(), link.c_str()) != 0) {
        err = sysError("rename");
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

void removeLink(const std::string &link)
{
    struct stat st {};
    if (!link.empty() && ::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        ::unlink(link.c_str());
}

} // namespace jvsim
