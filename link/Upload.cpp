#include "link/Upload.h"

#include "link/CardCommands.h"
#include "link/CardLink.h"
#include "store/FileIo.h"

#include <QDir>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace lumivex {

// ------------------------------------------------------------ UploadWorker

UploadWorker::UploadWorker(CardLink& link, UploadKind kind, QString path, std::chrono::milliseconds handshakeTimeout,
                           QObject* parent)
    : QThread(parent), m_link(link), m_wait(link), m_handshakeTimeout(handshakeTimeout), m_path(std::move(path)) {
    m_result.kind = kind;
    m_result.failure.subject = kind == UploadKind::Font ? TransferFailure::Subject::Font
                                                        : TransferFailure::Subject::Firmware;
}

UploadWorker::~UploadWorker() {
    requestStop();
    wait();
}

bool UploadWorker::checkChunking(qint64 fileSize, qint64 chunkSize, int limit) {
    TransferFailure& f = m_result.failure;
    f.fileSize = fileSize;
    if (chunkSize < 1 || chunkSize > limit) {
        f.kind = TransferFailure::Kind::ChunkSizeRefused;
        f.chunkSize = chunkSize;
        f.limit = limit;
        return false;
    }
    // The chunk numbers and the file size are 16 and 32 bits on the wire: a
    // file they cannot describe would reach the card garbled.
    if ((fileSize + chunkSize - 1) / chunkSize > kMaxUploadChunks || fileSize > qint64(UINT32_MAX)) {
        f.kind = TransferFailure::Kind::TooManyChunks;
        f.chunkSize = int(chunkSize);
        return false;
    }
    return true;
}

void UploadWorker::failWait(AnswerWait::Outcome outcome, TransferFailure::Kind noAnswer, int waitedMs) {
    TransferFailure& f = m_result.failure;
    f.waitedMs = waitedMs;
    if (outcome != AnswerWait::Outcome::Answered) {
        f.kind = m_wait.failureKind(outcome, noAnswer);
    }
}

void UploadWorker::run() {
    // A wrong choice (a disk image, a device without end) is refused once
    // it passes the bound, so it cannot exhaust memory.
    files::ReadFailure why = files::ReadFailure::None;
    const std::optional<QByteArray> read = files::readFileBounded(m_path, kMaxUploadFileSize, &why);
    if (!read) {
        if (why == files::ReadFailure::TooLarge) {
            m_result.failure.kind = TransferFailure::Kind::FileTooLarge;
            m_result.failure.limit = kMaxUploadFileSize;
        } else {
            m_result.failure.kind = TransferFailure::Kind::FileUnreadable;
            // Files of any kind are read here, so the only other reason is
            // that it could not be read: the file names it.
            m_result.failure.detail = QDir::toNativeSeparators(m_path);
        }
        return;
    }
    const QByteArray& file = *read;
    m_result.fileSize = file.size();
    if (file.isEmpty()) {
        // Nothing would go, and "success" would be a lie.
        m_result.failure.kind = TransferFailure::Kind::FileEmpty;
        return;
    }
    const int chunkSize = handshake(file.size());
    if (chunkSize <= 0) {
        return;
    }
    m_result.chunkSize = chunkSize;
    m_result.chunks = uploadChunkCount(file.size(), chunkSize);
    m_result.ok = sendChunks(file, chunkSize);
}

bool UploadWorker::sendChunks(const QByteArray& file, int chunkSize) {
    const bool font = kind() == UploadKind::Font;
    const char letter = font ? 'R' : 's';
    const int chunks = m_result.chunks;
    // One data area for every chunk: nothing is allocated per chunk here.
    QByteArray area(kUploadChunkHeaderSize + chunkSize, Qt::Uninitialized);
    std::atomic<uint16_t>& ackNumber = m_link.events().ackNumber;
    for (int n = 1; n <= chunks; ++n) {
        const int length = uploadChunk(file, chunkSize, n).encodeInto(area.data());
        // Reset before the chunk goes, so only this chunk's answer matches.
        ackNumber.store(0);
        m_link.sendCommand(QByteArrayView(area.constData(), length), letter);
        const AnswerWait::Outcome outcome =
            m_wait.wait([&] { return ackNumber.load() == uint16_t(n); }, m_ackTimeout);
        if (outcome != AnswerWait::Outcome::Answered) {
            failWait(outcome, TransferFailure::Kind::NoAnswer, int(m_ackTimeout.count()));
            m_result.failure.block = n;
            m_result.failure.blocks = chunks;
            m_result.failure.chunkSize = chunkSize;
            m_result.lastPartialChunk = n == chunks && file.size() % chunkSize != 0;
            return false;
        }
        emit chunkAcknowledged(n, chunks);
    }
    return true;
}

// ------------------------------------------------------------ font

FontUploadWorker::FontUploadWorker(CardLink& link, QString path, QObject* parent)
    : UploadWorker(link, UploadKind::Font, std::move(path), std::chrono::milliseconds(5000), parent) {
    // An answer of 0 is told from no answer at all by this flag.
    connect(&link.events(), &LinkEvents::fontChunkReplySet, this, [this](quint32) { m_replied.store(true); },
            Qt::DirectConnection);
}

