/*
 * Keeps text programs whose content uses live variables or the clock up to date on the card. check
 * runs every second, at the next variable expiry and at the next local minute. It finds which live
 * values changed and recompiles only the text programs that those values or the minute affect. It
 * compares each new block hash with what the card holds, taken from the ledger or from the last
 * hash handed on here. The programs whose hash differs go to the send callback together; start
 * must be called for the timers to run.
 */
#include "live/FieldRefresher.h"

#include "content/Compilers.h"
#include "fleet/Ledger.h"
#include "domain/ProgramKind.h"
#include "store/Tables.h"

#include <algorithm>

namespace lumivex {

namespace {

// Compile problems have no one to tell here: the program is sent as far as
// it compiles, as the operator's own send would.
class QuietReporter : public CompileReporter {
public:
    void result(const QString&) override {}
    void message(const QString&) override {}
};

constexpr qint64 kMinuteMs = 60 * 1000;

}  // namespace

FieldRefresher::FieldRefresher(Store& store, const Clock& clock, Send send, QObject* parent)
    : QObject(parent), m_store(store), m_clock(clock), m_send(std::move(send)) {
    m_tick.setInterval(1000);
    m_expiry.setSingleShot(true);
    connect(&m_tick, &QTimer::timeout, this, [this] { check(); });
    // Both timers lead to the same pass, and every pass re-arms the single-shot one.
    connect(&m_expiry, &QTimer::timeout, this, [this] { check(); });
}

void FieldRefresher::start() {
    m_tick.start();
    check();
}

void FieldRefresher::stop() {
    m_tick.stop();
    m_expiry.stop();
}

QHash<QString, QString> FieldRefresher::liveValues(const QList<VarRow>& rows, qint64 nowMs) const {
    QHash<QString, QString> out;
    for (const VarRow& r : rows) {
        // Only rows that are live at this moment count, so an expired value drops out and counts
        // as changed.
        if (r.liveAt(nowMs)) {
            out.insert(r.name, r.value);
        }
    }
    return out;
}

QString FieldRefresher::cardHolds(qint64 screen, const ItemRow& item) {
    // With a ledger for the screen, its entry for the item number decides, and an item missing
    // from it gives an empty hash. Otherwise the hash last handed on for this program is used.
    if (ledger::known(m_store, screen)) {
        for (const LedgerEntry& e : ledger::entries(m_store, screen)) {
            if (e.number == item.item) {
                return e.hash;
            }
        }
        return QString();
    }
    return m_handedOn.value(item.id);
}

QList<FieldUpdate> FieldRefresher::check() {
    QList<FieldUpdate> updates;
    const QDateTime now = m_clock.now();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    QList<VarRow> rows;
    try {
        rows = vars::all(m_store);
    } catch (const StoreError&) {
        return updates;  // busy: the next pass sees the change
    }

    // Which values show something else than at the last pass.
    const QHash<QString, QString> shown = liveValues(rows, nowMs);
    QSet<QString> changed;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        const auto before = m_shown.constFind(it.key());
        if (before == m_shown.cend() || *before != it.value()) {
            changed.insert(it.key());
        }
    }
    // Names no longer shown also count as changed.
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        if (!shown.contains(it.key())) {
            changed.insert(it.key());
        }
    }
    m_shown = shown;
    // Local minutes: a date field turns at local midnight.
    const qint64 minute = (nowMs + qint64(now.offsetFromUtc()) * 1000) / kMinuteMs;
    const bool minuteChanged = minute != m_minute;
    m_minute = minute;

    // The next expiry and the next minute wake the refresher on time.
    qint64 nextMs = (minute + 1) * kMinuteMs - qint64(now.offsetFromUtc()) * 1000;
    for (const VarRow& r : rows) {
        if (r.expiresMs && *r.expiresMs > nowMs) {
            nextMs = std::min(nextMs, *r.expiresMs);
        }
    }
    // Armed only while started, so a check called by hand does not start the expiry timer; the
    // wait is at most one minute.
    if (m_tick.isActive()) {
        m_expiry.start(int(std::clamp<qint64>(nextMs - nowMs, 0, kMinuteMs)));
    }

    if (!changed.isEmpty()) {
        emit valuesChanged(changed);
    }
    // When nothing changed and the minute is the same, no program is recompiled unless m_first is
    // set.
    if (!m_first && changed.isEmpty() && !minuteChanged) {
        return updates;
    }
    const bool all = m_first;
    m_first = false;

    QuietReporter quiet;
    try {
        for (const CardRow& screen : screens::all(m_store)) {
            for (const ItemRow& item : items::forScreen(m_store, screen.id)) {
                if (compilerForKind(item.type) != ProgramCompiler::Text) {
                    continue;
                }
                const FieldUse use = usedFieldsOfContent(item.content);
                if (use.empty()) {
                    continue;
                }
                const bool affected = all || (use.clock && minuteChanged) || use.variables.intersects(changed);
                if (!affected) {
                    continue;
                }
                FieldUpdate u;
                u.screen = screen.id;
                u.program = item.id;
                u.number = item.item;
                // Any result other than 1 skips the program.
                if (compileTextItem(u.blocks, item, FieldValues::fromStore(m_store, m_clock), quiet) != 1) {
                    continue;
                }
                u.hash = blockHash(u.blocks);
                if (u.hash == cardHolds(screen.id, item)) {
                    continue;
                }
                // Remembered here even when the screen has no ledger, so the same content is not
                // handed on again.
                m_handedOn.insert(item.id, u.hash);
                updates.append(u);
            }
        }
    } catch (const StoreError&) {
        // The store is busy: what was found so far still goes, and the next
        // pass compares every program again.
        m_first = true;
    }
    if (!updates.isEmpty() && m_send) {
        m_send(updates);
    }
    return updates;
}

}  // namespace lumivex
