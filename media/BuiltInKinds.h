#pragma once

// The one call with which every program (the window, the command-line tool,
// the service, the tests) describes the program kinds it knows to the
// registry of the run (content/ProgramKinds.h). A kind of a new folder adds
// its registration here.

namespace lumivex {

void registerBuiltInKinds();

}  // namespace lumivex
