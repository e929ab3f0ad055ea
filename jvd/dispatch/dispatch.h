#ifndef JVD_DISPATCH_H
#define JVD_DISPATCH_H

#include <QStringList>

/// What `jvd` does with its words once its application object exists: the
/// general help and version, or the command named first.
namespace dispatch {

/// Runs `jvd` with its arguments (without the program name) and returns the
/// exit code. Results go to standard output, messages to standard error.
int run(const QStringList &arguments);

} // namespace dispatch

#endif
