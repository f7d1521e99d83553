// Font and firmware uploads against the virtual card: the chunks on the
// wire, the chunk size the card offers and the one firmware keeps, the ends
// without an answer, the link shared with program transfers, and the file
// tool that inverts a file.

#include "link/CardCommands.h"
#include "link/CardLink.h"
#include "link/Protocol.h"
#include "link/Transfer.h"
#include "link/Upload.h"
#include "tests/support/Files.h"
#include "tests/support/Frames.h"
#include "tests/support/Hex.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/VirtualCard.h"
#include "tests/support/Wire.h"
#include "linktexts/LinkTexts.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace lumivex;
using lumivex::test::Wire;
using namespace std::chrono_literals;

namespace {


// A file whose bytes tell their offset apart.
QByteArray fileBytes(int size) {
    QByteArray b(size, '\0');
    // Byte i is 7·i plus its 256-byte page number, kept to eight bits; the page term makes whole
    // pages differ. For example, byte 0 is 0, but byte 256 is (1792 + 1) & 0xFF = 1, so a chunk
    // taken from the wrong offset fails the comparisons below.
    for (int i = 0; i < size; ++i) b[i] = char((i * 7 + i / 256) & 0xFF);
    return b;
}

// Members are built in declaration order, so the link exists before the uploader that holds it and
// is destroyed after it. TearDown closes the link before the card stops.
class Upload : public ::testing::Test {
protected:
    // ASSERT here returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // end the test when the card does not start or the endpoint does not open.
    void openCard(const QStringList& options = {}, Wire wire = Wire::Pty) {
        const QString endpoint = test::startOn(card, wire, options);
        ASSERT_FALSE(endpoint.isEmpty()) << "the virtual card did not start";
        ASSERT_TRUE(link.openEndpoint(endpoint, 115200));
    }
    QString writeFile(const QString& name, const QByteArray& bytes) { return test::writeFile(dir, name, bytes); }
    QByteArray cardFile(const QString& name) {
        QFile f(card.stateDir() + "/" + name);
        // An absent or unreadable file gives an empty array, so the comparison fails instead of
        // the test aborting.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Runs one upload to its end.
    UploadResult run(UploadKind kind, const QString& path) {
        // The spy is connected before start(), so a finished signal that comes at once is still
        // counted.
        QSignalSpy done(&uploader, &Uploader::finished);
        EXPECT_TRUE(uploader.start(kind, path));
        EXPECT_TRUE(link.transferGate().busy());
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void and this one returns the result.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.count() > 0; }, 20000));
        EXPECT_FALSE(link.transferGate().busy());
        // On a timeout a default-built result is returned, and the callers' checks on it fail.
        return done.isEmpty() ? UploadResult{} : done.at(0).at(0).value<UploadResult>();
    }
    // Data of the received frames with this letter.
    QList<QByteArray> received(char letter) {
        QList<QByteArray> out;
        for (const QByteArray& f : card.receivedFrames()) {
            // Frames too short to hold the letter and the fixed overhead are skipped; the data is
            // what lies between the overhead bytes.
            if (f.size() >= kFrameOverhead && f.at(kFrameLetterOffset) == letter) {
                out << f.mid(kFrameDataOffset, f.size() - kFrameOverhead);
            }
        }
        return out;
    }
    void TearDown() override {
        link.close();
        card.stop();
    }

    QTemporaryDir dir;
    test::VirtualCard card;
    CardLink link;
    // Bound to the fixture's link, so every upload in a test shares that link's transfer gate and
    // its kept chunk size.
    Uploader uploader{link};
};

// Adds the wire parameter to the Upload helpers, so TEST_P cases run on both wires while TEST_F
// cases use the pseudo-terminal default of openCard.
class UploadOnWire : public Upload, public ::testing::WithParamInterface<Wire> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Wires, UploadOnWire, test::bothWires(), test::wireName);

