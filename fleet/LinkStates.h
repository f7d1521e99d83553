#pragma once

// What the program knows about each screen's link: nothing yet, the card
// answered or not when it was last asked, or how its last transfer ended.
// Nothing polls: a state changes only when the operator (the link test, a
// send) or the service asks the card something. The tree's tooltip words
// a state with screenLinkStatusText (words/FleetTexts.h).

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

namespace lumivex {

enum class LinkState { Unknown, Reachable, Unreachable, TransferOk, TransferFailed };

struct ScreenLinkStatus {
    LinkState state = LinkState::Unknown;
    QString detail;  // the reason of a failure, or the counts of a transfer
    QDateTime when;
};

class LinkStates : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ScreenLinkStatus of(qint64 screen) const { return m_states.value(screen); }
    void set(qint64 screen, LinkState state, const QString& detail = QString());

signals:
    void changed(qint64 screen);

private:
    QHash<qint64, ScreenLinkStatus> m_states;
};

}  // namespace lumivex
