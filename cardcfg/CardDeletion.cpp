/*
 * start looks up a program's row, works out the range of card program numbers it covers, sends one
 * delete command for that range and starts a countdown timer. Each tick ends the wait either when
 * the countdown runs out or when a delete acknowledgement has arrived. Either way, the range is
 * forgotten in the ledger and a signal carries the program id. The fields for the range and the id
 * are overwritten on each start.
 */
#include "cardcfg/CardDeletion.h"

#include "control/CardConsole.h"
#include "store/Store.h"
#include "store/Tables.h"

#include <algorithm>

namespace lumivex {

CardDeletion::CardDeletion(Store& store, CardConsole& console, int tickMs, QObject* parent)
    : QObject(parent), m_store(store), m_console(console) {
    m_timer.setInterval(tickMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CardDeletion::tick);
    connect(&m_console.events(), &LinkEvents::deleteAcknowledged, this, [this] { m_deleteAcked = true; });
}

bool CardDeletion::start(qint64 programId) {
    const std::optional<ItemRow> row = items::byId(m_store, programId);
    if (!row) {
        return false;
    }
    // The program's id is kept now: its row and node may be gone when the
    // answer comes.
    m_programId = programId;
    const int first = std::clamp(row->item, 0, 255);
    // For example, item 10 with frame 3 gives 10..12. A frame of 0 counts as 1, which gives
    // 10..10. Item 250 with frame 10 is clamped to 250..255.
    const int last = std::clamp(row->item + std::max(row->frame, 1) - 1, first, 255);
    m_screenId = row->card;
    m_first = first;
    m_last = last;
    // Cleared before sending, so an acknowledgement from an earlier deletion is not counted.
    m_deleteAcked = false;
    m_console.send(deleteProgramsCommand(uint8_t(first), uint8_t(last)));
    m_countdown = kTicks;
    m_timer.start();
    return true;
}

void CardDeletion::tick() {
    // The countdown is checked before the acknowledgement, so on the tick where it reaches zero a
    // timeout wins even if an acknowledgement has arrived. The timeout comes on the (kTicks + 1)th
    // tick.
    if (m_countdown == 0) {
        m_timer.stop();
        m_countdown = kTicks;
        forgetNumbers();
        emit timedOut(m_programId);
    } else if (m_deleteAcked) {
        m_timer.stop();
        m_countdown = kTicks;
        forgetNumbers();
        emit acknowledged(m_programId);
    } else {
        --m_countdown;
    }
}

void CardDeletion::forgetNumbers() {
    try {
        Store::Transaction t(m_store);
        // Every number in the range is forgotten in one transaction, committed together.
        for (int n = m_first; n <= m_last; ++n) {
            ledger::forget(m_store, m_screenId, n);
        }
        t.commit();
    } catch (const StoreError&) {
        // The ledger cannot be trusted now: a changed send sends everything.
        try {
            // If this also fails, the error is swallowed and the caller's signal is still emitted.
            ledger::markUnknown(m_store, m_screenId);
        } catch (const StoreError&) {
        }
    }
}

}  // namespace lumivex
