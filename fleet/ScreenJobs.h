#pragma once

// Making a screen's job from the store: every program of the screen
// compiled for a send-all, and with a send of only the changed programs,
// what differs from the screen's ledger. Shared by the window and the
// command line.

#include "fleet/ScreenLinks.h"
#include "fleet/ScreensSender.h"

namespace lumivex {

class CompileReporter;

struct PreparedScreen {
    ScreenJob job;
    bool ledgerKnown = false;
    int storedPrograms = 0;  // programs of the screen in the store
};

// `changedOnly`: a known ledger gives the changed programs and the numbers to
// delete, sent in place; an unknown one gives the full send. The reporter
// hears what the compilers say about each program.
PreparedScreen prepareScreen(Store& store, const ScreenTarget& target, bool changedOnly, CompileReporter& reporter);

}  // namespace lumivex
