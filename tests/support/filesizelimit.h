#ifndef FILESIZELIMIT_H
#define FILESIZELIMIT_H

#include <QString>

#include <csignal>
#include <sys/resource.h>

/// While it lives, no file this process writes can grow past `bytes`: the
/// soft RLIMIT_FSIZE is lowered (it binds root too) and SIGXFSZ is ignored, so
/// a write past the limit fails with EFBIG instead of ending the process.
/// Both are put back when it goes.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    /// False (with errorString()) when the limit could not be set.
    bool isActive() const { return active; }
    QString errorString() const { return error; }

private:
    struct rlimit previous {};
    void (*previousHandler)(int) = SIG_DFL;
    bool active = false;
    QString error;
};

#endif
