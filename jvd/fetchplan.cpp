/*
 * Translates between register ranges, registers, archive file names and shell words. fileName()
 * and slotOf() are inverses, and archiveOrder() relies on that: it turns names into registers,
 * lets slotsOf() order them, and builds the names again. A change to the naming has to be made in
 * both directions.
 */
#include "fetchplan.h"

#include "commandframing.h"
#include "words.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace fetchplan {

using jvd::tr;

bool parseRange(const QString &text, int highest, int *first, int *last, QString *error)
{
    // The limit of nine digits keeps toInt() from overflowing, and spaces are allowed around both
    // numbers.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,9})\\s*(?:-\\s*(\\d{1,9})\\s*)?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        *error = tr("'%1' is not a register or a range A-B").arg(text);
        return false;
    }
    const int a = match.captured(1).toInt();
    // Without a second number the range starts and ends at the same register.
    const int b = match.capturedLength(2) > 0 ? match.captured(2).toInt() : a;
    const int lowest = commandframing::firstRegister;
    // Both ends are tested against both limits, so what passes on to the order check lies within
    // them: "8-3" with a highest of 8 gets there and is refused as reversed.
    if (a < lowest || b > highest || a > highest || b < lowest) {
        *error = tr("'%1': registers go from %2 to %3").arg(text).arg(lowest).arg(highest);
        return false;
    }
    if (b < a) {
        *error = tr("'%1': the range ends before it begins").arg(text);
        return false;
    }
    *first = a;
    *last = b;
    return true;
}

QString fileName(const Slot &slot)
{
    // Padding to three digits makes a plain sort by name follow the numbers: nv002 comes before
    // nv010.
    if (slot.memory == commandframing::Memory::NonVolatile)
        return QStringLiteral("nv%1.jvd").arg(slot.number, 3, 10, QLatin1Char('0'));
    return QStringLiteral("vol%1.jvd").arg(slot.number);
}

std::optional<Slot> slotOf(const QString &name)
{
    // The pattern is looser than the naming; it takes one to three digits for either memory, and
    // the comparison with fileName() below does the rest. "nv07.jvd" gives 7, whose name is
    // "nv007.jvd", so it is refused.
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
        // Names that are no register's file are kept, not dropped.
        if (const std::optional<Slot> slot = slotOf(name))
            (slot->memory == commandframing::Memory::NonVolatile ? nonVolatile : volatileRegisters).append(slot->number);
        else
            others.append(name);
    }
    QStringList ordered;
    // Building the names anew loses nothing, since slotOf() accepts only names that fileName()
    // gives back unchanged. A register's name listed twice comes out once.
    for (const Slot &slot : slotsOf(nonVolatile, volatileRegisters))
        ordered.append(fileName(slot));
    std::sort(others.begin(), others.end());
    return ordered + others;
}

QString slotName(const Slot &slot)
{
    return commandframing::slotName(commandframing::readCommand(slot.memory), quint8(slot.number));
}

QList<Slot> slotsOf(const QList<int> &nonVolatile, const QList<int> &volatileRegisters)
{
    QList<Slot> result;
    // The set both sorts and drops duplicates: ranges 1-3 and 2-5 together give 1 to 5 once each.
    for (int number : std::set<int>(volatileRegisters.begin(), volatileRegisters.end()))
        result.append({commandframing::Memory::Volatile, number});
    for (int number : std::set<int>(nonVolatile.begin(), nonVolatile.end()))
        result.append({commandframing::Memory::NonVolatile, number});
    return result;
}

QString commandLine(const QStringList &arguments)
{
    // Anchored as a whole: a bare '$' would also match before a final line
    // feed, and an unquoted line feed ends the command in the shell.
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_./:=,+@%-]+")));
    QStringList words{QStringLiteral("jvd")};
    for (const QString &word : arguments) {
        // A word with a space, such as "my folder", fails the pattern and is quoted; so is an
        // empty word, which would otherwise vanish from the line.
        if (plain.match(word).hasMatch())
            words.append(word);
#ifdef Q_OS_WIN
        else
            words.append(QLatin1Char('"') + word + QLatin1Char('"'));
#else
        else
            words.append(QLatin1Char('\'') + QString(word).replace(QLatin1String("'"), QLatin1String("'\\''"))
                         + QLatin1Char('\''));
#endif
    }
    return words.join(QLatin1Char(' '));
}

} // namespace fetchplan
