#pragma once

// The words for what the live library (live/) reports as typed values: why
// a running service could not be asked, and why a live value cannot be set.

#include "live/ServiceView.h"
#include "store/Vars.h"

#include <QString>

namespace lumivex {

// "The service at http://127.0.0.1:8080 did not answer: Connection refused", ...;
// empty for none.
QString serviceQueryFailureText(const ServiceQueryFailure& failure);

// Why a value cannot be set, in English (the command line's and the
// service's answers); empty for none.
QString varProblemText(VarProblem problem);

}  // namespace lumivex
