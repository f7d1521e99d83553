#pragma once

// The window's sends to one screen (a program's "发送", a screen's send-all)
// on the screen's link: its own link when it has one, else the program's
// (control/LinkSessions). Every block the card acknowledges goes into the
// screen's ledger as it is acknowledged, with what it was compiled from; a
// block left without an answer makes its number uncertain. Such a send never
// makes an unknown ledger known: only a full send of the screen's programs
// (ScreensSender) or a cleared card does.
//
//     sends.send(screen, {program}, SendMode::One, compile, [](const SendResult& r) { ... });

#include "control/SendResult.h"
#include "control/SignSession.h"
#include "fleet/ScreenSendFailure.h"
#include "store/Tables.h"

#include <QList>
#include <QObject>
#include <QString>

#include <utility>

namespace lumivex {

class LinkSessions;
class Store;

class ScreenSends : public QObject {
    Q_OBJECT
public:
    ScreenSends(Store& store, LinkSessions& links, QObject* parent = nullptr);
    ~ScreenSends() override;

    // Sends the programs of `screen` on its link and gives its session. Null,
    // with the reason in `error` (and screenSendEnded), when the screen's own
    // link cannot be opened; the send is then made on no other link.
    // Otherwise the session took the send, refused it (Busy: the session
    // says so) or had nothing to send; `done` has the result in every case.
    SignSession* send(qint64 screen, const QList<qint64>& programIds, SendMode mode, SignSession::Compiler compile,
              SignSession::SendCallback done = {}, ScreenSendFailure* error = nullptr);

signals:
    // How a send that went on the wire ended, for the screen's link state:
    // the blocks acknowledged of all blocks, and why it failed (none when it
    // did not). Also a link that did not open (no blocks).
    void screenSendEnded(qint64 screen, int acknowledged, int blocks, const lumivex::ScreenSendFailure& failure);

private:
    void flush();

    Store& m_store;
    LinkSessions& m_links;
    QList<std::pair<qint64, LedgerEntry>> m_pending;
    bool m_flushScheduled = false;
};

}  // namespace lumivex
