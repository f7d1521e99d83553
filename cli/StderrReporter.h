#pragma once

#include "cli/Cli.h"
#include "content/Compilers.h"
#include "words/Messages.h"
#include "words/ContentTexts.h"

namespace lumivex::cli {

// Compiler messages go to standard error, pane texts and message-box texts
// alike, each after the id of the program being compiled when one is set.
// Any of them but a warning means that the program's output was cut short.
struct StderrReporter : TextReporter {
    void result(const QString& paneText) override {
        failed = true;
        err(prefixed(paneText));
    }
    void message(const QString& boxText) override {
        failed = true;
        err(prefixed(boxText));
    }
    void warning(const QString& text) override { err(prefixed(text)); }

    QString prefixed(const QString& text) const {
        if (programId < 0) {
            return text;
        }
        return messages::pick(QStringLiteral("节目 %1: "), QStringLiteral("節目 %1: "), QStringLiteral("Program %1: "))
                   .arg(programId) +
               text.trimmed();
    }

    qint64 programId = -1;  // the program being compiled, -1 for none
    bool failed = false;    // a compilation failed or stopped short
};

}  // namespace lumivex::cli
