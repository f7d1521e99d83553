#pragma once

// Polls signs for their health: every interval each card is asked for its
// screen parameters ('g') and speed levels ('m'); an answer makes the sign
// online and its parameters are compared with its screen's row, two polls
// in a row without one make it offline. The card's clock is set from the
// host on its first answer, when it comes back online and once a day.
//
// Runs on the thread of its sessions (the service's or the command-line
// tool's main thread). Signs on different links are asked at the same time;
// signs that share a link take turns. A session busy with another operation
// (a transfer, an upload) is not asked that round, and the round counts
// neither for nor against it. A session whose link closed (a pulled cable,
// a device server that went away) is opened again before it is asked, so a
// sign that comes back is seen.

#include "content/Fields.h"
#include "live/ScreenHealth.h"
#include "store/Store.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace lumivex {

class SignSession;

// One poll of one card: 'g', then 'm', each answer awaited at most
// `timeoutMs`. `done` gets the parameters (none: no answer) and the speed
// levels (none when the card did not tell them), or `busy` when the session
// had another operation; it is called once, on the session's thread,
// unless `context` goes first.
struct ProbeResult {
    bool busy = false;
    std::optional<ScreenParamsReadBack> params;
    std::optional<SpeedLevels> speeds;
};
void probeCard(SignSession& session, int timeoutMs, QObject* context, std::function<void(const ProbeResult&)> done);

class HealthPoller : public QObject {
    Q_OBJECT
public:
    struct Target {
        qint64 screen = -1;
        SignSession* session = nullptr;  // not owned; null: no answer
    };

    HealthPoller(Store& store, const Clock& clock, QObject* parent = nullptr);
    ~HealthPoller() override;

    // The signs to poll; health already known of a sign that stays is kept.
    void setTargets(const QList<Target>& targets);
    // How long each answer is awaited (default 1,000 ms).
    void setAnswerTimeout(int ms) { m_timeoutMs = ms; }
    // Whether to set the cards' clocks (default yes).
    void setClockSetting(bool on) { m_setClocks = on; }

    // Polls now and then every `seconds`.
    void start(int seconds);
    void stop();
    // One round over every sign; roundFinished() when each has answered or
    // missed. A round asked for while one runs is skipped.
    void pollOnce();
    bool polling() const { return m_pending > 0; }

    QList<ScreenHealth> health() const;
    std::optional<ScreenHealth> health(qint64 screen) const;
    // A transfer to the sign was acknowledged at `at`.
    void noteTransfer(qint64 screen, const QDateTime& at);

signals:
    // The state or the differences of a sign changed.
    void healthChanged(const lumivex::ScreenHealth& health);
    void clockSet(qint64 screen);
    // A round is about to ask the signs: the place to bring the targets up
    // to date, so that a screen added since the last round is asked in this one.
    void roundStarting();
    void roundFinished();

private:
    void pollLink(SignSession* session, QList<qint64> screens);
    // Keeps what the poll gave; true when the card's clock is to be set now.
    bool record(qint64 screen, const ProbeResult& result);
    void linkDone();
    void endRound();

    Store& m_store;
    const Clock& m_clock;
    QList<Target> m_targets;
    QHash<qint64, HealthTracker> m_trackers;
    QTimer m_timer;
    int m_timeoutMs = 1000;
    bool m_setClocks = true;
    int m_pending = 0;  // links still being asked this round
    quint64 m_generation = 0;  // rounds ended so far: late callbacks of older ones are dropped
    // Outlives pending probes' callbacks: they are dropped once it goes.
    std::unique_ptr<QObject> m_round;
};

}  // namespace lumivex

Q_DECLARE_METATYPE(lumivex::ScreenHealth)
