#pragma once

// The commands' table and a name for each command, so that a dialog binds
// its button to a command (`commands::setBrightness()`) and never to a
// letter. Adding a command: its file in this folder and one line here.

#include "link/commands/CommandSpec.h"

// The table: one line per command, in the order of the command line's lists.
// Each names the function, defined in the command's own file, that gives the
// command's spec.
#define LUMIVEX_CARD_COMMANDS(X) \
    X(screenControl)             \
    X(deletePrograms)            \
    X(setClock)                  \
    X(readClock)                 \
    X(readScreenParameters)      \
    X(setBrightness)             \
    X(readBrightness)            \
    X(programBlock)              \
    X(alarmText)                 \
    X(writeScreenParameters)     \
    X(timeDisplay)               \
    X(writeSpeedLevels)          \
    X(readSpeedLevels)           \
    X(powerSchedule)             \
    X(outputTest)                \
    X(rate)                      \
    X(fontChunkSize)             \
    X(fontChunk)                 \
    X(firmwareUpgrade)           \
    X(firmwareChunk)

namespace lumivex::commands {

#define LUMIVEX_DECLARE_COMMAND(name) const CommandSpec& name();
LUMIVEX_CARD_COMMANDS(LUMIVEX_DECLARE_COMMAND)
#undef LUMIVEX_DECLARE_COMMAND

}  // namespace lumivex::commands
