/*
 * Wraps a non-blocking descriptor as an unbuffered, sequential QIODevice. A read notifier turns
 * readiness into readyRead, and readData reads straight from the descriptor. writeData appends to
 * m_pending and writes at once; whatever the descriptor refuses stays in m_pending with the write
 * notifier enabled, until flushPending drains it.
 */
#include "sim/FdDevice.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace lumivex::sim {

FdDevice::FdDevice(int fd, QObject* parent) : QIODevice(parent), m_fd(fd) {
    m_readNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Write, this);
    // Enabled only while m_pending holds bytes, so a descriptor that is always writable does not
    // wake the event loop for nothing.
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { emit readyRead(); });
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &FdDevice::flushPending);
    // Opened here, so the caller receives a device that is ready to use.
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

FdDevice::~FdDevice() { close(); }

void FdDevice::close() {
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    QIODevice::close();
}

qint64 FdDevice::readData(char* data, qint64 maxSize) {
#ifdef Q_OS_UNIX
    for (;;) {
        const ssize_t n = ::read(m_fd, data, size_t(maxSize));
        if (n >= 0) {
            return n;
        }
        // An interrupted read is simply tried again.
        if (errno == EINTR) {
            continue;
        }
        // Nothing there now (EAGAIN), or no one on the other side (EIO):
        // both mean no bytes yet.
        return 0;
    }
#else
    Q_UNUSED(data);
    Q_UNUSED(maxSize);
    return -1;
#endif
}

qint64 FdDevice::writeData(const char* data, qint64 size) {
    // Every byte is reported as written, even those still waiting in m_pending; bytesToWrite gives
    // how many remain.
    m_pending.append(data, size);
    flushPending();
    return size;
}

void FdDevice::flushPending() {
#ifdef Q_OS_UNIX
    while (!m_pending.isEmpty()) {
        const ssize_t n = ::write(m_fd, m_pending.constData(), size_t(m_pending.size()));
        if (n > 0) {
            m_pending.remove(0, n);
            emit bytesWritten(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        break;  // full for now: wait until the descriptor can take more
    }
#endif
    // Turns the write notifier on exactly while bytes remain, so the next writable event resumes
    // the flush.
    m_writeNotifier->setEnabled(!m_pending.isEmpty());
}

}  // namespace lumivex::sim
