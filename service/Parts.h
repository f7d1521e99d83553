#pragma once

// The install functions of the service's parts (service/Parts.cpp lists them).

namespace lumivex::service {

class Service;

// GET /health, GET /openapi.json.
void installHealthPart(Service& service);
// GET /screens, /screens/{id}, /screens/{id}/programs; POST
// /screens/{id}/programs; GET, PUT, DELETE /programs/{id}.
void installScreenPart(Service& service);
// POST /screens/{id}/send, GET /jobs/{job}; link states in /health and the screens.
void installSendPart(Service& service);
// POST /screens/{id}/commands/{name} and the command topics.
void installCommandPart(Service& service);
// The text topics, retained states and discovery (with a broker only).
void installMqttPart(Service& service);
// PUT /vars/{name}, GET /vars, the topic vars/NAME, the fields kept current on
// the signs; GET /screens/{id}/status and the topic screens/ID/status from
// polling every sign (--poll SECONDS).
void installLivePart(Service& service);

// GET /screens/{id}/plan, the cards kept at their plan, POST /alerts,
// DELETE /alerts/{id}, GET /alerts and the topic lumivex/SITE/alert.
void installSchedulePart(Service& service);

}  // namespace lumivex::service
