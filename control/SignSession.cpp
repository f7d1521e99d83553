/*
 * Runs one operation at a time on one card link: a program send through ProgramSender, a font or
 * firmware upload through Uploader, or a single card command timed by m_answerTimer. Calls pass
 * through admit or admitSend, which start at once, queue a Pending (a start and a cancel) or
 * refuse. begin() marks the running operation, and end() schedules runNext from the event loop,
 * which starts the next queued entry or emits idle. The finish signals, link answers and timer
 * wired in connectParts are ignored unless the matching operation runs.
 */
#include "control/SignSession.h"

#include "link/Protocol.h"

#include <QCryptographicHash>
#include <QEventLoop>

#include <algorithm>
#include <utility>

namespace lumivex {

namespace {

// The sub-command a display or output-test command expects confirmed; 0 for
// commands whose answer confirms nothing more than its letter.
char expectedSub(const CardCommand& command) {
    // Only K and P with at least one data byte carry a sub: for example, K whose data starts with
    // 0x02 needs an answer whose sub is 0x02, and any other sub makes it Refused.
    if ((command.letter == 'K' || command.letter == 'P') && !command.data.isEmpty()) {
        return command.data.at(0);
    }
    return 0;
}

}  // namespace

// m_link points into m_ownedLink, which is built first because it is declared first; the sender
// and uploader are then built on that link.
SignSession::SignSession(QObject* parent)
    : QObject(parent), m_ownedLink(std::make_unique<CardLink>()), m_link(m_ownedLink.get()), m_sender(*m_link),
      m_uploader(*m_link) {
    connectParts();
}

// No link is owned here: m_ownedLink stays null, and the link must outlive the session.
SignSession::SignSession(CardLink& link, QObject* parent)
    : QObject(parent), m_link(&link), m_sender(link), m_uploader(link) {
    connectParts();
}

SignSession::~SignSession() {
    // Nobody listens any more: what waits is dropped without word, and the
    // sender's and uploader's own ends stop what runs (a send-all's screen
    // goes back on).
    disconnect(&m_sender, nullptr, this, nullptr);
    disconnect(&m_uploader, nullptr, this, nullptr);
    m_queue.clear();
}

void SignSession::connectParts() {
    // Registration lets these types travel through queued connections, such as the results that
    // arrive from worker threads.
    qRegisterMetaType<lumivex::SendResult>();
    qRegisterMetaType<lumivex::CommandResult>();
    qRegisterMetaType<lumivex::SignSession::Operation>();

    connect(&m_sender, &ProgramSender::started, this, &SignSession::sendStarted);
    // This is connected before sendProgress, so Qt calls it first, and each block's
    // blockAcknowledged goes out before the progress report for the same count.
    connect(&m_sender, &ProgramSender::progressChanged, this, [this](int done, int) {
        if (!(m_running && m_current == Operation::Send)) {
            return;
        }
        // m_blocksReported only grows and is capped by the noted blocks, so a repeated report
        // emits nothing twice; for example, done 3 after 1 was reported emits blocks 2 and 3.
        for (; m_blocksReported < done && m_blocksReported < int(m_sendBlocks.size()); ++m_blocksReported) {
            const Block& b = m_sendBlocks[std::size_t(m_blocksReported)];
            emit blockAcknowledged(
                AcknowledgedBlock{m_blocksReported + 1, b.programId, b.programNumber, b.hash, b.frameLength});
        }
    });
    connect(&m_sender, &ProgramSender::progressChanged, this, &SignSession::sendProgress);
    connect(&m_sender, &ProgramSender::finished, this, &SignSession::sendEnded);

    connect(&m_uploader, &Uploader::started, this, &SignSession::uploadStarted);
    connect(&m_uploader, &Uploader::progressChanged, this, &SignSession::uploadProgress);
    connect(&m_uploader, &Uploader::finished, this, [this](const UploadResult& result) {
        // A finish that arrives while no upload runs is ignored.
        if (!(m_running && m_current == Operation::Upload)) {
            return;
        }
        // Taking the callback out empties m_uploadDone, so it runs once. end() only schedules
        // runNext, so the callback and the signal come before anything queued starts.
        UploadCallback done = std::exchange(m_uploadDone, {});
        end();
        if (done) {
            done(result);
        }
        emit uploadFinished(result);
    });

    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, [this] { settleCommand(CommandResult::Outcome::TimedOut); });
    connect(&m_link->events(), &LinkEvents::answerReceived, this, [this](const CardAnswer& answer) {
        // A command is settled only by an answer with its letter; answers to other letters, or
        // arriving after it settled, are left alone.
        if (!m_command || m_command->settled || answer.letter != m_command->command.letter) {
            return;
        }
        const char sub = expectedSub(m_command->command);
        settleCommand(sub && answer.sub != sub ? CommandResult::Outcome::Refused : CommandResult::Outcome::Answered,
                      answer);
    });
    connect(m_link, &CardLink::connectionLost, this, [this](const QString& reason) {
        // A lost link settles only a command still waiting; the reason goes into lostReason.
        if (m_command && !m_command->settled) {
            settleCommand(CommandResult::Outcome::LinkLost, {}, reason);
        }
    });
}

