// 'A': one block of a compiled program (header and content); the card
// stores it under its number and acknowledges that number. The blocks are
// built by the compilers (content/ProgramFrame) and sent by the transfer.

#include "link/commands/CommandParts.h"

namespace lumivex::commands {

const CommandSpec& programBlock() {
    static const CommandSpec spec = [] {
        CommandSpec c;
        c.letter = 'A';
        c.meaning = "one program block: 21-byte program header and content";
        c.dataLength = -1;
        c.minDataLength = 21;
        c.answerLetter = 'A';
        c.answerMinDataLength = 2;
        c.onAnswer = takeAckNumber;
        c.reply = [](CardState& card, QByteArrayView data) { return card.storeProgram(data); };
        return c;
    }();
    return spec;
}

}  // namespace lumivex::commands
