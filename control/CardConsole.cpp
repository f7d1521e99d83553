/*
 * Gives the maintenance windows a narrowed console on a card link. LinkConsole always talks to the
 * one link it was made with. ScreenConsole retargets itself on every send and on aim(). Each time,
 * it moves its uploader to the chosen screen's link and rewires relays that re-emit every signal
 * of that link's events from its own m_events. Windows therefore connect once and keep hearing
 * whichever link is the target.
 */
#include "control/CardConsole.h"

#include "control/LinkSessions.h"
#include "control/SignSession.h"
#include "link/CardLink.h"
#include "link/Upload.h"
#include "store/Store.h"

#include <QMetaMethod>

#include <utility>

namespace lumivex {

LinkConsole::LinkConsole(CardLink& link, QObject* parent)
    : QObject(parent), m_link(link), m_uploader(std::make_unique<Uploader>(link)) {}

// The uploader goes first: a running upload stops while the link is still there.
LinkConsole::~LinkConsole() { m_uploader.reset(); }

void LinkConsole::send(const CardCommand& command) { m_link.send(command); }

LinkEvents& LinkConsole::events() { return m_link.events(); }

Uploader& LinkConsole::uploader() { return *m_uploader; }

// ------------------------------------------------------------ ScreenConsole

ScreenConsole::ScreenConsole(Store& store, LinkSessions& links, CardLink& programLink,
                             std::function<qint64()> chosenScreen, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_links(links),
      m_programLink(programLink),
      m_chosenScreen(std::move(chosenScreen)),
      m_uploader(std::make_unique<Uploader>(programLink)) {
    // Starts on the program's link, so m_target is never null and target() can dereference it
    // before the first aim().
    relayFrom(programLink);
}

ScreenConsole::~ScreenConsole() { m_uploader.reset(); }

void ScreenConsole::relayFrom(CardLink& link) {
    // Aiming again at the same link keeps the existing relays, so no signal is delivered twice.
    if (m_target == &link) {
        return;
    }
    for (const QMetaObject::Connection& c : std::exchange(m_relays, {})) {
        disconnect(c);
    }
    m_target = &link;
    // Every signal of the link's events, passed on as the same signal.
    const QMetaObject& meta = LinkEvents::staticMetaObject;
    // Starting at methodOffset() skips the methods LinkEvents inherits from QObject. Only its own
    // signals are relayed, each connected signal to signal.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod signal = meta.method(i);
        if (signal.methodType() == QMetaMethod::Signal) {
            m_relays.append(connect(&link.events(), signal, &m_events, signal));
        }
    }
}

bool ScreenConsole::aim(LinkFailure* failure) {
    if (m_uploader->running()) {
        return true;  // the upload keeps its link
    }
    // With no chooser, it behaves as if no screen were chosen.
    const qint64 screen = m_chosenScreen ? m_chosenScreen() : -1;
    CardLink* link = &m_programLink;
    if (screen >= 0) {
        LinkFailure why;
        SignSession* session = nullptr;
        try {
            session = m_links.forScreen(m_store, screen, &why);
        } catch (const StoreError& e) {
            why = LinkFailure::store(e);
        }
        // For a screen without its own link, forScreen gives the program session, which may be
        // null. With no failure, the program's link is used.
        if (session) {
            link = &session->link();
        } else if (!why.isNone()) {
            if (failure) *failure = why;
            emit linkUnavailable(why);
            return false;
        }
    }
    relayFrom(*link);
    m_uploader->setLink(*link);
    return true;
}

void ScreenConsole::send(const CardCommand& command) {
    // When aim() fails, the command is dropped. linkUnavailable has already told why.
    if (aim()) {
        m_target->send(command);
    }
}

}  // namespace lumivex
