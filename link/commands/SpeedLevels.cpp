// 'M' writes the card's five global speed levels (SpeedLevels in
// link/CardCommands.h, shared with the U-disk file); 'm' reads them back.

#include "link/commands/CommandParts.h"

namespace lumivex {

// The 'm' answer has a status byte at d(0) and the five levels at d(1) to d(5), copied without
// conversion; the answer minimum of 6 covers exactly that.
std::optional<SpeedLevels> decodeSpeedLevels(const FrameView& f) {
    if (!answerFits(f, {'m'})) {
        return std::nullopt;
    }
    SpeedLevels s;
    for (int i = 0; i < 5; ++i) {
        s.levels[std::size_t(i)] = f.d(i + 1);
    }
    return s;
}

namespace commands {

const CommandSpec& writeSpeedLevels() {
    static const CommandSpec spec = [] {
        // Only recordWrite's 'M' handling is used, with speedRecord holding the record that 'm'
        // sends back.
        CommandSpec c = recordWrite('M', "write global speed levels", 10, &CardState::speedRecord);
        return c;
    }();
    return spec;
}

const CommandSpec& readSpeedLevels() {
    static const CommandSpec spec = [] {
        CommandSpec c;
        c.letter = 'm';
        c.meaning = "read global speed levels";
        c.dataLength = 1;
        c.minDataLength = 1;
        c.answerLetter = 'm';
        c.answerMinDataLength = 6;
        c.onAnswer = [](const FrameView& f, LinkEvents& events) {
            // Emits the levels, then the acknowledgement, and returns 0 because no sub-command is
            // confirmed.
            emit events.speedLevelsRead(*decodeSpeedLevels(f));
            showAcknowledged(events);
            return char(0);
        };
        c.reply = [](CardState& card, QByteArrayView) -> std::optional<CardReply> {
            // Status 0 followed by the stored 'M' record, which the decoder reads from d(1).
            return CardReply{'m', replyBytes({0}) + card.speedRecord};
        };
        return c;
    }();
    return spec;
}

}  // namespace commands
}  // namespace lumivex
