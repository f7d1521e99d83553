// 'r' asks the card for the chunk size of a font upload; 'R' carries one
// chunk of the font file (UploadChunk in link/CardCommands.h). The upload
// itself is link/Upload.

#include "link/commands/CommandParts.h"

namespace lumivex {

std::optional<uint32_t> decodeChunkSize(const FrameView& f) {
    if (!answerFits(f, {'r'})) {
        return std::nullopt;
    }
    // Bytes 1 to 4, after the leading zero byte, hold the size with the most significant byte
    // first; e.g. 0, 0, 12, 0 gives 12 * 256 = 3072.
    return (uint32_t(f.d(1)) << 24) | (uint32_t(f.d(2)) << 16) | (uint32_t(f.d(3)) << 8) | uint32_t(f.d(4));
}

namespace commands {

const CommandSpec& fontChunkSize() {
    static const CommandSpec spec = [] {
        CommandSpec c;
        c.letter = 'r';
        c.meaning = "ask for the font chunk size";
        c.dataLength = 1;
        c.minDataLength = 1;
        c.answerLetter = 'r';
        c.answerMinDataLength = 5;
        c.onAnswer = [](const FrameView& f, LinkEvents& events) {
            // The size is stored before the signal is emitted, so a listener reading
            // fontChunkReply on the signal already sees it.
            const uint32_t size = *decodeChunkSize(f);
            events.fontChunkReply.store(size);
            emit events.fontChunkReplySet(size);
            return char(0);
        };
        c.reply = [](CardState& card, QByteArrayView) -> std::optional<CardReply> {
            const uint32_t size = card.fontChunkSize;
            // The reply mirrors decodeChunkSize: a zero byte, then the size with the most
            // significant byte first, so the default 3072 goes out as 0, 0, 0, 12, 0.
            return CardReply{'r', replyBytes({0, int(size >> 24), int((size >> 16) & 0xFF), int((size >> 8) & 0xFF),
                                              int(size & 0xFF)})};
        };
        return c;
    }();
    return spec;
}

const CommandSpec& fontChunk() {
    static const CommandSpec spec = [] {
        CommandSpec c;
        c.letter = 'R';
        c.meaning = "one chunk of a font file";
        c.dataLength = -1;
        // Like a firmware chunk, a font chunk varies in length and carries at least 9 data bytes.
        // takeAckNumber takes the number from its answer, and storeFontChunk on the card decides
        // the reply.
        c.minDataLength = 9;
        c.answerLetter = 'R';
        c.answerMinDataLength = 3;
        c.onAnswer = takeAckNumber;
        c.reply = [](CardState& card, QByteArrayView data) { return card.storeFontChunk(data); };
        return c;
    }();
    return spec;
}

}  // namespace commands
}  // namespace lumivex
