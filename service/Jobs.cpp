#include "service/Jobs.h"

#include "service/Log.h"

#include <exception>
#include <limits>

namespace lumivex::service {

PeriodicJobs::PeriodicJobs(Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PeriodicJobs::runDue);
    connect(&m_clock, &Clock::jumped, this, &PeriodicJobs::runDue, Qt::QueuedConnection);
}

int PeriodicJobs::every(const QString& name, qint64 intervalSeconds, std::function<void()> job, bool runNow) {
    Job j;
    j.id = m_nextId++;
    j.name = name;
    j.interval = std::max<qint64>(1, intervalSeconds);
    j.due = runNow ? m_clock.now() : m_clock.now().addSecs(j.interval);
    j.run = std::move(job);
    m_jobs.append(std::move(j));
    rearm();
    if (runNow) {
        QMetaObject::invokeMethod(this, &PeriodicJobs::runDue, Qt::QueuedConnection);
    }
    return m_jobs.last().id;
}

int PeriodicJobs::at(const QString& name, const QDateTime& when, std::function<void()> job) {
    Job j;
    j.id = m_nextId++;
    j.name = name;
    j.due = when;
    j.run = std::move(job);
    m_jobs.append(std::move(j));
    rearm();
    return m_jobs.last().id;
}

void PeriodicJobs::remove(int id) {
    m_jobs.removeIf([id](const Job& j) { return j.id == id; });
    rearm();
}

void PeriodicJobs::runDue() {
    if (m_running) {
        return;  // a job that advanced a manual clock: the outer pass goes on
    }
    m_running = true;
    // A clock that jumped far runs a periodic job once per jump, not once
    // per interval it skipped: what a job does depends on the time now.
    for (bool ran = true; ran;) {
        ran = false;
        const QDateTime now = m_clock.now();
        for (qsizetype i = 0; i < m_jobs.size(); ++i) {
            if (m_jobs[i].due > now) {
                continue;
            }
            const int id = m_jobs[i].id;
            const QString name = m_jobs[i].name;
            std::function<void()> run = m_jobs[i].run;
            if (m_jobs[i].interval > 0) {
                QDateTime next = m_jobs[i].due.addSecs(m_jobs[i].interval);
                if (next <= now) {
                    next = now.addSecs(m_jobs[i].interval);
                }
                m_jobs[i].due = next;
            } else {
                m_jobs.removeAt(i);
            }
            try {
                run();
            } catch (const std::exception& e) {
                logError(QStringLiteral("job %1 failed: %2").arg(name, QString::fromUtf8(e.what())));
            }
            Q_UNUSED(id);
            ran = true;
            break;  // the job may have changed the list
        }
    }
    m_running = false;
    rearm();
}

void PeriodicJobs::rearm() {
    if (m_jobs.isEmpty()) {
        m_timer.stop();
        return;
    }
    const QDateTime now = m_clock.now();
    qint64 soonest = std::numeric_limits<qint64>::max();
    for (const Job& j : m_jobs) {
        soonest = std::min(soonest, now.msecsTo(j.due));
    }
    // A manual clock does not move by itself: the timer then only matters
    // for jobs that are due already. Long waits are cut so that a changed
    // system time is noticed within a minute.
    m_timer.start(int(std::clamp<qint64>(soonest, 0, 60'000)));
}

}  // namespace lumivex::service
