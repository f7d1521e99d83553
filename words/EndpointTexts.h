#pragma once

// The words for a port that names no endpoint or does not open
// (link/EndpointRefusal.h). The refusals of the port's text are worded the
// same in every language, as they always were; a device or connection that
// did not open says the system's own words.

#include "link/EndpointRefusal.h"

#include <QString>

namespace lumivex {

// "no port given", "udp://x is not of the form tcp://HOST:PORT", "COM7 is
// not present", or the system's words; empty for none.
QString endpointRefusalText(const EndpointRefusal& refusal);

}  // namespace lumivex
