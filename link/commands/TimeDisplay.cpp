// 'I': how the card shows its clock between programs (TimeDisplaySettings
// in link/CardCommands.h, shared with the U-disk file).

#include "link/commands/CommandParts.h"
#include "link/commands/VerbArguments.h"

namespace lumivex::commands {

const CommandSpec& timeDisplay() {
    static const CommandSpec spec = [] {
        // recordWrite handles the 'I' frame and its record in clockDisplayRecord; the verb below
        // is the only addition.
        CommandSpec c = recordWrite('I', "write clock-display settings", 13, &CardState::clockDisplayRecord);
        c.encodeVerbs = {
            {QStringLiteral("timedisplay"), QStringLiteral("SHOW FORMAT ENTRY EXIT COLOR SPEED STAY REPEAT BORDER"),
             {}, 4,
             [](const QStringList& a) {
                 // Exactly nine arguments; any other count returns an empty Built with no usage
                 // text.
                 if (a.size() != 9) {
                     return CommandVerb::Built{};
                 }
                 const auto show = verbs::digit(a[0], 0, 1);
                 const auto format = verbs::digit(a[1], 1, 2);
                 // ENTRY, EXIT and BORDER each take one printable ASCII character other than
                 // space.
                 const auto entry = verbs::code(a[2]);
                 const auto exit = verbs::code(a[3]);
                 // Each numeric field must be a single digit, so "09" fails even though its value
                 // is in range.
                 const auto color = verbs::digit(a[4], 0, 2);
                 const auto speed = verbs::digit(a[5], 1, 9);
                 const auto stay = verbs::digit(a[6], 0, 9);
                 const auto repeat = verbs::digit(a[7], 1, 9);
                 const auto border = verbs::code(a[8]);
                 // Any bad field returns the one usage message rather than naming the field.
                 if (!show || !format || !entry || !exit || !color || !speed || !stay || !repeat || !border) {
                     return CommandVerb::Built{
                         std::nullopt,
                         QStringLiteral("timedisplay takes SHOW 0|1, FORMAT 1|2, ENTRY, EXIT (code characters), "
                                        "COLOR 0-2, SPEED 1-9, STAY 0-9, REPEAT 1-9, BORDER (a code character)"),
                         true};
                 }
                 TimeDisplaySettings s;
                 s.shown = *show == 1;
                 // The format is stored as its digit character (2 becomes '2'), while colour,
                 // speed, stay and repeat stay numeric.
                 s.format = char('0' + *format);
                 s.entry = *entry;
                 s.exit = *exit;
                 s.colorIndex = *color;
                 s.speed = *speed;
                 s.stay = *stay;
                 s.repeat = *repeat;
                 s.border = *border;
                 return CommandVerb::Built{timeDisplayCommand(s), {}, true};
             }},
        };
        return c;
    }();
    return spec;
}

}  // namespace lumivex::commands
