/*
 * Tests the wire format of card frames: encodeFrame builds them, FrameReceiver reassembles them
 * from a byte stream, and the transfer block helpers pack frames into fixed-size slots. Going by
 * the expected bytes, a frame is two start bytes, a 16-bit big-endian length, five header bytes
 * ending with the command letter, the data from offset 9, a 16-bit sum of all earlier bytes and
 * the end byte 0xAA, so its length is the data size plus 12. The receiver tests feed bytes through
 * receiveAll and check which frames come out and that the receiver ends idle.
 */
#include "link/Protocol.h"
#include "tests/support/Frames.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lumivex;
using lumivex::test::frame;
using lumivex::test::hex;
using lumivex::test::hexText;
using lumivex::test::receiveAll;

namespace {

// 256 bytes of 0xFF and one 0x02 under 'A': the checksummed bytes add up to
// 65,541, one full turn of the 16-bit sum and 5.
QByteArray wrappingData() {
    QByteArray d(256, char(0xFF));
    d.append(char(0x02));
    return d;
}

}  // namespace

// ---------------------------------------------------------------------------

struct EncodeCase {
    const char* name;
    char letter;
    QByteArray data;
    std::function<void(const QByteArray&)> check;
};

TEST(encodeFrame, Layouts) {
    const std::vector<EncodeCase> cases = {
        {"display on", 'K', hex("31"),
         [](const QByteArray& f) { EXPECT_EQ(hexText(f), "51 58 00 0D 0B 00 00 00 4B 31 01 3D AA"); }},
        {"ten data bytes give length 22", 'G', hex("FE 40 31 30 31 61 30 0A 00 30"),
         [](const QByteArray& f) {
             // Ten data bytes plus 12 make 22, which is 0x16 in the length field.
             ASSERT_EQ(f.size(), 22);
             EXPECT_EQ(hexText(f.mid(2, 2)), "00 16");
             EXPECT_EQ(hexText(f.mid(9, 10)), "FE 40 31 30 31 61 30 0A 00 30");
             EXPECT_EQ(uint8_t(f.back()), 0xAA);
         }},
        {"no data", 'S', QByteArray(),
         [](const QByteArray& f) { EXPECT_EQ(hexText(f), "51 58 00 0C 0B 00 00 00 53 01 13 AA"); }},
        {"checksum wraps", 'A', wrappingData(),
         [](const QByteArray& f) {
             // 257 data bytes plus 12 make 269 (0x010D), and the sum 65,541 keeps only its low 16
             // bits, 5.
             ASSERT_EQ(f.size(), 269);
             EXPECT_EQ(hexText(f.mid(2, 2)), "01 0D");
             EXPECT_EQ(hexText(f.mid(266, 3)), "00 05 AA");
         }},
        {"length field keeps 16 bits", 'A', QByteArray(65530, '\0'),
         [](const QByteArray& f) {
             // 65,530 plus 12 is 65,542, which the 16-bit field stores as 65,542 - 65,536 = 6,
             // while the frame itself keeps every byte.
             ASSERT_EQ(f.size(), 65542);
             EXPECT_EQ(hexText(f.mid(2, 2)), "00 06");
             EXPECT_EQ(uint8_t(f.back()), 0xAA);
         }},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(encodeFrame(c.data, c.letter));
    }
}

// ---------------------------------------------------------------------------

struct ReceiveCase {
    const char* name;
    QByteArray input;
    std::vector<QByteArray> expected;
};

