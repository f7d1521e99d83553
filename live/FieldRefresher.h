#pragma once

// Keeps the fields on the signs current. It watches the values of the
// store (whoever set them: the service, the command-line tool, the window)
// and the clock; when a value that a text program shows changes or runs
// out, or the minute changes for a program that shows the date or time, it
// recompiles those programs and hands on only the ones whose block differs
// from what the card last took: the screen's ledger when it is known, else
// what the refresher handed on itself. A value set to what it already is
// changes nothing and sends nothing.
//
// check() does one pass; start() runs it every second, at each value's
// expiry and at each minute's start. Runs on one thread (the service's).

#include "content/Fields.h"
#include "store/Store.h"
#include "store/Tables.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

namespace lumivex {

// A program whose compiled block changed.
struct FieldUpdate {
    qint64 screen = -1;
    qint64 program = -1;
    int number = 0;     // its program number on the card
    QByteArray blocks;  // the compiled transfer block
    QString hash;       // its blockHash, as the ledger keeps it
};

class FieldRefresher : public QObject {
    Q_OBJECT
public:
    // Sends the updates of one pass (grouped as the caller likes).
    using Send = std::function<void(const QList<FieldUpdate>& updates)>;
    FieldRefresher(Store& store, const Clock& clock, Send send, QObject* parent = nullptr);

    void start();
    void stop();

    // One pass: the values and the minute as the clock sees them now.
    // Returns the updates handed on. The first pass compares every program
    // with fields; later ones only those whose inputs changed.
    QList<FieldUpdate> check();

signals:
    // Values whose shown text changed in a pass (set, changed, expired).
    void valuesChanged(const QSet<QString>& names);

private:
    QHash<QString, QString> liveValues(const QList<VarRow>& rows, qint64 nowMs) const;
    // The hash of the block the screen's card holds under the program's
    // number, as far as known; empty when unknown.
    QString cardHolds(qint64 screen, const ItemRow& item);

    Store& m_store;
    const Clock& m_clock;
    Send m_send;
    bool m_first = true;
    QHash<QString, QString> m_shown;  // the values as the last pass saw them
    qint64 m_minute = -1;             // the minute of the last pass
    QHash<qint64, QString> m_handedOn;  // program -> hash, for screens without a known ledger
    QTimer m_tick;
    QTimer m_expiry;
};

}  // namespace lumivex
