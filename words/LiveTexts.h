#pragma once

// The words for what the live library (live/) reports as typed values: why
// a running service could not be asked.

#include "live/ServiceView.h"

#include <QString>

namespace lumivex {

// "The service at http://127.0.0.1:8080 did not answer: Connection refused", ...;
// empty for none.
QString serviceQueryFailureText(const ServiceQueryFailure& failure);

}  // namespace lumivex
