#pragma once

// Deleting a program's numbers on the card and waiting for the card to say
// so: 'D' with the program's first and last number, then a countdown of
// 1,000 timer ticks. Each deletion ends with exactly one of `acknowledged`
// and `timedOut`; the countdown is then back at 1,000 for the next one.
//
// The wait keeps its own flag, cleared before the command goes and set by the
// card's 'D' answer. An answer that comes after the countdown ran out is not
// reported (the flag stays set until the next deletion clears it).
//
// Either way the screen's ledger forgets the numbers: a confirmed deletion
// leaves them empty on the card, and after no answer what the card holds
// there is no longer certain.

#include <QObject>
#include <QTimer>

namespace lumivex {

class CardConsole;
class Store;

class CardDeletion : public QObject {
    Q_OBJECT
public:
    static constexpr int kTicks = 1000;

    CardDeletion(Store& store, CardConsole& console, int tickMs, QObject* parent = nullptr);

    // Reads the program's numbers, sends 'D' and starts the countdown. False
    // (nothing sent) when the program is not in the store; store failures
    // throw StoreError.
    bool start(qint64 programId);

    bool running() const { return m_timer.isActive(); }
    int countdown() const { return m_countdown; }
    bool deleteAcked() const { return m_deleteAcked; }
    // Tests shorten the tick; the count of ticks stays.
    void setTickInterval(int ms) { m_timer.setInterval(ms); }

signals:
    void acknowledged(qint64 programId);
    void timedOut(qint64 programId);

private:
    void tick();
    void forgetNumbers();

    Store& m_store;
    CardConsole& m_console;
    QTimer m_timer;
    int m_countdown = kTicks;
    bool m_deleteAcked = false;
    qint64 m_programId = -1;
    qint64 m_screenId = -1;
    int m_first = 0;
    int m_last = -1;
};

}  // namespace lumivex
