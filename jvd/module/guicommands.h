#ifndef JVD_GUICOMMANDS_H
#define JVD_GUICOMMANDS_H

/// The commands that draw or talk to the instrument, kept out of the `jvd`
/// program so that it loads QtCore alone.
namespace guicommands {

/// Fills in their run and help in the command table.
void provide();

} // namespace guicommands

#endif
