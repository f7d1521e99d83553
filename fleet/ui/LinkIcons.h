#pragma once

// The small icons of the tree that tell a screen's link state.

#include "fleet/LinkStates.h"

#include <QIcon>

namespace lumivex {

QIcon linkStateIcon(LinkState state);

}  // namespace lumivex
