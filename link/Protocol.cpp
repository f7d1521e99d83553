/*
 * Implements the card protocol's byte-level work: building command frames, reassembling received
 * ones byte by byte, slicing compiled program streams into fixed transfer slots, the command
 * letter table and dispatch of answers. A received frame goes from FrameReceiver's buffer through
 * a FrameView to dispatchResponse. That function finds the letter's CommandSpec and lets its
 * onAnswer decode into the shared LinkEvents. It then emits the signals and runs afterAnswered.
 */
#include "link/Protocol.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cctype>
#include "link/commands/CommandSpec.h"
#include <cassert>

namespace lumivex {

uint16_t frameChecksum(const uint8_t* bytes, std::size_t count) {
    uint16_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Wraps modulo 65,536: bytes summing to 65,537 give 1.
        sum = uint16_t(sum + bytes[i]);
    }
    return sum;
}

QByteArray encodeFrame(const uint8_t* data, int n, char letter) {
    // A negative count is taken as no data.
    if (n < 0) {
        n = 0;
    }
    QByteArray frame(qsizetype(n) + kFrameOverhead, Qt::Uninitialized);
    auto* out = reinterpret_cast<uint8_t*>(frame.data());
    const uint16_t length = uint16_t(n + kFrameOverhead);
    out[0] = kFrameMagic1;
    out[1] = kFrameMagic2;
    out[2] = uint8_t(length >> 8);
    out[3] = uint8_t(length & 0xFF);
    out[4] = kFrameHeader;
    out[5] = 0;
    out[6] = 0;
    out[7] = 0;
    out[8] = uint8_t(letter);
    if (n > 0) {
        std::copy(data, data + n, out + kFrameDataOffset);
    }
    // The sum covers header and letter as well as data, bytes 0 .. 8 + n; with no data the frame
    // is 12 bytes and its length field is 0x000C.
    const uint16_t sum = frameChecksum(out, std::size_t(n) + kFrameDataOffset);
    out[9 + n] = uint8_t(sum >> 8);
    out[10 + n] = uint8_t(sum & 0xFF);
    out[11 + n] = kFrameEnd;
    return frame;
}

QByteArray encodeFrame(QByteArrayView data, char letter) {
    return encodeFrame(reinterpret_cast<const uint8_t*>(data.data()), int(data.size()), letter);
}

// ---------------------------------------------------------------------------

FrameReceiver::FrameReceiver(int capacity) {
    // A frame always stores at least one data byte and its trailer (13 bytes),
    // whatever its length field says.
    buffer.assign(std::size_t(std::clamp(capacity, kFrameOverhead + 1, 65535)), 0);
}

void FrameReceiver::feedByte(uint8_t b) {
    // The sum runs over the bytes of states 0 .. 9; bytes skipped in state 0 are added too, but
    // the first magic byte resets the sum to itself.
    if (state < 10) {
        sum = uint16_t(sum + b);
    }
    switch (state) {
    case 0:
        if (b == kFrameMagic1) {
            sum = b;
            buffer[0] = b;
            state = 1;
        }
        break;
    case 1:
        if (b == kFrameMagic2) {
            buffer[1] = b;
            state = 2;
        } else {
            abandon();
        }
        break;
    case 2:
        // The previous frame is still flagged ready, so this one is dropped rather than stored
        // over the flagged frame's bytes.
        if (frameReady) {
            abandon();
        } else {
            buffer[2] = b;
            length = b;
            state = 3;
        }
        break;
    case 3:
        length = uint16_t(length * 256 + b);
        buffer[3] = b;
        // A length above the buffer size drops the frame, which keeps the data and trailer writes
        // inside the buffer.
        if (length > buffer.size()) {
            abandon();
        } else {
            state = 4;
        }
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        buffer[std::size_t(state)] = b;
        state += 1;
        break;
    case 8:
        buffer[8] = b;
        index = kFrameDataOffset;
        state = 9;
        break;
    case 9:
        buffer[index] = b;
        index = uint16_t(index + 1);
        // Signed comparison: a length field below 12 ends the data after
        // the first byte instead of running on past the buffer.
        if (int(index) >= int(length) - 3) {
            // length - 3 is the offset where the checksum starts. A frame with 2 data bytes has
            // length 14, and after the byte at 10 is stored, index reaches 11 = 14 - 3.
            state = 10;
        }
        break;
    case 10:
        // Trailer bytes are not added to the sum, so sum here is the checksum of bytes 0 .. 8 + n,
        // compared high byte first.
        if (b != uint8_t(sum >> 8)) {
            abandon();
        } else {
            buffer[index] = b;
            index = uint16_t(index + 1);
            state = 11;
        }
        break;
    case 11:
        if (b != uint8_t(sum & 0xFF)) {
            abandon();
        } else {
            buffer[index] = b;
            index = uint16_t(index + 1);
            state = 12;
        }
        break;
    case 12:
        // A wrong end byte drops the frame silently; either way the receiver goes back to looking
        // for 'Q'.
        if (b == kFrameEnd) {
            buffer[index] = b;
            index = uint16_t(index + 1);
            frameReady = true;
        }
        state = 0;
        break;
    default:
        state = 0;
        break;
    }
    assert(index <= buffer.size());
}

