#pragma once

// The link test of a screen: asks the card on a link for its parameters
// ('g') and says whether it answered. A port of its own is opened for the
// test and closed after it; the program's link is used as it is.

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace lumivex {

class CardLink;
class PortNames;

class LinkProbe : public QObject {
    Q_OBJECT
public:
    explicit LinkProbe(QObject* parent = nullptr);
    ~LinkProbe() override;

    // Opens `port` at `baud` and asks; finished() follows (at once when the
    // port does not open).
    void probe(const QString& port, int baud, const PortNames& names);
    // Asks the card on a link that is already open.
    void probe(CardLink& link);
    bool running() const { return m_timer.isActive(); }

    // How long the answer is awaited.
    void setTimeout(int ms) { m_timeoutMs = ms; }

signals:
    // `detail`: the card's firmware and size when found, why not otherwise.
    void finished(bool found, const QString& detail);

private:
    void ask(CardLink& link);
    void end(bool found, const QString& detail);

    std::unique_ptr<CardLink> m_own;
    QTimer m_timer;
    QMetaObject::Connection m_answer;
    QMetaObject::Connection m_lost;
    int m_timeoutMs = 1000;
};

}  // namespace lumivex
