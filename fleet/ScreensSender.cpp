#include "fleet/ScreensSender.h"

#include "link/CardCommands.h"
#include "link/CardLink.h"
#include "link/Protocol.h"
#include "link/Transfer.h"
#include "store/Messages.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace lumivex {

namespace {

// How long the screen-on command may take to leave a link.
constexpr int kScreenOnFlushMs = 2000;

QString pickIn(int language, const QString& simplified, const QString& traditional, const QString& english) {
    return language == 2 ? traditional : language == 3 ? english : simplified;
}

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

// The screens of one link, one after the other.
class ScreensSender::Lane : public QObject {
public:
    // `shared`: the program's own link, used as it is (never opened or
    // closed here); else the lane opens a link of its own.
    Lane(ScreensSender& owner, CardLink* shared) : m_owner(owner) {
        if (shared) {
            m_link = shared;
        } else {
            m_own = std::make_unique<CardLink>();
            m_link = m_own.get();
            m_link->setPortNames(owner.m_names);
            m_link->setLanguage(owner.m_language);
        }
        m_timer.setSingleShot(true);
        connect(m_link, &CardLink::connectionLost, this, [this](const QString& reason) {
            if (m_phase == Phase::Deleting) {
                m_timer.stop();
                fail(reason);
            }
        });
        connect(&m_link->events(), &LinkEvents::deleteAcknowledged, this, [this] {
            if (m_phase == Phase::Deleting) {
                m_timer.stop();
                deletionConfirmed();
            }
        });
    }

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
        for (const CompiledProgram& p : m_job.programs) {
            m_result.blocks += transferBlockCount(p.stream.size());
        }
        m_blocksStarted = false;
        m_blockProgram.clear();
        m_phase = Phase::Opening;
        m_clock.start();
        emit m_owner.screenStarted(m_job.screen, m_job.port);
        if (!m_own) {
            // The program's link: free of other transfers, and open.
            if (!m_link->isOpen()) {
                m_result.error = pick(QStringLiteral("通讯端口没有打开"), QStringLiteral("通訊埠沒有開啟"),
                                      QStringLiteral("the program's port is not open"));
                endScreen(false);
                return;
            }
            if (!m_link->transferGate().tryAcquire()) {
                m_result.error = transferBusyText(m_owner.m_language == 3);
                endScreen(false);
                return;
            }
            m_holdsGate = true;
        } else if (!m_link->isOpen() || m_link->baudRate() != m_job.baud) {
            QString error;
            if (!m_link->openEndpoint(m_job.port, m_job.baud, &error)) {
                m_result.error = pick(QStringLiteral("无法打开 %1: %2"), QStringLiteral("無法開啟 %1: %2"),
                                      QStringLiteral("%1 cannot be opened: %2"))
                                     .arg(m_job.port, error);
                endScreen(false);
                return;
            }
        }
        if (m_job.fullSend) {
            // From here on the ledger is what the card acknowledges.
            if (!noteLedger([&] { ledger::markKnown(m_owner.m_store, m_job.screen); })) {
                endScreen(false);
                return;
            }
            m_link->send(screenControlCommand(ScreenControl::Off));
            m_switchedOff = true;
            m_phase = Phase::ScreenOff;
            runAfter(m_owner.m_timing.screenOffPause, [this] { startDeletions(); });
        } else {
            startDeletions();
        }
    }

    // Ends at once: the transfer in flight stops, a screen switched off is
    // switched on again, the screens still waiting are not sent.
    void stop() {
        if (m_phase == Phase::Idle || m_phase == Phase::Done) {
            return;
        }
        m_timer.stop();
        m_timer.disconnect();
        if (m_worker) {
            m_worker->requestStop();
            m_worker->wait();
            // Acknowledgements already queued still reach the ledger.
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
            m_worker->disconnect(this);
            m_worker.reset();
        }
        if (m_switchedOff) {
            screenOn();
        }
        if (m_phase != Phase::Between) {
            // Stopped during the last pause, everything had arrived.
            if (m_phase != Phase::FinalPause) {
                m_result.error = stoppedText();
            }
            m_result.failed = m_result.error.isEmpty() ? 0 : unsentPrograms();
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
            r.error = stoppedText();
            emit m_owner.screenFinished(r);
        }
        m_phase = Phase::Done;
        m_owner.laneDone();
    }