// ---------------------------------------------------------------------------

int transferBlockCount(qint64 streamSize) {
    // Integer division: a 40,000-byte stream holds 2 blocks, and its last 7,232 bytes are ignored.
    return streamSize <= 0 ? 0 : int(streamSize / kTransferBlockSize);
}

QByteArrayView transferBlock(QByteArrayView stream, int k) {
    if (k < 0 || k >= transferBlockCount(stream.size())) {
        return {};
    }
    return stream.sliced(qsizetype(k) * kTransferBlockSize, kTransferBlockSize);
}

int blockFrameLength(QByteArrayView block) {
    if (block.size() < 4) {
        return 0;
    }
    // Big-endian length field at bytes 2 and 3, as encodeFrame writes it.
    return (uint8_t(block[2]) << 8) | uint8_t(block[3]);
}

QByteArrayView blockFrame(QByteArrayView block) {
    const int length = blockFrameLength(block);
    // The frame must hold at least its 12 bytes of overhead and fit both the given block and one
    // slot.
    if (length < kFrameOverhead || length > block.size() || length > kTransferBlockSize) {
        return {};
    }
    return block.first(length);
}

int blockProgramNumber(QByteArrayView block) {
    // Byte 11 is data byte 2, where ProgramHeader::encode places the program number; -1 when the
    // block is too short.
    return block.size() > kProgramNumberOffset ? uint8_t(block[kProgramNumberOffset]) : -1;
}

bool appendTransferBlock(QByteArray& stream, QByteArrayView frame) {
    if (frame.size() > kTransferBlockSize) {
        return false;
    }
    stream.append(frame.data(), frame.size());
    // Pads with zeros so every block takes exactly 16,384 bytes and transferBlock can index by
    // multiples of that size.
    stream.append(kTransferBlockSize - frame.size(), '\0');
    return true;
}

// ---------------------------------------------------------------------------

const std::vector<CommandInfo>& commandTable() {
    // The commands' table (link/commands) in letter order.
    static const std::vector<CommandInfo> table = [] {
        std::vector<CommandInfo> t;
        for (const CommandSpec* c : commandSpecs()) {
            t.push_back(CommandInfo{c->letter, c->dataLength, c->minDataLength, c->meaning});
        }
        // Sorted by lowercase letter, with uppercase first when both cases exist: 'A', 'a', 'B',
        // 'b'. The static table is built once, on the first call.
        auto key = [](char l) { return std::pair{std::tolower(uint8_t(l)), std::islower(uint8_t(l)) != 0}; };
        std::sort(t.begin(), t.end(), [&](const CommandInfo& x, const CommandInfo& y) { return key(x.letter) < key(y.letter); });
        return t;
    }();
    return table;
}

const CommandInfo* findCommand(char letter) {
    for (const CommandInfo& c : commandTable()) {
        // Returns a pointer into the static table, which lives for the rest of the program;
        // nullptr for a letter not in it.
        if (c.letter == letter) {
            return &c;
        }
    }
    return nullptr;
}

int answerMinDataLength(char letter) {
    const CommandSpec* c = answerSpec(letter);
    return c ? c->answerMinDataLength : -1;
}

// ---------------------------------------------------------------------------

bool answerFits(const FrameView& f, std::initializer_list<char> letters) {
    const char l = f.letter();
    if (std::find(letters.begin(), letters.end(), l) == letters.end()) {
        return false;
    }
    return f.has(answerMinDataLength(l));
}

std::optional<uint16_t> decodeAckNumber(const FrameView& f) {
    if (!answerFits(f, {'A', 'R', 's'})) {
        return std::nullopt;
    }
    if (f.letter() == 'A') {
        // 'A' carries an 8-bit number in d1; 'R' and 's' carry a 16-bit one, with d1 the high byte
        // and d2 the low.
        return uint16_t(f.d(1));
    }
    return uint16_t((f.d(1) << 8) | f.d(2));
}

}  // namespace lumivex

// ---------------------------------------------------------------------------

#include "link/LinkEvents.h"
#include "link/commands/CommandSpec.h"

namespace lumivex {

void dispatchResponse(const uint8_t* buffer, int length, LinkEvents& events) {
    const FrameView f(buffer, length);
    const char letter = f.letter();
    const CommandSpec* command = answerSpec(letter);
    // Unknown letters, and answers shorter than their layout: the missing
    // bytes would be read from earlier frames, so nothing is done.
    if (!command || !f.has(command->answerMinDataLength)) {
        return;
    }
    // Letters without onAnswer report sub-command 0.
    const char sub = command->onAnswer ? command->onAnswer(f, events) : 0;
    emit events.answered(letter, sub);
    // A length field below the frame's own size still has its letter stored.
    const int stored = std::max(length, kFrameDataOffset);
    emit events.answerReceived(
        CardAnswer{letter, sub, QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(stored)), length});
    // afterAnswered runs only after both signals have been emitted.
    if (command->afterAnswered) {
        command->afterAnswered(events);
    }
}

}  // namespace lumivex
