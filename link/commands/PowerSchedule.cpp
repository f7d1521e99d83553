// 'O': the power on/off schedule (PowerSchedule in link/CardCommands.h,
// shared with the U-disk file).

#include "link/commands/CommandParts.h"
#include "link/commands/VerbArguments.h"

namespace lumivex::commands {

const CommandSpec& powerSchedule() {
    static const CommandSpec spec = [] {
        CommandSpec c = recordWrite('O', "write the power on/off schedule", 9, &CardState::powerRecord);
        c.encodeVerbs = {
            {QStringLiteral("power"), QStringLiteral("off | power on (HH:MM-HH:MM|-) (HH:MM-HH:MM|-)"), {}, 2,
             [](const QStringList& a) {
                 PowerSchedule s;
                 if (a == QStringList{QStringLiteral("off")}) {
                     s.automatic = false;
                 } else if (a.size() == 3 && a[0] == QStringLiteral("on")) {
                     s.automatic = true;
                     for (int g = 0; g < 2; ++g) {
                         const auto group = verbs::powerGroup(a[g + 1]);
                         if (!group) {
                             return CommandVerb::Built{
                                 std::nullopt, QStringLiteral("a group is HH:MM-HH:MM or -: %1").arg(a[g + 1]), true};
                         }
                         s.groups[std::size_t(g)] = *group;
                     }
                 } else {
                     return CommandVerb::Built{};
                 }
                 QString problem;
                 const std::optional<CardCommand> command = powerScheduleCommand(s, &problem);
                 if (!command) {
                     return CommandVerb::Built{std::nullopt, problem, false};
                 }
                 return CommandVerb::Built{command, {}, true};
             }},
        };
        return c;
    }();
    return spec;
}

}  // namespace lumivex::commands
