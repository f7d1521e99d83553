/*
 * Builds a screen's send job. It compiles through planChanges with the send-all compiler, then
 * keeps either the changed programs and the deletions, or every program that gave a stream.
 */
#include "fleet/ScreenJobs.h"

#include "content/Compilers.h"

namespace lumivex {

PreparedScreen prepareScreen(Store& store, const ScreenTarget& target, bool changedOnly, CompileReporter& reporter) {
    PreparedScreen out;
    out.job.screen = target.screen;
    out.job.port = target.port;
    out.job.baud = target.baud;
    QList<CompiledProgram> compiled;
    const ChangePlan plan = planChanges(
        store, target.screen,
        [&](QByteArray& stream, qint64 id) { return compileForSending(stream, store, id, SendMode::All, reporter); },
        &compiled, changedOnly);
    out.ledgerKnown = plan.ledgerKnown;
    out.storedPrograms = int(compiled.size());
    // A changed-only request with an unknown ledger falls through to the full send below.
    if (changedOnly && plan.ledgerKnown) {
        out.job.fullSend = false;
        out.job.deletions = plan.remove;
        for (CompiledProgram& p : compiled) {
            if (plan.send.contains(p.id)) {
                out.job.programs.append(std::move(p));
            }
        }
        return out;
    }
    out.job.fullSend = true;
    for (CompiledProgram& p : compiled) {
        // Programs whose compilation gave no stream are left out of a full send.
        if (!p.stream.isEmpty()) {
            out.job.programs.append(std::move(p));
        }
    }
    return out;
}

}  // namespace lumivex
