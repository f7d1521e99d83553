#pragma once

// The transfer counters. Program transfers report each acknowledged block
// and each failed transfer from their worker threads; the 100 ms timer
// `sendstatt` on the UI thread reports them as a `TransferStatus`, which the
// front ends word for the result and counter panes.

#include "link/TransferFailure.h"

#include <QMetaType>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <mutex>

namespace lumivex {

// What one tick of the counters reports.
struct TransferStatus {
    // What happened since the previous tick: nothing, a block was
    // acknowledged, or a transfer failed (`failure` says why; a failure
    // without a reason is shown by its general text alone).
    enum class Latest { Nothing, BlockAcknowledged, TransferFailed };
    Latest latest = Latest::Nothing;
    TransferFailure failure{};
    int acknowledgedBlocks = 0;
    int failedTransfers = 0;
};

class LinkCounters : public QObject {
    Q_OBJECT
public:
    // Create on the UI thread: the timer runs there.
    explicit LinkCounters(QObject* parent = nullptr);

    // Any thread. A failed transfer says why.
    void reportBlockOk();
    void reportTransferFailed(const TransferFailure& why = {});
    TransferFailure lastFailure() const;
    int okCount() const { return m_okCount.load(); }
    int loseCount() const { return m_loseCount.load(); }
    int statusCodePending() const { return m_statusCodePending.load(); }

    // UI thread: empties the three panes and sets the counters to 0.
    void clearCounters();
    QTimer& sendstatt() { return m_sendstatt; }
    // One tick of the timer.
    void refreshStatus();

signals:
    // Each tick: the counters and what happened since the last tick.
    void statusReported(const lumivex::TransferStatus& status);
    // The counters were set to 0: the panes are emptied.
    void countersCleared();

private:
    std::atomic<int> m_okCount{0};
    std::atomic<int> m_loseCount{0};
    std::atomic<int> m_statusCodePending{0};
    mutable std::mutex m_failureMutex;
    TransferFailure m_failure;
    QTimer m_sendstatt;
};

}  // namespace lumivex

Q_DECLARE_METATYPE(lumivex::TransferStatus)
