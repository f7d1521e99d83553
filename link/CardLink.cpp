#include "link/CardLink.h"

namespace lumivex {

CardLink::CardLink(QObject* parent) : QObject(parent), m_sender(m_port) {
    connect(&m_port, &LinkPort::bytesArrived, this, [this](const QByteArray& bytes) { receiveBytes(bytes); });
    connect(&m_port, &LinkPort::written, this, &CardLink::written);
    connect(&m_port, &LinkPort::wrote, &m_receive, &ReceivePath::noteWritten);
    connect(&m_port, &LinkPort::lost, this, &CardLink::connectionLost);
    connect(&m_sender, &CommandSender::monitorLine, this, &CardLink::monitorLine, Qt::DirectConnection);
    connect(&m_receive, &ReceivePath::echoChanged, this, &CardLink::echoChanged);
    connect(&events(), &LinkEvents::ackText, this, &CardLink::resultTextChanged);
    connect(&m_counters, &LinkCounters::resultTextChanged, this, &CardLink::resultTextChanged);
    connect(&m_counters, &LinkCounters::okTextChanged, this, &CardLink::okTextChanged);
    connect(&m_counters, &LinkCounters::loseTextChanged, this, &CardLink::loseTextChanged);
}

CardLink::~CardLink() { m_port.close(); }

QString CardLink::linkCaption(int com, qint32 baud) { return QStringLiteral("COM%1, %2").arg(com).arg(baud); }

QString CardLink::endpointText() const {
    const std::optional<Endpoint> e = m_port.endpoint();
    return e ? e->text() : QString();
}

bool CardLink::openResolved(const Endpoint& endpoint, int com, qint32 baud, QString* error) {
    m_com = com;
    m_baud = baud;
    return m_port.open(endpoint, baud, error);
}

bool CardLink::open(int com, qint32 baud, QString* error) {
    QString why;
    const std::optional<Endpoint> endpoint = m_names.endpointFor(com, &why);
    if (!endpoint) {
        close();
        if (error) {
            *error = why;
        }
        return false;
    }
    if (!openResolved(*endpoint, com, baud, error)) {
        return false;
    }
    emit linkCaptionChanged(linkCaption(com, baud));
    return true;
}

bool CardLink::openEndpoint(const QString& text, qint32 baud, QString* error) {
    const std::optional<Endpoint> endpoint = parseEndpoint(text, error);
    if (!endpoint) {
        close();
        return false;
    }
    return open(*endpoint, baud, error);
}

bool CardLink::open(const Endpoint& endpoint, qint32 baud, QString* error) {
    const std::optional<Endpoint> resolved = m_names.resolve(endpoint, error);
    if (!resolved) {
        close();
        return false;
    }
    return openResolved(*resolved, endpoint.isCom() ? endpoint.com : m_names.comFor(*resolved), baud, error);
}

void CardLink::close() { m_port.close(); }

void CardLink::setRate(qint32 baud) {
    m_baud = baud;
    m_port.setRate(baud);
}

}  // namespace lumivex
