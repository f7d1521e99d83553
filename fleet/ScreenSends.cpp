#include "fleet/ScreenSends.h"

#include "content/Compilers.h"
#include "control/LinkSessions.h"
#include "fleet/Ledger.h"
#include "link/Protocol.h"
#include "store/Store.h"

#include <QTimer>

#include <algorithm>
#include <memory>

namespace lumivex {

namespace {

// What a program's blocks follow from, when the compiler that `mode` picks
// is the one a send-all picks (a single send compiles by the editor kind).
QString sourceFor(Store& store, qint64 programId, SendMode mode) {
    const std::optional<ItemRow> row = items::byId(store, programId);
    if (!row) {
        return {};
    }
    if (mode == SendMode::One && compilerForKind(row->type) != compilerForContent(row->filetype)) {
        return {};
    }
    const std::optional<CardRow> screen = screens::byId(store, row->card);
    return screen ? programSource(*row, *screen) : QString();
}

// One send that runs: for each block of its stream, the program it belongs
// to, its place among that program's blocks and what it was compiled from.
struct Running {
    qint64 screen = -1;
    struct Block {
        int program = 0;  // index into `programs`
        int part = 0;
    };
    QList<Block> blocks;
    QList<CompiledProgram> programs;  // streams of whole blocks, for ledgerEntry
    int noted = 0;                    // blocks put into the ledger so far
    QMetaObject::Connection acknowledged;
};

}  // namespace

ScreenSends::ScreenSends(Store& store, LinkSessions& links, QObject* parent)
    : QObject(parent), m_store(store), m_links(links) {}

ScreenSends::~ScreenSends() {
    try {
        flush();
    } catch (const StoreError&) {
    }
}

SignSession* ScreenSends::send(qint64 screen, const QList<qint64>& programIds, SendMode mode, SignSession::Compiler compile,
                       SignSession::SendCallback done, ScreenSendFailure* error) {
    LinkFailure link;
    ScreenSendFailure why;
    SignSession* session = nullptr;
    try {
        session = m_links.forScreen(m_store, screen, &link);
        if (!link.isNone()) {
            why = ScreenSendFailure::linkNotOpened(link);
        }
    } catch (const StoreError& e) {
        why = ScreenSendFailure::store(e);
    }
    if (!session) {
        if (why.isNone()) {
            why = ScreenSendFailure::programLinkClosed();
        }
        if (error) *error = why;
        emit screenSendEnded(screen, 0, 0, why);
        return nullptr;
    }

    auto run = std::make_shared<Running>();
    run->screen = screen;
    // Each program's blocks are noted as it is compiled.
    SignSession::Compiler noting = [this, run, compile](QByteArray& stream, qint64 id, SendMode m) {
        const int before = transferBlockCount(stream.size());
        const int blocks = compile(stream, id, m);
        const int after = transferBlockCount(stream.size());
        if (after > before) {
            CompiledProgram p{id, stream.mid(before * kTransferBlockSize, (after - before) * kTransferBlockSize),
                              sourceFor(m_store, id, m)};
            run->programs.append(std::move(p));
            for (int k = 0; k < after - before; ++k) {
                run->blocks.append({int(run->programs.size()) - 1, k});
            }
        }
        return blocks;
    };
    auto note = [this, run](const AcknowledgedBlock& b) {
        run->noted = std::max(run->noted, b.block);
        const int k = b.block - 1;
        LedgerEntry entry;
        if (k >= 0 && k < run->blocks.size()) {
            const auto [program, part] = run->blocks[k];
            entry = ledgerEntry(run->programs[program], part, ledgerTime());
        }
        if (entry.hash != b.hashHex() || entry.number != b.programNumber) {
            // Not the block compiled there: what the card took.
            entry = LedgerEntry{b.programNumber, b.hashHex(), ledgerTime()};
        }
        if (entry.number < 0) {
            return;
        }
        m_pending.append({run->screen, entry});
        if (!m_flushScheduled) {
            m_flushScheduled = true;
            QTimer::singleShot(0, this, [this] {
                try {
                    flush();
                } catch (const StoreError&) {
                    // Missing entries are sent again by a changed send.
                }
            });
        }
    };
    run->acknowledged = connect(session, &SignSession::blockAcknowledged, this, note);
    session->sendPrograms(programIds, mode, noting, [this, run, note, done](const SendResult& r) {
        disconnect(run->acknowledged);
        if (r.admission == SendResult::Admission::Started) {
            // Acknowledged blocks the session did not report one by one (a
            // send that ended before their reports came).
            for (const AcknowledgedBlock& b : r.acknowledgedBlocks) {
                if (b.block > run->noted) {
                    note(b);
                }
            }
            try {
                flush();
                // What the card holds under the block without an answer is
                // no longer certain.
                if (!r.ok && r.failure.programNumber >= 0) {
                    ledger::forget(m_store, run->screen, r.failure.programNumber);
                }
            } catch (const StoreError&) {
            }
            emit screenSendEnded(run->screen, r.acknowledged, r.blocks,
                                 r.ok ? ScreenSendFailure() : ScreenSendFailure::transferFailed(r.failure));
        }
        if (done) {
            done(r);
        }
    });
    return session;
}

void ScreenSends::flush() {
    m_flushScheduled = false;
    if (m_pending.isEmpty()) {
        return;
    }
    const auto pending = std::exchange(m_pending, {});
    Store::Transaction t(m_store);
    for (const auto& [screen, entry] : pending) {
        ledger::acknowledged(m_store, screen, entry);
    }
    t.commit();
}

}  // namespace lumivex
