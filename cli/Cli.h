#pragma once

// The command-line tool: one table of commands, each in the file of its
// subsystem (StoreCommands.cpp, LinkCommands.cpp, ...), registered at start.
//
// Output is plain text, one record a line, fields separated by one TAB;
// errors go to stderr. Exit codes: 0 success, 1 the operation failed,
// 2 usage error.

#include "store/AppSettings.h"
#include "store/Store.h"

#include <QString>
#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>

namespace lumivex::cli {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

struct Context {
    QString dataFolder;  // resolved from --data-dir, the environment or the default
    QStringList args;    // the command's own arguments, options included

    AppSettings settings() const { return AppSettings(dataFolder); }
    // Opens the data folder's store; prints the error and returns null on failure.
    std::unique_ptr<Store> openStore() const;
};

struct Command {
    QString name;
    QString usage;  // arguments, shown in the usage text
    std::function<int(Context&)> run;
};

// Registers a command; used by static registrars in the command files.
struct Registrar {
    explicit Registrar(Command command);
};

void out(const QString& line);   // one line on stdout
void err(const QString& line);   // one line on stderr
int usageError(const QString& message);

// Fields joined by TAB.
QString record(const QStringList& fields);

// A row id given on the command line: a whole number of 0 or more.
bool parseId(const QString& text, qint64* id);

// Takes "-o PATH" (or "--output PATH") out of the arguments; false, with
// the reason, when it is missing.
bool takeOutput(QStringList& args, QString* path, QString* error);

// Small option parser for "--name value" and "--flag" options. Positional
// arguments stay in order.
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

}  // namespace lumivex::cli
