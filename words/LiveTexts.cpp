#include "words/LiveTexts.h"

namespace lumivex {

QString serviceQueryFailureText(const ServiceQueryFailure& failure) {
    switch (failure.kind) {
    case ServiceQueryFailure::Kind::None:
        return QString();
    case ServiceQueryFailure::Kind::NoAnswer:
        return QStringLiteral("The service at %1 did not answer: %2").arg(failure.url, failure.detail);
    case ServiceQueryFailure::Kind::Error:
        return QStringLiteral("The service at %1 answered %2: %3").arg(failure.url).arg(failure.status).arg(failure.detail);
    case ServiceQueryFailure::Kind::Unreadable:
        return QStringLiteral("The service at %1 sent a status that cannot be read.").arg(failure.url);
    }
    return QString();
}

}  // namespace lumivex
