#pragma once

// The captions of the link's lists (link/Choices.h) and of the colours as
// the windows, the command line and the U-disk wizard show them.

#include "link/Choices.h"

#include <QStringList>

namespace lumivex {

// The scan modes' captions, index for index with scanModeValues().
QStringList scanModeCaptions();

// The colours of a program and of the card's clock display: red, green,
// yellow in the language (1 Simplified, 2 Traditional Chinese, 3 English;
// any other value Simplified), index for index with the stored colour.
QStringList colourCaptions(int languageSetting);

}  // namespace lumivex