TEST(FrameReceiver, AcceptsAndRejects) {
    const QByteArray k1 = frame('K', hex("31"));
    const QByteArray a7 = frame('A', hex("00 07"));
    auto withByte = [](QByteArray f, int at, uint8_t value) {
        f[at] = char(value);
        return f;
    };
    // With 500 and 501 data bytes the frames are 512 and 513 bytes long, on either side of the
    // default receiver's limit.
    const QByteArray len512 = frame('A', QByteArray(500, '\0'));
    const QByteArray len513 = frame('A', QByteArray(501, '\0'));
    const QByteArray wrap = frame('A', wrappingData());

    // A frame whose length field says 5: the receiver still stores one data
    // byte and its trailer, and does not run on past them.
    QByteArray short5 = hex("51 58 00 05 0B 00 00 00 4B 31");
    // The checksum covers the ten bytes so far, so the frame's checksum is right and only its
    // length field is odd.
    const uint16_t s5 = frameChecksum(reinterpret_cast<const uint8_t*>(short5.constData()), std::size_t(short5.size()));
    short5 += char(s5 >> 8);
    short5 += char(s5 & 0xFF);
    short5 += char(0xAA);
    QByteArray zeroLength = short5;
    zeroLength[3] = 0;
    // Lowering the length byte by 5 lowers the byte sum by 5, so the checksum is lowered to match
    // and the frame still passes the check.
    zeroLength[10] = char((s5 - 5) >> 8);
    zeroLength[11] = char((s5 - 5) & 0xFF);

    // receiveAll copies r.length bytes from the buffer, which is why short5 yields only its first
    // 5 bytes and zeroLength an empty frame.
    const std::vector<ReceiveCase> cases = {
        {"one frame", k1, {k1}},
        {"noise before and between frames", hex("00 FF 58 AA") + k1 + hex("13 37") + a7, {k1, a7}},
        {"frames back to back", k1 + a7 + k1, {k1, a7, k1}},
        {"51 51 58 does not start on the second 51", hex("51") + k1, {}},
        {"and resynchronises at the next 51", hex("51") + k1 + a7, {a7}},
        {"length 512 is received", len512, {len512}},
        {"length 513 is dropped", len513 + a7, {a7}},
        {"a frame without data cannot be received", frame('S', {}) + a7, {a7}},
        {"wrong checksum high byte", withByte(k1, 10, 0x02) + a7, {a7}},
        {"wrong checksum low byte", withByte(k1, 11, 0x3E) + a7, {a7}},
        {"wrong end byte", withByte(k1, 12, 0xAB) + a7, {a7}},
        // The byte that breaks a frame is not looked at again: a 0x51 in the
        // end byte's place does not start the frame that seems to follow.
        {"breaking 51 is not a start", withByte(k1, 12, 0x51) + k1.mid(1), {}},
        {"wrong second magic", withByte(k1, 1, 0x59) + a7, {a7}},
        {"checksum wraps at 16 bits", wrap, {wrap}},
        {"length field below 12", short5 + a7, {short5.left(5), a7}},
        {"length field 0", zeroLength + a7, {QByteArray(), a7}},
    };
    for (const ReceiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        FrameReceiver r;
        const std::vector<QByteArray> got = receiveAll(r, c.input);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(hexText(got[i]), hexText(c.expected[i])) << "frame " << i;
        }
        // After every input, broken ones included, the receiver is back in state 0 and its write
        // index has not passed the buffer's capacity.
        EXPECT_EQ(r.state, 0);
        EXPECT_LE(r.index, r.capacity());
    }
}

// While frameReady is set the receiver keeps the first frame and discards the whole second one;
// once it is cleared, the same bytes are received normally.
TEST(FrameReceiver, FrameArrivingWhileThePreviousIsUnconsumedIsDropped) {
    const QByteArray first = frame('A', hex("00 07"));
    const QByteArray second = frame('A', hex("00 09"));
    FrameReceiver r;
    for (char c : first) {
        r.feedByte(uint8_t(c));
    }
    ASSERT_TRUE(r.frameReady);
    for (char c : second) {
        r.feedByte(uint8_t(c));
    }
    // Still the first frame, untouched by the second.
    EXPECT_TRUE(r.frameReady);
    EXPECT_EQ(hexText(QByteArrayView(reinterpret_cast<const char*>(r.buffer.data()), r.length)), hexText(first));
    r.frameReady = false;
    EXPECT_EQ(receiveAll(r, second).size(), 1u);
}

