#pragma once

// What the card's maintenance windows may do with a sign, and nothing more:
// send a card command, hear the card's answers, and upload a font or
// firmware. The windows never see the link's port, counters or gates.
//
//     console.send(readClockCommand());
//     connect(&console.events(), &LinkEvents::clockRead, ...);
//     console.uploader().start(UploadKind::Font, path);

#include "control/LinkFailure.h"
#include "link/CardCommands.h"
#include "link/LinkEvents.h"
#include "link/Upload.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace lumivex {

class CardLink;

class CardConsole {
public:
    virtual ~CardConsole() = default;
    // Sends the command (any thread); the card's answer comes through `events()`.
    virtual void send(const CardCommand& command) = 0;
    // The card's answers: the values they set and one signal per effect.
    virtual LinkEvents& events() = 0;
    // Font and firmware uploads to this sign (one at a time with transfers).
    virtual Uploader& uploader() = 0;
};

// The console of one card link.
class LinkConsole : public QObject, public CardConsole {
    Q_OBJECT
public:
    explicit LinkConsole(CardLink& link, QObject* parent = nullptr);
    ~LinkConsole() override;

    void send(const CardCommand& command) override;
    LinkEvents& events() override;
    Uploader& uploader() override;

private:
    CardLink& m_link;
    std::unique_ptr<Uploader> m_uploader;
};

class LinkSessions;
class Store;

// The console of the screen chosen in the window: its commands go to that
// screen's link (the screen's own link when it has one, else the program's
// link, as for a screen without a choice), and the answers the windows hear
// are that link's. The console follows the choice when it sends a command
// and when aim() is called (a dialog that opens for a screen); a running
// upload keeps its link until it ends. A screen whose own link does not
// open gets nothing: the command is not sent on another link, whose card
// may be another sign (linkUnavailable says why).
//
// The answers are passed on as signals; the shared values of `events()`
// stay those of each link (the link's own workers read them).
class ScreenConsole : public QObject, public CardConsole {
    Q_OBJECT
public:
    // `chosenScreen`: the screen the operator has chosen, -1 for none.
    ScreenConsole(Store& store, LinkSessions& links, CardLink& programLink, std::function<qint64()> chosenScreen,
                  QObject* parent = nullptr);
    ~ScreenConsole() override;

    void send(const CardCommand& command) override;
    LinkEvents& events() override { return m_events; }
    Uploader& uploader() override { return *m_uploader; }

    // Points the console at the chosen screen's link. False, with the reason
    // (and linkUnavailable), when that screen's own link does not open.
    bool aim(LinkFailure* failure = nullptr);
    // The link the console talks to now.
    CardLink& target() const { return *m_target; }

signals:
    void linkUnavailable(const LinkFailure& why);

private:
    void relayFrom(CardLink& link);

    Store& m_store;
    LinkSessions& m_links;
    CardLink& m_programLink;
    std::function<qint64()> m_chosenScreen;
    CardLink* m_target = nullptr;
    LinkEvents m_events;
    QList<QMetaObject::Connection> m_relays;
    std::unique_ptr<Uploader> m_uploader;
};

}  // namespace lumivex
