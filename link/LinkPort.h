#pragma once

// The open transport of a link. It lives on the UI thread: opening, closing,
// reading and the actual writes happen there. Any thread may write; bytes
// written on another thread are handed to the UI thread and the call returns
// at once.

#include "link/Transport.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <memory>

namespace lumivex {

class LinkPort : public QObject {
    Q_OBJECT
public:
    explicit LinkPort(QObject* parent = nullptr);
    ~LinkPort() override;

    // Closes what is open, then opens `endpoint` at `baud`.
    bool open(const Endpoint& endpoint, int32_t baud, EndpointRefusal* error);
    void close();
    bool isOpen() const;
    // The same, for other threads (a transfer worker asking why no answer came).
    bool isOpenFromAnyThread() const { return m_open.load(); }
    bool isNetwork() const;
    // The open (or last opened) endpoint; none before the first open.
    std::optional<Endpoint> endpoint() const;
    // A serial port takes the rate at once; on TCP it changes nothing.
    bool setRate(int32_t baud);

    // Any thread. A closed port loses the bytes, as a missing cable would.
    void write(QByteArray bytes);
    // Waits (UI thread) until queued writes have left.
    bool flush(int msecs);
    // Waits (UI thread) up to msecs for bytes to arrive and hands them on
    // (bytesArrived) before it returns; false when none came or the port closed.
    bool waitForBytes(int msecs);

signals:
    void bytesArrived(const QByteArray& bytes);
    // Bytes just handed to the transport (UI thread).
    void written(qint64 count);
    void wrote(const QByteArray& bytes);
    // The connection broke while open; the port is closed.
    void lost(const QString& reason);

private:
    void writeNow(const QByteArray& bytes);
    void readAvailable();

    std::unique_ptr<Transport> m_transport;
    std::atomic<bool> m_open{false};
};

}  // namespace lumivex