    bool running() const { return m_phase != Phase::Idle && m_phase != Phase::Done; }

private:
    // Between: one screen has ended and the next starts from the event loop.
    enum class Phase { Idle, Opening, ScreenOff, Deleting, Sending, FinalPause, Between, Done };

    QString pick(const QString& s, const QString& t, const QString& e) const {
        return pickIn(m_owner.m_language, s, t, e);
    }
    QString stoppedText() const {
        TransferFailure why;
        why.kind = TransferFailure::Kind::Stopped;
        return why.text(m_owner.m_language);
    }

    template <typename F>
    void runAfter(std::chrono::milliseconds delay, F f) {
        m_timer.disconnect();
        connect(&m_timer, &QTimer::timeout, this, f);
        m_timer.start(delay);
    }

    // A ledger write; a store that fails ends the screen with its reason.
    template <typename F>
    bool noteLedger(F f) {
        try {
            f();
            return true;
        } catch (const StoreError& e) {
            if (m_result.error.isEmpty()) {
                m_result.error = e.text();
            }
            return false;
        }
    }

    void startDeletions() {
        m_phase = Phase::Deleting;
        m_runs = deletionRuns(m_job.deletions);
        deleteNext();
    }

    void deleteNext() {
        if (m_runs.isEmpty()) {
            startBlocks();
            return;
        }
        const auto [first, last] = m_runs.first();
        m_link->events().deleteAcked.store(false);
        m_link->send(deleteProgramsCommand(uint8_t(first), uint8_t(last)));
        runAfter(m_owner.m_timing.deleteTimeout, [this, first, last] {
            fail(pick(QStringLiteral("删除节目 %1-%2 在 %3 ms 内没有回应"),
                      QStringLiteral("刪除節目 %1-%2 在 %3 ms 內沒有回應"),
                      QStringLiteral("the card did not confirm deleting %1-%2 within %3 ms"))
                     .arg(first)
                     .arg(last)
                     .arg(m_owner.m_timing.deleteTimeout.count()));
        });
    }

    void deletionConfirmed() {
        const auto [first, last] = m_runs.takeFirst();
        const bool noted = noteLedger([&] {
            for (int n = first; n <= last; ++n) {
                ledger::forget(m_owner.m_store, m_job.screen, n);
            }
        });
        m_result.deleted += last - first + 1;
        if (!noted) {
            fail(m_result.error);
            return;
        }
        deleteNext();
    }

    void startBlocks() {
        m_phase = Phase::Sending;
        m_blocksStarted = true;
        QByteArray stream;
        m_blockProgram.clear();
        m_blockNumber.clear();
        m_blockHash.clear();
        for (int p = 0; p < m_job.programs.size(); ++p) {
            const QByteArray& s = m_job.programs[p].stream;
            for (int k = 0; k < transferBlockCount(s.size()); ++k) {
                const QByteArrayView block = transferBlock(s, k);
                m_blockProgram.append(p);
                m_blockNumber.append(blockProgramNumber(block));
                m_blockHash.append(blockHash(block));
                stream.append(block.data(), block.size());
            }
        }
        if (m_blockNumber.isEmpty()) {
            endScreen(true);
            return;
        }
        m_worker = std::make_unique<TransferWorker>(*m_link, std::move(stream), SendMode::One, -1);
        m_worker->setAckTimeout(m_owner.m_timing.ackTimeout);
        connect(m_worker.get(), &TransferWorker::blockAcknowledged, this,
                [this](int done, int count) { acknowledged(done, count); }, Qt::QueuedConnection);
        connect(m_worker.get(), &QThread::finished, this, [this] { workerEnded(); }, Qt::QueuedConnection);
        m_worker->start();
    }

