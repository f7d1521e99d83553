#pragma once

// Program frames (command letter 'A') and the 16,384-byte transfer blocks
// that carry them. Kept small and local to the compilers: the frame rule is
// the card link's command frame rule.

#include "store/Tables.h"

#include <QByteArray>

namespace lumivex {

constexpr int kTransferBlockSize = 16384;
// Frame bytes around the program data: magic, length, fixed bytes and
// letter before it, checksum and end byte after it.
constexpr int kFrameOverhead = 12;
// The program header takes the first 21 data bytes.
constexpr int kProgramHeaderSize = 21;
// Offset of the payload (text or planes) in a block.
constexpr int kPayloadOffset = 9 + kProgramHeaderSize;
// Largest payload that fits one block: 16,384 - 33.
constexpr int kMaxPayload = kTransferBlockSize - kFrameOverhead - kProgramHeaderSize;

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

// A program frame: 'Q' 'X', big-endian length (data + 12), 0x0B 0 0 0,
// 'A', the data, the big-endian 16-bit sum of every byte before it, 0xAA.
QByteArray EncodeProgramFrame(const QByteArray& data);

// The frame in a transfer block, padded with zeros to 16,384 bytes.
QByteArray TransferBlock(const QByteArray& frame);

}  // namespace lumivex
