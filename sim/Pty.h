#pragma once

// A pseudo-terminal pair: the virtual card serves on the master side, and
// the program opens the slave device as it would open a serial port.

#include <QString>

namespace lumivex::sim {

struct PseudoTerminal {
    int masterFd = -1;
    // The card keeps the slave open itself, so the master never sees the
    // line hang up between two clients.
    int slaveFd = -1;
    QString slavePath;
};

// Creates a pseudo-terminal in raw mode. False with the reason on failure
// (and on systems without pseudo-terminals).
bool openPseudoTerminal(PseudoTerminal* pty, QString* error);
void closePseudoTerminal(PseudoTerminal* pty);
// The rate the program set on its side of the pseudo-terminal; 0 when unknown.
int pseudoTerminalBaud(const PseudoTerminal& pty);

}  // namespace lumivex::sim