bool SignSession::open(const Endpoint& endpoint, qint32 baud, EndpointRefusal* error) {
    return m_link->open(endpoint, baud, error);
}

void SignSession::close() {
    // stop() comes first so that whatever stop() sends (a send-all's screen-on) leaves while the
    // link is still open.
    stop();
    m_link->close();
}

bool SignSession::busy() const { return m_running || !m_queue.empty() || m_link->transferGate().busy(); }

// ------------------------------------------------------------------ admission

bool SignSession::mustWait(Admission admission) const {
    // A queued call waits only for the session's own operations; one that
    // would rather be refused also minds whoever else holds the link's gate
    // (a transfer that reaches the gate anyway refuses itself).
    return admission == Admission::Queue ? (m_running || !m_queue.empty()) : busy();
}

bool SignSession::admit(Operation operation, Admission admission, std::function<void()> start,
                        std::function<void()> cancel) {
    if (!mustWait(admission)) {
        // Nothing waits, so the start runs inside this call; for a send or upload refused at once,
        // or a send with nothing to send, the callback has already run when admit returns.
        start();
        return true;
    }
    if (admission == Admission::Queue) {
        // Queued entries keep their order; stop() runs their cancel instead of their start.
        m_queue.push_back(Pending{operation, std::move(start), std::move(cancel)});
        return true;
    }
    // Only RefuseWhenBusy reaches this point; each caller gives its own callback the refused
    // result.
    emit refused(operation);
    return false;
}

void SignSession::begin(Operation operation) {
    m_current = operation;
    m_running = true;
}

void SignSession::end() {
    m_running = false;
    // The next one starts from the event loop, never inside the end of the
    // one before (which may be the dispatcher's signal).
    if (!m_nextScheduled) {
        // The flag folds several end() calls made before the event loop runs into a single
        // runNext.
        m_nextScheduled = true;
        QMetaObject::invokeMethod(this, &SignSession::runNext, Qt::QueuedConnection);
    }
}

void SignSession::runNext() {
    m_nextScheduled = false;
    // A call admitted directly after end() may already be running; its own end() schedules runNext
    // again.
    if (m_running) {
        return;
    }
    if (m_queue.empty()) {
        emit idle();
        return;
    }
    Pending next = std::move(m_queue.front());
    m_queue.pop_front();
    next.start();
    // A start that never called begin(), or that ended at once (for example, a send with nothing
    // to send or a busy gate), leaves m_running false; end() then moves on to the following entry.
    if (!m_running) {
        end();
    }
}

// ------------------------------------------------------------------ sending

SendResult SignSession::emptyResult(SendResult::Admission admission, SendMode mode) const {
    SendResult r;
    r.admission = admission;
    r.mode = mode;
    return r;
}

