/*
 * Maps between scan-mode list indexes and the value characters sent to the card, and between rate
 * value characters and baud rates. The tables are function-local statics built on first use.
 * Lookups by value are linear searches, and the rate conversions fall back to a switch for the two
 * slower values that the offered list leaves out.
 */
#include "link/Choices.h"

namespace lumivex {

const std::array<char, kScanModeCount>& scanModeValues() {
    static const std::array<char, kScanModeCount> values = {{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'q', 'r'}};
    return values;
}

int scanModeIndexForValue(char value) {
    for (int i = 0; i < kScanModeCount; ++i) {
        if (scanModeValues()[std::size_t(i)] == value) {
            return i;
        }
    }
    return -1;
}

// An out-of-range index becomes 0 instead of failing, so a bad stored index sends the first mode's
// value.
char scanModeValue(int index) {
    if (index < 0 || index >= kScanModeCount) {
        index = 0;
    }
    return scanModeValues()[std::size_t(index)];
}

const std::array<LinkRate, 5>& offeredRates() {
    static const std::array<LinkRate, 5> rates = {{
        {'7', 115200},
        {'6', 57600},
        {'5', 38400},
        {'4', 19200},
        {'3', 9600},
    }};
    return rates;
}

int32_t baudForRateValue(char value) {
    for (const LinkRate& r : offeredRates()) {
        if (r.value == value) {
            return r.baud;
        }
    }
    // Slower rates that a stored setting may still ask for.
    switch (value) {
    case '1': return 2400;
    case '2': return 4800;
    default: return 115200;
    }
}

// For example, 4800 is not in the offered list and gets '2' from the switch, while an unlisted
// rate such as 300 gives 0.
char rateValueForBaud(int32_t baud) {
    for (const LinkRate& r : offeredRates()) {
        if (r.baud == baud) {
            return r.value;
        }
    }
    switch (baud) {
    case 2400: return '1';
    case 4800: return '2';
    default: return 0;
    }
}

}  // namespace lumivex
