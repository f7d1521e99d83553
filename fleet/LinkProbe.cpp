#include "fleet/LinkProbe.h"

#include "link/CardCommands.h"
#include "link/CardLink.h"
#include "link/PortNames.h"

namespace lumivex {

LinkProbe::LinkProbe(QObject* parent) : QObject(parent) {
    qRegisterMetaType<lumivex::ScreenParamsReadBack>();
    m_timer.setSingleShot(true);
}

LinkProbe::~LinkProbe() = default;

void LinkProbe::probe(const QString& port, int baud, const PortNames& names) {
    m_own = std::make_unique<CardLink>();
    m_own->setPortNames(names);
    QString error;
    if (!m_own->openEndpoint(port, baud, &error)) {
        m_own.reset();
        emit finished(false, error);
        return;
    }
    ask(*m_own);
}

void LinkProbe::probe(CardLink& link) {
    if (!link.isOpen()) {
        emit finished(false, QString());
        return;
    }
    ask(link);
}

void LinkProbe::ask(CardLink& link) {
    disconnect(m_answer);
    disconnect(m_lost);
    m_timer.disconnect();
    m_answer = connect(&link.events(), &LinkEvents::screenParamsRead, this, [this](const ScreenParamsReadBack& p) {
        end(true, QStringLiteral("%1 × %2, %3").arg(p.width).arg(p.height).arg(p.firmwareText().trimmed()));
    });
    m_lost = connect(&link, &CardLink::connectionLost, this, [this](const QString& reason) { end(false, reason); });
    connect(&m_timer, &QTimer::timeout, this, [this] { end(false, QString()); });
    m_timer.start(m_timeoutMs);
    link.send(readScreenParametersCommand());
}

void LinkProbe::end(bool found, const QString& detail) {
    m_timer.stop();
    disconnect(m_answer);
    disconnect(m_lost);
    // Closed from the event loop: this may run inside the link's own signal.
    if (m_own) {
        m_own.release()->deleteLater();
    }
    emit finished(found, detail);
}

}  // namespace lumivex
