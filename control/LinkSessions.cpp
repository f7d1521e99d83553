/*
 * Hands out sign sessions by port. A blank port, or one that resolves to the open program link,
 * gets the program session. Any other port is resolved to a key through the port names and, when a
 * data folder is set, guarded by a lock file for that key. It is then opened from the pool.
 * forScreen reads a screen's own link from the store and marks any failure as that screen's.
 */
#include "control/LinkSessions.h"

#include "control/SignSession.h"
#include "store/LinkLock.h"
#include "store/Tables.h"

namespace lumivex {

LinkSessions::LinkSessions(PortNames names, QObject* parent)
    : QObject(parent), m_names(names), m_pool(std::move(names)) {}

LinkSessions::~LinkSessions() {
    for (SignSession* session : m_pool.sessions()) {
        session->close();
    }
}

void LinkSessions::setPortNames(const PortNames& names) {
    m_names = names;
    m_pool.setPortNames(names);
}

QString LinkSessions::linkKey(const QString& port) const {
    // An empty key stands for the program's link.
    if (port.isEmpty()) {
        return QString();
    }
    const std::optional<Endpoint> e = m_names.resolve(port);
    // Keying by the resolved endpoint text makes two names for one endpoint share a lock. A port
    // that does not resolve is keyed as written.
    return e ? e->text() : port;
}

bool LinkSessions::namesProgramLink(const QString& key) const {
    if (!m_programSession || !m_programSession->isOpen()) {
        return false;
    }
    const std::optional<Endpoint> own = m_programSession->endpoint();
    if (!own) {
        return false;
    }
    // The program's endpoint is resolved the same way as the port, so the two keys compare.
    const std::optional<Endpoint> resolved = m_names.resolve(*own);
    return (resolved ? resolved->text() : own->text()) == key;
}

SignSession* LinkSessions::open(const QString& port, int baud, LinkFailure* failure) {
    const QString key = linkKey(port);
    if (key.isEmpty()) {
        return m_programSession;
    }
    // The program's link is open already, under its own lock.
    if (namesProgramLink(key)) {
        return m_programSession;
    }
    if (!m_dataFolder.isEmpty()) {
        // Locks are kept per key and reused. Once held, a lock stays held, and later opens of that
        // key skip tryLock.
        std::unique_ptr<LinkLock>& lock = m_locks[key];
        if (!lock) {
            lock = std::make_unique<LinkLock>(m_dataFolder, key);
        }
        if (!lock->held() && !lock->tryLock()) {
            if (failure) *failure = LinkFailure::held(port, lock->holder());
            return nullptr;
        }
    }
    EndpointRefusal why;
    SignSession* session = m_pool.open(port, baud, &why);
    if (!session && failure) {
        *failure = LinkFailure::notOpened(port, why);
    }
    return session;
}

QString LinkSessions::ownPort(Store& store, qint64 screenId) {
    const std::optional<ScreenLink> own = screenLinks::of(store, screenId);
    return own ? own->port : QString();
}

SignSession* LinkSessions::forScreen(Store& store, qint64 screenId, LinkFailure* failure) {
    const std::optional<ScreenLink> own = screenLinks::of(store, screenId);
    if (!own) {
        // No own link: the program session, which may be null.
        return m_programSession;
    }
    LinkFailure why;
    SignSession* session = open(own->port, own->baud, &why);
    if (!session && failure) {
        if (why.isNone()) {
            // A failure without a reason is reported as a plain not-opened one.
            why = LinkFailure::notOpened(own->port, EndpointRefusal());
        }
        // The reason always names the screen's stored port, flagged so the sentence says it is
        // that screen's own link.
        why.port = own->port;
        why.screenOwnLink = true;
        *failure = why;
    }
    return session;
}

}  // namespace lumivex
