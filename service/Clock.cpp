/*
 * ManualClock keeps its time under a mutex so now() can be read from any thread; set() and
 * advance() release the lock before emitting jumped(), so directly connected slots may call now()
 * without deadlocking.
 */
#include "service/Clock.h"

namespace lumivex::service {

ManualClock::ManualClock(QDateTime start, QObject* parent) : Clock(parent), m_now(std::move(start)) {}

QDateTime ManualClock::now() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

void ManualClock::set(const QDateTime& time) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_now = time;
    }
    emit jumped();
}

void ManualClock::advance(qint64 seconds) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_now = m_now.addSecs(seconds);
    }
    emit jumped();
}

}  // namespace lumivex::service
