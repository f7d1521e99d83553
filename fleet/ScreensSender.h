#pragma once

// Sending to many screens at once, through the sessions of the control
// layer (one per link, from a pool). Each screen gets what a send-all gives
// it (screen off, its programs, screen on), or, for a send of only the
// changed programs, its changed programs and the deletions of numbers the
// store no longer holds, in place as a single send does.
//
// Screens are grouped by link: screens on different links run at the same
// time, screens that share a link take turns on it. A screen that fails (no
// answer, a card that went away, a port that does not open) ends with its
// reason; the others go on. stop() ends everything and switches back on every
// screen that was switched off before it returns.
//
// Every acknowledged block and every confirmed deletion goes into the
// screen's ledger as it happens, so a failure leaves the ledger holding
// exactly what the card took.

#include "control/LinkSessions.h"
#include "control/SessionPool.h"
#include "fleet/Ledger.h"
#include "fleet/ScreenSendFailure.h"
#include "link/PortNames.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace lumivex {

class LinkLock;
class SignSession;
class Store;

// What one screen is sent.
struct ScreenJob {
    qint64 screen = -1;
    QString port;  // empty: the program's link (setProgramLink)
    int baud = 115200;
    QList<CompiledProgram> programs;  // in the order they are sent
    QList<int> deletions;             // numbers to delete first
    bool fullSend = true;             // screen off before, on after
};

// How one screen's send ended.
struct ScreenResult {
    qint64 screen = -1;
    QString port;
    int programs = 0;      // programs to send
    int blocks = 0;        // their blocks
    int acknowledged = 0;  // blocks the card acknowledged
    int deleted = 0;       // numbers the card confirmed deleting
    int failed = 0;        // programs that did not reach the card whole
    ScreenSendFailure failure;  // why it failed; none when it did not
    double seconds = 0;
    bool ok() const { return failure.isNone() && failed == 0; }
};

class ScreensSender : public QObject {
    Q_OBJECT
public:
    // `store` receives the ledger (the UI thread's connection); `names`
    // resolve COM numbers. The sender opens its links itself.
    ScreensSender(Store& store, PortNames names, QObject* parent = nullptr);
    // The same on links shared with the rest of the program (the window's:
    // the program's link and the screens' own links, opened once).
    ScreensSender(Store& store, LinkSessions& links, QObject* parent = nullptr);
    // Stops what still runs (screens switched back on first).
    ~ScreensSender() override;

    // The sessions of the links used so far (they stay open for the next send).
    SessionPool& pool() { return m_links->pool(); }
    LinkSessions& links() { return *m_links; }

    // Starts every job; false when a send is already running.
    bool start(const QList<ScreenJob>& jobs);
    bool running() const;
    // Ends every screen's send; a screen that was switched off is switched
    // on again, and the command has left its link, before this returns.
    void stop();

    // Reasons are typed (ScreenSendFailure); words/FleetTexts.h words them.
    // Timing (tests and the window may shorten the pauses).
    struct Timing {
        std::chrono::milliseconds screenOffPause{1000};
        std::chrono::milliseconds ackTimeout{5000};
        std::chrono::milliseconds deleteTimeout{2000};
    };
    void setTiming(const Timing& timing) { m_timing = timing; }
    const Timing& timing() const { return m_timing; }
    // The session of screens without a link of their own (the window's,
    // kept open by the program); jobs with an empty port go to it.
    void setProgramSession(SignSession* session) { m_links->setProgramSession(session); }

    // The link a port text stands for, so screens on one link take turns.
    QString linkKey(const QString& port) const { return m_links->linkKey(port); }

    // The data folder whose link locks this sender takes: a screen's own
    // link that another program on the folder (the service, the window)
    // holds is refused with the holder's name, and the links this sender
    // opens are held until it is destroyed. Empty (the default): no locks.
    void setDataFolder(const QString& folder) { m_links->setDataFolder(folder); }
    // The pool's session of the port, opened and locked; null with the reason.
    SignSession* openLink(const QString& port, int baud, LinkFailure* failure);

signals:
    void screenStarted(qint64 screen, const QString& port);
    // Blocks acknowledged so far of the screen's blocks.
    void screenProgress(qint64 screen, int done, int count);
    void screenFinished(const lumivex::ScreenResult& result);
    // Every screen has ended; true when every one succeeded.
    void finished(bool allOk);

private:
    class Lane;
    friend class Lane;
    void laneDone();
    // Acknowledged blocks go into the ledger from the event loop, those of
    // every screen that came meanwhile in one transaction: many screens at
    // once do not wait for a commit each. flushLedger() writes them now
    // (StoreError when the store fails).
    void noteAcknowledged(qint64 screen, const LedgerEntry& entry);
    void flushLedger();

    Store& m_store;
    std::unique_ptr<LinkSessions> m_ownLinks;  // when the sender opens its links itself
    LinkSessions* m_links;
    QList<std::pair<qint64, LedgerEntry>> m_pendingLedger;
    bool m_flushScheduled = false;
    Timing m_timing;
    std::vector<std::unique_ptr<Lane>> m_lanes;
    int m_running = 0;
    bool m_allOk = true;
};

}  // namespace lumivex

Q_DECLARE_METATYPE(lumivex::ScreenResult)
