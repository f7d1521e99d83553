// 'P': output test ('1' all outputs high, '2' all low).

#include "link/commands/CommandParts.h"

namespace lumivex::commands {

// Unlike 'K', the status byte is ignored: any answer echoing '1' or '2' returns that sub as the
// confirmed value, and anything else returns 0.
const CommandSpec& outputTest() {
    static const CommandSpec spec = [] {
        CommandSpec c;
        c.letter = 'P';
        c.meaning = "test outputs: '1' all high, '2' all low";
        c.dataLength = 1;
        c.minDataLength = 1;
        c.answerLetter = 'P';
        c.answerMinDataLength = 2;
        c.onAnswer = [](const FrameView& f, LinkEvents& events) {
            const CommandEcho e = *decodeCommandEcho(f);
            showAcknowledged(events);
            return e.sub == '1' || e.sub == '2' ? char(e.sub) : char(0);
        };
        c.confirms = firstDataByte;
        c.reply = [](CardState& card, QByteArrayView data) -> std::optional<CardReply> {
            // Records the requested level in the card state and answers with status 0 followed by
            // the same sub-command byte.
            card.outputTestLevel = data[0];
            return CardReply{'P', replyBytes({0, uint8_t(data[0])})};
        };
        return c;
    }();
    return spec;
}

}  // namespace lumivex::commands
