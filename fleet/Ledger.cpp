#include "fleet/Ledger.h"

#include "link/Protocol.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace lumivex {

QString blockHash(QByteArrayView block) {
    return QString::fromLatin1(QCryptographicHash::hash(blockFrame(block), QCryptographicHash::Sha256).toHex());
}

QString ledgerTime(const QDateTime& when) { return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

ChangePlan planChanges(bool ledgerKnown, const QList<LedgerEntry>& ledger, const QList<CompiledProgram>& programs,
                       const QList<NumberRange>& occupied) {
    ChangePlan plan;
    plan.ledgerKnown = ledgerKnown;
    QHash<int, QString> acked;
    if (ledgerKnown) {
        for (const LedgerEntry& e : ledger) {
            acked.insert(e.number, e.hash);
        }
    }
    for (const CompiledProgram& p : programs) {
        const int blocks = transferBlockCount(p.stream.size());
        bool changed = !ledgerKnown;
        for (int k = 0; k < blocks && !changed; ++k) {
            const QByteArrayView block = transferBlock(p.stream, k);
            const auto it = acked.constFind(blockProgramNumber(block));
            changed = it == acked.cend() || *it != blockHash(block);
        }
        if (blocks > 0 && changed) {
            plan.send.append(p.id);
        }
    }
    if (ledgerKnown) {
        QSet<int> held;
        for (const NumberRange& r : occupied) {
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

ChangePlan planChanges(Store& store, qint64 screenId, const ProgramCompile& compile, QList<CompiledProgram>* compiled) {
    const bool known = ledger::known(store, screenId);
    QList<CompiledProgram> programs;
    for (const ItemSummary& item : items::forTree(store, screenId)) {
        CompiledProgram p{item.id, {}};
        compile(p.stream, item.id);
        programs.append(std::move(p));
    }
    ChangePlan plan = planChanges(known, ledger::entries(store, screenId), programs, items::ranges(store, screenId));
    if (compiled) {
        *compiled = std::move(programs);
    }
    return plan;
}

}  // namespace lumivex
