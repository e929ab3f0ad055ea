#ifndef JVD_FETCHPLAN_H
#define JVD_FETCHPLAN_H

#include "commandframing.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// What `jvd fetch` asks the instrument for and where each waveform goes.
namespace fetchplan {

struct Slot
{
    commandframing::Memory memory = commandframing::Memory::NonVolatile;
    int number = 1;

    bool operator==(const Slot &other) const { return memory == other.memory && number == other.number; }
};

/// Reads "7" (one register) or "A-B" (A to B, A <= B), each within the
/// first register and `highest`. False with a reason when the text is not
/// such a range.
bool parseRange(const QString &text, int highest, int *first, int *last, QString *error);

/// The waveform's file in the archive folder: "nv007.jvd", "vol3.jvd".
QString fileName(const Slot &slot);

/// The register whose file fileName() names so: "nv007.jvd" gives NV 7,
/// "vol3.jvd" gives V 3; nothing for any other name, such as "nv7.jvd",
/// "NV007.jvd" or "nv256.jvd".
std::optional<Slot> slotOf(const QString &fileName);

/// File names in the order an archive folder lists them: the registers'
/// files in the order fetch asks for them (slotsOf), then every other name
/// in the order of its characters' codes.
QStringList archiveOrder(const QStringList &fileNames);

/// The link's name for the waveform: "NV Slot: 7", "V Slot: 3".
QString slotName(const Slot &slot);

/// Every register of the ranges once, volatile first (the instrument loses
/// them when it is switched off), each memory in rising order.
QList<Slot> slotsOf(const QList<int> &nonVolatile, const QList<int> &volatileRegisters);

/// "jvd" and the arguments as one line to paste into a shell, which reads it
/// back as the same words: each word holding more than plain characters is
/// quoted (for a POSIX shell; for cmd.exe on Windows).
QString commandLine(const QStringList &arguments);

} // namespace fetchplan

#endif
