#ifndef JV_FAULTTYPES_H
#define JV_FAULTTYPES_H

#include <QMetaType>

/// Kind of fault the instrument stored with a waveform.
enum JV_FaultTypes {
    DeadShort = 0,
    Open = 1,
    Short = 2,
    NoFault = 3,
    ResistiveShort = 4
};

Q_DECLARE_METATYPE(JV_FaultTypes)

#endif
