#include "link/LinkCounters.h"

namespace lumivex {

LinkCounters::LinkCounters(QObject* parent) : QObject(parent) {
    m_sendstatt.setObjectName(QStringLiteral("sendstatt"));
    m_sendstatt.setInterval(100);
    connect(&m_sendstatt, &QTimer::timeout, this, &LinkCounters::refreshStatus);
    m_sendstatt.start();
}

void LinkCounters::ReportBlockOk() {
    m_okCount.fetch_add(1);
    m_statusCodePending.store(1);
}

void LinkCounters::ReportTransferFailed() {
    m_loseCount.fetch_add(1);
    m_statusCodePending.store(2);
}

void LinkCounters::ClearCounters() {
    m_statusCodePending.store(0);
    m_okCount.store(0);
    m_loseCount.store(0);
    emit resultTextChanged(QString());
    emit okTextChanged(QString());
    emit loseTextChanged(QString());
}

void LinkCounters::refreshStatus() {
    // Taken and reset in one step, so an outcome reported between reading and
    // resetting is shown at the next tick instead of being lost.
    const int pending = m_statusCodePending.exchange(0);
    if (pending == 1) {
        emit resultTextChanged(m_sendOkText);
    } else if (pending == 2) {
        emit resultTextChanged(m_sendFailText);
    }
    emit loseTextChanged(QStringLiteral("lose: ") + QString::number(m_loseCount.load()));
    emit okTextChanged(QStringLiteral("ok: ") + QString::number(m_okCount.load()));
}

}  // namespace lumivex
