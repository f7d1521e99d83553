#pragma once

// The card protocol: the command frame in both directions, the byte-driven
// receiver, the 16,384-byte transfer slots of compiled programs, the table of
// command letters and the decoders of the card's answers.
//
// Everything here is plain functions over byte buffers; nothing touches a
// port, a thread or a window.

#include "link/CardCommands.h"
#include "link/Choices.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <initializer_list>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace lumivex {

// ---------------------------------------------------------------------------
// Command frame
//
//   0  'Q'  1  'X'   2..3 total length (big-endian, data count + 12)
//   4  0x0B 5..7 0   8 command letter   9.. data
//   9+n, 10+n  16-bit sum of bytes 0 .. 8+n (big-endian)   11+n  0xAA

constexpr uint8_t kFrameMagic1 = 0x51;  // 'Q'
constexpr uint8_t kFrameMagic2 = 0x58;  // 'X'
constexpr uint8_t kFrameHeader = 0x0B;
constexpr uint8_t kFrameEnd = 0xAA;
constexpr int kFrameOverhead = 12;   // every byte of a frame that is not data
constexpr int kFrameDataOffset = 9;  // data byte k sits at offset 9 + k
constexpr int kFrameLetterOffset = 8;

// Builds the frame of `n` data bytes under `letter`. The length field holds
// n + 12 modulo 65,536.
QByteArray encodeFrame(const uint8_t* data, int n, char letter);
QByteArray encodeFrame(QByteArrayView data, char letter);

// 16-bit wrapping sum of the bytes.
uint16_t frameChecksum(const uint8_t* bytes, std::size_t count);

// ---------------------------------------------------------------------------
// Receiver

// Size of the program's receive buffer: the card's answers are short, and a
// length field above it drops the frame.
constexpr int kReceiveBufferSize = 512;

// Reassembles frames one byte at a time. After each feedByte the caller tests
// frameReady; when set, it hands buffer and length to the dispatcher and
// clears frameReady before feeding the next byte. A frame that starts while
// the previous one is still flagged ready is dropped.
//
// The buffer is not cleared between frames: positions beyond a frame's own
// bytes keep what earlier frames left there, so consumers must go by the
// frame's length (see FrameView).
class FrameReceiver {
public:
    // `capacity` is the largest length field accepted and the buffer size.
    // The program uses 512; the virtual card takes whole program blocks and
    // upload chunks and uses the largest length a frame can state.
    explicit FrameReceiver(int capacity = kReceiveBufferSize);

    void feedByte(uint8_t b);

    int capacity() const { return int(buffer.size()); }

    int state = 0;         // 0 .. 12
    uint16_t sum = 0;      // running checksum of the frame being received
    uint16_t length = 0;   // total length from the frame's length field
    uint16_t index = 0;    // next write position while data and trailer are stored
    std::vector<uint8_t> buffer;
    bool frameReady = false;

private:
    void abandon() { state = 0; }
};

// Read access to a received frame as the dispatcher sees it: the buffer and
// the frame's length field. Only the bytes the frame itself brought count as
// present; a data byte beyond them is missing, never a stale buffer byte.
class FrameView {
public:
    FrameView(const uint8_t* buffer, int length) : m_buffer(buffer), m_length(length) {}

    char letter() const { return char(m_buffer[kFrameLetterOffset]); }
    // Data bytes the frame carries according to its length field.
    int dataCount() const { return m_length > kFrameOverhead ? m_length - kFrameOverhead : 0; }
    bool has(int dataBytes) const { return dataCount() >= dataBytes; }
    uint8_t d(int k) const { return m_buffer[kFrameDataOffset + k]; }
    int length() const { return m_length; }

private:
    const uint8_t* m_buffer;
    int m_length;
};

// ---------------------------------------------------------------------------
// Transfer blocks: a compiled program is a stream of whole 16,384-byte slots,
// each holding one 'A' frame followed by zeros.

constexpr int kTransferBlockSize = 16384;
constexpr int kProgramNumberOffset = 11;  // byte 11 of a block: data byte 2 of its frame
constexpr int kMaxProgramNumber = 200;

