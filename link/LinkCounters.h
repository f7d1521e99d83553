#pragma once

// The transfer counters and the status texts made from them. Program
// transfers report each acknowledged block and each failed transfer from
// their worker threads; the 100 ms timer `sendstatt` on the UI thread turns
// them into the result, "ok: " and "lose: " texts.

#include "link/TransferFailure.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <mutex>

namespace lumivex {

class LinkCounters : public QObject {
    Q_OBJECT
public:
    // Create on the UI thread: the timer runs there.
    explicit LinkCounters(QObject* parent = nullptr);

    // Any thread. A failed transfer says why: the result pane shows the
    // failure text followed by the reason.
    void ReportBlockOk();
    void ReportTransferFailed(const TransferFailure& why = {});
    TransferFailure lastFailure() const;
    int okCount() const { return m_okCount.load(); }
    int loseCount() const { return m_loseCount.load(); }
    int StatusCodePending() const { return m_statusCodePending.load(); }

    // UI thread: empties the three panes and sets the counters to 0.
    void ClearCounters();
    void setSendOkText(const QString& text) { m_sendOkText = text; }
    void setSendFailText(const QString& text) { m_sendFailText = text; }
    // The language of the reasons (the interface-language values).
    void setLanguage(int language) { m_language = language; }
    QTimer& sendstatt() { return m_sendstatt; }
    // One tick of the timer.
    void refreshStatus();

signals:
    void resultTextChanged(const QString& text);
    void okTextChanged(const QString& text);
    void loseTextChanged(const QString& text);

private:
    std::atomic<int> m_okCount{0};
    std::atomic<int> m_loseCount{0};
    std::atomic<int> m_statusCodePending{0};
    QString m_sendOkText;
    QString m_sendFailText;
    int m_language = 1;
    mutable std::mutex m_failureMutex;
    TransferFailure m_failure;
    QTimer m_sendstatt;
};

}  // namespace lumivex
