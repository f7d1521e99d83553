#pragma once

// Periodic jobs of the service, run on the service's thread. A job is due
// every `interval` of service time (the Clock), so a ManualClock that jumps
// a day runs a daily job at once; with the system clock a timer wakes the
// scheduler when the next job is due. A job that throws is logged and stays
// scheduled.

#include "service/Clock.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace lumivex::service {

class PeriodicJobs : public QObject {
    Q_OBJECT
public:
    explicit PeriodicJobs(Clock& clock, QObject* parent = nullptr);

    // Runs `job` every `intervalSeconds` of service time, the first time
    // after one interval (or at once when `runNow`). Returns an id for remove().
    int every(const QString& name, qint64 intervalSeconds, std::function<void()> job, bool runNow = false);
    // Runs `job` once when the service time reaches `at`.
    int at(const QString& name, const QDateTime& at, std::function<void()> job);
    void remove(int id);
    int count() const { return int(m_jobs.size()); }

    // Runs every job that is due now (the clock jumped, or the timer fired).
    void runDue();

private:
    struct Job {
        int id = 0;
        QString name;
        qint64 interval = 0;  // 0: once
        QDateTime due;
        std::function<void()> run;
    };
    void rearm();

    Clock& m_clock;
    QList<Job> m_jobs;
    QTimer m_timer;
    int m_nextId = 1;
    bool m_running = false;
};

}  // namespace lumivex::service