// Whole blocks in a stream of `streamSize` bytes; a trailing partial slot is ignored.
int transferBlockCount(qint64 streamSize);
// Block k of the stream (empty view when out of range).
QByteArrayView transferBlock(QByteArrayView stream, int k);
// Length field of the frame at the head of a block (0 for a block too short to hold one).
int blockFrameLength(QByteArrayView block);
// The bytes that go on the wire for a block: its frame without the padding.
// Empty when the length field is below a frame's minimum or beyond the slot.
QByteArrayView blockFrame(QByteArrayView block);
// Program number the card acknowledges for the block (byte 11).
int blockProgramNumber(QByteArrayView block);
// Appends one block holding `frame`; false (nothing appended) when the frame
// does not fit a slot.
bool appendTransferBlock(QByteArray& stream, QByteArrayView frame);

// ---------------------------------------------------------------------------
// Command letters

struct CommandInfo {
    char letter;
    int dataLength;        // fixed data count, or -1 when it depends on the content
    int minDataLength;     // the least data the command carries
    const char* meaning;
};

// The commands the program sends, in letter order (from the commands'
// table, link/commands/CommandSpec.h).
const std::vector<CommandInfo>& commandTable();
const CommandInfo* findCommand(char letter);

// Least number of data bytes an answer must carry for its letter to be acted
// on; -1 for letters the program does not understand.
int answerMinDataLength(char letter);

// Whether a received frame has one of these letters and at least the data
// its answer layout needs (the decoders' test).
class FrameView;
bool answerFits(const FrameView& f, std::initializer_list<char> letters);

// ---------------------------------------------------------------------------
// Answer decoders. Each takes a received frame of its letter and returns the
// typed values, or nothing when the frame carries fewer data bytes than the
// answer's layout (or has another letter).

// 'A', 'R', 's': the acknowledged program, font chunk or firmware chunk number.
std::optional<uint16_t> decodeAckNumber(const FrameView& f);
// 'r': the chunk size the card offers for font uploads.
std::optional<uint32_t> decodeChunkSize(const FrameView& f);

// 'g': screen parameters and firmware version as the card reports them:
// d1 .. d10 the ten bytes of 'G' (the colour and OE as d - '0', which need
// not be a list index), d11 .. d13 the firmware version.
struct ScreenParamsReadBack : ScreenParameters {
    int scanIndex = -1;     // list index of scanValue, -1 for an unknown value
    std::array<uint8_t, 3> firmware{};
    // Every field within what the screen parameters can hold: a size, colour
    // 0 or 1, OE 0 or 1, a known scan mode.
    bool valid() const;
};
std::optional<ScreenParamsReadBack> decodeScreenParams(const FrameView& f);

// 'm': the five global speed levels.
std::optional<SpeedLevels> decodeSpeedLevels(const FrameView& f);

// 'h': the card's clock. Only the year comes as BCD.
struct CardClock {
    int year = 2000;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0;  // 0 = Sunday
    // A real date and time (the year's two BCD digits included) and a weekday 0 to 6.
    bool valid() const;
};
std::optional<CardClock> decodeCardClock(const FrameView& f);

// 'u': the card's brightness schedule.
struct BrightnessReadBack {
    struct Slot {
        bool used = false;  // false when the hour byte is 255
        int hour = 0;
        int minute = 0;
        int level = 0;
    };
    char mode = 0;          // '1' fixed, '2' automatic, '3' by period
    int level = 0;          // d2: the fixed level
    std::array<Slot, 4> periods{};  // meaningful in mode '3'
    // A known mode, a level 0 to 250 and, by period, times of a day and levels 0 to 250.
    bool valid() const;
};
std::optional<BrightnessReadBack> decodeBrightness(const FrameView& f);

// 'K' and 'P': the answer's status and the sub-command it answers
// (d1: '1' .. '3' for 'K', '1' or '2' for 'P').
struct CommandEcho {
    uint8_t status = 0;  // d0 ('K' only acts on buttons when it is 0)
    uint8_t sub = 0;     // d1
};
std::optional<CommandEcho> decodeCommandEcho(const FrameView& f);

// ---------------------------------------------------------------------------
// Dispatcher

class LinkEvents;

// Acts on one received frame: sets the shared values of `events` and emits
// its signals, among them `answered` with the letter (and the sub-command of
// 'K' and 'P') for every answer it acts on. Letters the program does not
// understand, and frames shorter than their letter's answer layout, are
// ignored. Runs on the thread that receives (the UI thread), once per frame,
// before the next byte is fed.
void dispatchResponse(const uint8_t* buffer, int length, LinkEvents& events);

}  // namespace lumivex
