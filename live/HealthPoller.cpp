/*
 * Runs health rounds over the targets. pollOnce groups the screens by their session, and pollLink
 * walks each link's list one screen at a time: it probes the card, records the result in that
 * screen's HealthTracker and, when record says the clock is due, sets the card's clock before
 * asking the next screen. A link that runs out of screens calls linkDone, and the round finishes
 * when m_pending reaches zero. m_generation and m_round make callbacks of a round that endRound
 * closed return without effect.
 */
#include "live/HealthPoller.h"

#include "link/FirmwareVersion.h"
#include "control/SignSession.h"
#include "store/Tables.h"

#include <QMap>
#include <QPointer>

namespace lumivex {

// Through the QPointer, finish checks whether context still exists; once it is deleted, done is
// never called, not even with an empty result.
void probeCard(SignSession& session, int timeoutMs, QObject* context, std::function<void(const ProbeResult&)> done) {
    const QPointer<QObject> alive(context);
    const std::chrono::milliseconds wait(timeoutMs);
    auto finish = [alive, done](const ProbeResult& r) {
        if (alive) {
            done(r);
        }
    };
    session.runCommand(
        readScreenParametersCommand(),
        [&session, alive, wait, finish](const CommandResult& first) {
            ProbeResult r;
            // Busy is read only from the first command, which is refused rather than queued when
            // the session is busy; the second command queues behind other work.
            r.busy = first.outcome == CommandResult::Outcome::Busy;
            if (first.answered()) {
                r.params = first.answer.screenParams();
            }
            // Without parameters the speeds are not asked for; they are also skipped when context
            // went away between the two commands.
            if (!r.params || !alive) {
                finish(r);
                return;
            }
            session.runCommand(
                readSpeedLevelsCommand(),
                [r, finish](const CommandResult& second) mutable {
                    if (second.answered()) {
                        r.speeds = second.answer.speedLevels();
                    }
                    finish(r);
                },
                wait, SignSession::Admission::Queue);
        },
        wait, SignSession::Admission::RefuseWhenBusy);
}

HealthPoller::HealthPoller(Store& store, const Clock& clock, QObject* parent)
    : QObject(parent), m_store(store), m_clock(clock) {
    qRegisterMetaType<ScreenHealth>();
    connect(&m_timer, &QTimer::timeout, this, &HealthPoller::pollOnce);
}

HealthPoller::~HealthPoller() = default;

void HealthPoller::setTargets(const QList<Target>& targets) {
    // Trackers of screens that stay keep their miss count and clock time; new screens get a fresh
    // tracker, and the trackers of dropped screens are discarded.
    m_targets = targets;
    QHash<qint64, HealthTracker> kept;
    for (const Target& t : targets) {
        kept.insert(t.screen, m_trackers.value(t.screen, HealthTracker(t.screen)));
    }
    m_trackers = std::move(kept);
}

void HealthPoller::start(int seconds) {
    m_timer.start(seconds * 1000);
    // The first round runs at once rather than after a whole interval.
    pollOnce();
}

void HealthPoller::endRound() {
    // Later, not now: this may run inside a probe's own callback.
    if (m_round) {
        m_round.release()->deleteLater();
    }
    // The new generation turns every pending continuation and probe callback of the ended round
    // into a no-op, and a zero m_pending lets pollOnce start again.
    ++m_generation;
    m_pending = 0;
}

void HealthPoller::stop() {
    m_timer.stop();
    endRound();
}

void HealthPoller::pollOnce() {
    // While a link of the last round is still being asked, this call does nothing, so two rounds
    // are never in flight at once.
    if (m_pending > 0) {
        return;
    }
    emit roundStarting();
    // Signs that share a link take turns; links are asked side by side.
    QMap<SignSession*, QList<qint64>> byLink;
    for (const Target& t : m_targets) {
        // Screens with a null session are grouped under one key, so they still take turns and each
        // is recorded as missed.
        byLink[t.session].append(t.screen);
    }
    endRound();
    m_round = std::make_unique<QObject>();
    // One count per link: for example, three screens on two sessions give m_pending 2, and each
    // link's linkDone takes one off.
    m_pending = int(byLink.size());
    if (m_pending == 0) {
        emit roundFinished();
        return;
    }
    for (auto it = byLink.cbegin(); it != byLink.cend(); ++it) {
        pollLink(it.key(), it.value());
    }
}

void HealthPoller::pollLink(SignSession* session, QList<qint64> screens) {
    if (screens.isEmpty()) {
        linkDone();
        return;
    }
    // screens is taken by value, so each step's next lambda carries the shrinking remainder of the
    // list.
    const qint64 screen = screens.takeFirst();
    const quint64 generation = m_generation;
    auto next = [this, session, screens, generation] {
        if (generation == m_generation) {
            pollLink(session, screens);
        }
    };
    if (!session) {
        record(screen, {});
        next();
        return;
    }
    // Only a session that is neither open nor busy is reopened, with its stored endpoint and the
    // link's baud rate.
    if (!session->isOpen() && !session->busy()) {
        if (const std::optional<Endpoint> endpoint = session->endpoint()) {
            session->open(*endpoint, session->link().baudRate());
        }
    }
    // m_round is the context, so when endRound deletes it, probes still waiting drop their
    // results.
    probeCard(*session, m_timeoutMs, m_round.get(), [this, screen, session, next, generation](const ProbeResult& r) {
        if (generation != m_generation) {
            return;
        }
        // A busy link's round counts neither way.
        if (r.busy || !record(screen, r)) {
            next();
            return;
        }
        // The clock goes before the next sign on this link is asked.
        session->runCommand(clockCommand(ClockSetting::fromDateTime(m_clock.now())),
                            [next](const CommandResult&) { next(); });
    });
}

bool HealthPoller::record(qint64 screen, const ProbeResult& result) {
    auto it = m_trackers.find(screen);
    if (it == m_trackers.end()) {
        return false;
    }
    bool setClock = false;
    HealthTracker::Outcome outcome;
    if (result.params) {
        QList<ParameterDifference> differences;
        try {
            if (const std::optional<CardRow> row = screens::byId(m_store, screen)) {
                differences = parameterDifferences(*row, *result.params, result.speeds);
            }
        } catch (const StoreError&) {
            // The store is busy: the differences stay as they were.
            differences = it->health().differences;
        }
        const QString firmware = firmwareVersion(*result.params);
        const QDateTime now = m_clock.now();
        outcome = it->answered(now, differences, firmware);
        // A due clock is set and marked only when clock setting is on; with it off, clockSet stays
        // invalid and the tracker keeps reporting the clock as due.
        if (outcome.setClock && m_setClocks) {
            setClock = true;
            it->clockWasSet(now);
            emit clockSet(screen);
        }
    } else {
        // No parameters means no answer; the tracker decides whether this miss turns the sign
        // offline.
        outcome = it->missed();
    }
    if (outcome.changed) {
        emit healthChanged(it->health());
    }
    return setClock;
}

void HealthPoller::linkDone() {
    // The guard keeps a call that comes after endRound from driving the count below zero or
    // emitting roundFinished twice.
    if (m_pending > 0 && --m_pending == 0) {
        emit roundFinished();
    }
}

QList<ScreenHealth> HealthPoller::health() const {
    QList<ScreenHealth> out;
    for (const Target& t : m_targets) {
        // Follows the order of m_targets; a screen with no tracker reports a fresh tracker's
        // Unknown health.
        out.append(m_trackers.value(t.screen, HealthTracker(t.screen)).health());
    }
    return out;
}

std::optional<ScreenHealth> HealthPoller::health(qint64 screen) const {
    const auto it = m_trackers.constFind(screen);
    if (it == m_trackers.cend()) {
        return std::nullopt;
    }
    return it->health();
}

void HealthPoller::noteTransfer(qint64 screen, const QDateTime& at) {
    auto it = m_trackers.find(screen);
    // Transfers to a screen that is not polled are ignored.
    if (it != m_trackers.end()) {
        it->transferred(at);
    }
}

}  // namespace lumivex
