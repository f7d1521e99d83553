/*
 * Builds the command table from the list in CommandTable.h, looks commands up in it, and holds the
 * helpers the command files share. The table is built once, on first use, from pointers to each
 * command's own static spec, in the list's order. Both lookups walk the table from the start and
 * return the first match, or null when nothing matches.
 */
#include "link/commands/CommandParts.h"

namespace lumivex {

const std::vector<const CommandSpec*>& commandSpecs() {
// Each name expands to the address of its spec followed by a comma, so the whole list becomes the
// vector's initializer.
#define LUMIVEX_LIST_COMMAND(name) &commands::name(),
    static const std::vector<const CommandSpec*> table = {LUMIVEX_CARD_COMMANDS(LUMIVEX_LIST_COMMAND)};
#undef LUMIVEX_LIST_COMMAND
    return table;
}

const CommandSpec* commandSpec(char letter) {
    for (const CommandSpec* c : commandSpecs()) {
        if (c->letter == letter) {
            return c;
        }
    }
    return nullptr;
}

const CommandSpec* answerSpec(char letter) {
    for (const CommandSpec* c : commandSpecs()) {
        // Commands the card does not answer have answer letter 0, so a search for letter 0 finds
        // none of them.
        if (c->answerLetter != 0 && c->answerLetter == letter) {
            return c;
        }
    }
    return nullptr;
}

namespace commands {

// Only the low byte of each value is kept, e.g. 300 becomes 44 and -1 becomes 255.
QByteArray replyBytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) {
        out.append(char(uint8_t(v)));
    }
    return out;
}

CardReply acknowledge(char letter) { return CardReply{letter, replyBytes({0})}; }

void showAcknowledged(LinkEvents& events) { emit events.acknowledged(); }

char acknowledgedInPane(const FrameView&, LinkEvents& events) {
    showAcknowledged(events);
    return 0;
}

CommandSpec recordWrite(char letter, const char* meaning, int length, QByteArray CardState::*record) {
    CommandSpec c;
    c.letter = letter;
    c.meaning = meaning;
    c.dataLength = length;
    c.minDataLength = length;
    c.answerLetter = letter;
    c.answerMinDataLength = 0;
    c.onAnswer = acknowledgedInPane;
    c.reply = [letter, length, record](CardState& card, QByteArrayView data) -> std::optional<CardReply> {
        // Only the first `length` bytes are kept, so the data must hold at least that many.
        card.*record = data.first(length).toByteArray();
        return acknowledge(letter);
    };
    return c;
}

char takeAckNumber(const FrameView& answer, LinkEvents& events) {
    const uint16_t n = *decodeAckNumber(answer);
    // The number is stored before the signal is emitted, so a listener that reads ackNumber on the
    // signal already sees it.
    events.ackNumber.store(n);
    emit events.ackNumberSet(n);
    return 0;
}

// A command without data gives 0, the value that lets any answer of its letter confirm it.
char firstDataByte(const CardCommand& command) { return command.data.isEmpty() ? 0 : command.data.at(0); }

}  // namespace commands
}  // namespace lumivex
