#ifndef PSEUDOTERMINAL_H
#define PSEUDOTERMINAL_H

#include <QString>

/// A pseudo-terminal whose master side the test holds; its slave is a real
/// device node that a serial port opens by its path, with no serial lock
/// file left for it by another program.
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    /// The slave's path, such as /dev/pts/5; empty when none could be made.
    QString slavePath() const { return slave; }

private:
    int master = -1;
    QString slave;
};

#endif
