/*
 * Joins the transport, the sender, the receive path and the counters into one card link, and opens
 * and closes its port. The constructor forwards their signals and counts each answered letter
 * atomically, so any thread can read the counts. awaitAnswer combines those counts with port waits
 * to block until a given answer arrives. Every open path resolves an endpoint through the port
 * names, then records the COM number and rate in openResolved.
 */
#include "link/CardLink.h"

#include <QElapsedTimer>

namespace lumivex {

// m_sender takes m_port by reference; this works because m_port is declared, and so constructed,
// before m_sender.
CardLink::CardLink(QObject* parent) : QObject(parent), m_sender(m_port) {
    connect(&m_port, &LinkPort::bytesArrived, this, [this](const QByteArray& bytes) { receiveBytes(bytes); });
    connect(&m_port, &LinkPort::written, this, &CardLink::written);
    connect(&m_port, &LinkPort::wrote, &m_receive, &ReceivePath::noteWritten);
    connect(&m_port, &LinkPort::lost, this, &CardLink::connectionLost);
    connect(&m_sender, &CommandSender::monitorLine, this, &CardLink::monitorLine, Qt::DirectConnection);
    connect(&m_receive, &ReceivePath::echoChanged, this, &CardLink::echoChanged);
    connect(&m_counters, &LinkCounters::statusReported, this, &CardLink::transferStatusReported);
    connect(&m_counters, &LinkCounters::countersCleared, this, &CardLink::countersCleared);
    // Only letters below 128 are counted; others are dropped instead of indexing past the array.
    connect(&events(), &LinkEvents::answered, this, [this](char letter, char) {
        if (uchar(letter) < m_answerCounts.size()) {
            m_answerCounts[uchar(letter)].fetch_add(1);
        }
    });
}

int CardLink::answerCount(char letter) const {
    return uchar(letter) < m_answerCounts.size() ? m_answerCounts[uchar(letter)].load() : 0;
}

bool CardLink::awaitAnswer(char letter, int countBefore, int msecs) {
    QElapsedTimer clock;
    clock.start();
    // The timer starts before the flush, so time spent flushing counts against msecs.
    m_port.flush(msecs);
    while (answerCount(letter) <= countBefore) {
        const qint64 left = msecs - clock.elapsed();
        if (left <= 0 || !m_port.isOpen()) {
            return false;
        }
        // Waits for at most the time left; the loop then checks the count again, so it returns as
        // soon as the answer counter passes countBefore.
        m_port.waitForBytes(int(left));
    }
    return true;
}

CardLink::~CardLink() { m_port.close(); }

QString CardLink::linkCaption(int com, qint32 baud) { return QStringLiteral("COM%1, %2").arg(com).arg(baud); }

QString CardLink::endpointText() const {
    const std::optional<Endpoint> e = m_port.endpoint();
    return e ? e->text() : QString();
}

bool CardLink::openResolved(const Endpoint& endpoint, int com, qint32 baud, EndpointRefusal* error) {
    // The COM number and rate are stored even when the port then fails to open.
    m_com = com;
    m_baud = baud;
    m_receive.lineOpened();
    return m_port.open(endpoint, baud, error);
}

bool CardLink::open(int com, qint32 baud, EndpointRefusal* error) {
    EndpointRefusal why;
    const std::optional<Endpoint> endpoint = m_names.endpointFor(com, &why);
    if (!endpoint) {
        // A failed lookup still closes any port that is already open, so the link never stays on
        // the previous endpoint.
        close();
        if (error) {
            *error = why;
        }
        return false;
    }
    if (!openResolved(*endpoint, com, baud, error)) {
        return false;
    }
    // Only this overload announces a new caption; the endpoint overloads open without emitting it.
    emit linkCaptionChanged(linkCaption(com, baud));
    return true;
}

bool CardLink::openEndpoint(const QString& text, qint32 baud, EndpointRefusal* error) {
    const std::optional<Endpoint> endpoint = parseEndpoint(text, error);
    if (!endpoint) {
        close();
        return false;
    }
    return open(*endpoint, baud, error);
}

bool CardLink::open(const Endpoint& endpoint, qint32 baud, EndpointRefusal* error) {
    const std::optional<Endpoint> resolved = m_names.resolve(endpoint, error);
    if (!resolved) {
        close();
        return false;
    }
    // For a device or TCP endpoint, the COM number comes from the reverse lookup in the port
    // names.
    return openResolved(*resolved, endpoint.isCom() ? endpoint.com : m_names.comFor(*resolved), baud, error);
}

void CardLink::close() { m_port.close(); }

void CardLink::setRate(qint32 baud) {
    // The rate is stored even on TCP, where the port itself does not apply it.
    m_baud = baud;
    m_port.setRate(baud);
}

}  // namespace lumivex
