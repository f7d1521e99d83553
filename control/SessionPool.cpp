/*
 * Keeps one SignSession per resolved endpoint text, so callers that name the same device or
 * address share one session and its queue. Every lookup goes through the port names first: key()
 * resolves without a reason, session() resolves with one, and an endpoint that resolves to nothing
 * yields an empty key or null. Sessions are made with a closed link, opened by open(), and live
 * until release() or the pool's destructor closes them.
 */
#include "control/SessionPool.h"

namespace lumivex {

SessionPool::SessionPool(PortNames names, QObject* parent) : QObject(parent), m_names(std::move(names)) {}

SessionPool::~SessionPool() {
    // close() stops the session's running operation before its link closes, so a send-all gets its
    // screen-on command out while the link is still open.
    for (auto& [key, session] : m_sessions) {
        session->close();
    }
}

QString SessionPool::key(const Endpoint& endpoint) const {
    const std::optional<Endpoint> resolved = m_names.resolve(endpoint);
    return resolved ? resolved->text() : QString();
}

bool SessionPool::same(const Endpoint& a, const Endpoint& b) const {
    const QString k = key(a);
    // An empty key is an unresolved COM number; two such ports are never called the same.
    return !k.isEmpty() && k == key(b);
}

SignSession* SessionPool::find(const Endpoint& endpoint) const {
    // An unresolved endpoint gives the empty key, and no session is ever stored under it because
    // session() returns before storing.
    const auto it = m_sessions.find(key(endpoint));
    return it == m_sessions.end() ? nullptr : it->second.get();
}

SignSession* SessionPool::session(const Endpoint& endpoint, EndpointRefusal* error) {
    const std::optional<Endpoint> resolved = m_names.resolve(endpoint, error);
    if (!resolved) {
        return nullptr;
    }
    const QString k = resolved->text();
    if (const auto it = m_sessions.find(k); it != m_sessions.end()) {
        return it->second.get();
    }
    auto made = std::make_unique<SignSession>();
    made->link().setPortNames(m_names);
    SignSession* s = made.get();
    m_sessions.emplace(k, std::move(made));
    emit sessionAdded(s);
    return s;
}

SignSession* SessionPool::session(const QString& port, EndpointRefusal* error) {
    const std::optional<Endpoint> endpoint = parseEndpoint(port, error);
    return endpoint ? session(*endpoint, error) : nullptr;
}

SignSession* SessionPool::open(const Endpoint& endpoint, qint32 baud, EndpointRefusal* error) {
    SignSession* s = session(endpoint, error);
    // An already open session is returned as it is, so a later caller's baud is ignored.
    if (!s || s->isOpen()) {
        return s;
    }
    // A failed open leaves the session in the map, closed, ready for a later try.
    return s->open(endpoint, baud, error) ? s : nullptr;
}

SignSession* SessionPool::open(const QString& port, qint32 baud, EndpointRefusal* error) {
    const std::optional<Endpoint> endpoint = parseEndpoint(port, error);
    return endpoint ? open(*endpoint, baud, error) : nullptr;
}

QList<SignSession*> SessionPool::sessions() const {
    QList<SignSession*> all;
    for (const auto& [key, session] : m_sessions) {
        all.append(session.get());
    }
    return all;
}

void SessionPool::stopAll() {
    for (auto& [key, session] : m_sessions) {
        session->stop();
    }
}

void SessionPool::release(const Endpoint& endpoint) {
    const auto it = m_sessions.find(key(endpoint));
    if (it == m_sessions.end()) {
        return;
    }
    it->second->close();
    // Erasing destroys the session, which drops whatever still waited in its queue.
    m_sessions.erase(it);
}

}  // namespace lumivex
