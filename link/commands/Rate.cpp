// 'Q': the card takes another rate (a rate value character '7' .. '1')
// after it has answered at the old one.

#include "link/commands/CommandParts.h"

namespace lumivex::commands {

const CommandSpec& rate() {
    static const CommandSpec spec = [] {
        CommandSpec c;
        c.letter = 'Q';
        c.meaning = "change the card's baud rate";
        c.dataLength = 1;
        c.minDataLength = 1;
        c.answerLetter = 'Q';
        c.answerMinDataLength = 0;
        c.reply = [](CardState&, QByteArrayView data) -> std::optional<CardReply> {
            CardReply r = acknowledge('Q');
            r.switchBaudAfter = baudForRateValue(char(data[0]));
            return r;
        };
        return c;
    }();
    return spec;
}

}  // namespace lumivex::commands
