/*
 * Sends a compiled program stream to the card one block at a time. A worker thread writes each
 * block's frame and waits for an acknowledgement carrying that block's program number. It stops at
 * the first block that gets none and records a TransferFailure for it. ProgramSender runs on the
 * UI thread and holds the link's transfer gate from request until the worker finishes or halt
 * stops it. For a send-all it first sends screen-off and waits out a single-shot pause, then
 * compiles and starts the worker; the worker's atomics and its screen-on answer count are read
 * back once it has ended.
 */
#include "link/Transfer.h"

#include "link/Protocol.h"
#include "link/CardLink.h"

#include <QTimer>

#include <utility>

namespace lumivex {

// ------------------------------------------------------------ TransferWorker

TransferWorker::TransferWorker(CardLink& link, QByteArray stream, SendMode mode, qint64 programId, QObject* parent)
    : QThread(parent), m_link(link), m_stream(std::move(stream)), m_mode(mode), m_programId(programId),
      m_wait(link) {
    m_count = transferBlockCount(m_stream.size());
    // Taken when the transfer is asked for: a port that was not open then
    // did not close on the way.
    m_portWasOpen = link.isOpenFromAnyThread();
}

TransferWorker::~TransferWorker() {
    requestStop();
    wait();
}

void TransferWorker::requestStop() { m_wait.requestStop(); }

AnswerWait::Outcome TransferWorker::awaitAck(int programNumber) {
    // Compared as 16-bit values: an answer with a high byte never matches.
    return m_wait.wait([&] { return m_link.events().ackNumber.load() == uint16_t(programNumber); }, m_ackTimeout);
}

void TransferWorker::run() {
    bool ok = true;
    int i = 0;
    for (; i < m_count && !m_wait.stopRequested(); ++i) {
        const QByteArrayView block = transferBlock(m_stream, i);
        const int number = blockProgramNumber(block);
        // Cleared before the write, so the acknowledgement of the previous block, still stored,
        // cannot satisfy this block's wait.
        m_link.events().ackNumber.store(0xFFFF);
        // Only the frame goes on the wire, never the slot's zero padding.
        m_link.writeRaw(blockFrame(block));
        const AnswerWait::Outcome outcome = awaitAck(number);
        // Failing on the third of ten blocks gives block 3 of 10, with the wait that ran out.
        if (outcome != AnswerWait::Outcome::Answered) {
            TransferFailure why;
            why.block = i + 1;
            why.blocks = m_count;
            why.programNumber = number;
            why.waitedMs = int(m_ackTimeout.count());
            why.kind = m_wait.failureKind(outcome, TransferFailure::Kind::NoAnswer);
            if (why.kind == TransferFailure::Kind::PortClosed && !m_portWasOpen) {
                why.kind = TransferFailure::Kind::NoPort;
            }
            m_failure = why;
            m_link.reportTransferFailed(why);
            // A failed send-all that nobody stopped switches the screen back on at once. The 'K'
            // count is taken first, so the UI thread can wait for the answer that follows it.
            if (m_mode == SendMode::All && !m_wait.stopRequested()) {
                m_screenOnAnswersBefore.store(m_link.answerCount('K'));
                m_link.send(screenControlCommand(ScreenControl::On));  // at once
                m_screenOnSent.store(true);
            }
            ok = false;
            break;
        }
        m_link.reportBlockOk();
        // Whole percent, rounded down: after 3 of 7 blocks, 300 / 7 gives 42.
        m_progress.store(100 * (i + 1) / m_count);
        emit blockAcknowledged(i + 1, m_count);
    }
    // The loop ended without a break but before the last block, which only a stop request does.
    if (ok && i < m_count) {
        // Stopped between two blocks: the rest never went.
        m_failure = TransferFailure{TransferFailure::Kind::Stopped, i + 1, m_count, -1, 0};
        m_link.reportTransferFailed(m_failure);
        ok = false;
    }
    // After a successful send-all the card gets m_finalPause (200 ms unless set) before the screen
    // goes on.
    if (ok && m_mode == SendMode::All && !m_wait.stopRequested()) {
        QThread::msleep(static_cast<unsigned long>(m_finalPause.count()));
        m_screenOnAnswersBefore.store(m_link.answerCount('K'));
        m_link.send(screenControlCommand(ScreenControl::On));
        m_screenOnSent.store(true);
    }
    // The stream's memory is given back before the end is reported.
    m_stream.clear();
    m_stream.squeeze();
    // The result is stored before transferEnded and before the thread finishes, so the finished
    // handler reads the final value.
    m_ok.store(ok);
    emit transferEnded(ok);
}

// ------------------------------------------------------------ ProgramSender

namespace {
// How long the card's answer to the screen-on command of a stopped
// send-all is awaited.
constexpr int kScreenOnAnswerMs = 2000;
}  // namespace

ProgramSender::ProgramSender(CardLink& link, QObject* parent) : QObject(parent), m_link(link) {
    // Registered so that SendMode can travel as a signal argument over queued connections.
    qRegisterMetaType<lumivex::SendMode>();
    m_prepare.setSingleShot(true);
    // The card needs a moment with the screen off before the first block;
    // the window stays responsive meanwhile.
    connect(&m_prepare, &QTimer::timeout, this, [this] {
        QByteArray stream;
        // Taking the pending ids and compiler empties them, so a later halt finds nothing left
        // over. All programs are compiled into one stream, in the order given.
        const QList<qint64> ids = std::exchange(m_pendingIds, {});
        const Compiler compile = std::exchange(m_pendingCompile, {});
        for (qint64 id : ids) {
            compile(stream, id, SendMode::All);
        }
        m_preparing = false;
        start(std::move(stream), SendMode::All, -1);
    });
}

ProgramSender::~ProgramSender() {
    SendMode mode;
    // The mode is thrown away and no finished signal goes out while the sender is destroyed.
    halt(&mode);
}

void ProgramSender::screenOnNow() {
    noteScreenOn(m_link.answerCount('K'));
    m_link.send(screenControlCommand(ScreenControl::On));
    awaitScreenOn(kScreenOnAnswerMs);
}

void ProgramSender::noteScreenOn(int answersBefore) {
    m_screenOnAnswersBefore = answersBefore;
    m_screenOnAnswered = false;
}

bool ProgramSender::awaitScreenOn(int msecs) {
    // Once answered, later calls return true without asking the link again; until then each call
    // waits again against the noted 'K' count.
    if (!m_screenOnAnswered) {
        m_screenOnAnswered = m_link.awaitAnswer('K', m_screenOnAnswersBefore, msecs);
    }
    return m_screenOnAnswered;
}

bool ProgramSender::halt(SendMode* mode) {
    if (m_thread) {
        TransferWorker* thread = std::exchange(m_thread, nullptr);
        // Disconnecting first keeps the finished handler from start() from also running, which
        // would release the gate twice and delete the worker a second time.
        disconnect(thread, nullptr, this, nullptr);
        thread->requestStop();
        thread->wait();
        *mode = thread->mode();
        m_failure = thread->failure();
        // A send-all whose worker had not sent screen-on gets one now. A screen-on the worker
        // already sent is awaited. Anything else only lets the link flush.
        if (thread->mode() == SendMode::All && !thread->screenOnSent()) {
            screenOnNow();
        } else if (thread->screenOnSent()) {
            // The worker's own screen-on, queued already, leaves and is answered now.
            noteScreenOn(thread->screenOnAnswersBefore());
            awaitScreenOn(kScreenOnAnswerMs);
        } else {
            m_link.flush(kScreenOnAnswerMs);
        }
        // The worker has ended after wait(), so it is deleted directly.
        delete thread;
        m_link.transferGate().release();
        return true;
    }
    if (m_preparing) {
        // Stopped during the screen-off pause: nothing was sent but the
        // screen is dark.
        m_prepare.stop();
        m_pendingIds.clear();
        m_pendingCompile = {};
        m_preparing = false;
        *mode = SendMode::All;
        // Nothing was sent yet, so the failure reads block 1 of 0 blocks.
        m_failure = TransferFailure{TransferFailure::Kind::Stopped, 1, 0, -1, 0};
        screenOnNow();
        m_link.transferGate().release();
        return true;
    }
    return false;
}

void ProgramSender::stop() {
    SendMode mode = SendMode::One;
    if (halt(&mode)) {
        emit finished(false, mode);
    }
}

// 0 while no worker runs, including the screen-off pause of a send-all.
int ProgramSender::progressValue() const { return m_thread ? m_thread->progressValue() : 0; }

bool ProgramSender::sendOne(qint64 itemId, const Compiler& compile) {
    if (!m_link.transferGate().tryAcquire()) {
        emit refused();
        return false;
    }
    QByteArray stream;
    // Compiles on the calling thread, after the gate was taken.
    compile(stream, itemId, SendMode::One);
    return start(std::move(stream), SendMode::One, itemId);
}

bool ProgramSender::sendStream(QByteArray stream, SendMode mode, qint64 programId) {
    if (!m_link.transferGate().tryAcquire()) {
        emit refused();
        return false;
    }
    // Unlike sendAll, no pause follows the screen-off: the worker starts at once.
    if (mode == SendMode::All) {
        m_link.clearCounters();
        m_link.send(screenControlCommand(ScreenControl::Off));
    }
    return start(std::move(stream), mode, programId);
}

bool ProgramSender::sendAll(const QList<qint64>& itemIds, const Compiler& compile) {
    // Returns true as soon as screen-off is sent; the timer compiles and starts the worker later.
    if (!m_link.transferGate().tryAcquire()) {
        emit refused();
        return false;
    }
    m_preparing = true;
    m_failure = {};
    m_link.clearCounters();
    m_link.send(screenControlCommand(ScreenControl::Off));
    m_pendingIds = itemIds;
    m_pendingCompile = compile;
    m_prepare.start(m_screenOffPause);
    return true;
}

bool ProgramSender::start(QByteArray stream, SendMode mode, qint64 programId) {
    m_failure = {};
    // No screen-on is pending until a worker's is noted, so awaitScreenOn returns true at once.
    m_screenOnAnswered = true;
    auto* thread = new TransferWorker(m_link, std::move(stream), mode, programId, this);
    thread->setAckTimeout(m_ackTimeout);
    m_thread = thread;
    // The worker emits from its own thread; queued delivery brings progressChanged to this
    // object's thread.
    connect(thread, &TransferWorker::blockAcknowledged, this, &ProgramSender::progressChanged,
            Qt::QueuedConnection);
    // Runs on this object's thread. The worker is deleted later because this runs inside its own
    // signal. The gate is released before finished, so a listener can start the next transfer.
    connect(thread, &QThread::finished, this, [this, thread] {
        const bool ok = thread->succeeded();
        const SendMode mode = thread->mode();
        m_failure = thread->failure();
        if (thread->screenOnSent()) {
            noteScreenOn(thread->screenOnAnswersBefore());
        }
        m_thread = nullptr;
        thread->deleteLater();
        m_link.transferGate().release();
        emit finished(ok, mode);
    });
    emit started(mode, thread->blockCount());
    thread->start();
    return true;
}

}  // namespace lumivex
