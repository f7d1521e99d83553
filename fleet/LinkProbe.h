#pragma once

// The link test of a screen: asks the card on a link for its parameters
// ('g') and says whether it answered. A port of its own is opened for the
// test and closed after it; the program's link is asked through its session.

#include <QObject>
#include <QString>

#include <memory>

namespace lumivex {

class PortNames;
class SignSession;
struct CommandResult;

class LinkProbe : public QObject {
    Q_OBJECT
public:
    explicit LinkProbe(QObject* parent = nullptr);
    ~LinkProbe() override;

    // Opens `port` at `baud` and asks; finished() follows (at once when the
    // port does not open).
    void probe(const QString& port, int baud, const PortNames& names);
    // Asks the card of a session that is already open.
    void probe(SignSession& session);

    // How long the answer is awaited.
    void setTimeout(int ms) { m_timeoutMs = ms; }

signals:
    // `detail`: the card's size and firmware when found, why not otherwise.
    void finished(bool found, const QString& detail);

private:
    void ask(SignSession& session);
    void answered(const CommandResult& result);

    std::unique_ptr<SignSession> m_own;
    int m_timeoutMs = 1000;
};

}  // namespace lumivex
