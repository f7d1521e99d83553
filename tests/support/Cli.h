#pragma once

// Runs lumivex-cli as a separate process, the way scripts use it.

#include "tests/support/QtPrinters.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace lumivex::test {

struct CliResult {
    int code = -1;    // exit code; -1 when the tool crashed or did not end
    QString out;      // standard output, surrounding blanks removed
    QString err;      // standard error as written
    QByteArray rawOut;
};

struct CliOptions {
    QString dataDir;                    // given as --data-dir when not empty
    QByteArray input;                   // written to standard input
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    int timeoutMs = 60000;
};

CliResult runCli(const QStringList& args, const CliOptions& options = {});
// The common case: a command on a data folder.
inline CliResult runCli(const QString& dataDir, const QStringList& args) {
    CliOptions o;
    o.dataDir = dataDir;
    return runCli(args, o);
}

QString cliPath();

}  // namespace lumivex::test
