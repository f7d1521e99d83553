#pragma once

// One sign as every front end sees it: a session owns (or holds) the card
// link of one sign and does whatever is done to that sign through it.
//
//   sendPrograms   programs compiled by the caller's function and sent block
//                  by block, or the send-all sequence (screen off, a pause,
//                  the programs, screen on), with progress and a SendResult;
//   runCommand     one card command and the card's answer (CommandResult),
//                  with an answer time;
//   upload         a font or firmware file in acknowledged chunks.
//
// The session keeps the one-at-a-time rule of its link: acknowledgements
// carry nothing but a number, so only one operation runs at a time. A call
// that finds the link busy is refused or queued, as the caller asks
// (Admission). stop() ends what runs between two blocks (or chunks) and
// drops what waits; a send-all that switched the screen off switches it on
// again, and that command has left the port before stop() returns.
//
// Every call has an asynchronous form (a callback and signals) and a
// blocking one (…AndWait) that runs an event loop until the end, for the
// command line. A session lives on the thread that created its link (the
// UI or main thread); the transfers and uploads run on worker threads of
// their own, and several sessions on different links run at once.

#include "control/CommandResult.h"
#include "control/SendResult.h"
#include "link/CardLink.h"
#include "link/Choices.h"
#include "link/Transfer.h"
#include "link/Transport.h"
#include "link/Upload.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

class SignSession : public QObject {
    Q_OBJECT
public:
    // What a call does when another operation holds the link.
    enum class Admission {
        RefuseWhenBusy,  // refused at once (refused() and a Busy result)
        Queue,           // runs when the operations before it have ended
    };
    // What a session does; named in refused().
    enum class Operation { Send, Command, Upload };

    // Appends the blocks of one program to the stream and returns how many
    // (the program chosen by its id, compiled for `mode`).
    using Compiler = std::function<int(QByteArray& stream, qint64 programId, SendMode mode)>;
    using SendCallback = std::function<void(const SendResult&)>;
    using CommandCallback = std::function<void(const CommandResult&)>;
    using UploadCallback = std::function<void(const UploadResult&)>;

    // How long a card command's answer is awaited unless the call says otherwise.
    static constexpr std::chrono::milliseconds kDefaultAnswerTime{2000};

    // A session with a link of its own (closed until open()).
    explicit SignSession(QObject* parent = nullptr);
    // A session over a link that someone else owns and that outlives it
    // (the window's link, which its dialogs use too).
    explicit SignSession(CardLink& link, QObject* parent = nullptr);
    // Stops what runs (a send-all's screen goes back on) and drops what waits.
    ~SignSession() override;

    CardLink& link() { return *m_link; }
    const CardLink& link() const { return *m_link; }

    // Opens the link on a resolved endpoint (a serial device or TCP) at `baud`.
    bool open(const Endpoint& endpoint, qint32 baud, EndpointRefusal* error = nullptr);
    // Stops what runs, then closes the link.
    void close();
    bool isOpen() const { return m_link->isOpen(); }
    std::optional<Endpoint> endpoint() const { return m_link->endpoint(); }

    // An operation runs or waits, or another user of the link holds its gate.
    bool busy() const;
    bool sending() const { return m_current == Operation::Send && m_running; }
    bool uploading() const { return m_current == Operation::Upload && m_running; }
    // 0..100 of the running transfer.
    int sendProgressValue() const { return m_sender.progressValue(); }

    // --- sending -----------------------------------------------------------
    // Sends the programs, each compiled by `compile`: with SendMode::One the
    // blocks of all of them as one stream; with SendMode::All the send-all
    // sequence, in this order. Returns Started, Queued, Busy (refused; the
    // callback has the Busy result) or NothingToSend (SendMode::One only:
    // the programs gave no block and nothing was sent; the callback has that
    // result too). `done` runs once with the result; sendFinished follows
    // every send that started.
    SendResult::Admission sendPrograms(const QList<qint64>& programIds, SendMode mode, Compiler compile,
                                       SendCallback done = {}, Admission admission = Admission::RefuseWhenBusy);
    // A stream compiled elsewhere; `programId` is reported for its blocks.
    // SendMode::All switches the screen off first and on after it.
    SendResult::Admission sendStream(QByteArray stream, SendMode mode, qint64 programId, SendCallback done = {},
                                     Admission admission = Admission::RefuseWhenBusy);
    // The same, waiting for the end in an event loop.
    SendResult sendProgramsAndWait(const QList<qint64>& programIds, SendMode mode, Compiler compile,
                                   Admission admission = Admission::RefuseWhenBusy);
    // After a send-all: waits (in an event loop) up to `msecs` for the
    // card's answer to the screen-on command, so that a link closed next
    // cannot take the command with it. True when it answered (or none was
    // sent).
    bool awaitScreenOn(int msecs) { return m_sender.awaitScreenOn(msecs); }
    // The result of the last send that ended.
    const SendResult& lastSendResult() const { return m_lastSend; }

