#pragma once

// The 21-byte header at the head of every program frame ('A', data bytes
// 0 .. 20): which program number and page the content is, and how the card
// shows it. The compilers encode it, the virtual card decodes it.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace lumivex {

constexpr int kProgramHeaderSize = 21;

struct ProgramHeader {
    uint8_t number = 0;     // program number the card stores the page under (0 .. 200)
    uint8_t pageMode = 1;   // 1 a single page, 2 one of several
    uint8_t pageCount = 1;
    uint8_t pageIndex = 1;  // from 1
    uint8_t entry = '0';    // entry effect code character
    uint8_t exit = '0';     // exit effect code character
    uint8_t font = '0';     // '0' 16 dots, '1' 32 dots
    uint8_t color = '1';    // '1' red, '2' green, '3' yellow
    uint8_t speed = 0;
    uint8_t stay = 0;
    uint8_t repeat = 0;
    uint8_t border = '0';   // border effect code character
    uint8_t dataKind = 0;   // 0 text, 1 bitmap

    bool bitmap() const { return dataKind == 1; }
    // Sets page mode, count and index for page `index` (from 1) of `count`.
    void setPage(int index, int count);

    // The 21 bytes: 1, 1, the fields in order, six zeros.
    QByteArray encode() const;
    // The header at the start of a program frame's data; nothing when fewer
    // than 21 bytes are given.
    static std::optional<ProgramHeader> decode(QByteArrayView data);

    bool operator==(const ProgramHeader&) const = default;
};

// Data of a program frame: the header followed by the content.
QByteArray programData(const ProgramHeader& header, QByteArrayView content);

}  // namespace lumivex
