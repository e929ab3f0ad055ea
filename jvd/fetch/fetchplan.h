#ifndef JVD_FETCHPLAN_H
#define JVD_FETCHPLAN_H

#include "registerfiles.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// What `jvd fetch` reads from its words and how it names what it asks for.
namespace fetchplan {

/// Reads "7" (one register) or "A-B" (A to B, A <= B), each within the
/// first register and `highest`. False with a reason when the text is not
/// such a range.
bool parseRange(const QString &text, int highest, int *first, int *last, QString *error);

/// The link's name for the waveform: "NV Slot: 7", "V Slot: 3".
QString slotName(const registerfiles::Slot &slot);

/// The registers as the words that ask for them, each run of neighbours in
/// one memory as one range, in the order given: "--vol", "3", "--nv", "2-3",
/// "--nv", "7".
QStringList rangeWords(const QList<registerfiles::Slot> &registers);

/// "jvd" and the arguments as one line to paste into a shell, which reads it
/// back as the same words: each word holding more than plain characters is
/// quoted (for a POSIX shell; for cmd.exe on Windows).
QString commandLine(const QStringList &arguments);

} // namespace fetchplan

#endif