TEST_P(UploadOnWire, FontGoesInTheChunksTheCardOffers) {
    ASSERT_NO_FATAL_FAILURE(openCard({}, GetParam()));
    const QByteArray font = fileBytes(10000);
    QList<int> progress;
    QObject::connect(&uploader, &Uploader::progressChanged, [&](int done, int count) { progress << done * 100 / count; });
    const UploadResult r = run(UploadKind::Font, writeFile("font.BIN", font));
    EXPECT_TRUE(r.ok) << transferFailureText(r.failure, 3).toStdString();
    // The card offers 3,072 by default: 10,000 bytes make three full chunks of 3,072 and a last
    // one of 10,000 − 9,216 = 784, hence four chunks and progress in quarters.
    EXPECT_EQ(r.chunkSize, 3072);
    EXPECT_EQ(r.chunks, 4);
    EXPECT_EQ(progress, (QList<int>{25, 50, 75, 100}));
    // The accepted size stays on the link for later uploads.
    EXPECT_EQ(link.uploadChunkSize(), 3072);

    // One request, then the four chunks.
    EXPECT_EQ(card.receivedLetters(), (QStringList{"r", "R", "R", "R", "R"}));
    const QList<QByteArray> chunks = received('R');
    ASSERT_EQ(chunks.size(), 4);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const QByteArray& c = chunks[n - 1];
        // 0, the size 10,000, four chunks, this chunk's number.
        EXPECT_EQ(test::hexText(c.left(9)), QString("00 00 00 27 10 00 04 00 0%1").arg(n));
        // Nine header bytes precede each chunk's file data.
        EXPECT_EQ(c.size() - 9, n < 4 ? 3072 : 784);
        EXPECT_EQ(c.mid(9), font.mid((n - 1) * 3072, 3072));
    }
    // The card keeps the upload as font.bin, though the file sent was named font.BIN.
    EXPECT_EQ(cardFile("font.bin"), font);
}

TEST_F(Upload, ChunkCountsFollowTheFileAndTheChunkSize) {
    const struct {
        int size;
        int chunkSize;
        QList<int> lengths;
    } cases[] = {
        {6144, 3072, {3072, 3072}},          // an exact multiple: no partial chunk
        {2500, 1000, {1000, 1000, 500}},
        {700, 1000, {700}},                  // smaller than one chunk
        {31991 * 2, 31991, {31991, 31991}},  // the largest chunk a font frame holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // A new card and link for each case, so the offered chunk size and the received frames of
        // one case do not reach the next.
        test::VirtualCard one;
        CardLink oneLink;
        ASSERT_TRUE(oneLink.openEndpoint(one.start({"--chunk-size", QString::number(c.chunkSize)}), 115200));
        Uploader up(oneLink);
        QSignalSpy done(&up, &Uploader::finished);
        const QByteArray font = fileBytes(c.size);
        ASSERT_TRUE(up.start(UploadKind::Font, writeFile("f.bin", font)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() > 0; }, 20000));
        EXPECT_TRUE(done.at(0).at(0).value<UploadResult>().ok);
        QList<int> lengths;
        for (const QByteArray& f : one.receivedFrames()) {
            // Chunk length is the frame less its overhead and the nine-byte header.
            if (f.at(kFrameLetterOffset) == 'R') lengths << int(f.size() - kFrameOverhead - 9);
        }
        EXPECT_EQ(lengths, c.lengths);
        QFile stored(one.stateDir() + "/font.bin");
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_EQ(stored.readAll(), font);
    }
}

TEST_F(Upload, FirmwareUsesTheChunkSizeOfTheLastFontUpload) {
    ASSERT_NO_FATAL_FAILURE(openCard({"--chunk-size", "1024"}));
    // Reads all received frames each time, so a later list still holds the earlier upload's
    // chunks.
    auto lengthsOf = [&](char letter) {
        QList<int> out;
        for (const QByteArray& d : received(letter)) out << int(d.size() - 9);
        return out;
    };
    // Before any font upload: 3,072.
    const QByteArray firmware = fileBytes(7000);
    // Firmware goes as an S request, then s chunks; with no font upload yet it uses 3,072, so
    // 7,000 = 3,072 + 3,072 + 856.
    EXPECT_TRUE(run(UploadKind::Firmware, writeFile("fw.BIN", firmware)).ok);
    EXPECT_EQ(card.receivedLetters(), (QStringList{"S", "s", "s", "s"}));
    EXPECT_EQ(lengthsOf('s'), (QList<int>{3072, 3072, 856}));
    // Same header layout as a font chunk: 0, the size 7,000 (0x1B58), three chunks, chunk 1.
    EXPECT_EQ(test::hexText(received('s').at(0).left(9)), QString("00 00 00 1B 58 00 03 00 01"));
    EXPECT_EQ(cardFile("firmware.bin"), firmware);

    // The font upload takes the card's 1,024, and the next firmware too.
    EXPECT_TRUE(run(UploadKind::Font, writeFile("font.BIN", fileBytes(2048))).ok);
    EXPECT_EQ(link.uploadChunkSize(), 1024);
    EXPECT_TRUE(run(UploadKind::Firmware, writeFile("fw2.BIN", fileBytes(2100))).ok);
    // The second firmware file is 2,100 = 1,024 + 1,024 + 52 bytes, listed after the first
    // upload's three chunks.
    EXPECT_EQ(lengthsOf('s'), (QList<int>{3072, 3072, 856, 1024, 1024, 52}));
}

