#include "link/Transfer.h"

#include "link/Protocol.h"
#include "link/CardLink.h"

#include <QTimer>

#include <condition_variable>
#include <mutex>

namespace lumivex {

namespace {
std::atomic<bool> g_transferBusy{false};
}

bool TransferGate::tryAcquire() {
    bool expected = false;
    return g_transferBusy.compare_exchange_strong(expected, true);
}

void TransferGate::release() { g_transferBusy.store(false); }

bool TransferGate::busy() { return g_transferBusy.load(); }

QString transferBusyText(bool english) {
    return english ? QStringLiteral("Busy: wait for the transfer to end") : QStringLiteral("正在发送,请稍候");
}

// ------------------------------------------------------------ TransferWorker

struct TransferWorker::Waker {
    std::mutex mutex;
    std::condition_variable cv;
};

TransferWorker::TransferWorker(CardLink& link, QByteArray stream, int mode, qint64 programId, QObject* parent)
    : QThread(parent), m_link(link), m_stream(std::move(stream)), m_mode(mode), m_programId(programId),
      m_waker(new Waker) {
    m_count = transferBlockCount(m_stream.size());
    // The dispatcher runs on the UI thread; this connection wakes the worker
    // there and then, so the next block follows the answer at once.
    connect(&m_link.events(), &LinkEvents::ackNumberSet, this,
            [w = m_waker](quint16) {
                std::lock_guard lock(w->mutex);
                w->cv.notify_all();
            },
            Qt::DirectConnection);
}

TransferWorker::~TransferWorker() {
    requestStop();
    wait();
    delete m_waker;
}

void TransferWorker::requestStop() {
    std::lock_guard lock(m_waker->mutex);
    m_stop.store(true);
    m_waker->cv.notify_all();
}

bool TransferWorker::awaitAck(int programNumber) {
    const auto deadline = std::chrono::steady_clock::now() + m_ackTimeout;
    std::unique_lock lock(m_waker->mutex);
    // Compared as 16-bit values: an answer with a high byte never matches.
    const bool answered = m_waker->cv.wait_until(lock, deadline, [&] {
        return m_stop.load() || m_link.events().ackNumber.load() == uint16_t(programNumber);
    });
    return answered && !m_stop.load();
}

void TransferWorker::run() {
    bool ok = true;
    for (int i = 0; i < m_count && !m_stop.load(); ++i) {
        const QByteArrayView block = transferBlock(m_stream, i);
        m_link.events().ackNumber.store(0xFFFF);
        // Only the frame goes on the wire, never the slot's zero padding.
        m_link.WriteRaw(blockFrame(block));
        if (!awaitAck(blockProgramNumber(block))) {
            m_link.ReportTransferFailed();
            if (m_mode == kTransferAll) {
                m_link.SendCommand(QByteArrayView("1", 1), 'K');  // screen on at once
            }
            ok = false;
            break;
        }
        m_link.ReportBlockOk();
        m_progress.store(100 * (i + 1) / m_count);
        emit blockAcknowledged(i + 1, m_count);
    }
    if (ok && m_mode == kTransferAll) {
        QThread::msleep(static_cast<unsigned long>(m_finalPause.count()));
        m_link.SendCommand(QByteArrayView("1", 1), 'K');
    }
    m_stream.clear();
    m_stream.squeeze();
    m_ok.store(ok);
    emit transferEnded(ok);
}

// ------------------------------------------------------------ ProgramSender

ProgramSender::ProgramSender(CardLink& link, QObject* parent) : QObject(parent), m_link(link) {}

ProgramSender::~ProgramSender() {
    if (m_thread) {
        disconnect(m_thread, nullptr, this, nullptr);
        m_thread->requestStop();
        m_thread->wait();
        TransferGate::release();
    }
}

int ProgramSender::progressValue() const { return m_thread ? m_thread->progressValue() : 0; }

bool ProgramSender::sendOne(qint64 itemId, const Compiler& compile) {
    if (!TransferGate::tryAcquire()) {
        emit refused();
        return false;
    }
    QByteArray stream;
    compile(stream, itemId, 0);
    return start(std::move(stream), kTransferOne, itemId);
}

bool ProgramSender::sendStream(QByteArray stream, int mode, qint64 programId) {
    if (!TransferGate::tryAcquire()) {
        emit refused();
        return false;
    }
    if (mode == kTransferAll) {
        m_link.ClearCounters();
        m_link.SendCommand(QByteArrayView("2", 1), 'K');
    }
    return start(std::move(stream), mode, programId);
}

bool ProgramSender::sendAll(const QList<qint64>& itemIds, const Compiler& compile) {
    if (!TransferGate::tryAcquire()) {
        emit refused();
        return false;
    }
    m_preparing = true;
    m_link.ClearCounters();
    m_link.SendCommand(QByteArrayView("2", 1), 'K');  // screen off
    // The card needs a moment with the screen off before the first block;
    // the window stays responsive meanwhile.
    QTimer::singleShot(m_screenOffPause, this, [this, itemIds, compile] {
        QByteArray stream;
        for (qint64 id : itemIds) {
            compile(stream, id, 2);
        }
        m_preparing = false;
        start(std::move(stream), kTransferAll, -1);
    });
    return true;
}

bool ProgramSender::start(QByteArray stream, int mode, qint64 programId) {
    auto* thread = new TransferWorker(m_link, std::move(stream), mode, programId, this);
    thread->setAckTimeout(m_ackTimeout);
    m_thread = thread;
    connect(thread, &TransferWorker::blockAcknowledged, this, &ProgramSender::progressChanged,
            Qt::QueuedConnection);
    connect(thread, &QThread::finished, this, [this, thread] {
        const bool ok = thread->succeeded();
        const int mode = thread->mode();
        m_thread = nullptr;
        thread->deleteLater();
        TransferGate::release();
        emit finished(ok, mode);
    });
    emit started(mode, thread->blockCount());
    thread->start();
    return true;
}

}  // namespace lumivex
