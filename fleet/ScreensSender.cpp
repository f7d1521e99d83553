#include "fleet/ScreensSender.h"

#include "control/SignSession.h"
#include "link/CardCommands.h"
#include "link/Protocol.h"
#include "link/Transfer.h"
#include "store/LinkLock.h"
#include "store/Store.h"

#include <QTimer>

#include <utility>

namespace lumivex {

namespace {

// Consecutive numbers become one deletion each ("D" first .. last).
QList<std::pair<int, int>> deletionRuns(QList<int> numbers) {
    std::sort(numbers.begin(), numbers.end());
    QList<std::pair<int, int>> runs;
    for (int n : numbers) {
        if (!runs.isEmpty() && runs.last().second + 1 == n) {
            runs.last().second = n;
        } else if (runs.isEmpty() || runs.last().second != n) {
            runs.append({n, n});
        }
    }
    return runs;
}

}  // namespace

// The screens of one link, one after the other, through the link's session.
class ScreensSender::Lane : public QObject {
public:
    // `shared`: the session of the program's own link (the window's), used
    // as it is; else the lane takes the session of its port from the pool.
    Lane(ScreensSender& owner, SignSession* shared) : m_owner(owner), m_shared(shared) {}

    ~Lane() override { stop(); }

    QList<ScreenJob> queue;

    void next() {
        if (m_phase == Phase::Done) {
            return;
        }
        if (queue.isEmpty()) {
            m_phase = Phase::Done;
            m_owner.laneDone();
            return;
        }
        m_job = queue.takeFirst();
        m_result = ScreenResult{};
        m_result.screen = m_job.screen;
        m_result.port = m_job.port;
        m_result.programs = int(m_job.programs.size());
        m_blockProgram.clear();
        m_blockPart.clear();
        m_blocksNoted = 0;
        for (int p = 0; p < m_job.programs.size(); ++p) {
            for (int k = 0; k < transferBlockCount(m_job.programs[p].stream.size()); ++k) {
                m_blockProgram.append(p);
                m_blockPart.append(k);
            }
        }
        m_result.blocks = int(m_blockProgram.size());
        m_blocksStarted = false;
        m_phase = Phase::Opening;
        m_clock.start();
        emit m_owner.screenStarted(m_job.screen, m_job.port);
        if (!attach()) {
            endScreen(false);
            return;
        }
        if (m_job.fullSend) {
            // From here on the ledger is what the card acknowledges.
            if (!noteLedger([&] { ledger::markKnown(m_owner.m_store, m_job.screen); })) {
                endScreen(false);
                return;
            }
        }
        m_runs = deletionRuns(m_job.deletions);
        deleteNext();
    }

    // Ends at once: the session stops what it runs (a send-all switches its
    // screen back on before this returns), the screens still waiting are
    // not sent.
    void stop() {
        if (m_phase == Phase::Idle || m_phase == Phase::Done) {
            return;
        }
        m_stopping = true;
        if (m_session && m_phase != Phase::Between) {
            // The running operation's callback ends the screen.
            m_session->stop();
        }
        if (m_phase != Phase::Between && m_phase != Phase::Done) {
            // Nothing was running in the session (the port was opening).
            m_result.failure = ScreenSendFailure::stopped();
            m_result.failed = unsentPrograms();
            emitFinished();
        }
        for (const ScreenJob& job : std::exchange(queue, {})) {
            ScreenResult r;
            r.screen = job.screen;
            r.port = job.port;
            r.programs = r.failed = int(job.programs.size());
            for (const CompiledProgram& p : job.programs) {
                r.blocks += transferBlockCount(p.stream.size());
            }
            r.failure = ScreenSendFailure::stopped();
            emit m_owner.screenFinished(r);
        }
        m_phase = Phase::Done;
        m_owner.laneDone();
    }

    bool running() const { return m_phase != Phase::Idle && m_phase != Phase::Done; }

private:
    // Between: one screen has ended and the next starts from the event loop.
    enum class Phase { Idle, Opening, Deleting, Sending, Between, Done };

    // The session of this screen's link, open.
    bool attach() {
        SignSession* session = m_shared;
        if (!session) {
            LinkFailure failure;
            session = m_owner.openLink(m_job.port, m_job.baud, &failure);
            if (!session) {
                // Worded as a screen's own link: "无法打开 PORT: " and why.
                if (failure.isNone()) {
                    failure = LinkFailure::notOpened(m_job.port, EndpointRefusal());
                }
                failure.port = m_job.port;
                failure.screenOwnLink = true;
                m_result.failure = ScreenSendFailure::linkNotOpened(failure);
                return false;
            }
        } else if (!session->isOpen()) {
            m_result.failure = ScreenSendFailure::programLinkClosed();
            return false;
        }
        if (session != m_session) {
            m_session = session;
            // Each acknowledged block goes into the ledger as it comes, so a
            // card that dies later leaves the ledger holding what it took.
            connect(m_session, &SignSession::blockAcknowledged, this, [this](const AcknowledgedBlock& b) {
                if (m_phase == Phase::Sending) {
                    noteBlock(b);
                }
            });
            connect(m_session, &SignSession::sendProgress, this, [this](int done, int count) {
                if (m_phase == Phase::Sending && count == m_result.blocks) {
                    emit m_owner.screenProgress(m_job.screen, done, count);
                }
            });
        }
        m_session->setScreenOffPause(m_owner.m_timing.screenOffPause);
        m_session->setAckTimeout(m_owner.m_timing.ackTimeout);
        return true;
    }

