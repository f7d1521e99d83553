#include "fleet/LinkProbe.h"

#include "control/SignSession.h"
#include "link/CardCommands.h"
#include "control/SessionPool.h"
#include "words/LinkTexts.h"

namespace lumivex {

LinkProbe::LinkProbe(QObject* parent) : QObject(parent) {}

LinkProbe::~LinkProbe() = default;

void LinkProbe::probe(const QString& port, int baud, SessionPool& pool) {
    QString error;
    SignSession* session = pool.open(port, baud, &error);
    if (!session) {
        emit finished(false, error);
        return;
    }
    ask(*session);
}

void LinkProbe::probe(SignSession& session) {
    if (!session.isOpen()) {
        emit finished(false, QString());
        return;
    }
    ask(session);
}

void LinkProbe::ask(SignSession& session) {
    session.runCommand(readScreenParametersCommand(), [this](const CommandResult& r) { answered(r); },
                       std::chrono::milliseconds(m_timeoutMs));
}

void LinkProbe::answered(const CommandResult& r) {
    QString detail = r.lostReason;
    const std::optional<ScreenParamsReadBack> params = r.answered() ? r.answer.screenParams() : std::nullopt;
    if (params) {
        detail = QStringLiteral("%1 × %2, %3").arg(params->width).arg(params->height).arg(firmwareVersionText(*params).trimmed());
    }
    emit finished(params.has_value(), detail);
}

}  // namespace lumivex
