/*
 * Ties screens to card links and runs sends and commands on them. sessionFor finds a screen's link
 * in the store, locks the endpoint for this process and opens or reuses the pooled session,
 * connecting that session's signals once. send creates a SendJob and hands the session compile and
 * done callbacks; the session's signals update the job's progress and write each acknowledged
 * block to the ledger. finishJob records the outcome, settles the ledger, calls the registered
 * hooks and emits screenStateChanged. The job map, each screen's last job, link errors and the
 * session-to-screens map are the state screenState and linksHealth read.
 */
#include "service/Signs.h"

#include "content/Compilers.h"
#include "fleet/Ledger.h"
#include "fleet/ScreenLinks.h"
#include "link/PortNames.h"
#include "service/Log.h"
#include "service/Service.h"
#include "store/LinkLock.h"
#include "words/EndpointTexts.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "words/LinkTexts.h"
#include "words/StoreTexts.h"
#include "words/ContentTexts.h"

#include <QDateTime>
#include <QJsonArray>

#include <map>

namespace lumivex::service {

// The lock files of the links this service holds, one per endpoint.
class LinkLocks {
public:
    explicit LinkLocks(QString folder) : m_folder(std::move(folder)) {}
    // True when this process holds the endpoint's link (taking it now if
    // needed); otherwise the holder in `error`.
    bool take(const QString& endpoint, QString* error) {
        // operator[] makes an empty entry on first use, so each endpoint gets one lock object that
        // later calls reuse. tryLock runs again on every call, so a link another process frees can
        // be taken later.
        auto& lock = m_locks[endpoint];
        if (!lock) {
            lock = std::make_unique<LinkLock>(m_folder, endpoint);
        }
        if (lock->tryLock()) {
            return true;
        }
        *error = linkHeldText(lock->holder());
        return false;
    }
    // Unlocks but keeps the objects, so a later take reuses them.
    void releaseAll() {
        for (auto& [endpoint, lock] : m_locks) {
            lock->unlock();
        }
    }

private:
    QString m_folder;
    std::map<QString, std::unique_ptr<LinkLock>> m_locks;
};

namespace {

// Compiler messages of one send, for the job's error and the log.
class JobReporter : public TextReporter {
public:
    // Result and box texts both become the job's error text; warnings are only logged.
    void result(const QString& paneText) override { add(paneText); }
    void message(const QString& boxText) override { add(boxText); }
    void warning(const QString& text) override { logWarning(QStringLiteral("compile: %1").arg(text)); }
    QString text() const { return m_texts.join(QStringLiteral("; ")); }

private:
    void add(const QString& text) {
        logWarning(QStringLiteral("compile: %1").arg(text));
        // A text repeated for several programs appears once in the joined error.
        if (!m_texts.contains(text)) {
            m_texts.append(text);
        }
    }
    QStringList m_texts;
};

// The bound newJob trims m_jobOrder to.
constexpr int kJobsKept = 1000;

}  // namespace

QString SendJob::stateName(State state) {
    switch (state) {
    case State::Queued:
        return QStringLiteral("queued");
    case State::Running:
        return QStringLiteral("running");
    case State::Done:
        return QStringLiteral("done");
    case State::Failed:
        return QStringLiteral("failed");
    }
    // Reached only for a value outside the enum, which reports as failed.
    return QStringLiteral("failed");
}

// error and ended are JSON null while empty or invalid; times are written in UTC ISO form.
QJsonObject SendJob::toJson() const {
    QJsonArray ids;
    for (qint64 id : programs) {
        ids.append(id);
    }
    return QJsonObject{{QStringLiteral("job"), id},
                       {QStringLiteral("screen"), screen},
                       {QStringLiteral("state"), stateName(state)},
                       {QStringLiteral("programs"), ids},
                       {QStringLiteral("all"), mode == SendMode::All},
                       {QStringLiteral("blocks"), blocks},
                       {QStringLiteral("acknowledged"), acknowledged},
                       {QStringLiteral("error"), error.isEmpty() ? QJsonValue() : QJsonValue(error)},
                       {QStringLiteral("queued"), queued.toUTC().toString(Qt::ISODate)},
                       {QStringLiteral("ended"), ended.isValid() ? QJsonValue(ended.toUTC().toString(Qt::ISODate)) : QJsonValue()}};
}

Signs::Signs(Service& service)
    : QObject(&service),
      m_service(service),
      m_pool(PortNames::withInstalledPorts(service.settings().portMap())),
      m_locks(std::make_unique<LinkLocks>(service.settings().dataFolder())) {
    // The start time in seconds, in base 36, prefixes job ids, so ids of this run differ from
    // those of a run started in another second.
    m_jobPrefix = QString::number(QDateTime::currentSecsSinceEpoch(), 36);
}

Signs::~Signs() {
    // Stops transfers and releases the link locks before the members go.
    stopAll();
}

std::optional<Signs::LinkTarget> Signs::linkOf(qint64 screen, QString* error) {
    Store& store = m_service.store();
    // sessionFor turns this refusal into 404.
    if (!screens::byId(store, screen)) {
        *error = messages::noSuchScreen(screen);
        return std::nullopt;
    }
    // The screen's own link, else the program's link (table 通信).
    const LinkSettings program = link::read(store);
    // The program-wide port is zero-based, so port 0 names "COM1". A rate code with no positive
    // baud falls back to 115200.
    const qint32 programBaud = baudForRateValue(char(program.rateCode));
    const ScreenTarget target = targetOf(store, screen, QStringLiteral("COM%1").arg(program.port + 1),
                                         programBaud > 0 ? programBaud : 115200);
    return LinkTarget{target.port, target.baud};
}

SignSession* Signs::sessionFor(qint64 screen, int* status, QString* error) {
    const auto target = linkOf(screen, error);
    if (!target) {
        *status = 404;
        return nullptr;
    }
    EndpointRefusal refusal;
    // A refusal is kept in m_linkError, so screenState reports "unreachable" until a later call
    // gets a session and clears it.
    const auto endpoint = m_pool.portNames().resolve(target->port, &refusal);
    if (!endpoint) {
        *status = 503;
        *error = QStringLiteral("the link %1 of screen %2 cannot be used: %3")
                     .arg(target->port)
                     .arg(screen)
                     .arg(endpointRefusalText(refusal));
        m_linkError.insert(screen, *error);
        return nullptr;
    }
    // The endpoint is locked before it is opened; a lock held elsewhere gives 409 with the
    // holder's text.
    if (!m_locks->take(endpoint->text(), error)) {
        *status = 409;
        return nullptr;
    }
    // Read before open, so the "open" line is logged only when this call opened the link.
    const bool wasOpen = m_pool.find(*endpoint) && m_pool.find(*endpoint)->isOpen();
    SignSession* session = m_pool.open(*endpoint, target->baud, &refusal);
    if (!session) {
        *status = 503;
        *error = QStringLiteral("the link %1 of screen %2 cannot be opened: %3")
                     .arg(endpoint->text())
                     .arg(screen)
                     .arg(endpointRefusalText(refusal));
        m_linkError.insert(screen, *error);
        logWarning(*error);
        emit screenStateChanged(screen);
        return nullptr;
    }
    m_linkError.remove(screen);
    // A screen is listed once per session; screens sharing an endpoint share its session and list.
    QList<qint64>& screens = m_sessionScreens[session];
    if (!screens.contains(screen)) {
        screens.append(screen);
    }
    if (!wasOpen) {
        logInfo(QStringLiteral("link %1 open at %2 baud for screen %3").arg(endpoint->text()).arg(target->baud).arg(screen));
    }
    // m_watched keeps these connections to one set per session. Without it every call would add
    // handlers, and each acknowledged block would be written to the ledger again for each set.
    if (!m_watched.contains(session)) {
        m_watched.insert(session);
        session->setScreenOffPause(m_screenOffPause);
        connect(&session->link(), &CardLink::connectionLost, this, [this, session](const QString& reason) {
            logWarning(QStringLiteral("link %1 lost: %2").arg(linkKey(session), reason));
            for (qint64 s : m_sessionScreens.value(session)) {
                emit screenStateChanged(s);
            }
        });
        // Progress goes to the job m_runningJob names for this session. Before the compile
        // callback marks a job running, no id is found and the signal is dropped.
        connect(session, &SignSession::sendProgress, this, [this, session](int done, int count) {
            const QString id = m_runningJob.value(session);
            auto it = m_jobs.find(id);
            if (it != m_jobs.end()) {
                it->acknowledged = done;
                it->blocks = count;
                emit screenStateChanged(it->screen);
            }
        });
        // Each acknowledged block goes into the ledger at once: a card that
        // dies or a service that is killed later leaves the ledger holding
        // what the card took.
        connect(session, &SignSession::blockAcknowledged, this, [this, session](const AcknowledgedBlock& block) {
            const auto it = m_jobs.constFind(m_runningJob.value(session));
            if (it != m_jobs.constEnd()) {
                recordBlock(*it, block);
            }
        });
        // The block count arrives here, before any progress.
        connect(session, &SignSession::sendStarted, this, [this, session](SendMode, int blocks) {
            auto it = m_jobs.find(m_runningJob.value(session));
            if (it != m_jobs.end()) {
                it->blocks = blocks;
            }
        });
    }
    return session;
}

SendJob& Signs::newJob(qint64 screen, const QList<qint64>& programs, SendMode mode, const QString& origin) {
    SendJob job;
    // With prefix "abc" and serial 7 the id is "abc-7".
    job.id = QStringLiteral("%1-%2").arg(m_jobPrefix).arg(++m_jobSerial);
    job.screen = screen;
    job.programs = programs;
    job.mode = mode;
    job.origin = origin;
    job.queued = m_service.clock().now();
    m_jobOrder.append(job.id);
    // The oldest ended jobs are dropped while more than 1000 are listed. The first one still
    // queued or running, or that is its screen's last job, goes to the back and trimming stops.
    // With 1001 jobs and the oldest still running, all 1001 stay.
    while (m_jobOrder.size() > kJobsKept) {
        const QString old = m_jobOrder.takeFirst();
        const auto it = m_jobs.find(old);
        if (it != m_jobs.end() && (it->state == SendJob::State::Done || it->state == SendJob::State::Failed) &&
            m_lastJob.value(it->screen) != old) {
            m_jobs.erase(it);
        } else {
            m_jobOrder.append(old);  // still running or the screen's last: kept
            break;
        }
    }
    m_lastJob.insert(screen, job.id);
    return m_jobs.insert(job.id, job).value();
}

QString Signs::send(qint64 screen, const QList<qint64>& programs, SendMode mode, const QString& origin, int* status,
                    QString* error, std::function<void(qint64)> compiled) {
    SignSession* session = sessionFor(screen, status, error);
    if (!session) {
        return {};
    }
    SendJob& job = newJob(screen, programs, mode, origin);
    // The callbacks look the job up by this id each time instead of holding the reference.
    const QString id = job.id;
    // Shared by both callbacks, so it lives as long as either.
    auto reporter = std::make_shared<JobReporter>();
    Store* store = &m_service.store();
    // Programs are compiled when their turn comes, so a queued send takes
    // what the store holds then.
    auto compile = [this, id, store, reporter, compiled, session](QByteArray& stream, qint64 programId, SendMode m) {
        // The first compile call is when a queued send reaches the link: the job turns running and
        // the session is mapped to it.
        auto it = m_jobs.find(id);
        if (it != m_jobs.end() && it->state == SendJob::State::Queued) {
            it->state = SendJob::State::Running;
            m_runningJob.insert(session, id);
            emit screenStateChanged(it->screen);
        }
        if (compiled) {
            compiled(programId);
        }
        try {
            // A program deleted since the send was queued yields 0, and its message becomes the
            // job's error if the send fails.
            if (!items::byId(*store, programId)) {
                reporter->message(messages::noSuchProgram(programId));
                return 0;
            }
            return compileForSending(stream, *store, programId, m, *reporter);
        } catch (const StoreError& e) {
            reporter->message(storeErrorText(e));
            return 0;
        }
    };
    auto done = [this, id, reporter](const SendResult& result) {
        auto it = m_jobs.find(id);
        // Compiler text becomes the error only for a failed send; finishJob clears it on success.
        if (it != m_jobs.end() && !reporter->text().isEmpty() && !result.ok) {
            it->error = reporter->text();
        }
        finishJob(id, result);
    };
    logInfo(QStringLiteral("job %1: %2 %3 program(s) to screen %4 (%5)")
                .arg(id, mode == SendMode::All ? QStringLiteral("send-all of") : QStringLiteral("send of"))
                .arg(programs.size())
                .arg(screen)
                .arg(origin));
    const SendResult::Admission admission =
        session->sendPrograms(programs, mode, compile, done, SignSession::Admission::Queue);
    if (admission == SendResult::Admission::Busy) {
        // Only a link held outside the session (its gate) refuses a queued send.
        *status = 409;
        *error = QStringLiteral("the link of screen %1 is busy").arg(screen);
        return {};
    }
    emit screenStateChanged(screen);
    *status = 202;
    return id;
}

void Signs::finishJob(const QString& id, const SendResult& result) {
    auto it = m_jobs.find(id);
    if (it == m_jobs.end()) {
        return;
    }
    // Drops every session's mapping to this job, so later progress signals find no job.
    for (auto s = m_runningJob.begin(); s != m_runningJob.end();) {
        s = s.value() == id ? m_runningJob.erase(s) : std::next(s);
    }
    it->blocks = result.blocks;
    it->acknowledged = result.acknowledged;
    it->ended = m_service.clock().now();
    if (result.ok) {
        it->state = SendJob::State::Done;
        it->error.clear();
    } else {
        it->state = SendJob::State::Failed;
        // A compiler message already set is kept; otherwise the reason comes from the result, in
        // this order.
        if (it->error.isEmpty()) {
            if (result.admission == SendResult::Admission::NothingToSend) {
                it->error = QStringLiteral("the programs give nothing to send (only text and rich-text programs are sent)");
            } else if (result.failure.failed()) {
                it->error = transferFailureText(result.failure, messages::kEnglish);
            } else {
                it->error = QStringLiteral("the transfer did not complete");
            }
        }
    }
    logInfo(QStringLiteral("job %1 %2: %3 of %4 block(s) acknowledged%5")
                .arg(id, SendJob::stateName(it->state))
                .arg(it->acknowledged)
                .arg(it->blocks)
                .arg(it->error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(it->error)));
    const qint64 screen = it->screen;
    recordLedger(*it, result);
    for (const auto& hook : m_sendHooks) {
        // A hook's StoreError is logged and the remaining hooks still run; other exceptions are
        // not caught here.
        try {
            hook(screen, result);
        } catch (const StoreError& e) {
            logError(QStringLiteral("after job %1: %2").arg(id, storeErrorText(e)));
        }
    }
    emit screenStateChanged(screen);
}

void Signs::recordBlock(const SendJob& job, const AcknowledgedBlock& block) {
    Store& store = m_service.store();
    try {
        Store::Transaction t(store);
        // A send-all marks the ledger known once, at its first acknowledged block. The id goes
        // into m_ledgerMarked only after commit, so a failed write is tried again on the next
        // block or in recordLedger.
        if (job.mode == SendMode::All && !m_ledgerMarked.contains(job.id)) {
            // From the send-all's first block on, the ledger is what the card
            // acknowledges.
            ledger::markKnown(store, job.screen);
        }
        ledger::acknowledged(store, job.screen,
                             LedgerEntry{block.programNumber, block.hashHex(), ledgerTime(m_service.clock().now())});
        t.commit();
        m_ledgerMarked.insert(job.id);
    } catch (const StoreError& e) {
        logError(QStringLiteral("the ledger of screen %1 cannot be written: %2").arg(job.screen).arg(e.detail()));
    }
}

void Signs::recordLedger(const SendJob& job, const SendResult& result) {
    // remove clears the entry in every case, so m_ledgerMarked does not grow with ended jobs.
    const bool marked = m_ledgerMarked.remove(job.id);
    // Sends that never started left the card as it was, so the ledger stays untouched.
    if (result.admission != SendResult::Admission::Started) {
        return;
    }
    // The acknowledged blocks are in the ledger already (recordBlock); what
    // the card holds under a block that went unanswered is no longer certain.
    const bool markKnown = job.mode == SendMode::All && !marked;
    // A failure at program number N forgets N's ledger entry; a negative number forgets nothing.
    const bool forget = !result.ok && result.failure.programNumber >= 0;
    if (!markKnown && !forget) {
        return;
    }
    Store& store = m_service.store();
    try {
        Store::Transaction t(store);
        if (markKnown) {
            ledger::markKnown(store, job.screen);
        }
        if (forget) {
            ledger::forget(store, job.screen, result.failure.programNumber);
        }
        t.commit();
    } catch (const StoreError& e) {
        logError(QStringLiteral("the ledger of screen %1 cannot be written: %2").arg(job.screen).arg(e.detail()));
    }
}

// The pointer lives in m_jobs and holds only until that map changes.
const SendJob* Signs::job(const QString& id) const {
    const auto it = m_jobs.constFind(id);
    return it == m_jobs.constEnd() ? nullptr : &it.value();
}

const SendJob* Signs::lastJob(qint64 screen) const {
    // A screen with no job gives an empty id and so null.
    return job(m_lastJob.value(screen));
}

void Signs::command(qint64 screen, const CardCommand& command, CommandDone done, std::chrono::milliseconds answerTime) {
    int status = 0;
    QString error;
    SignSession* session = sessionFor(screen, &status, &error);
    if (!session) {
        // On failure done runs at once with a null result; on success it runs later with 200 when
        // the card answers.
        done(nullptr, status, error);
        return;
    }
    session->runCommand(
        command, [done](const CommandResult& result) { done(&result, 200, QString()); }, answerTime,
        SignSession::Admission::Queue);
}

QString Signs::linkKey(SignSession* session) const {
    const auto e = session->endpoint();
    return e ? e->text() : QStringLiteral("?");
}

QJsonObject Signs::screenState(qint64 screen) {
    QString link = QStringLiteral("closed");
    QString port;
    // Every session listing the screen is checked, and the last one found decides the link and
    // port.
    for (auto it = m_sessionScreens.constBegin(); it != m_sessionScreens.constEnd(); ++it) {
        if (it.value().contains(screen)) {
            port = linkKey(it.key());
            if (!it.key()->isOpen()) {
                link = QStringLiteral("lost");
            } else if (it.key()->sending() && m_runningJob.contains(it.key()) &&
                       m_jobs.value(m_runningJob.value(it.key())).screen == screen) {
                link = QStringLiteral("sending");
            } else if (it.key()->busy()) {
                link = QStringLiteral("busy");
            } else {
                link = QStringLiteral("open");
            }
        }
    }
    // A link error overrides any session state.
    if (m_linkError.contains(screen)) {
        link = QStringLiteral("unreachable");
    }
    QJsonObject o{{QStringLiteral("link"), link}};
    if (!port.isEmpty()) {
        o.insert(QStringLiteral("port"), port);
    }
    if (m_linkError.contains(screen)) {
        o.insert(QStringLiteral("link_error"), m_linkError.value(screen));
    }
    const SendJob* last = lastJob(screen);
    o.insert(QStringLiteral("last_transfer"), last ? QJsonValue(last->toJson()) : QJsonValue());
    if (last) {
        o.insert(QStringLiteral("result"), SendJob::stateName(last->state));
    }
    return o;
}

QJsonObject Signs::linksHealth() {
    QJsonArray links;
    for (auto it = m_sessionScreens.constBegin(); it != m_sessionScreens.constEnd(); ++it) {
        QJsonArray screens;
        for (qint64 s : it.value()) {
            screens.append(s);
        }
        // A link-level state, with no check of which screen the running job is for.
        const QString state = !it.key()->isOpen() ? QStringLiteral("lost")
                              : it.key()->sending() ? QStringLiteral("sending")
                              : it.key()->busy()    ? QStringLiteral("busy")
                                                    : QStringLiteral("open");
        links.append(QJsonObject{{QStringLiteral("port"), linkKey(it.key())},
                                 {QStringLiteral("state"), state},
                                 {QStringLiteral("screens"), screens}});
    }
    return QJsonObject{{QStringLiteral("links"), links}};
}

void Signs::stopAll() {
    // Transfers stop first, then the sessions close, then the locks are freed so another process
    // can take the links.
    m_pool.stopAll();
    for (SignSession* s : m_pool.sessions()) {
        s->close();
    }
    m_locks->releaseAll();
}

}  // namespace lumivex::service