TEST_F(Upload, AChunkWithoutAnswerEndsTheUpload) {
    const struct {
        UploadKind kind;
        int size;
        int dropped;
        bool lastPartial;
    } cases[] = {
        {UploadKind::Font, 10000, 2, false},
        {UploadKind::Font, 10000, 4, true},   // the last, partial chunk
        {UploadKind::Font, 6144, 2, false},   // the last chunk, but a full one
        {UploadKind::Firmware, 10000, 4, true},
        {UploadKind::Firmware, 10000, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.kind == UploadKind::Font ? "font" : "firmware") << " " << c.size
                                        << " drops " << c.dropped);
        test::VirtualCard one;
        CardLink oneLink;
        // The card leaves the chunk numbered dropped without an answer.
        ASSERT_TRUE(
            oneLink.openEndpoint(one.start({"--drop-chunk-ack", QString::number(c.dropped)}), 115200));
        Uploader up(oneLink);
        // A short answer time ends each case soon after the dropped chunk.
        up.setAckTimeout(400ms);
        QSignalSpy done(&up, &Uploader::finished);
        ASSERT_TRUE(up.start(c.kind, writeFile("f.bin", fileBytes(c.size))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() > 0; }, 20000));
        const UploadResult r = done.at(0).at(0).value<UploadResult>();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failure.kind, TransferFailure::Kind::NoAnswer);
        // The failure names the unanswered chunk, counted from 1.
        EXPECT_EQ(r.failure.block, c.dropped);
        // For 10,000 bytes at 3,072, chunk 4 is the 784-byte rest; 6,144 has no rest, so its chunk
        // 2 is full.
        EXPECT_EQ(r.lastPartialChunk, c.lastPartial);
        EXPECT_FALSE(oneLink.transferGate().busy());
        // Nothing follows the chunk without an answer.
        const char letter = c.kind == UploadKind::Font ? 'R' : 's';
        // Counting the chunk letter shows that chunks 1 to dropped went out and nothing after.
        EXPECT_EQ(one.receivedLetters().count(QString(QChar::fromLatin1(letter))), c.dropped);
    }
}

TEST_F(Upload, TheCardsAnswerToTheRequestDecides) {
    const struct {
        const char* name;
        UploadKind kind;
        QStringList options;
        TransferFailure::Kind failure;
        QStringList letters;
    } cases[] = {
        {"no chunk size", UploadKind::Font, {"--silent", "r"}, TransferFailure::Kind::NoHandshake, {"r"}},
        {"chunk size 0", UploadKind::Font, {"--chunk-size", "0"}, TransferFailure::Kind::ChunkSizeRefused, {"r"}},
        {"chunk size above the font limit",
         UploadKind::Font,
         {"--chunk-size", "31992"},
         TransferFailure::Kind::ChunkSizeRefused,
         {"r"}},
        {"no go-ahead", UploadKind::Firmware, {"--silent", "S"}, TransferFailure::Kind::NoHandshake, {"S"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::VirtualCard one;
        CardLink oneLink;
        ASSERT_TRUE(oneLink.openEndpoint(one.start(c.options), 115200));
        Uploader up(oneLink);
        // A short handshake wait so the silent cases end soon.
        up.setHandshakeTimeout(300ms);
        QSignalSpy done(&up, &Uploader::finished);
        ASSERT_TRUE(up.start(c.kind, writeFile("f.bin", fileBytes(5000))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() > 0; }, 10000));
        const UploadResult r = done.at(0).at(0).value<UploadResult>();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failure.kind, c.failure);
        EXPECT_EQ(one.receivedLetters(), c.letters);
        // A refused size is not kept for later uploads.
        EXPECT_EQ(oneLink.uploadChunkSize(), 3072);
    }
}

