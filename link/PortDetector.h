#pragma once

// Port detection: tries every installed port at every offered rate, from
// the fastest down, until a card answers the screen-parameter read. One
// detection runs on a link at a time (the link's detection gate).

#include <QStringList>
#include <QThread>

#include <atomic>

namespace lumivex {

class CardLink;

class PortDetector : public QThread {
    Q_OBJECT
public:
    // `ports` are port names as the operator knows them ("COM3", "COM3 (ttyUSB0)").
    PortDetector(CardLink& link, QStringList ports, QObject* parent = nullptr);
    ~PortDetector() override;

    // Answer wait per attempt: polls of 1 ms.
    void setPolls(int polls) { m_polls = polls; }
    int attempts() const { return m_attempts.load(); }

signals:
    // port name, COM number and rate of the card found.
    void found(const QString& portName, int com, int baud);
    void notFound();

protected:
    void run() override;

private:
    bool openOnLinkThread(int com, int baud);

    CardLink& m_link;
    QStringList m_ports;
    int m_polls = 200;
    std::atomic<int> m_attempts{0};
    std::atomic<bool> m_stop{false};
};

}  // namespace lumivex
