// 'B': a vehicle alarm text (speed, stay, ten bytes of 1, GBK text). The
// card shows it and does not answer.

#include "link/commands/CommandParts.h"

namespace lumivex::commands {

const CommandSpec& alarmText() {
    static const CommandSpec spec = [] {
        CommandSpec c;
        c.letter = 'B';
        c.meaning = "vehicle alarm text: speed, stay, ten bytes of 1, GBK text";
        c.dataLength = -1;
        c.minDataLength = 12;
        c.reply = [](CardState& card, QByteArrayView data) -> std::optional<CardReply> {
            card.alarmRecord = data.toByteArray();
            return std::nullopt;
        };
        return c;
    }();
    return spec;
}

}  // namespace lumivex::commands
