#pragma once

// The sessions of one process, one per endpoint: several signs on several
// links run at once, and callers that name the same endpoint (screens that
// share a link) get the same session and so take turns on it.
//
// Ports are given as the operator writes them ("COMn" through the port
// names, a device path, "tcp://HOST:PORT") or as resolved endpoints; both
// name the same session when they resolve to the same device or address.

#include "control/SignSession.h"
#include "link/PortNames.h"
#include "link/Transport.h"

#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

namespace lumivex {

class SessionPool : public QObject {
    Q_OBJECT
public:
    explicit SessionPool(PortNames names = PortNames({}, {}), QObject* parent = nullptr);
    // Stops every session (a send-all's screen goes back on) and closes its link.
    ~SessionPool() override;

    void setPortNames(const PortNames& names) { m_names = names; }
    const PortNames& portNames() const { return m_names; }

    // The session for the endpoint, made (with a closed link of its own) on
    // first use; COM n is looked up in the port names first. Null (and the
    // reason) only for a COM number that names nothing.
    SignSession* session(const Endpoint& endpoint, EndpointRefusal* error = nullptr);
    // The same for a port as the operator writes it; null (and the reason)
    // when it names no endpoint.
    SignSession* session(const QString& port, EndpointRefusal* error = nullptr);

    // The session with its link open: opened at `baud` when it is not open
    // yet (an open one keeps the rate it was opened with). Null, with the
    // reason, when the port names no endpoint or does not open.
    SignSession* open(const Endpoint& endpoint, qint32 baud, EndpointRefusal* error = nullptr);
    SignSession* open(const QString& port, qint32 baud, EndpointRefusal* error = nullptr);

    // The session of the endpoint if there is one; null otherwise.
    SignSession* find(const Endpoint& endpoint) const;
    // Whether two ports name the same sign (and so the same session).
    bool same(const Endpoint& a, const Endpoint& b) const;
    QList<SignSession*> sessions() const;

    // Stops what every session runs; the links stay open.
    void stopAll();
    // Stops and closes the session of the endpoint and forgets it.
    void release(const Endpoint& endpoint);

signals:
    // A session was made for a new endpoint.
    void sessionAdded(lumivex::SignSession* session);

private:
    // The resolved endpoint's text; empty for a COM number that names nothing.
    QString key(const Endpoint& endpoint) const;

    PortNames m_names;
    std::map<QString, std::unique_ptr<SignSession>> m_sessions;
};

}  // namespace lumivex
