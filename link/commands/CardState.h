#pragma once

// What a card keeps, as the virtual card models it: the records its
// commands write and read back, the display and the rate, and, behind
// virtual functions, its program memory and the files uploaded in chunks.
// Each command's reply (CommandSpec::reply) reads and changes it; the
// virtual card (sim/CardModel) is one.

#include "link/commands/CommandSpec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

#include <array>
#include <cstdint>
#include <optional>

namespace lumivex {

class CardState {
public:
    virtual ~CardState() = default;

    // The records, as their commands carry them.
    QByteArray screenRecord;        // the 10 'G' bytes
    QByteArray speedRecord;         // the 10 'M' bytes
    QByteArray brightnessRecord;    // the 13 'U' bytes
    QByteArray powerRecord;         // the 9 'O' bytes
    QByteArray clockDisplayRecord;  // the 13 'I' bytes
    QByteArray alarmRecord;         // the last 'B' data
    qint64 clockOffsetSecs = 0;
    bool displayOn = true;
    int restartCount = 0;
    char outputTestLevel = 0;
    std::array<uint8_t, 3> firmwareVersion{2, 1, 5};  // reported as 2.1.05
    uint32_t fontChunkSize = 3072;                    // offered for font uploads

    // The card's clock: the computer's, moved by the last 'H'.
    QDateTime clock() const { return QDateTime::currentDateTime().addSecs(clockOffsetSecs); }

    // Program memory and uploads.
    virtual std::optional<CardReply> storeProgram(QByteArrayView data) = 0;
    virtual void deletePrograms(int first, int last) = 0;
    virtual std::optional<CardReply> storeFontChunk(QByteArrayView data) = 0;
    virtual std::optional<CardReply> storeFirmwareChunk(QByteArrayView data) = 0;
    // 'S': a firmware upgrade begins; the image received so far is dropped.
    virtual void beginFirmwareUpgrade() = 0;
};

}  // namespace lumivex
