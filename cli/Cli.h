#pragma once

// The command-line tool: one table of commands, each in the file of its
// subsystem (StoreCommands.cpp, LinkCommands.cpp, ...), registered at start.
//
// Output is plain text, one record a line, fields separated by one TAB;
// errors go to stderr. Exit codes: 0 success, 1 the operation failed,
// 2 usage error. Messages are in the interface language of the store the
// command opens (English until one is open; usage errors always English).
// docs/cli.md describes every command.

#include "link/Transport.h"
#include "store/AppSettings.h"
#include "store/Store.h"

#include <QByteArrayView>
#include <QString>
#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>

namespace lumivex {
class CardLink;
}

namespace lumivex::cli {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

struct Context {
    QString dataFolder;  // resolved from --data-dir, the environment or the default
    QStringList args;    // the command's own arguments, options included

    AppSettings settings() const { return AppSettings(dataFolder); }
    // Opens the data folder's store and speaks its interface language from
    // then on; prints the error and returns null on failure.
    std::unique_ptr<Store> openStore() const;
    // Speaks the language of the data folder's store, if it has one that
    // opens, for commands that need no store otherwise.
    void adoptStoreLanguage() const;
};

struct Command {
    QString name;
    QString usage;  // arguments, shown in the usage text
    std::function<int(Context&)> run;
    // Works on an existing data folder: a missing one is an error, never
    // made on the way (init makes folders; frame and receive need none).
    bool needsDataFolder = true;
};

// Registers a command; used by static registrars in the command files.
struct Registrar {
    explicit Registrar(Command command);
};

void out(const QString& line);   // one line on stdout
void err(const QString& line);   // one line on stderr
int usageError(const QString& message);
// Prints a store failure (a plain sentence) and gives the failure code.
int storeFailed(const StoreError& e);
// Says that the programs gave nothing to send and gives the failure code.
int nothingCompiled();

// Fields joined by TAB.
QString record(const QStringList& fields);

// Bytes as upper-case hex pairs separated by one blank ("51 58 00 0D").
QString hexText(QByteArrayView bytes);

// A row id given on the command line: a whole number of 0 or more.
bool parseId(const QString& text, qint64* id);

// Takes "-o PATH" (or "--output PATH") out of the arguments ("-" is
// standard output, see Output.h); false, with the reason, when it is
// missing. After "--" nothing is an option (the "--" itself goes).
bool takeOutput(QStringList& args, QString* path, QString* error);

// Small option parser for "--name value" and "--flag" options. Positional
// arguments stay in order; after "--" every argument is positional, so a
// name or text may start with "-".
class Options {
public:
    Options(const QStringList& args, const QStringList& valueOptions, const QStringList& flagOptions);
    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    const QStringList& positional() const { return m_positional; }
    bool has(const QString& name) const { return m_values.contains(name) || m_flags.contains(name); }
    QString value(const QString& name, const QString& fallback = QString()) const {
        return m_values.value(name, fallback);
    }
    // Integer option; false (and an error text) when present but not a number in range.
    bool integer(const QString& name, int min, int max, int* value);

private:
    QStringList m_positional;
    QMap<QString, QString> m_values;
    QStringList m_flags;
    QString m_error;
};

// A name given on the command line is one line: a name with tabs, line
// breaks or other control characters is a usage error (badName), refused
// before anything is stored.
bool nameAcceptable(const QString& name);
int badName();

// The arguments of a command on a screen: options that parsed, and exactly
// `count` positional arguments, the first a screen id. False, with the
// parser's error or the command's usage printed as a usage error, when they
// are not.
bool screenArguments(const Options& o, qsizetype count, const QString& usage, qint64* screenId);

// True when the screen is in the store; otherwise says so on stderr.
bool screenExists(Store& store, qint64 id);

// The link options of the commands that talk to a card: "--port PORT" (COMn
// through the data folder's [Ports] map, a device path or tcp://HOST:PORT)
// and "--baud N" (115200 unless given). The port is parsed here, once.
// False, with the usage error printed, for a rate out of range or a port
// that names no endpoint (a malformed tcp:// address, another scheme); a
// missing port is left to the command's usage (no endpoint).
bool linkOptions(Options& o, std::optional<Endpoint>* endpoint, int* baud);
// Opens the link on the endpoint at the rate; says why on stderr when it cannot.
bool openLink(const Context& ctx, CardLink& link, const Endpoint& endpoint, int baud);
// Says that a port did not open, and why.
void portNotOpened(const QString& port, const QString& error);

}  // namespace lumivex::cli
