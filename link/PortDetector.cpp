#include "link/PortDetector.h"

#include "link/PortNames.h"
#include "link/Protocol.h"
#include "link/CardLink.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace lumivex {

PortDetector::PortDetector(CardLink& link, QStringList ports, QObject* parent)
    : QThread(parent), m_link(link), m_ports(std::move(ports)) {}

PortDetector::~PortDetector() {
    // The worker may be waiting for the UI thread to open a port; keep
    // serving those calls while it winds down.
    m_stop.store(true);
    while (!wait(10)) {
        QCoreApplication::sendPostedEvents(&m_link, QEvent::MetaCall);
    }
}

bool PortDetector::openOnLinkThread(int com, int baud) {
    // The port belongs to the UI thread; open it there and wait for the result.
    bool ok = false;
    QMetaObject::invokeMethod(
        &m_link, [&] { ok = m_link.open(com, baud); }, Qt::BlockingQueuedConnection);
    return ok;
}

void PortDetector::run() {
    TransferGate::Hold hold(m_link.detectionGate());
    if (!hold.acquired()) {
        return;
    }
    for (const QString& name : std::as_const(m_ports)) {
        const int com = portNumberFromName(name);
        for (const LinkRate& rate : offeredRates()) {
            if (m_stop.load()) {
                return;
            }
            m_attempts.fetch_add(1);
            if (!openOnLinkThread(com, rate.baud)) {
                continue;
            }
            m_link.events().paramsRead.store(false);
            m_link.send(readScreenParametersCommand());
            for (int i = 0; i < m_polls; ++i) {
                QThread::msleep(1);
                if (m_link.events().paramsRead.load()) {
                    emit found(name, com, rate.baud);
                    return;
                }
            }
        }
    }
    emit notFound();
}

}  // namespace lumivex
