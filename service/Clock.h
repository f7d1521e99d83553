#pragma once

// The service's time. Everything that asks "what time is it" (the card's
// clock command, periodic jobs, schedules) asks a Clock, never the system
// directly, so that tests can run a day or a year of service time in
// seconds: a ManualClock is set and advanced by the test, and every change
// is announced so that waiting jobs look again.

#include <QDateTime>
#include <QObject>

#include <mutex>

namespace lumivex::service {

class Clock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Local date and time as the service sees it (any thread).
    virtual QDateTime now() const = 0;

signals:
    // The time jumped (a manual clock was set or advanced): whoever waits
    // for a moment in service time looks again. A system clock never emits.
    void jumped();
};

class SystemClock : public Clock {
    Q_OBJECT
public:
    using Clock::Clock;
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands still until it is set or advanced.
class ManualClock : public Clock {
    Q_OBJECT
public:
    explicit ManualClock(QDateTime start, QObject* parent = nullptr);
    QDateTime now() const override;
    void set(const QDateTime& time);
    void advance(qint64 seconds);

private:
    mutable std::mutex m_mutex;
    QDateTime m_now;
};

}  // namespace lumivex::service
