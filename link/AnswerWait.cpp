/*
 * Blocks a worker thread on a condition variable until a caller-supplied test holds, the time runs
 * out, a stop is requested or the link drops. The direct connections run these lambdas on the
 * emitting thread, and each takes the mutex before notifying.
 */
#include "link/AnswerWait.h"

#include "link/CardLink.h"

namespace lumivex {

AnswerWait::AnswerWait(CardLink& link, QObject* parent) : QObject(parent), m_link(link) {
    LinkEvents& events = m_link.events();
    connect(&events, &LinkEvents::ackNumberSet, this, [this](quint16) { wake(); }, Qt::DirectConnection);
    connect(&events, &LinkEvents::fontChunkReplySet, this, [this](quint32) { wake(); }, Qt::DirectConnection);
    connect(&events, &LinkEvents::firmwareReadySet, this, [this] { wake(); }, Qt::DirectConnection);
    // A broken connection (pulled adapter, closed or reset TCP peer) ends
    // the wait at once instead of after the answer's time.
    connect(&m_link, &CardLink::connectionLost, this,
            [this](const QString&) {
                // The flags are set under the mutex, so a waiter that is between its predicate
                // check and its sleep cannot miss this notify.
                std::lock_guard lock(m_mutex);
                m_lostNetwork.store(m_link.isNetwork());
                m_linkLost.store(true);
                m_cv.notify_all();
            },
            Qt::DirectConnection);
}

void AnswerWait::wake() {
    std::lock_guard lock(m_mutex);
    m_cv.notify_all();
}

void AnswerWait::requestStop() {
    std::lock_guard lock(m_mutex);
    m_stop.store(true);
    m_cv.notify_all();
}

// The predicate is checked before the first sleep, and answered() runs with m_mutex held. Stop
// outranks link loss, which outranks an answer. These flags are only ever set to true, so once
// set, every later wait ends at once.
AnswerWait::Outcome AnswerWait::wait(const std::function<bool()>& answered, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(m_mutex);
    m_cv.wait_until(lock, deadline, [&] { return m_stop.load() || m_linkLost.load() || answered(); });
    if (m_stop.load()) {
        return Outcome::Stopped;
    }
    if (m_linkLost.load()) {
        return Outcome::LinkLost;
    }
    return answered() ? Outcome::Answered : Outcome::TimedOut;
}

TransferFailure::Kind AnswerWait::failureKind(Outcome outcome, TransferFailure::Kind noAnswer) const {
    switch (outcome) {
    case Outcome::Answered:
        return TransferFailure::Kind::None;
    case Outcome::Stopped:
        return TransferFailure::Kind::Stopped;
    case Outcome::LinkLost:
        return m_lostNetwork.load() ? TransferFailure::Kind::PeerGone : TransferFailure::Kind::PortClosed;
    case Outcome::TimedOut:
        break;
    }
    // A timeout while the port has closed counts as PortClosed. Only a timeout on an open port
    // yields noAnswer.
    return m_link.isOpenFromAnyThread() ? noAnswer : TransferFailure::Kind::PortClosed;
}

}  // namespace lumivex