TEST_F(Upload, AChunkSizeOfOneIsTakenOnlyOnceTheWaitIsOver) {
    ASSERT_NO_FATAL_FAILURE(openCard({"--chunk-size", "1"}));
    uploader.setHandshakeTimeout(500ms);
    QElapsedTimer clock;
    clock.start();
    const UploadResult r = run(UploadKind::Font, writeFile("f.bin", "abcde"));
    // The five-byte upload ends no sooner than about the handshake wait; 50 ms are left for timer
    // slack.
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_TRUE(r.ok);
    // "abcde" at one byte per chunk gives five chunks.
    EXPECT_EQ(r.chunks, 5);
    EXPECT_EQ(cardFile("font.bin"), QByteArray("abcde"));
}

TEST_F(Upload, FirmwareRefusesChunksAboveItsLimitBeforeAskingTheCard) {
    ASSERT_NO_FATAL_FAILURE(openCard({"--chunk-size", "8000"}));
    // The font upload keeps 8,000, so 9,000 bytes go as 8,000 and 1,000: the two R frames below.
    EXPECT_TRUE(run(UploadKind::Font, writeFile("font.bin", fileBytes(9000))).ok);
    const UploadResult r = run(UploadKind::Firmware, writeFile("fw.bin", fileBytes(9000)));
    // The kept 8,000 is above the firmware limit of 4,991, so this upload fails before its S
    // request; the letters show only the font upload.
    EXPECT_EQ(r.failure.kind, TransferFailure::Kind::ChunkSizeRefused);
    EXPECT_EQ(r.failure.limit, 4991);
    EXPECT_EQ(card.receivedLetters(), (QStringList{"r", "R", "R"}));
}

TEST_F(Upload, FilesThatCannotBeSentAreRefusedBeforeAnythingGoes) {
    ASSERT_NO_FATAL_FAILURE(openCard({"--chunk-size", "1"}));
    uploader.setHandshakeTimeout(100ms);
    // A missing file and an empty file fail before any request.
    EXPECT_EQ(run(UploadKind::Font, dir.filePath("missing.bin")).failure.kind, TransferFailure::Kind::FileUnreadable);
    EXPECT_EQ(run(UploadKind::Firmware, writeFile("empty.bin", {})).failure.kind, TransferFailure::Kind::FileEmpty);
    // 65,536 chunks of one byte: chunk numbers are 16-bit.
    const UploadResult big = run(UploadKind::Font, writeFile("big.bin", fileBytes(65536)));
    EXPECT_EQ(big.failure.kind, TransferFailure::Kind::TooManyChunks);
    // Only the 65,536-byte upload sent its request: the chunk count is known once the card has
    // offered its size of one, and 65,536 chunks need a number past 65,535.
    EXPECT_EQ(card.receivedLetters(), (QStringList{"r"}));
    // A file past the bound, or a device without end, is refused once the
    // bound is passed, the card not asked.
    const QString huge = dir.filePath("huge.bin");
    QFile sparse(huge);
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // resize() sets the length one byte past the bound without writing the data.
    ASSERT_TRUE(sparse.resize(kMaxUploadFileSize + 1));
    sparse.close();
    // /dev/zero gives bytes without end, so only the bound can end its read.
    for (const QString& path : {huge, QStringLiteral("/dev/zero")}) {
        const UploadResult r = run(UploadKind::Firmware, path);
        EXPECT_EQ(r.failure.kind, TransferFailure::Kind::FileTooLarge) << path.toStdString();
        EXPECT_EQ(transferFailureText(r.failure, 3), "The file is larger than 32 MB. Nothing was sent.");
    }
    EXPECT_EQ(card.receivedLetters(), (QStringList{"r"}));
}

