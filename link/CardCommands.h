#pragma once

// The commands the program sends to the card, each built by one typed
// function from what it means (no caller writes data bytes by hand).

#include <QByteArray>

namespace lumivex {

// One command ready for SendCommand: its letter and data bytes.
struct CardCommand {
    char letter = 0;
    QByteArray data;
    bool operator==(const CardCommand&) const = default;
};

// What the display-control command asks of the card.
enum class ScreenControl { On, Off, Restart };

}  // namespace lumivex
