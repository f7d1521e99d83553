#pragma once

// The link test of a screen: asks the card on a link for its parameters
// ('g') and says whether it answered. A port of its own is opened for the
// test and closed after it; the program's link is asked through its session.

#include "link/CardAnswer.h"
#include "link/EndpointRefusal.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace lumivex {

// What the link test found: the card's parameters when it answered, else
// why not (a port that did not open, a connection that broke; neither when
// the card just did not answer). Worded by linkProbeText (words/FleetTexts.h).
struct LinkProbeResult {
    std::optional<ScreenParamsReadBack> params;  // the card answered
    EndpointRefusal refusal;                     // the port did not open
    QString lostReason;                          // the connection broke: the system's words

    bool found() const { return params.has_value(); }
};

class SessionPool;
class SignSession;
struct CommandResult;

class LinkProbe : public QObject {
    Q_OBJECT
public:
    explicit LinkProbe(QObject* parent = nullptr);
    ~LinkProbe() override;

    // Asks through the pool's session of `port` (opened at `baud` unless it
    // is open: a link that sends to many screens keeps its port); finished()
    // follows (at once when the port does not open).
    void probe(const QString& port, int baud, SessionPool& pool);
    // Asks the card of a session that is already open.
    void probe(SignSession& session);

    // How long the answer is awaited.
    void setTimeout(int ms) { m_timeoutMs = ms; }

signals:
    void finished(const lumivex::LinkProbeResult& result);

private:
    void ask(SignSession& session);
    void answered(const CommandResult& result);

    int m_timeoutMs = 1000;
};

}  // namespace lumivex

Q_DECLARE_METATYPE(lumivex::LinkProbeResult)