TEST_F(Upload, UploadsAndTransfersNeverShareTheLink) {
    // The 300 ms answer delay keeps the transfer running while the upload is tried.
    ASSERT_NO_FATAL_FAILURE(openCard({"--ack-delay", "300"}));
    ProgramSender sender(link);
    QSignalSpy refusedUpload(&uploader, &Uploader::refused);
    QSignalSpy refusedTransfer(&sender, &ProgramSender::refused);
    QSignalSpy transferDone(&sender, &ProgramSender::finished);

    // A transfer runs: no upload.
    ASSERT_TRUE(sender.sendStream(test::textBlocks(2), SendMode::One, 1));
    // Refused at once, because the sender holds the link's transfer gate.
    EXPECT_FALSE(uploader.start(UploadKind::Font, writeFile("f.bin", fileBytes(100))));
    EXPECT_EQ(refusedUpload.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return transferDone.count() > 0; }, 10000));

    // An upload runs: no transfer, and no second upload.
    QSignalSpy uploadDone(&uploader, &Uploader::finished);
    const QString file = writeFile("g.bin", fileBytes(100));
    ASSERT_TRUE(uploader.start(UploadKind::Firmware, file));
    EXPECT_FALSE(sender.sendStream(test::textBlocks(1), SendMode::One, 1));
    EXPECT_EQ(refusedTransfer.count(), 1);
    EXPECT_FALSE(uploader.start(UploadKind::Font, file));
    EXPECT_EQ(refusedUpload.count(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploadDone.count() > 0; }, 10000));
    EXPECT_TRUE(uploadDone.at(0).at(0).value<UploadResult>().ok);
    // Two blocks from the transfer, then the firmware request and its single chunk of 100 bytes;
    // the refused attempts put nothing on the wire.
    EXPECT_EQ(card.receivedLetters(), (QStringList{"A", "A", "S", "s"}));
}

TEST_F(Upload, StoppingEndsTheWaitAtOnceAndFreesTheLink) {
    ASSERT_NO_FATAL_FAILURE(openCard({"--silent", "R"}));
    QSignalSpy done(&uploader, &Uploader::finished);
    ASSERT_TRUE(uploader.start(UploadKind::Font, writeFile("f.bin", fileBytes(5000))));
    // The card never answers chunks, so the uploader is waiting on chunk 1 when it is stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.receivedLetters().contains("R"); }, 5000));
    QElapsedTimer clock;
    clock.start();
    uploader.stop();
    EXPECT_LT(clock.elapsed(), 2000);
    // Counted without a wait, so finished has come before stop() returned.
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0).at(0).value<UploadResult>().failure.kind, TransferFailure::Kind::Stopped);
    EXPECT_FALSE(link.transferGate().busy());
}

TEST(InvertFile, TwiceLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("font.BIN");
    const QByteArray original = fileBytes(70000);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    auto contents = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QString error;
    ASSERT_TRUE(invertFileBytes(path, &error)) << error.toStdString();
    const QByteArray inverted = contents();
    ASSERT_EQ(inverted.size(), original.size());
    // 255 − x is the byte's complement, checked at both ends and at a page edge.
    for (int i : {0, 1, 255, 69999}) EXPECT_EQ(uint8_t(inverted[i]), 255 - uint8_t(original[i])) << i;
    ASSERT_TRUE(invertFileBytes(path, &error));
    // Inverting a second time restores every byte.
    EXPECT_EQ(contents(), original);
    // Nothing is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"font.BIN"});

    // A missing file fails and fills the error text.
    EXPECT_FALSE(invertFileBytes(dir.filePath("missing.BIN"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Hostile or broken peers during the font handshake: an offered size no
// 32-bit number holds is named as offered, and a peer that closes before
// it answers is said to have closed while the answer was awaited.
TEST_F(Upload, HandshakeFailuresSayWhatHappened) {
    const QString path = writeFile("font.bin", fileBytes(100));
    const struct {
        QByteArray answer;  // data of the 'r' answer; empty: the peer closes
        TransferFailure::Kind kind;
        const char* text;
    } cases[] = {
        {QByteArray::fromHex("00FFFFFFFF"), TransferFailure::Kind::ChunkSizeRefused,
         "The card offered chunks of 4294967295 bytes; only 1 to 31991 bytes can be sent. Nothing was written."},
        {{}, TransferFailure::Kind::PeerGone,
         "The device server closed the connection while the card's answer to the request was awaited."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The peer answers with the 'r' frame holding the case's data; when no data is given, it
        // closes the connection instead.
        test::ScriptedPeer peer(c.answer.isEmpty() ? QByteArray() : encodeFrame(c.answer, 'r'));
        ASSERT_TRUE(peer.listening());
        ASSERT_TRUE(link.openEndpoint(peer.endpoint(), 115200));
        const UploadResult r = run(UploadKind::Font, path);
        EXPECT_EQ(r.failure.kind, c.kind);
        EXPECT_EQ(transferFailureText(r.failure, 3), QString(c.text));
        // Closed at the end of each case so the next one opens the fixture's link on a new peer.
        link.close();
    }
}
