// 'U' writes the brightness schedule (BrightnessSchedule in
// link/CardCommands.h, shared with the U-disk file); 'u' reads it back.

#include "link/commands/CommandParts.h"
#include "link/commands/VerbArguments.h"

namespace lumivex {

// Byte 0 is the zero the virtual card puts before the record. The mode letter is byte 1 and the
// level is byte 2. Slot k reads bytes 3k-1 to 3k+1, so slot 4 ends at byte 13, the last of the 14
// bytes that readBrightness asks for.
std::optional<BrightnessReadBack> decodeBrightness(const FrameView& f) {
    if (!answerFits(f, {'u'})) {
        return std::nullopt;
    }
    BrightnessReadBack b;
    b.mode = char(f.d(1));
    b.level = f.d(2);
    for (int k = 1; k <= 4; ++k) {
        BrightnessReadBack::Slot& s = b.periods[std::size_t(k - 1)];
        s.hour = f.d(3 * k - 1);
        s.minute = f.d(3 * k);
        s.level = f.d(3 * k + 1);
        // An hour of 255 marks a slot as unused; its minute and level are still copied, but
        // valid() and the printout ignore them.
        s.used = s.hour != 255;
    }
    return b;
}

// The mode must be '1', '2' or '3' and the level 0 to 250; the slots are checked only in schedule
// mode '3', so fixed and auto modes pass whatever the slots hold.
bool BrightnessReadBack::valid() const {
    if (mode < '1' || mode > '3' || level > 250) {
        return false;
    }
    if (mode != '3') {
        return true;
    }
    for (const Slot& s : periods) {
        if (s.used && (s.hour > 23 || s.minute > 59 || s.level > 250)) {
            return false;
        }
    }
    return true;
}

namespace commands {

const CommandSpec& setBrightness() {
    static const CommandSpec spec = [] {
        // A plain record write: 13 data bytes kept in brightnessRecord and acknowledged without
        // data; only the verbs are added here.
        CommandSpec c = recordWrite('U', "write the brightness schedule", 13, &CardState::brightnessRecord);
        // One builder serves both the card verb and the encode verb; a parse failure gives no
        // command, carries the parser's error, and is flagged as a usage error.
        auto build = [](const QStringList& a) {
            QString error;
            const std::optional<BrightnessSchedule> s = verbs::brightness(a, &error);
            return s ? CommandVerb::Built{brightnessCommand(*s), {}, true} : CommandVerb::Built{std::nullopt, error, true};
        };
        c.cardVerbs = {{QStringLiteral("brightness-set"), QStringLiteral("fixed LEVEL | auto | schedule HH:MM=LEVEL..."),
                        QStringLiteral("..."), 8, build}};
        c.encodeVerbs = {{QStringLiteral("brightness"),
                          QStringLiteral("fixed LEVEL | brightness auto | brightness schedule (HH:MM=LEVEL|-)x4"), {},
                          1, build}};
        return c;
    }();
    return spec;
}

const CommandSpec& readBrightness() {
    static const CommandSpec spec = [] {
        CommandSpec c;
        c.letter = 'u';
        c.meaning = "read the brightness schedule";
        c.dataLength = 1;
        c.minDataLength = 1;
        c.answerLetter = 'u';
        c.answerMinDataLength = 14;
        c.onAnswer = [](const FrameView& f, LinkEvents& events) {
            emit events.brightnessRead(*decodeBrightness(f));
            return char(0);
        };
        c.reply = [](CardState& card, QByteArrayView) -> std::optional<CardReply> {
            // The reply is a zero byte followed by the stored record; before any 'U' the record is
            // empty, so the reply is that single zero byte.
            return CardReply{'u', replyBytes({0}) + card.brightnessRecord};
        };
        c.cardVerbs = {
            {QStringLiteral("brightness-get"), {}, {}, 9,
             [](const QStringList& a) {
                 return a.isEmpty() ? CommandVerb::Built{readBrightnessCommand(), {}, true} : CommandVerb::Built{};
             }},
        };
        c.print = [](const CardAnswer& answer) {
            // An answer whose fields fail valid() prints nothing, as the spec requires for a field
            // outside its range.
            const BrightnessReadBack b = answer.brightness().value_or(BrightnessReadBack{});
            if (!b.valid()) {
                return std::optional<QList<QStringList>>();
            }
            // valid() leaves only '3' for the last branch.
            const char* mode = b.mode == '1' ? "fixed" : b.mode == '2' ? "auto" : "schedule";
            QList<QStringList> records{{QStringLiteral("mode"), QString::fromLatin1(mode)},
                                       {QStringLiteral("level"), QString::number(b.level)}};
            if (b.mode == '3') {
                for (std::size_t k = 0; k < 4; ++k) {
                    const BrightnessReadBack::Slot& s = b.periods[k];
                    // Records are named period1 to period4. The first arg() fills %1 and %2 with
                    // the hour and minute, the second fills %3 with the level, so a used slot
                    // prints as HH:MM=LEVEL and an unused one as a dash.
                    records.append({QStringLiteral("period%1").arg(k + 1),
                                    s.used ? QStringLiteral("%1:%2=%3")
                                                 .arg(verbs::twoDigits(s.hour), verbs::twoDigits(s.minute))
                                                 .arg(s.level)
                                           : QStringLiteral("-")});
                }
            }
            return std::optional<QList<QStringList>>(records);
        };
        return c;
    }();
    return spec;
}

}  // namespace commands
}  // namespace lumivex
