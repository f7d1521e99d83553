#pragma once

// Lists that the card, the compilers, the command line and the windows all
// use: the scan modes a screen can have, the rates of the link, and the two
// ways a transfer is started. Each is defined here once.

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace lumivex {

// ---------------------------------------------------------------------------
// Scan modes: the value character the card takes, in the order of the lists
// (their captions are scanModeCaptions, words/ChoiceTexts.h). The stored
// screen keeps the list index; the card receives the value.

constexpr int kScanModeCount = 27;
const std::array<char, kScanModeCount>& scanModeValues();
// Index of the scan mode with this value, -1 when there is none ('p' is not used).
int scanModeIndexForValue(char value);
// Value of the scan mode at this index; the first mode's for an index out of range.
char scanModeValue(int index);

// ---------------------------------------------------------------------------
// Rates: the value character that is stored and sent to the card, and the baud
// rate it stands for.

struct LinkRate {
    char value;
    int32_t baud;
};

// The rates offered in the lists and tried by detection, fastest first.
const std::array<LinkRate, 5>& offeredRates();
// '7' 115200, '6' 57600, '5' 38400, '4' 19200, '3' 9600, '2' 4800, '1' 2400;
// anything else 115200.
int32_t baudForRateValue(char value);
// Rate value character for a baud rate; 0 when the rate has none.
char rateValueForBaud(int32_t baud);

// ---------------------------------------------------------------------------
// How a transfer was asked for: one program (tree popup, editors) or the
// send-all sequence (screen off before, on after). The compilers are told the
// same; a send-all compiles each program by its content kind.

enum class SendMode { One, All };

}  // namespace lumivex

Q_DECLARE_METATYPE(lumivex::SendMode)
