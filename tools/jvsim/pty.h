// The instrument's end of the serial line: a pty master, plus one slave fd
// we hold ourselves so the client may close and reopen the port freely.
#pragma once

#include <string>

namespace jvsim {

class Pty {
public:
    Pty() = default;
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;
    ~Pty() { close(); }

    bool open(std::string &err);
    void close();
    bool isOpen() const { return master_ >= 0; }
    int master() const { return master_; }
    const std::string &slavePath() const { return slavePath_; }
    // Bytes written by us that the client has not read yet.
    int unreadByClient() const;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// Points `link` at `target`, replacing any old symlink atomically.
bool pointLink(const std::string &link, const std::string &target, std::string &err);
// Refuses to take over a path that is something other than a symlink.
bool linkPathUsable(const std::string &link, std::string &err);
void removeLink(const std::string &link);

} // namespace jvsim
