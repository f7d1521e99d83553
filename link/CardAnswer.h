#pragma once

// One answer of the card as the dispatcher acted on it: its letter, the
// sub-command a display or output-test answer confirms, and the frame
// itself, with the typed values decoded from it on demand. The control
// layer hands it to whoever ran the command.

#include "link/Protocol.h"

#include <QByteArray>
#include <QMetaType>

#include <optional>

namespace lumivex {

struct CardAnswer {
    char letter = 0;
    // 'K' and 'P': the sub-command the card confirms ('K' only when it
    // reports success), else 0.
    char sub = 0;
    // The frame as received (magic to end byte; at least up to its letter)
    // and its length field.
    QByteArray frame;
    int length = 0;

    FrameView view() const { return FrameView(reinterpret_cast<const uint8_t*>(frame.constData()), length); }
    // The answer's data bytes.
    QByteArray data() const;

    // Typed values; nothing when the answer is of another letter.
    std::optional<uint16_t> ackNumber() const { return decodeAckNumber(view()); }
    std::optional<uint32_t> chunkSize() const { return decodeChunkSize(view()); }
    std::optional<ScreenParamsReadBack> screenParams() const { return decodeScreenParams(view()); }
    std::optional<SpeedLevels> speedLevels() const { return decodeSpeedLevels(view()); }
    std::optional<CardClock> clock() const { return decodeCardClock(view()); }
    std::optional<BrightnessReadBack> brightness() const { return decodeBrightness(view()); }
    std::optional<CommandEcho> echo() const { return decodeCommandEcho(view()); }
};

}  // namespace lumivex

Q_DECLARE_METATYPE(lumivex::CardAnswer)
