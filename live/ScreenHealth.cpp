/*
 * Names and parses health states, lists the parameters that differ between a screen's row and its
 * card's readback, turns ScreenHealth to and from JSON, and applies the per-poll rules in
 * HealthTracker. The poller feeds each answer's differences into answered() and each miss into
 * missed(). The Outcome they return tells it whether to emit a change and whether to set the
 * card's clock.
 */
#include "live/ScreenHealth.h"

#include <QJsonArray>

namespace lumivex {

namespace {

QJsonValue timeValue(const QDateTime& t) {
    // An invalid time becomes JSON null; a valid one is converted to UTC and written with
    // milliseconds, in the form timeOf reads back.
    return t.isValid() ? QJsonValue(t.toUTC().toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

QDateTime timeOf(const QJsonValue& v) {
    // Null or any other non-string gives an invalid QDateTime, so a null written by timeValue
    // comes back as invalid.
    return v.isString() ? QDateTime::fromString(v.toString(), Qt::ISODateWithMs) : QDateTime();
}

}  // namespace

QString healthStateName(HealthState state) {
    switch (state) {
    case HealthState::Online:
        return QStringLiteral("online");
    case HealthState::Offline:
        return QStringLiteral("offline");
    // Unknown falls through to the shared return below, which also covers any value outside the
    // enum.
    case HealthState::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

std::optional<HealthState> healthStateFromName(const QString& name) {
    // Each state's name is tried in turn, so only the exact lowercase names parse; anything else
    // gives nullopt.
    for (HealthState s : {HealthState::Unknown, HealthState::Online, HealthState::Offline}) {
        if (healthStateName(s) == name) {
            return s;
        }
    }
    return std::nullopt;
}

QString ParameterDifference::text() const {
    return QStringLiteral("%1: %2 in the store, %3 on the card").arg(field).arg(store).arg(card);
}

QList<ParameterDifference> parameterDifferences(const CardRow& screen, const ScreenParamsReadBack& card,
                                                const std::optional<SpeedLevels>& speeds) {
    QList<ParameterDifference> out;
    // Only mismatches are appended, so an empty list means the card agrees on every compared
    // field.
    auto compare = [&out](const char* field, int store, int onCard) {
        if (store != onCard) {
            out.append({QString::fromLatin1(field), store, onCard});
        }
    };
    compare("width", screen.width, card.width);
    compare("height", screen.height, card.height);
    compare("scan mode", screen.scanmode, card.scanIndex);
    compare("OE", screen.oe, card.oeIndex);
    // Position i of the read levels is matched with the i-th stored column; for example, levels[1]
    // is compared with dtime under "stay time".
    if (speeds) {
        const int stored[] = {screen.dspeed, screen.dtime, screen.lspeed, screen.bdspeed1, screen.bdspeed2};
        const char* const names[] = {"display speed", "stay time", "exit speed", "border speed", "line speed"};
        for (std::size_t i = 0; i < 5; ++i) {
            compare(names[i], stored[i], speeds->levels[i]);
        }
    }
    return out;
}

QJsonObject ScreenHealth::toJson() const {
    QJsonArray diffs;
    for (const ParameterDifference& d : differences) {
        diffs.append(QJsonObject{{QStringLiteral("field"), d.field},
                                 {QStringLiteral("store"), d.store},
                                 {QStringLiteral("card"), d.card}});
    }
    return QJsonObject{{QStringLiteral("screen"), screen},
                       {QStringLiteral("state"), healthStateName(state)},
                       {QStringLiteral("differences"), diffs},
                       {QStringLiteral("last_answer"), timeValue(lastAnswer)},
                       {QStringLiteral("last_transfer"), timeValue(lastTransfer)},
                       {QStringLiteral("firmware"), firmware.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                                       : QJsonValue(firmware)}};
}

std::optional<ScreenHealth> ScreenHealth::fromJson(const QJsonObject& o) {
    const std::optional<HealthState> state = healthStateFromName(o.value(QStringLiteral("state")).toString());
    // Only screen and state are required; missing differences give an empty list, missing times
    // stay invalid, and missedPolls and clockSet keep their defaults because toJson does not write
    // them.
    if (!o.value(QStringLiteral("screen")).isDouble() || !state) {
        return std::nullopt;
    }
    ScreenHealth h;
    h.screen = o.value(QStringLiteral("screen")).toInteger();
    h.state = *state;
    for (const QJsonValue& v : o.value(QStringLiteral("differences")).toArray()) {
        const QJsonObject d = v.toObject();
        h.differences.append({d.value(QStringLiteral("field")).toString(), d.value(QStringLiteral("store")).toInt(),
                              d.value(QStringLiteral("card")).toInt()});
    }
    h.lastAnswer = timeOf(o.value(QStringLiteral("last_answer")));
    h.lastTransfer = timeOf(o.value(QStringLiteral("last_transfer")));
    // toJson writes null for empty firmware, and toString of null gives an empty string, so an
    // empty value round-trips.
    h.firmware = o.value(QStringLiteral("firmware")).toString();
    return h;
}

HealthTracker::Outcome HealthTracker::answered(const QDateTime& now, const QList<ParameterDifference>& differences,
                                               const QString& firmware) {
    Outcome o;
    // Unknown counts as coming back too, so the first answer ever reports a change and asks for
    // the clock to be set.
    const bool cameBack = m_health.state != HealthState::Online;
    o.changed = cameBack || differences != m_health.differences;
    o.setClock = cameBack || !m_health.clockSet.isValid() ||
                 m_health.clockSet.secsTo(now) >= kClockSetIntervalSecs;
    m_health.state = HealthState::Online;
    // An answer resets the miss streak, so single misses between answers never take a sign
    // offline.
    m_health.missedPolls = 0;
    m_health.differences = differences;
    m_health.firmware = firmware;
    m_health.lastAnswer = now;
    return o;
}

HealthTracker::Outcome HealthTracker::missed() {
    Outcome o;
    ++m_health.missedPolls;
    // With kMissedPollsOffline at 2, the first miss only counts, the second turns the sign Offline
    // and reports a change, and later misses report none.
    if (m_health.missedPolls >= kMissedPollsOffline && m_health.state != HealthState::Offline) {
        m_health.state = HealthState::Offline;
        o.changed = true;
    }
    return o;
}

}  // namespace lumivex
