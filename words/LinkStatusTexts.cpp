/*
 * Words a card link's transfer status for the result and counter panes. The constructor wires the
 * link's signals to the slots here, and resultText picks the result pane's sentence from the set
 * texts and language. Each outcome is re-emitted as one of three text signals. The texts are read
 * when a signal fires, so a text set later takes effect from the next outcome.
 */
#include "words/LinkStatusTexts.h"

#include "link/CardLink.h"
#include "words/LinkTexts.h"
#include "words/Messages.h"

namespace lumivex {

LinkStatusTexts::LinkStatusTexts(CardLink& link, QObject* parent) : QObject(parent) {
    connect(&link, &CardLink::transferStatusReported, this, &LinkStatusTexts::showStatus);
    connect(&link, &CardLink::countersCleared, this, &LinkStatusTexts::clear);
    connect(&link.events(), &LinkEvents::acknowledged, this, [this] { emit resultTextChanged(m_acknowledgedText); });
    connect(&link.events(), &LinkEvents::commandUnanswered, this,
            [this](const QString& what) { emit resultTextChanged(messages::noAnswer(what)); });
}

std::optional<QString> LinkStatusTexts::resultText(const TransferStatus& status) const {
    switch (status.latest) {
    case TransferStatus::Latest::Nothing:
        // No outcome this tick means no result text, so the pane keeps what it showed.
        return std::nullopt;
    case TransferStatus::Latest::BlockAcknowledged:
        return m_sendOkText;
    case TransferStatus::Latest::TransferFailed:
        break;
    }
    const TransferFailure& why = status.failure;
    if (!why.failed()) {
        return m_sendFailText;
    }
    // With no failure wording set, the reason stands alone instead of following ": ".
    if (m_sendFailText.isEmpty()) {
        return transferFailureText(why, m_language);
    }
    return m_sendFailText + QStringLiteral(": ") + transferFailureText(why, m_language);
}

void LinkStatusTexts::showStatus(const TransferStatus& status) {
    if (const std::optional<QString> result = resultText(status)) {
        emit resultTextChanged(*result);
    }
    // The counter texts are sent on every report, even one with no result text, for example "lose:
    // 2" and "ok: 14".
    emit loseTextChanged(loseText(status.failedTransfers));
    emit okTextChanged(okText(status.acknowledgedBlocks));
}

QString LinkStatusTexts::okText(int acknowledgedBlocks) {
    return QStringLiteral("ok: ") + QString::number(acknowledgedBlocks);
}

QString LinkStatusTexts::loseText(int failedTransfers) {
    return QStringLiteral("lose: ") + QString::number(failedTransfers);
}

// Empties all three panes, the result pane included.
void LinkStatusTexts::clear() {
    emit resultTextChanged(QString());
    emit okTextChanged(QString());
    emit loseTextChanged(QString());
}

}  // namespace lumivex
