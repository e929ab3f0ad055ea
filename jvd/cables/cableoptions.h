#ifndef JVD_CABLEOPTIONS_H
#define JVD_CABLEOPTIONS_H

#include "cablestore.h"
#include "cli.h"

#include <optional>

class QTextStream;

/// What the saved cables give the commands: --cable NAME beside --vp, and
/// --save NAME, the one way every command keeps a calibration.
namespace cableoptions {

/// --cable NAME, beside --vp in every command that takes it: the Vp saved
/// under that name, and its error where the command takes --vp-error.
cli::Option cableOption(bool withVpError);

/// The Vp a command's words set for its distances.
struct GivenVp
{
    bool given = false;   ///< false: each file's stored Vp, and vpError from --vp-error alone
    double vp = 0.0;
    double vpError = 0.0;
    /// --z0 where the command takes it, else the cable's Z0 with --cable; empty without either
    std::optional<double> z0;
};

/// The Vp given by --vp or --cable, and its error: --vp-error when the
/// command takes it and it is given, else the cable's, else 0; and the Z0
/// likewise, --z0 before the cable's. The cable store is read once. Returns the
/// exit code when a value is wrong, both --vp and --cable are given or no
/// cable of that name is saved (ExitUsage), or when the cable store cannot
/// be read (ExitFileError).
std::optional<int> readVp(const cli::Invocation &call, GivenVp *given);

/// The one waveform file of a command that takes exactly one, with the Vp to
/// measure it at: --vp or --cable when given, else the file's own. Returns
/// the exit code when the command must stop (a wrong word count or Vp, a bad
/// file or cable store).
std::optional<int> loadSingleWaveform(const cli::Invocation &call, cli::Waveform *waveform, double *vp,
                                      QTextStream &err);

/// Reports a cable store's failure with its exit code: a wrong or unknown
/// name is a wrong value (ExitUsage, with the usage line); a store that
/// cannot be read or written is ExitFileError.
int storeFailure(const cli::Invocation &call, const cablestore::Outcome &outcome);

/// --save NAME of a command that works out a cable's Vp from a known length.
class Save
{
public:
    /// The option, with the command's words for what it saves.
    static cli::Option option(const char *description);

    /// --z0 OHMS, kept with the cable.
    static cli::Option z0Option();

    explicit Save(const cli::Invocation &call);

    bool asked() const;

    /// Refuses a name the store cannot keep, a wrong --z0, or a --z0 without
    /// --save, before the command does any work. Returns the exit code when
    /// it is refused.
    std::optional<int> checkName() const;

    /// Says "cable 'NAME' not saved: <why>" when a save was asked, and
    /// returns `status`, so a command that has nothing to save says so.
    int refuse(const QString &why, int status) const;

    /// Keeps the Vp, its error, the length, the files it came from and the
    /// --z0 given under
    /// the name, replacing one of that name, and says on standard error what
    /// was kept ("cable 'NAME' saved: Vp 0.62 ± 0.0177 from 439.4 ft on
    /// FILE", the length in the unit --length gave). A Vp outside what a real cable has is refused (ExitChanged).
    /// Returns ExitSuccess, or the exit code after saying why nothing was
    /// saved.
    int keep(double vp, double vpError, double metres, const QStringList &files) const;

private:
    const cli::Invocation &call;
};

} // namespace cableoptions

#endif
