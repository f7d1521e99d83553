#include "schedule/PlanKeeper.h"

#include <algorithm>

namespace lumivex {

namespace {

// How soon a card that failed is tried again, and how far ahead the next
// step is looked for at most.
constexpr qint64 kRetrySeconds = 10;
constexpr qint64 kHorizonSeconds = 86400;

}  // namespace

PlanKeeper::PlanKeeper(Clock clock, PlanSource plans, CardOperations& cards)
    : m_clock(std::move(clock)), m_plans(std::move(plans)), m_cards(cards) {}

void PlanKeeper::setScreens(const QList<qint64>& screens) {
    const QList<qint64> before = m_screens;
    m_screens = screens;
    for (auto it = m_applied.begin(); it != m_applied.end();) {
        it = screens.contains(it.key()) ? std::next(it) : m_applied.erase(it);
    }
    for (const qint64 screen : before) {
        if (!screens.contains(screen)) {
            m_failed.remove(screen);
        }
    }
    for (const qint64 screen : screens) {
        if (!before.contains(screen)) {
            bringToPlan(screen);
        }
    }
}

PlanKeeper::Target PlanKeeper::targetOf(qint64 screen, qint64 now) const {
    // The newest running alert that covers the screen wins (ids grow).
    std::optional<qint64> alert;
    for (const AlertRow& a : m_alerts) {
        if (a.ends > now && a.screens.contains(screen)) {
            alert = a.id;
        }
    }
    if (alert) {
        return Target{alert, {}};
    }
    return Target{std::nullopt, playingAt(m_plans(screen), now)};
}

void PlanKeeper::apply(qint64 screen, const Target& target) {
    if (m_busy.contains(screen)) {
        m_again.insert(screen);
        return;
    }
    // A card that shows the alert already keeps it: clearing it and sending
    // the alert again would only blank the sign for a moment.
    if (target.alert) {
        const auto done = m_applied.constFind(screen);
        if (done != m_applied.cend() && *done == target) {
            return;
        }
    }
    // Until the card confirms, nothing is taken for granted.
    m_applied.remove(screen);
    m_busy.insert(screen);
    auto finish = [this, screen, target](bool ok) { applied(screen, target, ok); };
    try {
        if (target.alert) {
            const AlertRow alert = m_alerts.value(*target.alert);
            m_cards.clear(screen, [this, screen, alert, finish](bool ok) {
                if (ok) {
                    m_cards.showAlert(screen, alert, finish);
                } else {
                    finish(false);
                }
            });
            return;
        }
        const CardDifference d = m_cards.difference(screen, target.programs);
        const QList<qint64> toSend = d.known ? d.toSend : target.programs;
        auto sendPart = [this, screen, toSend, finish](bool ok) {
            if (ok && !toSend.isEmpty()) {
                m_cards.send(screen, toSend, finish);
            } else {
                finish(ok);
            }
        };
        if (!d.known) {
            m_cards.clear(screen, sendPart);
        } else if (!d.toDelete.isEmpty()) {
            // What ends goes first, so a program that starts finds its numbers free.
            m_cards.remove(screen, d.toDelete, sendPart);
        } else {
            sendPart(true);
        }
    } catch (const std::exception&) {
        // The store or a compiler failed: tried again like a card that failed.
        finish(false);
    }
}

void PlanKeeper::applied(qint64 screen, const Target& target, bool ok) {
    m_busy.remove(screen);
    if (ok) {
        m_applied.insert(screen, target);
        m_failed.remove(screen);
    } else {
        m_failed.insert(screen);
    }
    if (changed) {
        changed(screen, ok);
    }
    // Asked for again while the card was busy: what it must show may have
    // moved on meanwhile. A failed card waits for the next step.
    if (m_again.remove(screen) && ok && m_screens.contains(screen)) {
        apply(screen, targetOf(screen, m_clock()));
    }
}

void PlanKeeper::bringToPlan(qint64 screen) {
    if (m_screens.contains(screen)) {
        apply(screen, targetOf(screen, m_clock()));
    }
}

qint64 PlanKeeper::step() {
    const qint64 now = m_clock();
    QList<qint64> due;
    for (const AlertRow& a : std::as_const(m_alerts)) {
        if (a.ends <= now) {
            due.append(a.id);
        }
    }
    for (const qint64 id : due) {
        finishAlert(id);
    }
    qint64 next = now + kHorizonSeconds;
    for (const qint64 screen : std::as_const(m_screens)) {
        const Target target = targetOf(screen, now);
        const auto done = m_applied.constFind(screen);
        if (done == m_applied.cend() || !(*done == target)) {
            apply(screen, target);
        }
        if (m_failed.contains(screen)) {
            next = std::min(next, now + kRetrySeconds);
        }
        if (const auto boundary = nextBoundary(m_plans(screen), now, next)) {
            next = std::min(next, *boundary);
        }
    }
    for (const AlertRow& a : std::as_const(m_alerts)) {
        next = std::min(next, a.ends);
    }
    return next;
}

bool PlanKeeper::startAlert(const AlertRow& alert) {
    if (alert.ends <= m_clock()) {
        return false;
    }
    m_alerts.insert(alert.id, alert);
    for (const qint64 screen : alert.screens) {
        bringToPlan(screen);
    }
    return true;
}

bool PlanKeeper::endAlert(qint64 id) {
    if (!m_alerts.contains(id)) {
        return false;
    }
    finishAlert(id);
    return true;
}

void PlanKeeper::finishAlert(qint64 id) {
    const AlertRow alert = m_alerts.take(id);
    if (alertEnded) {
        alertEnded(id);
    }
    // Each card goes back to the plan of this moment (or an older alert
    // that still runs).
    for (const qint64 screen : alert.screens) {
        bringToPlan(screen);
    }
}

void PlanKeeper::resumeAlerts(const QList<AlertRow>& alerts) {
    const qint64 now = m_clock();
    QSet<qint64> touched;
    for (const AlertRow& a : alerts) {
        if (a.ends <= now) {
            if (alertEnded) {
                alertEnded(a.id);
            }
        } else {
            m_alerts.insert(a.id, a);
        }
        for (const qint64 screen : a.screens) {
            touched.insert(screen);
        }
    }
    // A card may still show an alert that ended meanwhile: bring each one
    // the alerts touched to what it must show now.
    for (const qint64 screen : std::as_const(touched)) {
        bringToPlan(screen);
    }
}

std::optional<QList<qint64>> PlanKeeper::shown(qint64 screen) const {
    const auto it = m_applied.constFind(screen);
    if (it == m_applied.cend() || m_busy.contains(screen)) {
        return std::nullopt;
    }
    return it->alert ? QList<qint64>{-*it->alert} : it->programs;
}

}  // namespace lumivex
