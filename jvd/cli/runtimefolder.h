#ifndef JVD_RUNTIMEFOLDER_H
#define JVD_RUNTIMEFOLDER_H

#include <QTemporaryDir>

#include <memory>

/// The runtime folder a GUI application looks for, where the session gave
/// none (root in a plain shell, a job outside any desktop session). Without
/// one, Qt warns that XDG_RUNTIME_DIR is not set and makes one of its own in
/// the shared temporary folder. While this object lives, XDG_RUNTIME_DIR
/// names a private folder in the user's own cache folder (or, without one,
/// the home folder), which goes with this object. A runtime folder the
/// session gave is left alone, and so is the warning when none can be made.
class RuntimeFolder
{
public:
    RuntimeFolder();
    ~RuntimeFolder();
    RuntimeFolder(const RuntimeFolder &) = delete;
    RuntimeFolder &operator=(const RuntimeFolder &) = delete;

private:
    std::unique_ptr<QTemporaryDir> made;
};

#endif
