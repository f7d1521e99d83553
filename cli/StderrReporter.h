#pragma once

#include "cli/Cli.h"
#include "content/Compilers.h"

namespace lumivex::cli {

// Compiler messages go to standard error, pane texts and message-box texts
// alike.
struct StderrReporter : CompileReporter {
    void result(const QString& paneText) override { err(paneText); }
    void message(const QString& boxText) override { err(boxText); }
};

}  // namespace lumivex::cli
