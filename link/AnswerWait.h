#pragma once

// A worker's wait for the card's answer. The dispatcher runs on the UI
// thread and sets the shared values of LinkEvents; the signals it emits with
// them wake the waiting worker there and then (direct connections), so no
// worker polls and the next frame follows an answer at once. A broken
// connection and a stop request end a wait at once.
//
// Program transfers and the font and firmware uploads share it.

#include "link/TransferFailure.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace lumivex {

class CardLink;

class AnswerWait : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Answered,  // the condition held
        TimedOut,  // the time ran out first
        Stopped,   // requestStop() was called
        LinkLost,  // the link's connection broke
    };

    // Create on the UI thread, where the link lives.
    explicit AnswerWait(CardLink& link, QObject* parent = nullptr);

    // Waits (any thread but the UI thread) until `answered` holds, at most
    // `timeout`. The condition is checked at once and after every answer
    // that sets a shared value.
    Outcome wait(const std::function<bool()>& answered, std::chrono::milliseconds timeout);

    // Ends the running wait and every later one.
    void requestStop();
    bool stopRequested() const { return m_stop.load(); }
    // Why a wait that ended with `outcome` brought no answer: stopped, the
    // device server or the port gone, or `noAnswer` while the port is still
    // open. None for an answered wait.
    TransferFailure::Kind failureKind(Outcome outcome, TransferFailure::Kind noAnswer) const;

private:
    void wake();

    CardLink& m_link;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_linkLost{false};
    std::atomic<bool> m_lostNetwork{false};
};

}  // namespace lumivex
