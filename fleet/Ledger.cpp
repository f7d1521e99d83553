/*
 * Decides what a send to one screen must do by comparing the hash of each block of each program
 * with the screen's ledger of acknowledged blocks. The store-level planChanges reads the ledger,
 * hashes each program's source, compiles only the programs whose source the ledger does not
 * already hold whole, and passes everything to the plain planChanges. That function lists the
 * changed programs and the stale numbers. ledgerEntry notes each block's source, part and part
 * count, which holdsWhole later uses to recognise a complete compilation without compiling it
 * again.
 */
#include "fleet/Ledger.h"

#include "content/Compilers.h"
#include "link/Protocol.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <QHash>
#include <QMultiHash>
#include <QSet>

#include <algorithm>

namespace lumivex {

// The hash covers only blockFrame, so a slot's padding never changes it.
QString blockHash(QByteArrayView block) {
    return QString::fromLatin1(QCryptographicHash::hash(blockFrame(block), QCryptographicHash::Sha256).toHex());
}

QString ledgerTime(const QDateTime& when) { return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

ChangePlan planChanges(bool ledgerKnown, const QList<LedgerEntry>& ledger, const QList<CompiledProgram>& programs,
                       const QList<NumberRange>& occupied) {
    ChangePlan plan;
    plan.ledgerKnown = ledgerKnown;
    // Number to hash; if the ledger lists a number twice, the later entry wins.
    QHash<int, QString> acked;
    if (ledgerKnown) {
        for (const LedgerEntry& e : ledger) {
            acked.insert(e.number, e.hash);
        }
    }
    for (const CompiledProgram& p : programs) {
        const int blocks = transferBlockCount(p.stream.size());
        bool changed = !ledgerKnown;
        // Stops at the first block that differs: with three blocks and a different hash on the
        // second, the third is never hashed.
        for (int k = 0; k < blocks && !changed; ++k) {
            const QByteArrayView block = transferBlock(p.stream, k);
            const auto it = acked.constFind(blockProgramNumber(block));
            changed = it == acked.cend() || *it != blockHash(block);
        }
        // An empty stream, which includes a program skipped as unchanged, gives zero blocks and is
        // never sent.
        if (blocks > 0 && changed) {
            plan.send.append(p.id);
        }
    }
    if (ledgerKnown) {
        QSet<int> held;
        for (const NumberRange& r : occupied) {
            // A range covers item to item+frame-1: item 5 with frame 3 holds 5, 6 and 7.
            for (int n = r.item; n < r.item + r.frame; ++n) {
                held.insert(n);
            }
        }
        for (const LedgerEntry& e : ledger) {
            if (!held.contains(e.number)) {
                plan.remove.append(e.number);
            }
        }
        std::sort(plan.remove.begin(), plan.remove.end());
    }
    return plan;
}

QString programSource(const ItemRow& row, const CardRow& screen) {
    // Only the text compiler's blocks follow from the row alone.
    if (compilerForContent(row.filetype) != ProgramCompiler::Text || row.content.contains('{')) {
        return {};
    }
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // A fixed stream version keeps the bytes, and so the hash, the same from one Qt release to the
    // next.
    out.setVersion(QDataStream::Qt_6_0);
    // The compiler's version: a program of another version compiles again.
    out << QByteArrayLiteral("lumivex-text-blocks/1/" LUMIVEX_VERSION);
    out << row.id << row.name << row.card << qint32(row.item) << qint32(row.frame) << qint32(row.type)
        << qint32(row.filetype) << qint32(row.color) << qint32(row.dmode) << qint32(row.fmode)
        << bool(row.smode) << qint32(row.smode.value_or(0)) << qint32(row.pagestop) << row.speed
        << qint32(row.laststop) << qint32(row.repeat) << row.content << qint32(row.border) << qint32(row.sides)
        << qint32(row.font) << qint32(row.marginLeft) << qint32(row.marginRight) << qint32(row.marginTop)
        << qint32(row.marginBottom) << qint32(row.valign) << qint32(row.threshold) << row.singleLine;
    out << screen.id << qint32(screen.width) << qint32(screen.height) << qint32(screen.color);
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

LedgerEntry ledgerEntry(const CompiledProgram& program, int part, const QString& when) {
    const QByteArrayView block = transferBlock(program.stream, part);
    // Without a source, the entry carries no part data and can never count towards holdsWhole.
    LedgerEntry e{blockProgramNumber(block), blockHash(block), when};
    if (!program.source.isEmpty()) {
        e.source = program.source;
        e.sourcePart = part;
        e.sourceParts = transferBlockCount(program.stream.size());
    }
    return e;
}

namespace {

// Whether the ledger holds every block of one compilation of `source`.
bool holdsWhole(const QMultiHash<QString, const LedgerEntry*>& bySource, const QString& source) {
    const QList<const LedgerEntry*> held = bySource.values(source);
    if (held.isEmpty()) {
        return false;
    }
    // Every entry must share the first entry's part count and fill each part exactly once: parts
    // 0, 2, 2 out of 3 fail on the repeated 2.
    const int parts = held.first()->sourceParts;
    if (parts <= 0 || held.size() != parts) {
        return false;
    }
    QList<bool> seen(parts, false);
    for (const LedgerEntry* e : held) {
        if (e->sourceParts != parts || e->sourcePart < 0 || e->sourcePart >= parts || seen[e->sourcePart]) {
            return false;
        }
        seen[e->sourcePart] = true;
    }
    return true;
}

}  // namespace

ChangePlan planChanges(Store& store, qint64 screenId, const ProgramCompile& compile, QList<CompiledProgram>* compiled,
                       bool skipUnchanged) {
    const bool known = ledger::known(store, screenId);
    const QList<LedgerEntry> entries = ledger::entries(store, screenId);
    // Holds pointers into `entries`, which lives until the function returns.
    QMultiHash<QString, const LedgerEntry*> bySource;
    for (const LedgerEntry& e : entries) {
        if (!e.source.isEmpty()) {
            bySource.insert(e.source, &e);
        }
    }
    QHash<qint64, QString> sources;
    // With the screen missing, every source stays empty and every program is compiled.
    if (const std::optional<CardRow> screen = screens::byId(store, screenId)) {
        for (const ItemRow& row : items::forScreen(store, screenId)) {
            sources.insert(row.id, programSource(row, *screen));
        }
    }
    QList<CompiledProgram> programs;
    for (const ItemSummary& item : items::forTree(store, screenId)) {
        CompiledProgram p{item.id, {}, sources.value(item.id)};
        if (skipUnchanged && known && !p.source.isEmpty() && holdsWhole(bySource, p.source)) {
            p.unchanged = true;
        } else {
            // The compiler's return value is ignored; only the stream it fills is used.
            compile(p.stream, item.id);
        }
        programs.append(std::move(p));
    }
    ChangePlan plan = planChanges(known, entries, programs, items::ranges(store, screenId));
    // This includes unchanged programs, whose streams are empty.
    if (compiled) {
        *compiled = std::move(programs);
    }
    return plan;
}

}  // namespace lumivex
