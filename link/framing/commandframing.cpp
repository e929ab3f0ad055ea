/*
 * Builds the instrument's byte commands, names the registers read and judges replies by their size
 * and content, keeping no state between calls.
 */
#include "commandframing.h"

namespace commandframing {

QByteArray command(CommandKind kind, quint8 jvRegister)
{
    QByteArray bytes;
    switch (kind) {
    case ReadNV:
        bytes = QByteArrayLiteral("DD");
        bytes.append(char(jvRegister));
        break;
    case ReadVol:
        bytes = QByteArrayLiteral("VM");
        bytes.append(char(jvRegister));
        break;
    case ClearMemory:
        bytes = QByteArrayLiteral("CLR");
        break;
    }
    bytes.append('\0');
    return bytes;
}

QString slotName(CommandKind kind, quint8 jvRegister)
{
    const QString prefix = kind == ReadVol ? QStringLiteral("V Slot: ") : QStringLiteral("NV Slot: ");
    return prefix + QString::number(jvRegister);
}

bool replyIsPlausible(const QByteArray &reply)
{
    // The size is tested first because at(2) needs at least three bytes; a shorter or empty reply
    // is turned down before it is reached.
    return reply.size() >= minimumReplyBytes
           && reply.count(reply.at(2)) <= maximumRepeatsOfThirdByte;
}

bool clearSucceeded(const QByteArray &reply)
{
    return reply.startsWith("CL");
}

} // namespace commandframing
