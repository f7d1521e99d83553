#pragma once

// Program transfer: a compiled stream goes to the card block by block, each
// block's frame written and then acknowledged before the next one goes.
//
// Only one transfer (or upload) uses a link at a time: acknowledgements
// carry nothing but a program number, so two interleaved transfers would
// take each other's answers. A second request while one runs is refused
// (the link's TransferGate).

#include "link/AnswerWait.h"
#include "link/Choices.h"
#include "link/TransferFailure.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>

namespace lumivex {

class CardLink;

// The worker of one transfer. It owns its stream and ends after the last
// block or the first block that was not acknowledged, or at once when the
// link's connection breaks. It never touches a window: progress and the end
// are signals.
class TransferWorker : public QThread {
    Q_OBJECT
public:
    TransferWorker(CardLink& link, QByteArray stream, SendMode mode, qint64 programId, QObject* parent = nullptr);
    ~TransferWorker() override;

    SendMode mode() const { return m_mode; }
    qint64 programId() const { return m_programId; }
    int blockCount() const { return m_count; }
    // 0..100, written by the worker as blocks are acknowledged.
    int progressValue() const { return m_progress.load(); }
    bool succeeded() const { return m_ok.load(); }
    // Why it failed; read once the worker has ended.
    const TransferFailure& failure() const { return m_failure; }
    // Whether the worker itself switched the screen back on (a send-all).
    bool screenOnSent() const { return m_screenOnSent.load(); }
    // The link's count of 'K' answers just before it did; its answer is the next one.
    int screenOnAnswersBefore() const { return m_screenOnAnswersBefore.load(); }

    // How long one acknowledgement is awaited, and the pause before the
    // screen goes on again after a send-all.
    void setAckTimeout(std::chrono::milliseconds t) { m_ackTimeout = t; }
    void setFinalPause(std::chrono::milliseconds t) { m_finalPause = t; }
    // Ends the transfer after the block in flight (the program is closing).
    // A stopped send-all leaves the screen to whoever stopped it.
    void requestStop();

signals:
    // After each acknowledged block (done of count).
    void blockAcknowledged(int done, int count);
    // The worker's last act: every block acknowledged, or not.
    void transferEnded(bool ok);

protected:
    void run() override;

private:
    AnswerWait::Outcome awaitAck(int programNumber);

    CardLink& m_link;
    QByteArray m_stream;
    SendMode m_mode;
    qint64 m_programId;
    int m_count = 0;
    bool m_portWasOpen = false;  // whether a port was open when the transfer was asked for
    std::atomic<int> m_progress{0};
    std::atomic<bool> m_ok{false};
    std::atomic<bool> m_screenOnSent{false};
    std::atomic<int> m_screenOnAnswersBefore{0};
    TransferFailure m_failure;
    std::chrono::milliseconds m_ackTimeout{5000};
    std::chrono::milliseconds m_finalPause{200};

    // Woken by the dispatcher as soon as an answer arrives.
    AnswerWait m_wait;
};

// Starts transfers on a link: one program, or the send-all sequence (screen
// off, one second, compile, send, screen on). Compiling is given as a
// function so the same sequence serves the windows and the command line.
class ProgramSender : public QObject {
    Q_OBJECT
public:
    // Appends the blocks of one program to the stream; the program is chosen
    // by its id. Returns the number of blocks appended.
    using Compiler = std::function<int(QByteArray& stream, qint64 itemId, SendMode mode)>;

    ProgramSender(CardLink& link, QObject* parent = nullptr);
    // Stops a running transfer and waits for its worker; a send-all switches
    // the screen back on first.
    ~ProgramSender() override;

    // Stops the running transfer, or a send-all still waiting for the screen
    // to go dark, and waits for its worker. A send-all switches the screen
    // back on, and the command has left the port, before this returns: a
    // program that closes or is interrupted never leaves the display dark.
    // Emits finished(false) when something was running.
    void stop();

    // One program, compiled by `compile`. False (and `refused`) while another
    // transfer runs.
    bool sendOne(qint64 itemId, const Compiler& compile);
    // The send-all sequence for these programs, in this order.
    bool sendAll(const QList<qint64>& itemIds, const Compiler& compile);
    // A stream compiled elsewhere.
    bool sendStream(QByteArray stream, SendMode mode, qint64 programId);

    bool running() const { return m_thread != nullptr || m_preparing; }
    TransferWorker* thread() const { return m_thread; }
    // 0..100 of the running transfer (the send-all dialog shows it).
    int progressValue() const;
    // Why the last transfer failed (none after a success).
    const TransferFailure& failure() const { return m_failure; }
    // After a send-all: waits (UI thread) up to msecs for the card to answer
    // the screen-on command, so that a link closed next cannot take the
    // command with it. True when it answered (or none was sent); false, when
    // it did not, also for the screen-on of a stopped send-all.
    bool awaitScreenOn(int msecs);

    // Timing of the send-all sequence (tests shorten it).
    void setScreenOffPause(std::chrono::milliseconds t) { m_screenOffPause = t; }
    void setAckTimeout(std::chrono::milliseconds t) { m_ackTimeout = t; }

signals:
    void refused();
    void started(lumivex::SendMode mode, int blockCount);
    void progressChanged(int done, int count);
    // The transfer is over and the link free again. When it failed, `failure()` says why.
    void finished(bool ok, lumivex::SendMode mode);

private:
    bool start(QByteArray stream, SendMode mode, qint64 programId);
    // Stops what runs; false when nothing did.
    bool halt(SendMode* mode);
    // Screen on, written from this (the UI) thread and its answer awaited.
    void screenOnNow();
    // Notes a screen-on that went out when the card had given `answersBefore` 'K' answers.
    void noteScreenOn(int answersBefore);

    CardLink& m_link;
    TransferWorker* m_thread = nullptr;
    bool m_preparing = false;
    // The send-all waiting for the screen to go dark.
    QTimer m_prepare;
    QList<qint64> m_pendingIds;
    Compiler m_pendingCompile;
    TransferFailure m_failure;
    // The screen-on of the last send-all: the 'K' answers before it, and
    // whether the card has answered it (-1 and true when none is pending).
    int m_screenOnAnswersBefore = -1;
    bool m_screenOnAnswered = true;
    std::chrono::milliseconds m_screenOffPause{1000};
    std::chrono::milliseconds m_ackTimeout{5000};
};

}  // namespace lumivex
