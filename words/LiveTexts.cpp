/*
 * Words live-library failures in English only. A service query failure names the service's URL and
 * what went wrong, and a value problem names the bound it broke, filled from the store's limit
 * constants. The none case and any unlisted value give an empty string.
 */
#include "words/LiveTexts.h"

namespace lumivex {

QString serviceQueryFailureText(const ServiceQueryFailure& failure) {
    switch (failure.kind) {
    case ServiceQueryFailure::Kind::None:
        return QString();
    case ServiceQueryFailure::Kind::NoAnswer:
        // The two-argument arg fills the URL and the detail in one pass.
        return QStringLiteral("The service at %1 did not answer: %2").arg(failure.url, failure.detail);
    case ServiceQueryFailure::Kind::Error:
        return QStringLiteral("The service at %1 answered %2: %3").arg(failure.url).arg(failure.status).arg(failure.detail);
    case ServiceQueryFailure::Kind::Unreadable:
        return QStringLiteral("The service at %1 sent a status that cannot be read.").arg(failure.url);
    }
    return QString();
}

QString varProblemText(VarProblem problem) {
    switch (problem) {
    case VarProblem::None:
        break;
    case VarProblem::BadName:
        // The allowed length comes from kMaxVarNameLength, so the sentence follows that constant.
        return QStringLiteral("a value name is 1 to %1 letters, digits, \"_\", \"-\" or \".\"").arg(kMaxVarNameLength);
    case VarProblem::ValueTooLong:
        return QStringLiteral("a value holds at most %1 characters").arg(kMaxVarValueLength);
    case VarProblem::ControlCharacter:
        return QStringLiteral("a value cannot hold tabs, line breaks or other control characters");
    case VarProblem::BadTimeToLive:
        // The lower bound of 1 second is written into the sentence; only the upper bound comes
        // from kMaxVarTtlSeconds.
        return QStringLiteral("the time to live runs from 1 to %1 seconds").arg(kMaxVarTtlSeconds);
    }
    return QString();
}

}  // namespace lumivex