int FontUploadWorker::handshake(qint64 fileSize) {
    std::atomic<uint32_t>& reply = m_link.events().fontChunkReply;
    reply.store(0);
    m_replied.store(false);
    m_link.send(fontChunkSizeRequestCommand());
    // A size of 1 does not end the wait: the card's first answer may still
    // be on its way. Once the time is up, whatever it said is taken.
    const AnswerWait::Outcome outcome = m_wait.wait([&] { return reply.load() >= 2; }, m_handshakeTimeout);
    if (outcome == AnswerWait::Outcome::Stopped || outcome == AnswerWait::Outcome::LinkLost) {
        failWait(outcome, TransferFailure::Kind::NoHandshake, int(m_handshakeTimeout.count()));
        return 0;
    }
    const uint32_t offered = reply.load();
    if (offered == 0 && !m_replied.load()) {
        failWait(AnswerWait::Outcome::TimedOut, TransferFailure::Kind::NoHandshake, int(m_handshakeTimeout.count()));
        return 0;
    }
    if (!checkChunking(fileSize, qint64(offered), kMaxFontChunkSize)) {
        return 0;
    }
    m_link.setUploadChunkSize(int(offered));
    return int(offered);
}

// ------------------------------------------------------------ firmware

FirmwareUploadWorker::FirmwareUploadWorker(CardLink& link, QString path, QObject* parent)
    : UploadWorker(link, UploadKind::Firmware, std::move(path), std::chrono::milliseconds(2000), parent) {}

int FirmwareUploadWorker::handshake(qint64 fileSize) {
    // Checked before the card is asked: a card told to expect new firmware
    // that never comes is worse off than one never asked.
    const int chunkSize = m_link.uploadChunkSize();
    if (!checkChunking(fileSize, chunkSize, kMaxFirmwareChunkSize)) {
        return 0;
    }
    std::atomic<bool>& ready = m_link.events().firmwareReady;
    ready.store(false);
    m_link.send(firmwareUpgradeCommand());
    const AnswerWait::Outcome outcome = m_wait.wait([&] { return ready.load(); }, m_handshakeTimeout);
    if (outcome != AnswerWait::Outcome::Answered) {
        failWait(outcome, TransferFailure::Kind::NoHandshake, int(m_handshakeTimeout.count()));
        return 0;
    }
    return chunkSize;
}

// ------------------------------------------------------------ Uploader

Uploader::Uploader(CardLink& link, QObject* parent) : QObject(parent), m_link(&link) {
    qRegisterMetaType<lumivex::UploadResult>();
}

Uploader::~Uploader() {
    if (m_worker) {
        disconnect(m_worker, nullptr, this, nullptr);
        m_worker->requestStop();
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
}

bool Uploader::setLink(CardLink& link) {
    if (m_worker) {
        return false;
    }
    m_link = &link;
    return true;
}

bool Uploader::start(UploadKind kind, const QString& path) {
    auto hold = std::make_unique<TransferGate::Hold>(m_link->transferGate());
    if (!hold->acquired()) {
        emit refused();
        return false;
    }
    m_hold = std::move(hold);
    m_link->setUploadRunning(true);
    UploadWorker* worker = kind == UploadKind::Font ? static_cast<UploadWorker*>(new FontUploadWorker(*m_link, path))
                                                    : new FirmwareUploadWorker(*m_link, path);
    if (m_ackTimeout.count() > 0) {
        worker->setAckTimeout(m_ackTimeout);
    }
    if (m_handshakeTimeout.count() > 0) {
        worker->setHandshakeTimeout(m_handshakeTimeout);
    }
    m_worker = worker;
    connect(worker, &UploadWorker::chunkAcknowledged, this, &Uploader::progressChanged, Qt::QueuedConnection);
    connect(worker, &QThread::finished, this, [this, worker] {
        if (m_worker != worker) {
            return;
        }
        const UploadResult result = worker->result();
        m_worker = nullptr;
        worker->deleteLater();
        release();
        emit finished(result);
    });
    emit started(kind);
    worker->start();
    return true;
}

void Uploader::stop() {
    if (!m_worker) {
        return;
    }
    UploadWorker* worker = std::exchange(m_worker, nullptr);
    disconnect(worker, nullptr, this, nullptr);
    worker->requestStop();
    worker->wait();
    UploadResult result = worker->result();
    if (!result.failure.failed() && !result.ok) {
        result.failure.kind = TransferFailure::Kind::Stopped;
    }
    delete worker;
    release();
    emit finished(result);
}

void Uploader::release() {
    if (m_hold) {
        m_link->setUploadRunning(false);
    }
    m_hold.reset();
}

// ------------------------------------------------------------ file tool

bool invertFileBytes(const QString& path, InvertFailure* failure) {
    // Only a regular file is turned over: a device has nothing to invert.
    files::ReadFailure why = files::ReadFailure::None;
    std::optional<QByteArray> read =
        files::readFileBounded(path, kMaxUploadFileSize, &why, files::FileKinds::RegularOnly);
    if (!read) {
        failure->read = why;
        return false;
    }
    QByteArray& bytes = *read;
    for (char& b : bytes) {
        b = char(~uint8_t(b));
    }
    if (!files::writeFileSafely(path, bytes, &failure->write)) {
        return false;
    }
    return true;
}

}  // namespace lumivex
