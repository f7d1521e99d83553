#pragma once

// What the store accepts from operators: names, and the screen sizes that
// the new-screen dialog offers. The windows and the command-line tool ask
// the same rules.

#include <QString>

namespace lumivex {

// Names of screens, programs and groups are one line of text: a TAB or a
// line break would break every list that shows one name a line.
bool hasControlCharacters(const QString& name);

// Screen sizes: widths from 32 to 1536 and heights from 16 to 128, both in
// steps of 16 (the card takes widths in units of 8).
constexpr int kScreenWidthMin = 32;
constexpr int kScreenWidthMax = 1536;
constexpr int kScreenHeightMin = 16;
constexpr int kScreenHeightMax = 128;
constexpr int kScreenSizeStep = 16;

constexpr bool screenWidthOffered(int width) {
    return width >= kScreenWidthMin && width <= kScreenWidthMax && width % kScreenSizeStep == 0;
}
constexpr bool screenHeightOffered(int height) {
    return height >= kScreenHeightMin && height <= kScreenHeightMax && height % kScreenSizeStep == 0;
}

}  // namespace lumivex