    // A ledger write; a store that fails ends the screen with its reason.
    template <typename F>
    bool noteLedger(F f) {
        try {
            f();
            return true;
        } catch (const StoreError& e) {
            if (m_result.failure.isNone()) {
                m_result.failure = ScreenSendFailure::store(e);
            }
            return false;
        }
    }

    void deleteNext() {
        if (m_runs.isEmpty()) {
            startBlocks();
            return;
        }
        m_phase = Phase::Deleting;
        const auto [first, last] = m_runs.first();
        m_session->runCommand(
            deleteProgramsCommand(uint8_t(first), uint8_t(last)),
            [this, first, last](const CommandResult& r) {
                if (m_phase != Phase::Deleting) {
                    return;
                }
                if (!r.answered()) {
                    if (m_stopping) {
                        m_result.failure = ScreenSendFailure::stopped();
                    } else if (r.outcome == CommandResult::Outcome::LinkLost && !r.lostReason.isEmpty()) {
                        m_result.failure = ScreenSendFailure::linkLost(r.lostReason);
                    } else {
                        m_result.failure = ScreenSendFailure::deletionUnanswered(
                            first, last, int(m_owner.m_timing.deleteTimeout.count()));
                    }
                    endScreen(false);
                    return;
                }
                m_runs.removeFirst();
                m_result.deleted += last - first + 1;
                const bool noted = noteLedger([&] {
                    for (int n = first; n <= last; ++n) {
                        ledger::forget(m_owner.m_store, m_job.screen, n);
                    }
                });
                if (!noted || m_stopping) {
                    if (m_stopping) {
                        m_result.failure = ScreenSendFailure::stopped();
                    }
                    endScreen(false);
                    return;
                }
                deleteNext();
            },
            m_owner.m_timing.deleteTimeout, SignSession::Admission::Queue);
    }

    void startBlocks() {
        m_phase = Phase::Sending;
        m_blocksStarted = true;
        if (m_blockProgram.isEmpty() && !m_job.fullSend) {
            endScreen(true);
            return;
        }
        QList<qint64> ids;
        for (const CompiledProgram& p : m_job.programs) {
            ids.append(p.id);
        }
        const QList<CompiledProgram> programs = m_job.programs;
        const SignSession::Compiler compile = [programs](QByteArray& stream, qint64 id, SendMode) {
            for (const CompiledProgram& p : programs) {
                if (p.id == id) {
                    stream.append(p.stream);
                    return transferBlockCount(p.stream.size());
                }
            }
            return 0;
        };
        m_session->sendPrograms(ids, m_job.fullSend ? SendMode::All : SendMode::One, compile,
                                [this](const SendResult& r) { sent(r); }, SignSession::Admission::Queue);
    }

    void sent(const SendResult& r) {
        if (m_phase != Phase::Sending) {
            return;
        }
        m_result.acknowledged = r.acknowledged;
        // Blocks whose acknowledgement was not noted yet (none, as a rule).
        for (const AcknowledgedBlock& b : r.acknowledgedBlocks) {
            if (b.block > m_blocksNoted) {
                noteBlock(b);
            }
        }
        noteLedger([&] {
            m_owner.flushLedger();
            // What the card holds under the block that had no answer is no
            // longer certain.
            if (!r.ok && r.failure.programNumber >= 0) {
                ledger::forget(m_owner.m_store, m_job.screen, r.failure.programNumber);
            }
        });
        bool ok = r.ok || r.admission == SendResult::Admission::NothingToSend;
        if (!ok && m_result.failure.isNone()) {
            m_result.failure = r.refused()   ? ScreenSendFailure::busy()
                               : m_stopping ? ScreenSendFailure::stopped()
                                            : ScreenSendFailure::transferFailed(r.failure);
        }
        endScreen(ok && m_result.failure.isNone());
    }

    // A block of the screen's stream was acknowledged: its entry, with what
    // it was compiled from.
    void noteBlock(const AcknowledgedBlock& b) {
        m_blocksNoted = std::max(m_blocksNoted, b.block);
        const int k = b.block - 1;
        LedgerEntry entry;
        if (k >= 0 && k < m_blockProgram.size()) {
            entry = ledgerEntry(m_job.programs[m_blockProgram[k]], m_blockPart[k], ledgerTime());
        }
        if (entry.hash != b.hashHex() || entry.number != b.programNumber) {
            // Not the block this job compiled there: what the card took.
            entry = LedgerEntry{b.programNumber, b.hashHex(), ledgerTime()};
        }
        if (entry.number >= 0) {
            m_owner.noteAcknowledged(m_job.screen, entry);
        }
    }

