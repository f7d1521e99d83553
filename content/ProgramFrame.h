#pragma once

// Program frames (command letter 'A') and the 16,384-byte transfer blocks
// that carry them, built with the card link's frame rule and program header.

#include "link/ProgramHeader.h"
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

// Offset of the payload (text or planes) in a block.
constexpr int kPayloadOffset = kFrameDataOffset + kProgramHeaderSize;
// Largest payload that fits one block: 16,384 - 33.
constexpr int kMaxPayload = programframe::kBlockSize - programframe::kOverhead - kProgramHeaderSize;

// The effect, font, colour and timing bytes of an item row (each the low 8
// bits of its column); number and pages stay to be filled in.
ProgramHeader programHeaderFromItem(const ItemRow& row);

// The colour byte: the first character of the decimal text of color + 1.
quint8 colorCharacter(int color);

}  // namespace lumivex
