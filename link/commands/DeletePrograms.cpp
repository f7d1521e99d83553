// 'D': delete the programs numbered first .. last ("clear": all of them).

#include "link/commands/CommandParts.h"
#include "link/commands/VerbArguments.h"

namespace lumivex::commands {

const CommandSpec& deletePrograms() {
    static const CommandSpec spec = [] {
        CommandSpec c;
        c.letter = 'D';
        c.meaning = "delete the programs numbered first .. last";
        c.dataLength = 2;
        c.minDataLength = 2;
        c.answerLetter = 'D';
        c.answerMinDataLength = 0;
        // deleteAcked is set before the signal is emitted, so a listener that checks it on the
        // signal already sees true.
        c.onAnswer = [](const FrameView&, LinkEvents& events) {
            events.deleteAcked.store(true);
            emit events.deleteAcknowledged();
            return char(0);
        };
        c.reply = [](CardState& card, QByteArrayView data) -> std::optional<CardReply> {
            // The two data bytes are read unsigned, so program numbers run 0 to 255, the same
            // range the verb allows.
            card.deletePrograms(uint8_t(data[0]), uint8_t(data[1]));
            return acknowledge('D');
        };
        c.cardVerbs = {
            {QStringLiteral("clear"), {}, {}, 3,
             [](const QStringList& a) {
                 // clear takes no arguments; any argument gives the default Built, a usage error
                 // with no message.
                 return a.isEmpty() ? CommandVerb::Built{deleteAllProgramsCommand(), {}, true} : CommandVerb::Built{};
             }},
            {QStringLiteral("delete"), QStringLiteral("FIRST LAST"), {}, 4,
             [](const QStringList& a) {
                 // value() yields an empty string for a missing argument, so both numbers can be
                 // parsed before the argument count is checked.
                 const auto first = verbs::number(a.value(0), 0, 255);
                 const auto last = verbs::number(a.value(1), 0, 255);
                 // FIRST equal to LAST deletes one program, e.g. delete 5 5; delete 7 3 is
                 // refused.
                 if (a.size() != 2 || !first || !last || *first > *last) {
                     return CommandVerb::Built{
                         std::nullopt,
                         QStringLiteral(
                             "delete takes FIRST LAST, program numbers from 0 to 255, FIRST not above LAST"),
                         true};
                 }
                 return CommandVerb::Built{deleteProgramsCommand(uint8_t(*first), uint8_t(*last)), {}, true};
             }},
        };
        return c;
    }();
    return spec;
}

}  // namespace lumivex::commands