    void acknowledged(int done, int count) {
        const int k = done - 1;
        m_result.acknowledged = done;
        if (!noteLedger([&] {
                ledger::acknowledged(m_owner.m_store, m_job.screen, {m_blockNumber[k], m_blockHash[k], ledgerTime()});
            })) {
            // The card has it, but the ledger cannot say so: stop here.
            if (m_worker) {
                m_worker->requestStop();
            }
        }
        emit m_owner.screenProgress(m_job.screen, done, count);
    }

    void workerEnded() {
        if (!m_worker) {
            return;
        }
        m_worker->wait();
        const bool ok = m_worker->succeeded();
        const TransferFailure why = m_worker->failure();
        m_worker.reset();
        if (!ok) {
            if (m_result.error.isEmpty()) {
                m_result.error = why.text(m_owner.m_language);
            }
            // What the card holds under the block that had no answer is no
            // longer certain.
            if (m_result.acknowledged < m_blockNumber.size()) {
                const int number = m_blockNumber[m_result.acknowledged];
                noteLedger([&] { ledger::forget(m_owner.m_store, m_job.screen, number); });
            }
        }
        endScreen(ok && m_result.error.isEmpty());
    }

    void fail(const QString& why) {
        m_result.error = why;
        endScreen(false);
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
        m_phase = Phase::FinalPause;
        if (m_switchedOff && ok) {
            runAfter(m_owner.m_timing.finalPause, [this] {
                screenOn();
                finishScreen();
            });
            return;
        }
        if (m_switchedOff) {
            screenOn();
        }
        finishScreen();
    }

    void screenOn() {
        m_link->send(screenControlCommand(ScreenControl::On));
        m_link->flush(kScreenOnFlushMs);
        m_switchedOff = false;
    }

    void emitFinished() {
        if (m_holdsGate) {
            m_link->transferGate().release();
            m_holdsGate = false;
        }
        m_result.seconds = m_clock.isValid() ? m_clock.nsecsElapsed() / 1e9 : 0;
        emit m_owner.screenFinished(m_result);
    }

    void finishScreen() {
        emitFinished();
        // The next screen of this link starts from the event loop, so a long
        // run of screens does not nest calls.
        m_phase = Phase::Between;
        QTimer::singleShot(0, this, [this] { next(); });
    }

    ScreensSender& m_owner;
    std::unique_ptr<CardLink> m_own;
    CardLink* m_link = nullptr;
    bool m_holdsGate = false;
    QTimer m_timer;
    std::unique_ptr<TransferWorker> m_worker;
    Phase m_phase = Phase::Idle;
    ScreenJob m_job;
    ScreenResult m_result;
    QElapsedTimer m_clock;
    bool m_switchedOff = false;
    bool m_blocksStarted = false;
    QList<std::pair<int, int>> m_runs;
    QList<int> m_blockProgram;
    QList<int> m_blockNumber;
    QStringList m_blockHash;
};

ScreensSender::ScreensSender(Store& store, PortNames names, QObject* parent)
    : QObject(parent), m_store(store), m_names(std::move(names)) {
    qRegisterMetaType<lumivex::ScreenResult>();
    connect(this, &ScreensSender::screenFinished, this, [this](const ScreenResult& r) { m_allOk = m_allOk && r.ok(); });
}

ScreensSender::~ScreensSender() { stop(); }

QString ScreensSender::linkKey(const QString& port) const {
    if (port.isEmpty()) {
        return QString();
    }
    const std::optional<Endpoint> e = m_names.resolve(port);
    return e ? e->text() : port;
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
            m_lanes.push_back(std::make_unique<Lane>(*this, key.isEmpty() ? m_programLink : nullptr));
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
        emit finished(m_allOk);
    }
}

}  // namespace lumivex
