#include "fleet/LinkProbe.h"

#include "control/SignSession.h"
#include "link/CardCommands.h"
#include "link/PortNames.h"

namespace lumivex {

LinkProbe::LinkProbe(QObject* parent) : QObject(parent) {}

LinkProbe::~LinkProbe() = default;

void LinkProbe::probe(const QString& port, int baud, const PortNames& names) {
    QString error;
    const std::optional<Endpoint> endpoint = names.resolve(port, &error);
    auto session = std::make_unique<SignSession>();
    if (!endpoint || !session->open(*endpoint, baud, &error)) {
        emit finished(false, error);
        return;
    }
    m_own = std::move(session);
    ask(*m_own);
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
        detail = QStringLiteral("%1 × %2, %3").arg(params->width).arg(params->height).arg(params->firmwareText().trimmed());
    }
    // Closed from the event loop: this runs inside the session's own call.
    if (m_own) {
        m_own.release()->deleteLater();
    }
    emit finished(params.has_value(), detail);
}

}  // namespace lumivex
