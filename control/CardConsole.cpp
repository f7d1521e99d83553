#include "control/CardConsole.h"

#include "link/CardLink.h"
#include "link/Upload.h"

namespace lumivex {

LinkConsole::LinkConsole(CardLink& link, QObject* parent)
    : QObject(parent), m_link(link), m_uploader(std::make_unique<Uploader>(link)) {}

// The uploader goes first: a running upload stops while the link is still there.
LinkConsole::~LinkConsole() { m_uploader.reset(); }

void LinkConsole::send(const CardCommand& command) { m_link.send(command); }

LinkEvents& LinkConsole::events() { return m_link.events(); }

Uploader& LinkConsole::uploader() { return *m_uploader; }

}  // namespace lumivex
