#ifndef REGISTERFILES_H
#define REGISTERFILES_H

#include "commandframing.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// The files of an archive folder that hold the instrument's registers:
/// `jvd fetch` writes them under these names and `jvd index` lists them in
/// this order.
namespace registerfiles {

/// One register of the instrument's memory.
struct Slot
{
    commandframing::Memory memory = commandframing::Memory::NonVolatile;
    int number = 1;

    bool operator==(const Slot &other) const { return memory == other.memory && number == other.number; }
};

/// The register's file in the archive folder: "nv007.jvd", "vol3.jvd".
QString fileName(const Slot &slot);

/// The register whose file fileName() names so: "nv007.jvd" gives NV 7,
/// "vol3.jvd" gives V 3; nothing for any other name, such as "nv7.jvd",
/// "NV007.jvd" or "nv256.jvd".
std::optional<Slot> slotOf(const QString &fileName);

/// Every register of the ranges once, volatile first (the instrument loses
/// them when it is switched off), each memory in rising order.
QList<Slot> slotsOf(const QList<int> &nonVolatile, const QList<int> &volatileRegisters);

/// File names in the order an archive folder lists them: the registers'
/// files in the order fetch asks for them (slotsOf), then every other name
/// in the order of its characters' codes.
QStringList archiveOrder(const QStringList &fileNames);

} // namespace registerfiles

#endif
