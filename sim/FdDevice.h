#pragma once

// A byte-stream device over a non-blocking file descriptor (the master side
// of a pseudo-terminal). Reads are announced through readyRead; writes that
// the descriptor cannot take at once are kept and written when it can.

#include <QByteArray>
#include <QIODevice>

class QSocketNotifier;

namespace lumivex::sim {

class FdDevice : public QIODevice {
    Q_OBJECT
public:
    // Does not take ownership of the descriptor.
    explicit FdDevice(int fd, QObject* parent = nullptr);
    ~FdDevice() override;

    bool isSequential() const override { return true; }
    qint64 bytesToWrite() const override { return m_pending.size(); }
    void close() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void flushPending();

    int m_fd;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_pending;
};

}  // namespace lumivex::sim
