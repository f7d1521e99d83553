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

void LinkCounters::ReportTransferFailed(const TransferFailure& why) {
    {
        std::lock_guard lock(m_failureMutex);
        m_failure = why;
    }
    m_loseCount.fetch_add(1);
    m_statusCodePending.store(2);
}

TransferFailure LinkCounters::lastFailure() const {
    std::lock_guard lock(m_failureMutex);
    return m_failure;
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
        const TransferFailure why = lastFailure();
        if (!why.failed()) {
            emit resultTextChanged(m_sendFailText);
        } else if (m_sendFailText.isEmpty()) {
            emit resultTextChanged(why.text(m_language));
        } else {
            emit resultTextChanged(m_sendFailText + QStringLiteral(": ") + why.text(m_language));
        }
    }
    emit loseTextChanged(QStringLiteral("lose: ") + QString::number(m_loseCount.load()));
    emit okTextChanged(QStringLiteral("ok: ") + QString::number(m_okCount.load()));
}

}  // namespace lumivex
