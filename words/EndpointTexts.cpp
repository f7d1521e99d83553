/*
 * Turns an endpoint refusal into one sentence. The port-text refusals get fixed English wording
 * with the refused text or COM number filled in, a system refusal passes its own text through, and
 * none gives an empty string.
 */
#include "words/EndpointTexts.h"

namespace lumivex {

QString endpointRefusalText(const EndpointRefusal& refusal) {
    switch (refusal.kind) {
    case EndpointRefusal::Kind::None:
        return QString();
    case EndpointRefusal::Kind::NoPort:
        return QStringLiteral("no port given");
    case EndpointRefusal::Kind::NotTcpAddress:
        return QStringLiteral("%1 is not of the form tcp://HOST:PORT").arg(refusal.text);
    case EndpointRefusal::Kind::ComNotPresent:
        return QStringLiteral("COM%1 is not present").arg(refusal.com);
    case EndpointRefusal::Kind::System:
        return refusal.text;
    }
    return QString();
}

}  // namespace lumivex
