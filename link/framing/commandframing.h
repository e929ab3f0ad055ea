#ifndef COMMANDFRAMING_H
#define COMMANDFRAMING_H

#include <QByteArray>
#include <QString>

/// What goes over the wire to the instrument and how its replies are judged.
namespace commandframing {

enum CommandKind { ClearMemory = 0, ReadNV = 1, ReadVol = 2 };

/// The instrument's two waveform memories.
enum class Memory { NonVolatile, Volatile };

/// Registers of each memory are numbered from 1 to these.
constexpr int firstRegister = 1;
constexpr int highestNonVolatile = 255;
constexpr int highestVolatile = 8;

/// One retrieval from the window fetches at most this many registers.
constexpr int mostPerRetrieval = 8;

constexpr int highestRegister(Memory memory)
{
    return memory == Memory::Volatile ? highestVolatile : highestNonVolatile;
}

/// The command that reads a register of this memory.
constexpr CommandKind readCommand(Memory memory)
{
    return memory == Memory::Volatile ? ReadVol : ReadNV;
}

constexpr int minimumReplyBytes = 7000;
constexpr int maximumRepeatsOfThirdByte = 4000;

/// The 4-byte command: "DD"/"VM" + register, or "CLR", then 0x00.
QByteArray command(CommandKind kind, quint8 jvRegister);

/// The name a retrieved waveform gets: "NV Slot: 12", "V Slot: 3".
QString slotName(CommandKind kind, quint8 jvRegister);

/// A waveform reply is plausible when it is at least 7000 bytes long and the
/// byte at offset 2 does not fill more than 4000 of them.
bool replyIsPlausible(const QByteArray &reply);

/// A clear succeeded when the reply starts with "CL".
bool clearSucceeded(const QByteArray &reply);

} // namespace commandframing

#endif
