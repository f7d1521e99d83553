#pragma once

// Font and firmware uploads: a whole file goes to the card in numbered
// chunks, each acknowledged before the next one goes.
//
// A font upload asks the card for its chunk size ('r') and sends 'R' chunks
// of that size; the link keeps the size for later firmware upgrades. A
// firmware upgrade announces itself ('S') and sends 's' chunks of the link's
// upload chunk size (3,072 until a font upload took another). The first
// chunk that is not acknowledged ends an upload; nothing is retried.
//
// An upload holds the link's TransferGate from start to end, so it never
// runs beside a program transfer or another upload: acknowledgements carry
// nothing but a number.

#include "link/AnswerWait.h"
#include "link/TransferFailure.h"
#include "link/TransferGate.h"
#include "store/FileIo.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>

namespace lumivex {

class CardLink;

enum class UploadKind { Font, Firmware };

// The largest font or firmware file that is read; a larger one (or a device
// that never ends) is refused once it passes this many bytes.
constexpr qint64 kMaxUploadFileSize = 32 * 1024 * 1024;

struct UploadResult {
    UploadKind kind = UploadKind::Font;
    bool ok = false;
    TransferFailure failure;        // why not
    // The chunk without an answer was the file's last one and shorter than the others.
    bool lastPartialChunk = false;
    qint64 fileSize = -1;           // -1 until the file was read
    int chunkSize = 0;              // 0 until the card took up the upload
    int chunks = 0;
    // Not started: a transfer or another upload held the link.
    bool refused = false;
};

// The worker of one upload. It reads the file, waits for the card to take up
// the upload, then sends the chunks one by one, each after the previous one
// was acknowledged. It never touches a window: progress is a signal and the
// result is read once it has ended.
class UploadWorker : public QThread {
    Q_OBJECT
public:
    ~UploadWorker() override;

    UploadKind kind() const { return m_result.kind; }
    // Read once the worker has ended.
    const UploadResult& result() const { return m_result; }

    // How long one chunk's acknowledgement and the card's answer to the
    // request are awaited (30 s; 5 s for a font's chunk size, 2 s for a
    // firmware upgrade).
    void setAckTimeout(std::chrono::milliseconds t) { m_ackTimeout = t; }
    void setHandshakeTimeout(std::chrono::milliseconds t) { m_handshakeTimeout = t; }
    // Ends the upload in the chunk's wait (the program is closing, the
    // operator interrupted it).
    void requestStop() { m_wait.requestStop(); }

signals:
    // After each acknowledged chunk (done of count).
    void chunkAcknowledged(int done, int count);

protected:
    UploadWorker(CardLink& link, UploadKind kind, QString path, std::chrono::milliseconds handshakeTimeout,
                 QObject* parent);
    void run() override;

    // Asks the card to take the upload of `fileSize` bytes; the chunk size,
    // or 0 with the failure set in m_result.
    virtual int handshake(qint64 fileSize) = 0;
    // Whether chunks of `chunkSize` (at most `limit`) can carry `fileSize`
    // bytes; sets the failure when not.
    bool checkChunking(qint64 fileSize, qint64 chunkSize, int limit);
    // Sets the failure for a wait that did not end with the answer.
    void failWait(AnswerWait::Outcome outcome, TransferFailure::Kind noAnswer, int waitedMs);

    CardLink& m_link;
    AnswerWait m_wait;
    UploadResult m_result;
    std::chrono::milliseconds m_ackTimeout{30000};
    std::chrono::milliseconds m_handshakeTimeout;

private:
    bool sendChunks(const QByteArray& file, int chunkSize);

    QString m_path;
};

// A font upload: 'r' for the card's chunk size, then 'R' chunks.
class FontUploadWorker final : public UploadWorker {
    Q_OBJECT
public:
    FontUploadWorker(CardLink& link, QString path, QObject* parent = nullptr);

protected:
    int handshake(qint64 fileSize) override;

private:
    std::atomic<bool> m_replied{false};
};

// A firmware upgrade: 'S', then 's' chunks of the link's upload chunk size.
class FirmwareUploadWorker final : public UploadWorker {
    Q_OBJECT
public:
    FirmwareUploadWorker(CardLink& link, QString path, QObject* parent = nullptr);

protected:
    int handshake(qint64 fileSize) override;
};

// Starts uploads on a link, one at a time and never beside a program
// transfer; the windows and the command line use it alike.
class Uploader : public QObject {
    Q_OBJECT
public:
    explicit Uploader(CardLink& link, QObject* parent = nullptr);
    // Stops a running upload and waits for its worker.
    ~Uploader() override;

    // Uploads the file. False (and refused()) while a transfer or another
    // upload holds the link.
    bool start(UploadKind kind, const QString& path);
    // Stops the running upload and waits for its worker; finished() follows
    // with the failure "stopped".
    void stop();
    bool running() const { return m_worker != nullptr; }
    // Uploads from now on go to `link`; false (nothing changes) while one runs.
    bool setLink(CardLink& link);

    // Answer times of the next uploads; zero keeps the worker's own.
    void setAckTimeout(std::chrono::milliseconds t) { m_ackTimeout = t; }
    void setHandshakeTimeout(std::chrono::milliseconds t) { m_handshakeTimeout = t; }

signals:
    void refused();
    void started(lumivex::UploadKind kind);
    void progressChanged(int done, int count);
    // The upload is over and the link free again.
    void finished(const lumivex::UploadResult& result);

private:
    void release();

    CardLink* m_link;
    UploadWorker* m_worker = nullptr;
    std::unique_ptr<TransferGate::Hold> m_hold;
    std::chrono::milliseconds m_ackTimeout{0};
    std::chrono::milliseconds m_handshakeTimeout{0};
};

// Replaces every byte b of the file by 255 - b. The result is written to a
// temporary file beside it and renamed over it, so a failure leaves the file
// as it was. False with the reason when the file cannot be read (`read`,
// within kMaxUploadFileSize) or written (`write`); words/LinkTexts.h words it.
struct InvertFailure {
    files::ReadFailure read = files::ReadFailure::None;
    files::WriteFailure write;
};
bool invertFileBytes(const QString& path, InvertFailure* failure);

}  // namespace lumivex

Q_DECLARE_METATYPE(lumivex::UploadResult)
