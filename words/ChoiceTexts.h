#pragma once

// The captions of the link's lists (link/Choices.h) as the windows, the
// command line and the U-disk wizard show them.

#include "link/Choices.h"

#include <QStringList>

namespace lumivex {

// The scan modes' captions, index for index with scanModeValues().
QStringList scanModeCaptions();

}  // namespace lumivex
