#pragma once

#include "ui/AppContext.h"

#include <vector>

namespace lumivex {

// The install functions of every window folder, in the order they run: the
// one place where a folder's windows join the application.
std::vector<InstallFunction> subsystemInstalls();

}  // namespace lumivex
