/*
 * Converts between registers and archive file names, and puts a folder's names in order. Parsing
 * depends on name building: a name counts as a register's only if its parsed slot builds the same
 * text again. Ordering parses the names into slots, sorts those and rebuilds the names from them.
 */
#include "registerfiles.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace registerfiles {

QString fileName(const Slot &slot)
{
    if (slot.memory == commandframing::Memory::NonVolatile)
        return QStringLiteral("nv%1.jvd").arg(slot.number, 3, 10, QLatin1Char('0'));
    return QStringLiteral("vol%1.jvd").arg(slot.number);
}

std::optional<Slot> slotOf(const QString &name)
{
    // Three digits at most keep toInt() from overflowing. The pattern still matches "nv7.jvd" or
    // "vol03.jvd", which only the comparison with fileName() below rejects.
    static const QRegularExpression form(QStringLiteral("^(nv|vol)(\\d{1,3})\\.jvd$"));
    const QRegularExpressionMatch match = form.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    const Slot slot{match.captured(1) == QLatin1String("nv") ? commandframing::Memory::NonVolatile
                                                             : commandframing::Memory::Volatile,
                    match.captured(2).toInt()};
    // The name fetch gives that register, and no other spelling of it.
    if (slot.number < commandframing::firstRegister || slot.number > commandframing::highestRegister(slot.memory)
        || fileName(slot) != name)
        return std::nullopt;
    return slot;
}

QStringList archiveOrder(const QStringList &fileNames)
{
    QList<int> nonVolatile, volatileRegisters;
    QStringList others;
    for (const QString &name : fileNames) {
        if (const std::optional<Slot> slot = slotOf(name))
            (slot->memory == commandframing::Memory::NonVolatile ? nonVolatile : volatileRegisters).append(slot->number);
        else
            others.append(name);
    }
    QStringList ordered;
    // Rebuilding gives back the exact input names, since slotOf() takes no other spelling; a
    // register name given twice comes out once, while repeats in others stay.
    for (const Slot &slot : slotsOf(nonVolatile, volatileRegisters))
        ordered.append(fileName(slot));
    // Case counts here: "Z.txt" comes before "a.txt".
    std::sort(others.begin(), others.end());
    return ordered + others;
}

QList<Slot> slotsOf(const QList<int> &nonVolatile, const QList<int> &volatileRegisters)
{
    QList<Slot> result;
    // The set both sorts and drops repeats: 3, 1, 3 becomes 1, 3. Numbers are not checked against
    // the memory's range.
    for (int number : std::set<int>(volatileRegisters.begin(), volatileRegisters.end()))
        result.append({commandframing::Memory::Volatile, number});
    for (int number : std::set<int>(nonVolatile.begin(), nonVolatile.end()))
        result.append({commandframing::Memory::NonVolatile, number});
    return result;
}

} // namespace registerfiles
