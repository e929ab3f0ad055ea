/*
 * Turns the register words of a fetch command into numbers, and registers back into words for a
 * command line. parseRange() checks one range at a time and hands back its two ends; rangeWords()
 * goes the other way and joins neighbours, and commandLine() quotes the result for a shell. The
 * functions share no state beyond their precompiled patterns.
 */
#include "fetchplan.h"

#include "commandframing.h"
#include "words.h"

#include <QRegularExpression>


namespace fetchplan {

using jvd::tr;

bool parseRange(const QString &text, int highest, int *first, int *last, QString *error)
{
    // Nine digits at most, so toInt() cannot overflow: 999999999 still fits an int. A sign or a
    // second dash fails the match.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,9})\\s*(?:-\\s*(\\d{1,9})\\s*)?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        *error = tr("'%1' is not a register or a range A-B").arg(text);
        return false;
    }
    const int a = match.captured(1).toInt();
    // A lone number is a range of one: "7" gives 7 and 7.
    const int b = match.capturedLength(2) > 0 ? match.captured(2).toInt() : a;
    const int lowest = commandframing::firstRegister;
    // Bounds come before order, so "300-2" with a highest of 255 is reported as out of bounds, not
    // as reversed.
    if (a < lowest || b > highest || a > highest || b < lowest) {
        *error = tr("'%1': registers go from %2 to %3").arg(text, QString::number(lowest), QString::number(highest));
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

QString slotName(const registerfiles::Slot &slot)
{
    return commandframing::slotName(commandframing::readCommand(slot.memory), quint8(slot.number));
}

QStringList rangeWords(const QList<registerfiles::Slot> &registers)
{
    QStringList words;
    for (int i = 0; i < registers.size();) {
        const registerfiles::Slot &first = registers.at(i);
        int end = i + 1;
        // Stops at a gap or a change of memory: NV 4, 5, 6, 9 ends the first run at index 3,
        // giving "4-6", and the next round gives "9".
        while (end < registers.size() && registers.at(end).memory == first.memory
               && registers.at(end).number == registers.at(end - 1).number + 1)
            ++end;
        const int last = registers.at(end - 1).number;
        words << (first.memory == commandframing::Memory::NonVolatile ? QStringLiteral("--nv") : QStringLiteral("--vol"))
              << (last == first.number ? QString::number(last)
                                       : QString::number(first.number) + QLatin1Char('-') + QString::number(last));
        i = end;
    }
    return words;
}

QString commandLine(const QStringList &arguments)
{
    // Anchored as a whole: a bare '$' would also match before a final line
    // feed, and an unquoted line feed ends the command in the shell.
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_./:=,+@%-]+")));
    QStringList words{QStringLiteral("jvd")};
    for (const QString &word : arguments) {
        // An empty word does not match either, so it is quoted and stays a word of its own.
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
