#pragma once

// The result and counter panes' texts of one link, in the interface
// language: the link reports typed outcomes (the counters each tick, the
// card's acknowledgements, a window's command that got no answer) and this
// object words them. The window connects the panes to its signals; a front
// end without panes may use it to print the same words.

#include "link/LinkCounters.h"

#include <QObject>
#include <QString>

#include <optional>

namespace lumivex {

class CardLink;

class LinkStatusTexts : public QObject {
    Q_OBJECT
public:
    // Listens to `link` (on the UI thread) from now on.
    explicit LinkStatusTexts(CardLink& link, QObject* parent = nullptr);

    // The interface texts: a transfer that ended well ("SendOkText"), one
    // that failed ("SendFailText"), an acknowledged command ("ResponseText2"),
    // and the language of the reasons (1, 2, 3).
    void setSendOkText(const QString& text) { m_sendOkText = text; }
    void setSendFailText(const QString& text) { m_sendFailText = text; }
    void setAcknowledgedText(const QString& text) { m_acknowledgedText = text; }
    void setLanguage(int language) { m_language = language; }

    // The result pane's text for one tick's latest outcome; nothing when the
    // tick had none.
    std::optional<QString> resultText(const TransferStatus& status) const;

    // The counter panes' texts for these counts.
    static QString okText(int acknowledgedBlocks);
    static QString loseText(int failedTransfers);

signals:
    // Status-bar texts: RzStatusPane2, sucstates, loosstates.
    void resultTextChanged(const QString& text);
    void okTextChanged(const QString& text);
    void loseTextChanged(const QString& text);

private:
    void showStatus(const TransferStatus& status);
    void clear();

    QString m_sendOkText;
    QString m_sendFailText;
    QString m_acknowledgedText;
    int m_language = 1;
};

}  // namespace lumivex
