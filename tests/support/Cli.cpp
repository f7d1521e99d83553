/*
 * Runs the lumivex-cli binary, whose path is fixed at build time, with the caller's environment,
 * optional data folder and standard input. It collects the exit code and both output streams into
 * a CliResult.
 */
#include "tests/support/Cli.h"

#include <QProcess>

namespace lumivex::test {

QString cliPath() { return QStringLiteral(LUMIVEX_CLI); }

CliResult runCli(const QStringList& args, const CliOptions& options) {
    QProcess p;
    p.setProcessEnvironment(options.environment);
    QStringList all;
    if (!options.dataDir.isEmpty()) {
        all << QStringLiteral("--data-dir") << options.dataDir;
    }
    all += args;
    p.start(cliPath(), all);
    CliResult r;
    // If the tool cannot start, code stays -1 and err carries Qt's error text.
    if (!p.waitForStarted(10000)) {
        r.err = p.errorString();
        return r;
    }
    if (!options.input.isEmpty()) {
        p.write(options.input);
    }
    // Closing standard input even when no input was given lets a tool that reads it see end of
    // input instead of waiting.
    p.closeWriteChannel();
    if (!p.waitForFinished(options.timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = QStringLiteral("lumivex-cli did not end within %1 ms").arg(options.timeoutMs);
        return r;
    }
    // A crash yields -1, the same value as a timeout.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.rawOut = p.readAllStandardOutput();
    r.out = QString::fromUtf8(r.rawOut).trimmed();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace lumivex::test
