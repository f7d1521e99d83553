#pragma once

// Program frames (command letter 'A') and the 16,384-byte transfer blocks
// that carry them, built with the card link's frame rule.

#include "link/Protocol.h"
#include "store/Tables.h"

#include <QByteArray>

namespace lumivex {

namespace programframe {

constexpr int kBlockSize = kTransferBlockSize;
// Frame bytes around the data: magic, length, fixed bytes and letter
// before it, checksum and end byte after it.
constexpr int kOverhead = kFrameOverhead;

// An 'A' frame around the data.
QByteArray encode(const QByteArray& data);

// The frame in a transfer block, padded with zeros to 16,384 bytes.
QByteArray padToBlock(const QByteArray& frame);

}  // namespace programframe

// The program header takes the first 21 data bytes of a program frame.
constexpr int kProgramHeaderSize = 21;
// Offset of the payload (text or planes) in a block.
constexpr int kPayloadOffset = 9 + kProgramHeaderSize;
// Largest payload that fits one block: 16,384 - 33.
constexpr int kMaxPayload = programframe::kBlockSize - programframe::kOverhead - kProgramHeaderSize;

// Bytes 9-29 of a program frame.
struct ProgramHeader {
    quint8 number = 0;     // program number the card stores the page under
    quint8 pageMode = 1;   // 1 a single page, 2 one of several
    quint8 pageCount = 1;
    quint8 pageIndex = 1;  // from 1
    quint8 entry = '0';    // entry effect code character
    quint8 exit = '0';
    quint8 font = '0';
    quint8 color = '1';    // '1' red, '2' green, '3' yellow
    quint8 speed = 0;
    quint8 stay = 0;
    quint8 repeat = 0;
    quint8 border = '0';
    quint8 dataKind = 0;   // 0 text, 1 bitmap

    // The effect, font, colour and timing bytes of an item row (each the
    // low 8 bits of its column); number and pages stay to be filled in.
    static ProgramHeader fromItem(const ItemRow& row);
    // The 21 bytes.
    QByteArray bytes() const;
};

// The colour byte: the first character of the decimal text of color + 1.
quint8 colorCharacter(int color);

}  // namespace lumivex