SendResult::Admission SignSession::admitSend(SendMode mode, Admission admission, SendStart start,
                                             SendCallback done) {
    // Started directly, the start's own Admission is returned: Started, Busy or NothingToSend.
    if (!mustWait(admission)) {
        return start(std::move(done));
    }
    // Only one of the start and the cancel closures ever runs, so both share one callback through
    // a shared_ptr; the start moves it out.
    auto shared = std::make_shared<SendCallback>(std::move(done));
    const bool queued = admit(
        Operation::Send, admission, [start, shared] { start(std::move(*shared)); },
        [this, mode, shared] {
            // A send dropped from the queue reports Admission Started with a Stopped failure and
            // ok false.
            SendResult r = emptyResult(SendResult::Admission::Started, mode);
            r.failure.kind = TransferFailure::Kind::Stopped;
            if (*shared) (*shared)(r);
        });
    if (!queued) {
        // Refused while busy: the callback hears Busy at once, and admit has already emitted
        // refused.
        if (*shared) (*shared)(emptyResult(SendResult::Admission::Busy, mode));
        return SendResult::Admission::Busy;
    }
    return SendResult::Admission::Queued;
}

SendResult::Admission SignSession::sendPrograms(const QList<qint64>& programIds, SendMode mode, Compiler compile,
                                                SendCallback done, Admission admission) {
    return admitSend(
        mode, admission,
        [this, programIds, mode, compile](SendCallback d) { return startSend(programIds, mode, compile, std::move(d)); },
        std::move(done));
}

SendResult::Admission SignSession::sendStream(QByteArray stream, SendMode mode, qint64 programId, SendCallback done,
                                              Admission admission) {
    // The stream is held once in a shared_ptr so that the start closure can move it into
    // startStream.
    auto bytes = std::make_shared<QByteArray>(std::move(stream));
    return admitSend(
        mode, admission,
        [this, bytes, mode, programId](SendCallback d) {
            return startStream(std::move(*bytes), mode, programId, std::move(d));
        },
        std::move(done));
}

SendResult::Admission SignSession::senderRefused(SendMode mode) {
    // begin() had set m_running; clearing it and then calling end() lets the queue go on. The
    // callback is taken out so it runs once.
    m_running = false;
    SendCallback callback = std::exchange(m_sendDone, {});
    emit refused(Operation::Send);
    if (callback) {
        callback(emptyResult(SendResult::Admission::Busy, mode));
    }
    end();
    return SendResult::Admission::Busy;
}

void SignSession::noteBlocks(const QByteArray& stream, int from, qint64 programId) {
    // Only the blocks the last compile appended are noted: with 3 blocks before and 5 after,
    // indices 3 and 4 go under programId. A program that gave no block is not listed in m_sendIds,
    // and a repeated id is listed once.
    const int count = transferBlockCount(stream.size());
    for (int k = from; k < count; ++k) {
        const QByteArrayView block = transferBlock(stream, k);
        const QByteArrayView frame = blockFrame(block);
        m_sendBlocks.push_back(Block{programId, blockProgramNumber(block),
                                     QCryptographicHash::hash(frame, QCryptographicHash::Sha256), int(frame.size())});
    }
    if (count > from && !m_sendIds.contains(programId)) {
        m_sendIds.append(programId);
    }
}