    // Programs not acknowledged whole.
    int unsentPrograms() const {
        if (!m_blocksStarted) {
            return m_result.programs;
        }
        if (m_result.acknowledged >= m_blockProgram.size()) {
            return 0;
        }
        return m_result.programs - m_blockProgram[m_result.acknowledged];
    }

    void endScreen(bool ok) {
        m_result.failed = ok ? 0 : unsentPrograms();
        if (!ok && m_result.failure.isNone()) {
            m_result.failure = ScreenSendFailure::stopped();
        }
        emitFinished();
        if (m_stopping) {
            m_phase = Phase::Between;  // stop() goes on with the waiting screens
            return;
        }
        // The next screen of this link starts from the event loop, so a long
        // run of screens does not nest calls.
        m_phase = Phase::Between;
        QTimer::singleShot(0, this, [this] { next(); });
    }

    void emitFinished() {
        m_result.seconds = m_clock.isValid() ? m_clock.nsecsElapsed() / 1e9 : 0;
        emit m_owner.screenFinished(m_result);
    }

    ScreensSender& m_owner;
    SignSession* m_shared = nullptr;
    SignSession* m_session = nullptr;
    Phase m_phase = Phase::Idle;
    bool m_stopping = false;
    ScreenJob m_job;
    ScreenResult m_result;
    QElapsedTimer m_clock;
    bool m_blocksStarted = false;
    QList<std::pair<int, int>> m_runs;
    QList<int> m_blockProgram;  // for each block of the screen's stream: its program's index
    QList<int> m_blockPart;     // and its place among that program's blocks
    int m_blocksNoted = 0;      // blocks written into the ledger
};

ScreensSender::ScreensSender(Store& store, PortNames names, QObject* parent)
    : QObject(parent), m_store(store), m_ownLinks(std::make_unique<LinkSessions>(std::move(names))),
      m_links(m_ownLinks.get()) {
    qRegisterMetaType<lumivex::ScreenResult>();
    connect(this, &ScreensSender::screenFinished, this, [this](const ScreenResult& r) { m_allOk = m_allOk && r.ok(); });
}

ScreensSender::ScreensSender(Store& store, LinkSessions& links, QObject* parent)
    : QObject(parent), m_store(store), m_links(&links) {
    qRegisterMetaType<lumivex::ScreenResult>();
    connect(this, &ScreensSender::screenFinished, this, [this](const ScreenResult& r) { m_allOk = m_allOk && r.ok(); });
}

ScreensSender::~ScreensSender() {
    stop();
    try {
        flushLedger();
    } catch (const StoreError&) {
    }
    m_lanes.clear();
    // Links of its own close (before their locks go) with m_ownLinks; shared
    // ones stay open for their owner.
}

void ScreensSender::noteAcknowledged(qint64 screen, const LedgerEntry& entry) {
    m_pendingLedger.append({screen, entry});
    if (!m_flushScheduled) {
        m_flushScheduled = true;
        QTimer::singleShot(0, this, [this] {
            try {
                flushLedger();
            } catch (const StoreError&) {
                // The entries are missing from the ledger: those blocks are
                // sent again by the next changed send, never left out.
            }
        });
    }
}

void ScreensSender::flushLedger() {
    m_flushScheduled = false;
    if (m_pendingLedger.isEmpty()) {
        return;
    }
    const auto pending = std::exchange(m_pendingLedger, {});
    Store::Transaction t(m_store);
    for (const auto& [screen, entry] : pending) {
        ledger::acknowledged(m_store, screen, entry);
    }
    t.commit();
}

SignSession* ScreensSender::openLink(const QString& port, int baud, LinkFailure* failure) {
    return m_links->open(port, baud, failure);
}

bool ScreensSender::start(const QList<ScreenJob>& jobs) {
    if (running()) {
        return false;
    }
    m_lanes.clear();
    m_allOk = true;
    QHash<QString, Lane*> byLink;
    for (const ScreenJob& job : jobs) {
        const QString key = linkKey(job.port);
        Lane*& lane = byLink[key];
        if (!lane) {
            m_lanes.push_back(std::make_unique<Lane>(*this, key.isEmpty() ? m_links->programSession() : nullptr));
            lane = m_lanes.back().get();
        }
        lane->queue.append(job);
    }
    m_running = int(m_lanes.size());
    if (m_running == 0) {
        QTimer::singleShot(0, this, [this] { emit finished(true); });
        return true;
    }
    for (auto& lane : m_lanes) {
        lane->next();
    }
    return true;
}

bool ScreensSender::running() const { return m_running > 0; }

void ScreensSender::stop() {
    for (auto& lane : m_lanes) {
        lane->stop();
    }
}

void ScreensSender::laneDone() {
    if (m_running > 0 && --m_running == 0) {
        try {
            flushLedger();
        } catch (const StoreError&) {
        }
        emit finished(m_allOk);
    }
}

}  // namespace lumivex
