#pragma once

// The two wires the program reaches a card on: a serial line (the virtual
// card on a pseudo-terminal) and TCP (as behind a serial device server).
// Tests that run once for each wire are parametrized over Wire and start
// the virtual card with startOn.

#include "tests/support/VirtualCard.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string>

namespace lumivex::test {

enum class Wire { Pty, Tcp };

inline std::string wireName(const ::testing::TestParamInfo<Wire>& info) {
    return info.param == Wire::Tcp ? "Tcp" : "Pty";
}

inline auto bothWires() { return ::testing::Values(Wire::Pty, Wire::Tcp); }

// Starts the card on the wire with these options; the endpoint to open
// (a device path or "tcp://127.0.0.1:N"), empty when it did not start.
inline QString startOn(VirtualCard& card, Wire wire, const QStringList& options = {}) {
    return wire == Wire::Tcp ? card.startTcp(options) : card.start(options);
}

}  // namespace lumivex::test