SendResult::Admission SignSession::startSend(const QList<qint64>& ids, SendMode mode, const Compiler& compile,
                                             SendCallback done) {
    // The per-send state is reset here rather than at admission, so a queued send does not disturb
    // the one that runs.
    m_sendClock.start();
    m_sendMode = mode;
    m_sendIds.clear();
    m_sendBlocks.clear();
    m_blocksReported = 0;
    // Each program's blocks are noted as it is compiled: the stream says
    // which program every block belongs to and what the card will be given.
    Compiler noting = [this, compile](QByteArray& stream, qint64 id, SendMode m) {
        // The count before compiling lets noteBlocks see only this program's blocks.
        const int before = transferBlockCount(stream.size());
        const int blocks = compile(stream, id, m);
        noteBlocks(stream, before, id);
        return blocks;
    };
    // A send-all hands `noting` to the sender instead of compiling here, so this path has no gate
    // check and no empty-stream check of its own.
    if (mode == SendMode::All) {
        begin(Operation::Send);
        m_sendDone = std::move(done);
        if (!m_sender.sendAll(ids, noting)) {
            return senderRefused(mode);
        }
        return SendResult::Admission::Started;
    }
    // The gate is checked before compiling, so a held gate refuses without work; begin() has not
    // run, so no end() is needed here.
    if (m_link->transferGate().busy()) {
        emit refused(Operation::Send);
        if (done) done(emptyResult(SendResult::Admission::Busy, mode));
        return SendResult::Admission::Busy;
    }
    QByteArray stream;
    for (qint64 id : ids) {
        noting(stream, id, mode);
    }
    // Nothing was added to the stream: the send never begins, and sendFinished does not follow.
    if (transferBlockCount(stream.size()) == 0) {
        if (done) done(emptyResult(SendResult::Admission::NothingToSend, mode));
        return SendResult::Admission::NothingToSend;
    }
    begin(Operation::Send);
    m_sendDone = std::move(done);
    // ids.value(0, -1) gives the first program's id, or -1 for an empty list.
    if (!m_sender.sendStream(std::move(stream), mode, ids.value(0, -1))) {
        return senderRefused(mode);
    }
    return SendResult::Admission::Started;
}

SendResult::Admission SignSession::startStream(QByteArray stream, SendMode mode, qint64 programId,
                                               SendCallback done) {
    m_sendClock.start();
    m_sendMode = mode;
    m_sendIds.clear();
    m_sendBlocks.clear();
    m_blocksReported = 0;
    // Every block of a stream given whole is noted under the one programId.
    noteBlocks(stream, 0, programId);
    begin(Operation::Send);
    m_sendDone = std::move(done);
    if (!m_sender.sendStream(std::move(stream), mode, programId)) {
        return senderRefused(mode);
    }
    return SendResult::Admission::Started;
}

void SignSession::sendEnded(bool ok, SendMode mode) {
    // A finish that arrives while no send runs (for example, after senderRefused) is ignored.
    if (!(m_running && m_current == Operation::Send)) {
        return;
    }
    SendResult r;
    r.admission = SendResult::Admission::Started;
    r.ok = ok;
    r.mode = mode;
    r.programIds = m_sendIds;
    r.programs = int(m_sendIds.size());
    r.blocks = int(m_sendBlocks.size());
    r.failure = m_sender.failure();
    // The worker stops at the first block without an answer (or the one it
    // was stopped before): every block before it was acknowledged.
    r.acknowledged = ok ? r.blocks : std::clamp(r.failure.block - 1, 0, r.blocks);
    // Worked case: with 10 blocks and failure.block 4, 3 blocks were acknowledged and the fourth
    // noted block names the failed program. A block number outside 1..blocks leaves
    // failedProgramId at -1.
    if (r.failure.failed() && r.failure.block >= 1 && r.failure.block <= r.blocks) {
        r.failedProgramId = m_sendBlocks[std::size_t(r.failure.block - 1)].programId;
    }
    for (int k = 0; k < r.acknowledged; ++k) {
        const Block& b = m_sendBlocks[std::size_t(k)];
        r.acknowledgedBlocks.append(AcknowledgedBlock{k + 1, b.programId, b.programNumber, b.hash, b.frameLength});
    }
    // A send stopped while the worker's last reports were still on their way
    // (they come from its thread and would find the send over): those blocks
    // are reported now, so a ledger fed one block at a time holds every block
    // the card acknowledged.
    for (; m_blocksReported < r.acknowledged; ++m_blocksReported) {
        emit blockAcknowledged(r.acknowledgedBlocks[m_blocksReported]);
    }
    // Milliseconds since startSend or startStream, in seconds; 0 when the clock never started.
    r.seconds = m_sendClock.isValid() ? double(m_sendClock.elapsed()) / 1000.0 : 0.0;
    m_sendBlocks.clear();
    m_lastSend = r;
    // The callback is taken out before end(), so it runs once. runNext is only scheduled, so the
    // callback and sendFinished both come before the next queued operation starts.
    SendCallback done = std::exchange(m_sendDone, {});
    end();
    if (done) {
        done(r);
    }
    emit sendFinished(r);
}

