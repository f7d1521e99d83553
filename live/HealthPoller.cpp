#include "live/HealthPoller.h"

#include "link/CardLink.h"
#include "store/Tables.h"

#include <QMap>

namespace lumivex {

void ProbeCard(CardLink& link, int timeoutMs, QObject* context, std::function<void(const ProbeResult&)> done) {
    // Lives until the answer or the time-out; the connections die with it.
    auto* probe = new QObject(context);
    auto result = std::make_shared<ProbeResult>();
    auto finished = std::make_shared<bool>(false);
    auto* timer = new QTimer(probe);
    timer->setSingleShot(true);
    auto finish = [probe, result, finished, done = std::move(done)] {
        if (*finished) {
            return;
        }
        *finished = true;
        probe->deleteLater();
        done(*result);
    };
    QObject::connect(timer, &QTimer::timeout, probe, finish);
    if (!link.isOpen()) {
        timer->start(0);
        return;
    }
    LinkEvents& events = link.events();
    QObject::connect(&events, &LinkEvents::screenParamsRead, probe,
                     [&link, result, finished, timer, timeoutMs](const ScreenParamsReadBack& p) {
                         if (*finished || result->params) {
                             return;
                         }
                         result->params = p;
                         timer->start(timeoutMs);
                         link.send(readSpeedLevelsCommand());
                     });
    QObject::connect(&events, &LinkEvents::speedLevelsRead, probe, [result, finish](const SpeedLevels& s) {
        if (result->params) {
            result->speeds = s;
            finish();
        }
    });
    timer->start(timeoutMs);
    link.send(readScreenParametersCommand());
}

HealthPoller::HealthPoller(Store& store, const Clock& clock, QObject* parent)
    : QObject(parent), m_store(store), m_clock(clock) {
    qRegisterMetaType<ScreenHealth>();
    connect(&m_timer, &QTimer::timeout, this, &HealthPoller::pollOnce);
}

HealthPoller::~HealthPoller() = default;

void HealthPoller::setTargets(const QList<Target>& targets) {
    m_targets = targets;
    QHash<qint64, HealthTracker> kept;
    for (const Target& t : targets) {
        kept.insert(t.screen, m_trackers.value(t.screen, HealthTracker(t.screen)));
    }
    m_trackers = std::move(kept);
}

void HealthPoller::start(int seconds) {
    m_timer.start(seconds * 1000);
    pollOnce();
}

void HealthPoller::endRound() {
    // Later, not now: this may run inside a probe's own callback.
    if (m_round) {
        m_round.release()->deleteLater();
    }
    ++m_generation;
    m_pending = 0;
}

void HealthPoller::stop() {
    m_timer.stop();
    endRound();
}

void HealthPoller::pollOnce() {
    if (m_pending > 0) {
        return;
    }
    // Signs that share a link take turns; links are asked side by side.
    QMap<CardLink*, QList<qint64>> byLink;
    for (const Target& t : m_targets) {
        byLink[t.link].append(t.screen);
    }
    endRound();
    m_round = std::make_unique<QObject>();
    m_pending = int(byLink.size());
    if (m_pending == 0) {
        emit roundFinished();
        return;
    }
    for (auto it = byLink.cbegin(); it != byLink.cend(); ++it) {
        pollLink(it.key(), it.value());
    }
}

void HealthPoller::pollLink(CardLink* link, QList<qint64> screens) {
    if (screens.isEmpty()) {
        linkDone();
        return;
    }
    const qint64 screen = screens.takeFirst();
    const quint64 generation = m_generation;
    auto next = [this, link, screens, generation] {
        if (generation == m_generation) {
            pollLink(link, screens);
        }
    };
    if (!link) {
        record(screen, nullptr, {});
        next();
        return;
    }
    if (link->transferGate().busy()) {
        next();  // a transfer has the link: this round does not count
        return;
    }
    ProbeCard(*link, m_timeoutMs, m_round.get(), [this, screen, link, next, generation](const ProbeResult& r) {
        if (generation != m_generation) {
            return;
        }
        record(screen, link, r);
        next();
    });
}

void HealthPoller::record(qint64 screen, CardLink* link, const ProbeResult& result) {
    auto it = m_trackers.find(screen);
    if (it == m_trackers.end()) {
        return;
    }
    HealthTracker::Outcome outcome;
    if (result.params) {
        QList<ParameterDifference> differences;
        try {
            if (const std::optional<CardRow> row = screens::byId(m_store, screen)) {
                differences = ParameterDifferences(*row, *result.params, result.speeds);
            }
        } catch (const StoreError&) {
            // The store is busy: the differences stay as they were.
            differences = it->health().differences;
        }
        const auto& f = result.params->firmware;
        const QString firmware = QStringLiteral("%1.%2.%3").arg(f[0]).arg(f[1]).arg(int(f[2]), 2, 10, QLatin1Char('0'));
        const QDateTime now = m_clock.now();
        outcome = it->answered(now, differences, firmware);
        if (outcome.setClock && m_setClocks && link && link->isOpen()) {
            link->send(clockCommand(ClockSetting::fromDateTime(now)));
            it->clockWasSet(now);
            emit clockSet(screen);
        }
    } else {
        outcome = it->missed();
    }
    if (outcome.changed) {
        emit healthChanged(it->health());
    }
}

void HealthPoller::linkDone() {
    if (m_pending > 0 && --m_pending == 0) {
        emit roundFinished();
    }
}

QList<ScreenHealth> HealthPoller::health() const {
    QList<ScreenHealth> out;
    for (const Target& t : m_targets) {
        out.append(m_trackers.value(t.screen, HealthTracker(t.screen)).health());
    }
    return out;
}

std::optional<ScreenHealth> HealthPoller::health(qint64 screen) const {
    const auto it = m_trackers.constFind(screen);
    if (it == m_trackers.cend()) {
        return std::nullopt;
    }
    return it->health();
}

void HealthPoller::noteTransfer(qint64 screen, const QDateTime& at) {
    auto it = m_trackers.find(screen);
    if (it != m_trackers.end()) {
        it->transferred(at);
    }
}

}  // namespace lumivex
