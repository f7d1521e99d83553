#pragma once

// The service's signs: which link each screen uses (its own from
// screen_links, or the program's link of table 通信), one control session per
// link for the whole service (screens that share a link take turns on it),
// the send jobs with their progress, card commands with their answers, and
// each screen's state (link, last transfer, its result) for the API, the
// health check and the retained MQTT state.
//
// Everything here runs on the service's thread and never waits for a card:
// transfers run on the sessions' workers, command answers come back as
// callbacks.

#include "control/SessionPool.h"
#include "control/SignSession.h"
#include "link/Choices.h"
#include "store/Store.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex::service {

class Service;
class LinkLocks;

// A send and how far it got.
struct SendJob {
    enum class State { Queued, Running, Done, Failed };
    QString id;
    qint64 screen = -1;
    State state = State::Queued;
    QList<qint64> programs;
    SendMode mode = SendMode::One;
    int blocks = 0;
    int acknowledged = 0;
    QString error;  // empty unless failed
    QDateTime queued;
    QDateTime ended;
    QString origin;  // "http", "mqtt", ...

    static QString stateName(State state);
    QJsonObject toJson() const;
};

class Signs : public QObject {
    Q_OBJECT
public:
    explicit Signs(Service& service);
    ~Signs() override;

    // Where a screen's card is: the port as the operator writes it and the rate.
    struct LinkTarget {
        QString port;
        qint32 baud = 115200;
    };
    // Nothing, with the reason, when the screen has no usable link.
    std::optional<LinkTarget> linkOf(qint64 screen, QString* error);

    // The session of the screen's link, opened (and its link locked for this
    // process) when needed. Null with an HTTP status and the reason: 404 no
    // such screen, 409 the link is held by another program, 503 it cannot be
    // opened.
    SignSession* sessionFor(qint64 screen, int* status, QString* error);

    // Queues a send of the programs (SendMode::One) or the send-all sequence
    // (SendMode::All). The id of its job, or empty with an HTTP status and
    // the reason. `compiled`, when given, is told each program as it is
    // compiled (the MQTT text topic uses it).
    QString send(qint64 screen, const QList<qint64>& programs, SendMode mode, const QString& origin, int* status,
                 QString* error, std::function<void(qint64 programId)> compiled = {});
    const SendJob* job(const QString& id) const;
    // The screen's last job (running or ended); null when it had none.
    const SendJob* lastJob(qint64 screen) const;

    // Runs a card command on the screen's link; `done` gets the result (or
    // an HTTP status and reason when it could not be sent at all).
    using CommandDone = std::function<void(const CommandResult* result, int status, const QString& error)>;
    void command(qint64 screen, const CardCommand& command, CommandDone done,
                 std::chrono::milliseconds answerTime = SignSession::kDefaultAnswerTime);

    // The screen's state: {"link": ..., "last_transfer": {...} | null}.
    QJsonObject screenState(qint64 screen);
    // Every link in use: [{"port", "state", "screens"}].
    QJsonObject linksHealth();

    // Stops every transfer between blocks (a send-all switches its screen
    // back on) and closes the links.
    void stopAll();

    // Tests shorten the pause of the send-all sequence.
    void setScreenOffPause(std::chrono::milliseconds pause) { m_screenOffPause = pause; }

    // Called with every send that ended and what the card acknowledged.
    void onSendEnded(std::function<void(qint64 screen, const SendResult& result)> hook) {
        m_sendHooks.append(std::move(hook));
    }

signals:
    // The screen's state changed (a job started, progressed or ended; a link
    // opened or broke).
    void screenStateChanged(qint64 screen);

private:
    SendJob& newJob(qint64 screen, const QList<qint64>& programs, SendMode mode, const QString& origin);
    void finishJob(const QString& id, const SendResult& result);
    void recordBlock(const SendJob& job, const AcknowledgedBlock& block);
    void recordLedger(const SendJob& job, const SendResult& result);
    QString linkKey(SignSession* session) const;

    Service& m_service;
    SessionPool m_pool;
    std::unique_ptr<LinkLocks> m_locks;
    QMap<QString, SendJob> m_jobs;     // by id
    QList<QString> m_jobOrder;         // oldest first, bounded
    QHash<qint64, QString> m_lastJob;  // screen -> job id
    QHash<qint64, QString> m_linkError;
    QHash<SignSession*, QList<qint64>> m_sessionScreens;
    QHash<SignSession*, QString> m_runningJob;
    QSet<QString> m_ledgerMarked;  // send-all jobs whose ledger is marked known
    QSet<SignSession*> m_watched;  // sessions whose signals are connected
    QList<std::function<void(qint64, const SendResult&)>> m_sendHooks;
    std::chrono::milliseconds m_screenOffPause{1000};
    qint64 m_jobSerial = 0;
    QString m_jobPrefix;
};

}  // namespace lumivex::service
