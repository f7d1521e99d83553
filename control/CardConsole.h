#pragma once

// What the card's maintenance windows may do with a sign, and nothing more:
// send a card command, hear the card's answers, and upload a font or
// firmware. The windows never see the link's port, counters or gates.
//
//     console.send(readClockCommand());
//     connect(&console.events(), &LinkEvents::clockRead, ...);
//     console.uploader().start(UploadKind::Font, path);

#include "link/CardCommands.h"
#include "link/LinkEvents.h"
#include "link/Upload.h"

#include <QObject>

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

}  // namespace lumivex
