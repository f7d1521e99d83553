#pragma once

// Each screen may have a link of its own (store/Tables.h, screenLinks); a
// screen without one uses the program's link. A link is checked when it is
// set, so a typing error is refused at once and not at the first send.

#include "store/Tables.h"

#include <QString>

#include <optional>

namespace lumivex {

// Whether `port` can name a link: "COMn" (n from 1 to 255), a serial device
// (an absolute path, or on Windows a system port name) or
// "tcp://HOST:PORT". The rate must be one the card knows (2400 to 115200).
// False with the reason (worded by linkAddressRefusalText, words/FleetTexts.h).
struct LinkAddressRefusal {
    enum class Kind {
        None,
        BadRate,       // `baud` is no rate the card knows
        NotAnAddress,  // `port` is empty or has blanks around it
        BadAddress,    // `port` is none of the forms above
    };
    Kind kind = Kind::None;
    QString port;  // as given
    int baud = 0;
};
bool checkLinkAddress(const QString& port, int baud, LinkAddressRefusal* refusal = nullptr);

// Gives the screen its own link, or with nothing the program's link again.
// When the port changes, the card at the other end may be another one: the
// screen's ledger becomes unknown.
void changeScreenLink(Store& store, qint64 screenId, const std::optional<ScreenLink>& link);

// Where a screen's programs go.
struct ScreenTarget {
    qint64 screen = -1;
    QString port;  // empty: the screen has no link of its own and none was given
    int baud = 115200;
    bool own = false;  // the screen's own link
};

// The screen's own link, or else `fallbackPort` at `fallbackBaud`.
ScreenTarget targetOf(Store& store, qint64 screenId, const QString& fallbackPort, int fallbackBaud);

}  // namespace lumivex
