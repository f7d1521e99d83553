#pragma once

// The health of one sign as polling sees it: whether its card answers, how
// the parameters it reports differ from its screen's row in the store, when
// it last answered and when it last took a transfer.

#include "link/CardCommands.h"
#include "link/Protocol.h"
#include "store/Tables.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace lumivex {

// unknown: never asked (or not yet twice without an answer); online: it
// answered the last poll, or missed only one; offline: two polls in a row
// without an answer.
enum class HealthState { Unknown, Online, Offline };
// "unknown", "online", "offline"
QString healthStateName(HealthState state);
std::optional<HealthState> healthStateFromName(const QString& name);

// One parameter that the card reports otherwise than the store holds.
struct ParameterDifference {
    QString field;  // "width", "height", "scan mode", "OE", "display speed", ...
    int store = 0;
    int card = 0;
    bool operator==(const ParameterDifference&) const = default;
    // "width: 128 in the store, 64 on the card"
    QString text() const;
};

// The differences between a screen's row and what its card reports: width,
// height, scan mode (list position), OE, and, when the speed levels were
// read, the five speed levels.
QList<ParameterDifference> parameterDifferences(const CardRow& screen, const ScreenParamsReadBack& card,
                                                const std::optional<SpeedLevels>& speeds);

struct ScreenHealth {
    qint64 screen = -1;
    HealthState state = HealthState::Unknown;
    int missedPolls = 0;  // in a row
    QList<ParameterDifference> differences;
    QString firmware;     // "2.1.05" as last reported
    QDateTime lastAnswer;
    QDateTime lastTransfer;
    QDateTime clockSet;   // when the card's clock was last set

    // {"screen", "state", "differences": [{"field", "store", "card"}],
    //  "last_answer", "last_transfer" (ISO 8601 UTC or null), "firmware"}
    QJsonObject toJson() const;
    static std::optional<ScreenHealth> fromJson(const QJsonObject& object);
};

// The rules of polling for one screen. Each poll ends in answered() or
// missed(); the outcome says whether the card's clock should be set now.
class HealthTracker {
public:
    HealthTracker() = default;
    explicit HealthTracker(qint64 screen) { m_health.screen = screen; }

    const ScreenHealth& health() const { return m_health; }

    struct Outcome {
        bool changed = false;   // the state or the differences changed
        bool setClock = false;  // first answer, back online, or a day since
    };
    Outcome answered(const QDateTime& now, const QList<ParameterDifference>& differences, const QString& firmware);
    Outcome missed();
    // The card's clock was set at `at`.
    void clockWasSet(const QDateTime& at) { m_health.clockSet = at; }
    void transferred(const QDateTime& at) { m_health.lastTransfer = at; }

private:
    ScreenHealth m_health;
};

// How often the card's clock is set while it stays online.
constexpr qint64 kClockSetIntervalSecs = 24 * 3600;
// Polls in a row without an answer that make a sign offline.
constexpr int kMissedPollsOffline = 2;

}  // namespace lumivex
