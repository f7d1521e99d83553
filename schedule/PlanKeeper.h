#pragma once

// Keeps cards at the plan of their screens, and emergency messages on them
// while they last. It decides what each card must get and when; sending,
// deleting and knowing what a card holds are the caller's CardOperations
// (the service's sessions and acknowledgement ledger; a fake in tests). The
// time comes from the caller's clock, so a test can run a year in seconds.

#include "schedule/Plan.h"
#include "schedule/ScheduleTables.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace lumivex {

// What a card must change to play a list of programs, as its ledger sees it.
struct CardDifference {
    bool known = true;          // false: what the card holds is unknown
    QList<qint64> toSend;       // programs it lacks or holds in another version
    QList<int> toDelete;        // numbers it holds that none of the programs occupies
};

// The card side. Operations may finish later (a transfer runs on a worker
// of the caller's): each reports through `done` exactly once, on the
// keeper's thread; a fake may call it at once.
class CardOperations {
public:
    using Done = std::function<void(bool ok)>;
    virtual ~CardOperations() = default;
    // What the card of the screen must change to hold exactly these programs.
    virtual CardDifference difference(qint64 screen, const QList<qint64>& programs) = 0;
    // Sends the stored programs; ok when the card acknowledged them all.
    virtual void send(qint64 screen, const QList<qint64>& programs, Done done) = 0;
    // Deletes program numbers on the card (its 'D' command); ok when it
    // confirmed. An empty list is never asked for.
    virtual void remove(qint64 screen, const QList<int>& numbers, Done done) = 0;
    // Deletes everything on the card; ok when it confirmed.
    virtual void clear(qint64 screen, Done done) = 0;
    // Sends the alert's text as an acknowledged text program; ok when the
    // card acknowledged it.
    virtual void showAlert(qint64 screen, const AlertRow& alert, Done done) = 0;
};

// Lives as long as the operations it starts (the service holds one for its
// whole run).
class PlanKeeper {
public:
    using Clock = std::function<qint64()>;                        // seconds since 1970 UTC
    using PlanSource = std::function<QList<PlanProgram>(qint64)>;  // the programs of a screen

    PlanKeeper(Clock clock, PlanSource plans, CardOperations& cards);

    // The screens kept; a screen added is brought to the plan at once.
    void setScreens(const QList<qint64>& screens);
    const QList<qint64>& screens() const { return m_screens; }

    // Brings the card to what it must show now: the plan, or the newest
    // alert that covers it. Used at start, after a restart, when a link
    // comes back and when a program of the screen was edited. While the
    // card is busy with an earlier change, it follows once that ends.
    void bringToPlan(qint64 screen);

    // Runs what is due at the clock's now: ends alerts whose time has come,
    // and brings every screen whose plan changed (or whose last attempt
    // failed) to its plan. Returns the next instant at which something may
    // be due, within a day.
    qint64 step();

    // Alerts. A new alert clears its screens' cards and shows its text;
    // when it ends (by its time, or removed) each card returns to the plan
    // of that moment. Returns false for an alert that ended before now.
    bool startAlert(const AlertRow& alert);
    // Ends an alert before its time; false when it is not running.
    bool endAlert(qint64 id);
    // Alerts read back after a restart: those whose time ended while the
    // service was away end at once (never shown again), the others are
    // shown again.
    void resumeAlerts(const QList<AlertRow>& alerts);
    QList<AlertRow> runningAlerts() const { return m_alerts.values(); }
    // Called whenever an alert ends, so the caller can store it.
    std::function<void(qint64 alertId)> alertEnded;

    // What the card of a screen was last brought to: the program ids, or
    // the alert's id as a negative number; none while it failed or a change
    // is under way.
    std::optional<QList<qint64>> shown(qint64 screen) const;
    // Called after each change of a card ended, with its outcome.
    std::function<void(qint64 screen, bool ok)> changed;

private:
    struct Target {
        std::optional<qint64> alert;   // the alert the card must show
        QList<qint64> programs;        // otherwise the plan
        bool operator==(const Target&) const = default;
    };
    Target targetOf(qint64 screen, qint64 now) const;
    void apply(qint64 screen, const Target& target);
    void applied(qint64 screen, const Target& target, bool ok);
    void finishAlert(qint64 id);

    Clock m_clock;
    PlanSource m_plans;
    CardOperations& m_cards;
    QList<qint64> m_screens;
    QMap<qint64, AlertRow> m_alerts;     // running alerts by id (newest last)
    QHash<qint64, Target> m_applied;     // what each card was last brought to
    QSet<qint64> m_busy;                 // cards with a change under way
    QSet<qint64> m_again;                // ... that must be looked at once it ends
    QSet<qint64> m_failed;               // cards whose last change failed
};

}  // namespace lumivex
