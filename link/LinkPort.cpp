/*
 * Wraps the Transport made for an endpoint and keeps every use of it on the port's own thread.
 * Writes from other threads are queued there as meta-calls, and flush delivers them before it
 * waits. Incoming data is read in chunks of up to 8192 bytes and re-emitted as bytesArrived. The
 * atomic open flag mirrors the transport's state for other threads and falls on close or when the
 * transport reports it lost.
 */
#include "link/LinkPort.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace lumivex {

namespace {
constexpr qint64 kReadChunk = 8192;
}

LinkPort::LinkPort(QObject* parent) : QObject(parent) {}

LinkPort::~LinkPort() { close(); }

bool LinkPort::open(const Endpoint& endpoint, int32_t baud, EndpointRefusal* error) {
    close();
    // Assigning the new transport frees the previous one, which close has just shut.
    m_transport = createTransport(endpoint);
    connect(m_transport.get(), &Transport::dataArrived, this, &LinkPort::readAvailable);
    connect(m_transport.get(), &Transport::lost, this, [this](const QString& reason) {
        m_open.store(false);
        emit lost(reason);
    });
    const bool ok = m_transport->open(baud, error);
    // The flag is stored after a failed open as well, so it then reads false.
    m_open.store(ok);
    return ok;
}

void LinkPort::close() {
    m_open.store(false);
    if (m_transport && m_transport->isOpen()) {
        m_transport->close();
    }
}

bool LinkPort::isOpen() const { return m_transport && m_transport->isOpen(); }

bool LinkPort::isNetwork() const { return m_transport && m_transport->isNetwork(); }

std::optional<Endpoint> LinkPort::endpoint() const {
    if (!m_transport) {
        return std::nullopt;
    }
    return m_transport->endpoint();
}

bool LinkPort::setRate(int32_t baud) { return isOpen() && m_transport->setRate(baud); }

void LinkPort::write(QByteArray bytes) {
    if (QThread::currentThread() == thread()) {
        writeNow(bytes);
        return;
    }
    // The transport belongs to the UI thread: queue the write there and return.
    QMetaObject::invokeMethod(
        this, [this, bytes = std::move(bytes)] { writeNow(bytes); }, Qt::QueuedConnection);
}

void LinkPort::writeNow(const QByteArray& bytes) {
    if (isOpen()) {
        m_transport->write(bytes);
        // Both signals fire only when the port is open; bytes written to a closed port produce
        // neither.
        emit written(bytes.size());
        emit wrote(bytes);
    }
}

bool LinkPort::flush(int msecs) {
    // Writes handed over by workers are still in the event queue.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (!isOpen()) {
        return false;
    }
    // This loops because one wait can complete only part of the buffer. Any wait that times out
    // makes flush return false.
    while (m_transport->bytesToWrite() > 0) {
        if (!m_transport->waitForBytesWritten(msecs)) {
            return false;
        }
    }
    return true;
}

bool LinkPort::waitForBytes(int msecs) {
    if (!isOpen()) {
        return false;
    }
    // Bytes already buffered are handed on by the read that follows.
    const bool arrived = m_transport->bytesAvailable() > 0 || m_transport->waitForReadyRead(msecs);
    readAvailable();
    return arrived;
}

void LinkPort::readAvailable() {
    while (isOpen() && m_transport->bytesAvailable() > 0) {
        const QByteArray chunk = m_transport->read(kReadChunk);
        // An empty read ends the loop, so a transport that reports bytes but yields none cannot
        // keep it spinning.
        if (chunk.isEmpty()) {
            break;
        }
        emit bytesArrived(chunk);
    }
}

}  // namespace lumivex
