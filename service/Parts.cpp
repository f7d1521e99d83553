// The parts of the service, installed in this order when it starts. A new
// part is a function `void installSomething(Service&)` in a file of its own
// that registers its routes (service.http()), topics (service.onTopic,
// onScreenTopic), periodic jobs (service.jobs()) and stop hooks; add it to
// the list below.

#include "service/Parts.h"
#include "service/Service.h"

namespace lumivex::service {

void installServiceParts(Service& service) {
    installHealthPart(service);
    installScreenPart(service);
    installSendPart(service);
    installCommandPart(service);
    installMqttPart(service);
    installSchedulePart(service);
    // Values shown by fields, the signs kept current, and their health.
    installLivePart(service);
}

}  // namespace lumivex::service