SendResult SignSession::sendProgramsAndWait(const QList<qint64>& programIds, SendMode mode, Compiler compile,
                                            Admission admission) {
    QEventLoop loop;
    // The lambda holds references to `loop` and `result`; both stay alive because this method does
    // not return before the callback has run.
    std::optional<SendResult> result;
    sendPrograms(programIds, mode, std::move(compile),
                 [&](const SendResult& r) {
                     result = r;
                     loop.quit();
                 },
                 admission);
    // A send refused, or finished, inside sendPrograms has already set result, so the loop is
    // skipped. Otherwise exec() runs until the callback quits it, including the wait of a queued
    // send.
    if (!result) {
        loop.exec();
    }
    return *result;
}

// ------------------------------------------------------------------ card commands

bool SignSession::runCommand(const CardCommand& command, CommandCallback done, std::chrono::milliseconds answerTime,
                             Admission admission) {
    auto shared = std::make_shared<CommandCallback>(std::move(done));
    // A result for a command that never reached the card: no answer, and waitedMs is the full
    // answer time.
    auto stopped = [command, answerTime](CommandResult::Outcome outcome) {
        CommandResult r;
        r.outcome = outcome;
        r.command = command;
        r.waitedMs = int(answerTime.count());
        return r;
    };
    // A closed link is reported before admission, so such a command is never queued.
    if (!m_link->isOpen()) {
        const CommandResult r = stopped(CommandResult::Outcome::NotOpen);
        if (*shared) (*shared)(r);
        emit commandFinished(r);
        return false;
    }
    const bool admitted = admit(
        Operation::Command, admission,
        [this, command, shared, answerTime] { startCommand(command, std::move(*shared), answerTime); },
        [shared, stopped] {
            if (*shared) (*shared)(stopped(CommandResult::Outcome::Stopped));
        });
    if (!admitted) {
        const CommandResult r = stopped(CommandResult::Outcome::Busy);
        if (*shared) (*shared)(r);
        emit commandFinished(r);
    }
    return admitted;
}

void SignSession::startCommand(const CardCommand& command, CommandCallback done, std::chrono::milliseconds answerTime) {
    begin(Operation::Command);
    m_command = CommandCall{command, std::move(done), answerTime, false};
    // Checked again: a queued command may find the link closed by the time it starts.
    if (!m_link->isOpen()) {
        settleCommand(CommandResult::Outcome::NotOpen);
        return;
    }
    // The timer is started before the send; if it runs out first, the command settles as TimedOut.
    m_answerTimer.start(answerTime);
    m_link->send(command);
}

void SignSession::settleCommand(CommandResult::Outcome outcome, const CardAnswer& answer, const QString& reason) {
    // Whichever comes first among the answer, the timeout, a lost link and stop() settles the
    // command; the others then return here.
    if (!m_command || m_command->settled) {
        return;
    }
    m_command->settled = true;
    m_answerTimer.stop();
    CommandResult r;
    r.outcome = outcome;
    r.command = m_command->command;
    r.answer = answer;
    r.waitedMs = int(m_command->answerTime.count());
    r.lostReason = reason;
    // The answer arrives inside the dispatcher: the caller hears of it from
    // the event loop, after the frame has been dealt with.
    QMetaObject::invokeMethod(
        this,
        [this, r] {
            // m_command is still this call: m_running stays true until end() below, so no other
            // command can have begun in between.
            CommandCallback done = m_command ? std::exchange(m_command->done, {}) : CommandCallback{};
            m_command.reset();
            end();
            if (done) {
                done(r);
            }
            emit commandFinished(r);
        },
        Qt::QueuedConnection);
}

