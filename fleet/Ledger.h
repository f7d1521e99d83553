#pragma once

// What each screen's card holds, as far as the program knows: the ledger of
// acknowledged blocks (store/Tables.h, namespace ledger) and what a send of
// only the changed programs has to do.
//
// A block is known by a hash of the bytes that went on the wire (its frame,
// without the slot's padding): the same program compiled again gives the
// same hash, any change to its text, effects, number or page gives another.

#include "store/Tables.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace lumivex {

// SHA-256 of the block's frame, as 64 lower-case hex digits.
QString blockHash(QByteArrayView block);

// The ledger's time stamp for an acknowledgement.
QString ledgerTime(const QDateTime& when = QDateTime::currentDateTime());

// What a program's blocks are compiled from, as a hash: its row, its
// screen's geometry and the compiler's version. Empty for a program whose
// blocks depend on more than that (a rich-text program, drawn with the
// machine's fonts; a text with fields, which change with values and the
// clock): such a program is always compiled to be compared.
QString programSource(const ItemRow& row, const CardRow& screen);

// One program of a screen, compiled.
struct CompiledProgram {
    qint64 id = -1;
    QByteArray stream{};  // whole transfer blocks
    QString source{};     // programSource(), noted in the ledger with each block
    // Not compiled: the ledger holds every block of the same source, so the
    // card holds what a compilation would give (stream is empty).
    bool unchanged = false;
};

// The ledger entry for block `part` (from 0) of a program's stream.
LedgerEntry ledgerEntry(const CompiledProgram& program, int part, const QString& when);

// What a send of only the changed programs does on one screen.
struct ChangePlan {
    bool ledgerKnown = false;  // false: everything is sent, nothing deleted
    QList<qint64> send;        // programs whose blocks differ from the ledger, in the given order
    QList<int> remove;         // numbers the ledger holds and no program of the store occupies
    bool empty() const { return send.isEmpty() && remove.isEmpty(); }
};

// Compares compiled programs with the ledger. A program is changed when any
// of its blocks is missing from the ledger or has another hash there; a
// program that gave no blocks is never sent. `occupied` are the numbers the
// store's programs hold (a number of a program that is stored but not sent,
// such as an image program, is not deleted).
ChangePlan planChanges(bool ledgerKnown, const QList<LedgerEntry>& ledger, const QList<CompiledProgram>& programs,
                       const QList<NumberRange>& occupied);

// The same from the store: compiles every program of the screen (in number
// order) with `compile` and compares. `compiled` receives the streams, so a
// send need not compile them again. With `skipUnchanged` (a send of only
// the changed programs) a program whose source the ledger holds whole is
// not compiled and comes back `unchanged`, without a stream.
using ProgramCompile = std::function<int(QByteArray& stream, qint64 itemId)>;
ChangePlan planChanges(Store& store, qint64 screenId, const ProgramCompile& compile,
                       QList<CompiledProgram>* compiled = nullptr, bool skipUnchanged = false);

}  // namespace lumivex
