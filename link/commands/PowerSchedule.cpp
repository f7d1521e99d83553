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
                 QString error;
                 const std::optional<PowerSchedule> s = verbs::powerSchedule(a, &error);
                 if (!s) {
                     // A malformed group says which; any other shape gets the usage.
                     return CommandVerb::Built{std::nullopt, error, true};
                 }
                 PowerSchedule::Problem problem = PowerSchedule::Problem::None;
                 const std::optional<CardCommand> command = powerScheduleCommand(*s, &problem);
                 if (!command) {
                     CommandVerb::Built refused{std::nullopt, {}, false};
                     refused.refusal = problem;
                     return refused;
                 }
                 return CommandVerb::Built{command, {}, true};
             }},
        };
        return c;
    }();
    return spec;
}

}  // namespace lumivex::commands
