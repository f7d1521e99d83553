/*
 * Runs the link test. It uses an opened session or an existing one, sends the read-parameters
 * command with the set timeout, and emits finished exactly once with the parameters or the reason
 * there are none.
 */
#include "fleet/LinkProbe.h"

#include "control/SignSession.h"
#include "link/CardCommands.h"
#include "control/SessionPool.h"

namespace lumivex {

LinkProbe::LinkProbe(QObject* parent) : QObject(parent) {}

LinkProbe::~LinkProbe() = default;

void LinkProbe::probe(const QString& port, int baud, SessionPool& pool) {
    LinkProbeResult result;
    // A port that does not open fills result.refusal and finishes at once.
    SignSession* session = pool.open(port, baud, &result.refusal);
    if (!session) {
        emit finished(result);
        return;
    }
    ask(*session);
}

void LinkProbe::probe(SignSession& session) {
    if (!session.isOpen()) {
        emit finished(LinkProbeResult());
        return;
    }
    ask(session);
}

void LinkProbe::ask(SignSession& session) {
    session.runCommand(readScreenParametersCommand(), [this](const CommandResult& r) { answered(r); },
                       std::chrono::milliseconds(m_timeoutMs));
}

void LinkProbe::answered(const CommandResult& r) {
    LinkProbeResult result;
    // A lost-connection reason is kept only when no parameters came back.
    result.params = r.answered() ? r.answer.screenParams() : std::nullopt;
    if (!result.params) {
        result.lostReason = r.lostReason;
    }
    emit finished(result);
}

}  // namespace lumivex