    // --- card commands -------------------------------------------------------
    // Sends the command and waits (without blocking) for the card's answer of
    // its letter; `done` runs once with the result. False when it was
    // refused (Busy) or the link is not open (NotOpen), the callback has run then.
    bool runCommand(const CardCommand& command, CommandCallback done = {},
                    std::chrono::milliseconds answerTime = kDefaultAnswerTime, Admission admission = Admission::Queue);
    CommandResult runCommandAndWait(const CardCommand& command,
                                    std::chrono::milliseconds answerTime = kDefaultAnswerTime,
                                    Admission admission = Admission::Queue);

    // --- uploads --------------------------------------------------------------
    // A font ("写字库") or firmware ("升级固件") file. False when refused: the
    // callback has a result with `refused` set.
    bool upload(UploadKind kind, const QString& path, UploadCallback done = {},
                Admission admission = Admission::RefuseWhenBusy);
    UploadResult uploadAndWait(UploadKind kind, const QString& path, Admission admission = Admission::RefuseWhenBusy);

    // Ends the running operation between two blocks or chunks (a command's
    // wait at once) and drops the waiting ones (their callbacks get Stopped
    // results). A send-all switches the screen back on before this returns.
    void stop();

    // --- timing (tests shorten it) ----------------------------------------------
    void setScreenOffPause(std::chrono::milliseconds t) { m_sender.setScreenOffPause(t); }
    void setAckTimeout(std::chrono::milliseconds t) { m_sender.setAckTimeout(t); }
    void setUploadAckTimeout(std::chrono::milliseconds t) { m_uploader.setAckTimeout(t); }
    void setUploadHandshakeTimeout(std::chrono::milliseconds t) { m_uploader.setHandshakeTimeout(t); }

signals:
    // A call found the link busy and asked to be refused.
    void refused(lumivex::SignSession::Operation operation);
    void sendStarted(lumivex::SendMode mode, int blocks);
    // Each block the card acknowledged, as it happens (before sendProgress),
    // so that a ledger can hold it even when the transfer dies later.
    void blockAcknowledged(const lumivex::AcknowledgedBlock& block);
    // After each acknowledged block (done of count).
    void sendProgress(int done, int count);
    void sendFinished(const lumivex::SendResult& result);
    void commandFinished(const lumivex::CommandResult& result);
    void uploadStarted(lumivex::UploadKind kind);
    void uploadProgress(int done, int count);
    void uploadFinished(const lumivex::UploadResult& result);
    // Nothing runs or waits any more.
    void idle();

private:
    struct Block {
        qint64 programId = -1;
        int programNumber = -1;
        QByteArray hash;
        int frameLength = 0;
    };
    struct Pending {
        Operation operation;
        std::function<void()> start;
        std::function<void()> cancel;
    };
    struct CommandCall {
        CardCommand command;
        CommandCallback done;
        std::chrono::milliseconds answerTime{0};
        bool settled = false;
    };

    void connectParts();
    bool mustWait(Admission admission) const;
    // Runs now, queues, or refuses; false when refused.
    bool admit(Operation operation, Admission admission, std::function<void()> start, std::function<void()> cancel);
    void begin(Operation operation);
    void end();
    void runNext();

    using SendStart = std::function<SendResult::Admission(SendCallback done)>;
    // Starts now, queues or refuses a send (sendPrograms, sendStream).
    SendResult::Admission admitSend(SendMode mode, Admission admission, SendStart start, SendCallback done);
    // The sender refused (another user of the link holds its gate).
    SendResult::Admission senderRefused(SendMode mode);
    SendResult::Admission startSend(const QList<qint64>& ids, SendMode mode, const Compiler& compile,
                                    SendCallback done);
    SendResult::Admission startStream(QByteArray stream, SendMode mode, qint64 programId, SendCallback done);
    void noteBlocks(const QByteArray& stream, int from, qint64 programId);
    void sendEnded(bool ok, SendMode mode);
    SendResult emptyResult(SendResult::Admission admission, SendMode mode) const;

    void startCommand(const CardCommand& command, CommandCallback done, std::chrono::milliseconds answerTime);
    void settleCommand(CommandResult::Outcome outcome, const CardAnswer& answer = {}, const QString& reason = {});

    void startUpload(UploadKind kind, const QString& path, UploadCallback done);

    std::unique_ptr<CardLink> m_ownedLink;  // declared first: goes last
    CardLink* m_link;
    ProgramSender m_sender;
    Uploader m_uploader;

    std::deque<Pending> m_queue;
    Operation m_current = Operation::Send;
    bool m_running = false;
    bool m_nextScheduled = false;

    // The send that runs.
    SendMode m_sendMode = SendMode::One;
    QList<qint64> m_sendIds;
    std::vector<Block> m_sendBlocks;
    int m_blocksReported = 0;  // blockAcknowledged emitted for the first n
    QElapsedTimer m_sendClock;
    SendCallback m_sendDone;
    SendResult m_lastSend;

    // The command that waits for its answer.
    std::optional<CommandCall> m_command;
    QTimer m_answerTimer;

    // The upload that runs.
    UploadCallback m_uploadDone;
};

}  // namespace lumivex

Q_DECLARE_METATYPE(lumivex::SignSession::Operation)
