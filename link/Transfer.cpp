#include "link/Transfer.h"

#include "link/Protocol.h"
#include "link/CardLink.h"

#include <QTimer>

#include <condition_variable>
#include <mutex>

namespace lumivex {

QString transferBusyText(bool english) {
    return english ? QStringLiteral("Busy: wait for the transfer to end") : QStringLiteral("正在发送,请稍候");
}

// ------------------------------------------------------------ TransferWorker

struct TransferWorker::Waker {
    std::mutex mutex;
    std::condition_variable cv;
};

TransferWorker::TransferWorker(CardLink& link, QByteArray stream, SendMode mode, qint64 programId, QObject* parent)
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
    // A broken connection (pulled adapter, closed or reset TCP peer) ends
    // the wait at once instead of after the answer's time.
    connect(&m_link, &CardLink::connectionLost, this,
            [this](const QString&) {
                std::lock_guard lock(m_waker->mutex);
                m_linkLost.store(true);
                m_waker->cv.notify_all();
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
        return m_stop.load() || m_linkLost.load() || m_link.events().ackNumber.load() == uint16_t(programNumber);
    });
    return answered && !m_stop.load() && !m_linkLost.load();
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
            if (m_mode == SendMode::All) {
                m_link.send(screenControlCommand(ScreenControl::On));  // at once
            }
            ok = false;
            break;
        }
        m_link.ReportBlockOk();
        m_progress.store(100 * (i + 1) / m_count);
        emit blockAcknowledged(i + 1, m_count);
    }
    if (ok && m_mode == SendMode::All) {
        QThread::msleep(static_cast<unsigned long>(m_finalPause.count()));
        m_link.send(screenControlCommand(ScreenControl::On));
    }
    m_stream.clear();
    m_stream.squeeze();
    m_ok.store(ok);
    emit transferEnded(ok);
}

// ------------------------------------------------------------ ProgramSender

ProgramSender::ProgramSender(CardLink& link, QObject* parent) : QObject(parent), m_link(link) {
    qRegisterMetaType<lumivex::SendMode>();
}

ProgramSender::~ProgramSender() {
    if (m_thread) {
        disconnect(m_thread, nullptr, this, nullptr);
        m_thread->requestStop();
        m_thread->wait();
        m_link.transferGate().release();
    } else if (m_preparing) {
        // Gone during the screen-off pause: nothing was started.
        m_link.transferGate().release();
    }
}

int ProgramSender::progressValue() const { return m_thread ? m_thread->progressValue() : 0; }

bool ProgramSender::sendOne(qint64 itemId, const Compiler& compile) {
    if (!m_link.transferGate().tryAcquire()) {
        emit refused();
        return false;
    }
    QByteArray stream;
    compile(stream, itemId, SendMode::One);
    return start(std::move(stream), SendMode::One, itemId);
}

bool ProgramSender::sendStream(QByteArray stream, SendMode mode, qint64 programId) {
    if (!m_link.transferGate().tryAcquire()) {
        emit refused();
        return false;
    }
    if (mode == SendMode::All) {
        m_link.ClearCounters();
        m_link.send(screenControlCommand(ScreenControl::Off));
    }
    return start(std::move(stream), mode, programId);
}

bool ProgramSender::sendAll(const QList<qint64>& itemIds, const Compiler& compile) {
    if (!m_link.transferGate().tryAcquire()) {
        emit refused();
        return false;
    }
    m_preparing = true;
    m_link.ClearCounters();
    m_link.send(screenControlCommand(ScreenControl::Off));
    // The card needs a moment with the screen off before the first block;
    // the window stays responsive meanwhile.
    QTimer::singleShot(m_screenOffPause, this, [this, itemIds, compile] {
        QByteArray stream;
        for (qint64 id : itemIds) {
            compile(stream, id, SendMode::All);
        }
        m_preparing = false;
        start(std::move(stream), SendMode::All, -1);
    });
    return true;
}

bool ProgramSender::start(QByteArray stream, SendMode mode, qint64 programId) {
    auto* thread = new TransferWorker(m_link, std::move(stream), mode, programId, this);
    thread->setAckTimeout(m_ackTimeout);
    m_thread = thread;
    connect(thread, &TransferWorker::blockAcknowledged, this, &ProgramSender::progressChanged,
            Qt::QueuedConnection);
    connect(thread, &QThread::finished, this, [this, thread] {
        const bool ok = thread->succeeded();
        const SendMode mode = thread->mode();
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
