#ifndef JV_FAULTTYPES_H
#define JV_FAULTTYPES_H

#include <QMetaType>

/// Kind of fault the instrument stored with a waveform. Fixed to int, so a
/// code the table does not know (a record's stray byte, -1) is still a value
/// the fault-type slot may receive and show as unknown.
enum JV_FaultTypes : int {
    DeadShort = 0,
    Open = 1,
    Short = 2,
    NoFault = 3,
    ResistiveShort = 4
};

Q_DECLARE_METATYPE(JV_FaultTypes)

#endif
