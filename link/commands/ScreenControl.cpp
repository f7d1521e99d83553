// 'K': display control ('1' on, '2' off, '3' restart). The answer carries
// the card's status and the sub-command; only a card that reports success
// confirms it.

#include "link/commands/CommandParts.h"

namespace lumivex {

// Both the 'K' and 'P' answers carry a status byte at d(0) and the sub-command at d(1); a frame
// that answerFits rejects for those letters gives nothing.
std::optional<CommandEcho> decodeCommandEcho(const FrameView& f) {
    if (!answerFits(f, {'K', 'P'})) {
        return std::nullopt;
    }
    return CommandEcho{f.d(0), f.d(1)};
}

namespace commands {

const CommandSpec& screenControl() {
    static const CommandSpec spec = [] {
        CommandSpec c;
        c.letter = 'K';
        c.meaning = "display control: '1' on, '2' off, '3' restart";
        c.dataLength = 1;
        c.minDataLength = 1;
        c.answerLetter = 'K';
        c.answerMinDataLength = 2;
        c.onAnswer = [](const FrameView& f, LinkEvents& events) {
            const CommandEcho e = *decodeCommandEcho(f);
            showAcknowledged(events);
            // A non-zero status also yields 0, so a card that reports failure confirms nothing:
            // status 0 with '3' confirms '3', while status 1 with '3' gives 0.
            return e.status == 0 && (e.sub == '1' || e.sub == '2' || e.sub == '3') ? char(e.sub) : char(0);
        };
        c.confirms = firstDataByte;
        c.reply = [](CardState& card, QByteArrayView data) -> std::optional<CardReply> {
            const char sub = data[0];
            if (sub == '1') {
                card.displayOn = true;
            } else if (sub == '2') {
                card.displayOn = false;
            } else if (sub == '3') {
                ++card.restartCount;
                card.displayOn = true;
            }
            return CardReply{'K', replyBytes({0, uint8_t(sub)})};
        };
        auto verb = [](const char* name, int rank, ScreenControl control) {
            return CommandVerb{QString::fromLatin1(name), {}, {}, rank, [control](const QStringList& a) {
                                   // Each of the three verbs accepts only an empty argument list;
                                   // with any argument it returns a default-constructed Built.
                                   return a.isEmpty() ? CommandVerb::Built{screenControlCommand(control), {}, true}
                                                      : CommandVerb::Built{};
                               }};
        };
        c.cardVerbs = {verb("on", 0, ScreenControl::On), verb("off", 1, ScreenControl::Off),
                       verb("restart", 2, ScreenControl::Restart)};
        return c;
    }();
    return spec;
}

}  // namespace commands
}  // namespace lumivex
