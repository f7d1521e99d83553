// 'S' begins a firmware upgrade; 's' carries one chunk of the firmware file
// (UploadChunk in link/CardCommands.h). The upload itself is link/Upload.

#include "link/commands/CommandParts.h"

namespace lumivex::commands {

const CommandSpec& firmwareUpgrade() {
    static const CommandSpec spec = [] {
        CommandSpec c;
        c.letter = 'S';
        c.meaning = "begin a firmware upgrade";
        c.dataLength = 1;
        c.minDataLength = 1;
        c.answerLetter = 'S';
        c.answerMinDataLength = 0;
        // firmwareReady is set before the signal is emitted, so a worker waiting on it and a
        // listener of the signal both see it true.
        c.onAnswer = [](const FrameView&, LinkEvents& events) {
            events.firmwareReady.store(true);
            emit events.firmwareReadySet();
            return char(0);
        };
        c.reply = [](CardState& card, QByteArrayView) -> std::optional<CardReply> {
            // Each 'S' restarts the virtual card's image, however many chunks it has already
            // taken.
            card.beginFirmwareUpgrade();
            return acknowledge('S');
        };
        return c;
    }();
    return spec;
}

const CommandSpec& firmwareChunk() {
    static const CommandSpec spec = [] {
        CommandSpec c;
        c.letter = 's';
        c.meaning = "one chunk of a firmware file";
        c.dataLength = -1;
        // Chunks vary in length; data of fewer than 9 bytes is not taken as a chunk.
        c.minDataLength = 9;
        c.answerLetter = 's';
        // The answer's data, at least 3 bytes, carry the acknowledged number that takeAckNumber
        // stores.
        c.answerMinDataLength = 3;
        c.onAnswer = takeAckNumber;
        // The card decides the reply, and there may be none.
        c.reply = [](CardState& card, QByteArrayView data) { return card.storeFirmwareChunk(data); };
        return c;
    }();
    return spec;
}

}  // namespace lumivex::commands
