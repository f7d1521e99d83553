#pragma once

// The sessions of every link one program drives: the program's own link
// (the window's, given from outside) and the links that screens have of
// their own, each opened on first use and kept open for the next send.
//
// A screen with a link of its own is reached on that link; a screen without
// one (or whose own link names the program's link) on the program's link.
// Given the data folder, the links opened here are locked in it (LinkLock),
// so a link that the service or another program holds is refused with the
// holder's name rather than shared.

#include "control/LinkFailure.h"
#include "control/SessionPool.h"
#include "link/PortNames.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>

namespace lumivex {

class LinkLock;
class SignSession;
class Store;

class LinkSessions : public QObject {
    Q_OBJECT
public:
    explicit LinkSessions(PortNames names = PortNames({}, {}), QObject* parent = nullptr);
    // Closes the links opened here before their locks go.
    ~LinkSessions() override;

    SessionPool& pool() { return m_pool; }
    void setPortNames(const PortNames& names);
    // The data folder whose link locks are taken; empty (the default): none.
    void setDataFolder(const QString& folder) { m_dataFolder = folder; }
    // The session of the program's link (kept open by its owner).
    void setProgramSession(SignSession* session) { m_programSession = session; }
    SignSession* programSession() const { return m_programSession; }

    // The link a port text stands for ("COM3" and its device are one);
    // empty for an empty port (the program's link).
    QString linkKey(const QString& port) const;

    // The session of `port`, opened at `baud` and locked; the program's
    // session when `port` names the link it has open. Null with the reason
    // (the port names nothing, does not open, or another program holds it).
    SignSession* open(const QString& port, int baud, LinkFailure* failure);

    // The session that reaches the screen: its own link's (opened, locked)
    // or the program's. Null with the reason when its own link cannot be
    // opened (never the program's link instead: that may be another card).
    // The reason names the screen's own link (screenOwnLink). StoreError
    // when the store fails.
    SignSession* forScreen(Store& store, qint64 screenId, LinkFailure* failure);
    // The port text of the screen's own link; empty when it has none.
    static QString ownPort(Store& store, qint64 screenId);

private:
    bool namesProgramLink(const QString& key) const;

    PortNames m_names;
    SessionPool m_pool;
    QString m_dataFolder;
    std::map<QString, std::unique_ptr<LinkLock>> m_locks;  // by endpoint
    SignSession* m_programSession = nullptr;
};

}  // namespace lumivex
