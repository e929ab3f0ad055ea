#ifndef JVD_EXITCODES_H
#define JVD_EXITCODES_H

/// Exit codes of every command.
enum JvdExit {
    ExitSuccess = 0,
    ExitFileError = 1,   ///< a file could not be read or written, or holds no usable waveform
    ExitUsage = 2,       ///< a wrong option or value, or a cable name that is not saved
    /// compare: the cable has changed since its baseline; locate: the two ends
    /// disagree; vp and locate --save: a Vp no real cable has, not saved
    ExitChanged = 3
};

#endif