TEST(FrameReceiver, ShortFrameLeavesEarlierBytesBeyondItsLength) {
    // The buffer is not cleared: consumers must go by the frame's length.
    FrameReceiver r;
    // This 26-byte frame leaves 0x11 in the buffer from offset 9 to offset 22.
    receiveAll(r, frame('g', QByteArray(14, '\x11')));
    const QByteArray shortOne = frame('g', hex("00"));
    ASSERT_EQ(receiveAll(r, shortOne).size(), 1u);
    // One data byte plus 12 gives length 13, while offset 20 still holds a data byte of the
    // earlier frame.
    EXPECT_EQ(r.length, 13);
    EXPECT_EQ(r.buffer[20], 0x11);
    EXPECT_FALSE(FrameView(r.buffer.data(), r.length).has(2));
}

TEST(FrameReceiver, LargerCapacityTakesProgramBlocks) {
    // 16,372 data bytes make a 16,384-byte frame, over the default limit but within a receiver
    // built with capacity 65,535.
    const QByteArray block = frame('A', QByteArray(16384 - 12, '\x5A'));
    FrameReceiver small;
    EXPECT_TRUE(receiveAll(small, block).empty());
    FrameReceiver card(65535);
    const auto got = receiveAll(card, block);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], block);
}

// ---------------------------------------------------------------------------

TEST(TransferBlock, StreamOfSlots) {
    QByteArray stream;
    const QByteArray f1 = frame('A', QByteArray(21, '\0') + "AB");
    QByteArray data2(21, '\0');
    data2[2] = char(5);
    const QByteArray f2 = frame('A', data2);
    ASSERT_TRUE(appendTransferBlock(stream, f1));
    ASSERT_TRUE(appendTransferBlock(stream, f2));
    // Each appended frame takes a whole slot of kTransferBlockSize bytes, padded after the frame.
    EXPECT_EQ(stream.size(), 2 * kTransferBlockSize);
    // A frame longer than a slot is refused and leaves the stream as it was.
    EXPECT_FALSE(appendTransferBlock(stream, QByteArray(kTransferBlockSize + 1, '\0')));
    EXPECT_EQ(stream.size(), 2 * kTransferBlockSize);

    EXPECT_EQ(transferBlockCount(stream.size()), 2);
    EXPECT_EQ(transferBlockCount(40000), 2);  // the trailing 7,232 bytes are ignored
    // So a slot is 16,384 bytes, and one byte short of that counts as no block.
    EXPECT_EQ(transferBlockCount(16383), 0);

    const QByteArrayView b1 = transferBlock(stream, 1);
    // The third data byte of f2, set to 5, is what blockProgramNumber returns.
    EXPECT_EQ(blockProgramNumber(b1), 5);
    EXPECT_EQ(blockFrame(b1).toByteArray(), f2);  // only the frame, never the padding
    EXPECT_EQ(blockFrame(transferBlock(stream, 0)).toByteArray(), f1);
    // An index past the last slot gives an empty view.
    EXPECT_TRUE(transferBlock(stream, 2).isEmpty());

    // A length field beyond the slot or below a frame's size gives nothing to send.
    QByteArray bad(kTransferBlockSize, '\0');
    // Length 0x4001 is 16,385, one more than a slot; the next case, 5, is below the 12 bytes of a
    // frame without data.
    bad[2] = char(0x40);
    bad[3] = char(0x01);
    EXPECT_TRUE(blockFrame(bad).isEmpty());
    bad[2] = 0;
    bad[3] = 5;
    EXPECT_TRUE(blockFrame(bad).isEmpty());
}

TEST(CommandTable, Letters) {
    const char letters[] = "ABDGgHhIKMmOPQRrSsUu";
    // sizeof counts the terminating NUL, hence the minus one: 20 letters, upper and lower case
    // distinct, each of which must be found.
    EXPECT_EQ(commandTable().size(), sizeof letters - 1);
    for (const char* l = letters; *l; ++l) {
        ASSERT_NE(findCommand(*l), nullptr) << *l;
    }
    EXPECT_EQ(findCommand('Z'), nullptr);
    EXPECT_EQ(findCommand('G')->dataLength, 10);
    EXPECT_EQ(findCommand('I')->dataLength, 13);
}
