#pragma once

namespace lumivex {

struct AppContext;

// Creates the card's maintenance windows as children of the main window and
// connects them to the commands they serve (screen parameters, clock,
// brightness, power schedule, screen control, clearing the card, deleting a
// program, alarm texts, the administrator password that guards some of them).
void installCardConfigWindows(AppContext& context);

}  // namespace lumivex