CommandResult SignSession::runCommandAndWait(const CardCommand& command, std::chrono::milliseconds answerTime,
                                             Admission admission) {
    // Works as sendProgramsAndWait does: a callback that ran during runCommand (NotOpen, Busy)
    // skips the loop.
    QEventLoop loop;
    std::optional<CommandResult> result;
    runCommand(
        command,
        [&](const CommandResult& r) {
            result = r;
            loop.quit();
        },
        answerTime, admission);
    if (!result) {
        loop.exec();
    }
    return *result;
}

// ------------------------------------------------------------------ uploads

bool SignSession::upload(UploadKind kind, const QString& path, UploadCallback done, Admission admission) {
    auto shared = std::make_shared<UploadCallback>(std::move(done));
    // Builds a failed upload result whose subject, font or firmware, follows the kind.
    auto failed = [kind](TransferFailure::Kind why, bool refused) {
        UploadResult r;
        r.kind = kind;
        r.refused = refused;
        r.failure.kind = why;
        r.failure.subject = kind == UploadKind::Font ? TransferFailure::Subject::Font : TransferFailure::Subject::Firmware;
        return r;
    };
    const bool admitted = admit(
        Operation::Upload, admission, [this, kind, path, shared] { startUpload(kind, path, std::move(*shared)); },
        [shared, failed] {
            // An upload dropped from the queue reports a Stopped failure and is not marked
            // refused.
            if (*shared) (*shared)(failed(TransferFailure::Kind::Stopped, false));
        });
    if (!admitted && *shared) {
        (*shared)(failed(TransferFailure::Kind::None, true));
    }
    return admitted;
}

void SignSession::startUpload(UploadKind kind, const QString& path, UploadCallback done) {
    begin(Operation::Upload);
    m_uploadDone = std::move(done);
    // The uploader refused to start: the state is undone as in senderRefused, and the callback
    // gets a refused result.
    if (!m_uploader.start(kind, path)) {
        m_running = false;
        UploadCallback callback = std::exchange(m_uploadDone, {});
        emit refused(Operation::Upload);
        UploadResult r;
        r.kind = kind;
        r.refused = true;
        if (callback) callback(r);
        end();
    }
}

UploadResult SignSession::uploadAndWait(UploadKind kind, const QString& path, Admission admission) {
    QEventLoop loop;
    std::optional<UploadResult> result;
    upload(
        kind, path,
        [&](const UploadResult& r) {
            result = r;
            loop.quit();
        },
        admission);
    // Same pattern as sendProgramsAndWait: a refusal inside upload() sets result at once.
    if (!result) {
        loop.exec();
    }
    return *result;
}

// ------------------------------------------------------------------ stop

void SignSession::stop() {
    // The queue is swapped out first, so m_queue is already empty while the cancels run their
    // callbacks.
    std::deque<Pending> waiting = std::exchange(m_queue, {});
    for (Pending& p : waiting) {
        p.cancel();
    }
    if (!m_running) {
        return;
    }
    // Only the running operation remains; each branch ends it in its own way.
    switch (m_current) {
    case Operation::Send:
        // Emits finished at once (sendEnded), the screen back on first.
        m_sender.stop();
        break;
    case Operation::Upload:
        // The operation ends when the uploader's finished signal reaches the handler in
        // connectParts.
        m_uploader.stop();
        break;
    case Operation::Command:
        // The stopped command's callback and commandFinished come later, from the event loop,
        // through settleCommand.
        settleCommand(CommandResult::Outcome::Stopped);
        break;
    }
}

}  // namespace lumivex
