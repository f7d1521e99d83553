#include "link/PortDetector.h"

#include "link/PortNames.h"
#include "link/Protocol.h"
#include "link/CardLink.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace lumivex {

namespace {
std::atomic<bool> g_detecting{false};
}

bool PortDetector::running() { return g_detecting.load(); }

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
    bool expected = false;
    if (!g_detecting.compare_exchange_strong(expected, true)) {
        return;
    }
    for (const QString& name : std::as_const(m_ports)) {
        const int com = portNumberFromName(name);
        for (char rate : kDetectRates) {
            if (m_stop.load()) {
                g_detecting.store(false);
                return;
            }
            const int baud = baudForRateValue(rate);
            m_attempts.fetch_add(1);
            if (!openOnLinkThread(com, baud)) {
                continue;
            }
            m_link.events().paramsRead.store(false);
            const uint8_t probe = 0xFF;
            m_link.SendCommand(&probe, 1, 'g');
            for (int i = 0; i < m_polls; ++i) {
                QThread::msleep(1);
                if (m_link.events().paramsRead.load()) {
                    g_detecting.store(false);
                    emit found(name, com, baud);
                    return;
                }
            }
        }
    }
    g_detecting.store(false);
    emit notFound();
}

}  // namespace lumivex
