/*
 * Implements the shared helpers of the command-line tool and its entry point. Each command file
 * registers its commands through Registrar objects during static initialisation into one list;
 * main removes --data-dir, matches the first argument against that list, builds a Context and runs
 * the command, then checks stdout and exits without destroying the application object. The helpers
 * print UTF-8 lines, turn usage and store failures into exit codes, parse options, ids, link
 * settings and "-o", and open the store, switching the message language to the store's.
 */
#include "cli/Cli.h"
#include "cli/Headless.h"

#include "link/CardLink.h"
#include "media/BuiltInKinds.h"
#include "link/PortNames.h"
#include "link/Transport.h"
#include "words/EndpointTexts.h"
#include "words/Messages.h"
#include "domain/Rules.h"
#include "store/Tables.h"
#include "words/StoreTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdlib>
#include <QMap>

#include <cerrno>
#include <cstdio>

namespace lumivex::cli {

namespace {

// The list is a function-local static so it is constructed on first use, before any Registrar in
// another file appends to it, whatever order the files' static initialisers run in.
QList<Command>& commands() {
    static QList<Command> list;
    return list;
}

}  // namespace

Registrar::Registrar(Command command) { commands().append(std::move(command)); }

// Writes the UTF-8 bytes as they are with fwrite and ends the line itself, so every call is
// exactly one line.
void out(const QString& line) {
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
}

void err(const QString& line) {
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
    std::fputc('\n', stderr);
}

int usageError(const QString& message) {
    err(QStringLiteral("lumivex-cli: ") + message);
    return kUsage;
}

QString record(const QStringList& fields) { return fields.join(QLatin1Char('\t')); }

// toHex with a blank separator, then upper case: bytes 0x51 0x0d give "51 0D".
QString hexText(QByteArrayView bytes) { return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper()); }

bool parseId(const QString& text, qint64* id) {
    bool ok = false;
    *id = text.toLongLong(&ok);
    // toLongLong fails on text that is not a number or does not fit in 64 bits; "-3" parses but is
    // refused, so 0 is the smallest id.
    return ok && *id >= 0;
}

int storeFailed(const StoreError& e) {
    err(storeErrorText(e));
    return kFailed;
}

int nothingCompiled() {
    err(messages::pick(QStringLiteral("没有编译出任何内容"), QStringLiteral("沒有編譯出任何內容"),
                       QStringLiteral("Nothing was compiled.")));
    return kFailed;
}

bool nameAcceptable(const QString& name) { return !hasControlCharacters(name); }

int badName() { return usageError(QStringLiteral("a name cannot hold tabs, line breaks or other control characters")); }

bool screenArguments(const Options& o, qsizetype count, const QString& usage, qint64* screenId) {
    if (!o.ok()) {
        usageError(o.error());
        return false;
    }
    if (o.positional().size() != count || !parseId(o.positional()[0], screenId)) {
        usageError(QStringLiteral("usage: ") + usage);
        return false;
    }
    return true;
}

bool linkOptions(Options& o, std::optional<Endpoint>* endpoint, int* baud) {
    *baud = 115200;
    endpoint->reset();
    // baud already holds 115200, and integer leaves it untouched when --baud is absent; a given
    // rate must be 50 to 4,000,000. The constructor's parse error is checked first so it is the
    // one reported.
    if (!o.ok() || !o.integer(QStringLiteral("baud"), 50, 4000000, baud)) {
        usageError(o.error());
        return false;
    }
    const QString port = o.value(QStringLiteral("port"));
    // A missing --port is no error here: the endpoint stays empty and the command prints its own
    // usage.
    if (port.isEmpty()) {
        return true;
    }
    EndpointRefusal error;
    *endpoint = parseEndpoint(port, &error);
    if (!*endpoint) {
        usageError(endpointRefusalText(error));
        return false;
    }
    return true;
}

bool openLink(const Context& ctx, CardLink& link, const Endpoint& endpoint, int baud) {
    // The link gets the port names built from the data folder's port map before it opens, so a
    // mapped name can resolve.
    link.setPortNames(PortNames::withInstalledPorts(ctx.settings().portMap()));
    EndpointRefusal error;
    if (link.open(endpoint, baud, &error)) {
        return true;
    }
    portNotOpened(endpoint.text(), endpointRefusalText(error));
    return false;
}

void portNotOpened(const QString& port, const QString& error) {
    err(messages::pick(QStringLiteral("无法打开 %1: %2"), QStringLiteral("無法開啟 %1: %2"),
                       QStringLiteral("%1 cannot be opened: %2"))
            .arg(port, error));
}

bool screenExists(Store& store, qint64 id) {
    if (screens::byId(store, id)) {
        return true;
    }
    err(messages::noSuchScreen(id));
    return false;
}

// Only the first -o or --output before any "--" is taken, and the pair leaves args so later option
// parsing never sees it: ["a", "-o", "x", "b"] gives path "x" and args ["a", "b"]. A "--" found
// first is removed and ends the search, so an "-o" after it stays positional and the result is the
// "required" error.
bool takeOutput(QStringList& args, QString* path, QString* error) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--")) {
            args.remove(i);
            break;
        }
        if (args[i] == QStringLiteral("-o") || args[i] == QStringLiteral("--output")) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("-o needs a path");
                return false;
            }
            *path = args[i + 1];
            args.remove(i, 2);
            // The check comes after the removal, so an empty path still takes both arguments out.
            if (path->isEmpty()) {
                *error = QStringLiteral("-o needs a path (\"\" is none; - is standard output)");
                return false;
            }
            return true;
        }
    }
    *error = QStringLiteral("-o PATH is required");
    return false;
}

// The language changes only when the store opens and answers; any StoreError is printed and
// becomes null, so the caller just returns kFailed.
std::unique_ptr<Store> Context::openStore() const {
    const AppSettings s = settings();
    try {
        auto store = Store::open(s.storePath(), s.databasePassword());
        messages::setLanguage(lumivex::settings::language(*store));
        return store;
    } catch (const StoreError& e) {
        storeFailed(e);
        return nullptr;
    }
}

void Context::adoptStoreLanguage() const {
    const AppSettings s = settings();
    // A missing store file is skipped before Store::open is tried; an opened store is released
    // when the try block ends.
    if (!QFileInfo::exists(s.storePath())) {
        return;
    }
    try {
        auto store = Store::open(s.storePath(), s.databasePassword());
        messages::setLanguage(lumivex::settings::language(*store));
    } catch (const StoreError&) {
        // No store to ask: the run stays in English.
    }
}

// Parsing stops at the first error and leaves later arguments unread; ok() then reports it. Only
// "--" followed by a name is an option, so "-" and "-x" are positional.
Options::Options(const QStringList& args, const QStringList& valueOptions, const QStringList& flagOptions) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QStringLiteral("--")) {
            m_positional += args.mid(i + 1);
            return;
        }
        if (a.startsWith(QStringLiteral("--")) && a.size() > 2) {
            QString name = a.mid(2);
            QString inlineValue;
            bool hasInline = false;
            const qsizetype eq = name.indexOf(QLatin1Char('='));
            if (eq >= 0) {
                inlineValue = name.mid(eq + 1);
                name = name.left(eq);
                hasInline = true;
            }
            if (valueOptions.contains(name)) {
                if (hasInline) {
                    // QMap::insert replaces, so a value option given twice keeps the last value.
                    m_values.insert(name, inlineValue);
                } else if (i + 1 < args.size()) {
                    m_values.insert(name, args[++i]);
                } else {
                    m_error = QStringLiteral("option --%1 needs a value").arg(name);
                    return;
                }
            } else if (flagOptions.contains(name) && !hasInline) {
                m_flags.append(name);
            } else {
                m_error = QStringLiteral("unknown option --%1").arg(name);
                return;
            }
        } else {
            m_positional.append(a);
        }
    }
}

// An absent option is success with the caller's default untouched; a present value that is not a
// number or lies outside min..max sets m_error, so ok() is false afterwards.
bool Options::integer(const QString& name, int min, int max, int* value) {
    if (!m_values.contains(name)) {
        return true;
    }
    bool ok = false;
    const int v = m_values.value(name).toInt(&ok);
    if (!ok || v < min || v > max) {
        m_error = QStringLiteral("--%1 takes a whole number from %2 to %3").arg(name).arg(min).arg(max);
        return false;
    }
    *value = v;
    return true;
}

}  // namespace lumivex::cli

using namespace lumivex::cli;

static void printUsage() {
    err(QStringLiteral("usage: lumivex-cli [--data-dir DIR] COMMAND [ARGS]\n\ncommands:"));
    // Commands are listed in the order their registrars ran.
    for (const Command& c : commands()) {
        err(QStringLiteral("  %1 %2").arg(c.name, c.usage));
    }
}

int main(int argc, char** argv) {
    // Every argument belongs to the commands: Qt is given none of them, so
    // that its own options (-platform, -reverse, -session, ...) cannot take a
    // screen name or a text away.
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args.append(QString::fromLocal8Bit(argv[i]));
    }
    // Rendering and compiling lay documents out with fonts: off screen.
    prepareHeadlessRun();
    // Qt gets its own argc and argv holding only the program name, with argv null-terminated as
    // the convention requires.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    lumivex::registerBuiltInKinds();
    // Until a store tells its interface language, the tool speaks English.
    lumivex::messages::setLanguage(lumivex::messages::kEnglish);

    QString dataDir;
    QString optionError;
    // --data-dir may stand before or after the command.
    if (!lumivex::AppSettings::takeDataFolderOption(args, &dataDir, &optionError)) {
        return usageError(optionError);
    }
    if (args.isEmpty() || args[0] == QStringLiteral("--help") || args[0] == QStringLiteral("help")) {
        printUsage();
        // No arguments at all is a usage error (exit 2); asking for help succeeds (exit 0).
        return args.isEmpty() ? kUsage : kOk;
    }
    const QString name = args.takeFirst();
    for (const Command& c : commands()) {
        if (c.name == name) {
            // The command's Context gets the remaining arguments, with its own name already taken
            // off.
            Context ctx{lumivex::AppSettings::resolveDataFolder(dataDir), args};
            if (c.needsDataFolder && !QFileInfo(ctx.dataFolder).isDir()) {
                err(QStringLiteral("The data folder %1 does not exist; \"lumivex-cli --data-dir %1 init\" makes one.")
                        .arg(QDir::toNativeSeparators(ctx.dataFolder)));
                return kFailed;
            }
            int code = c.run(ctx);
            // Output that could not be written is a failure too (a full
            // disk, a closed pipe).
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
                err(lumivex::messages::pick(QStringLiteral("无法写入标准输出"), QStringLiteral("無法寫入標準輸出"),
                                            QStringLiteral("Standard output cannot be written.")));
                // A command's own failure code is kept; only a success becomes kFailed.
                code = code == kOk ? kFailed : code;
            }
            // The tool ends here without taking the GUI application object
            // down: its font database would load the machine's whole font
            // configuration only to free it again (a fifth of a second on a
            // busy machine, for every command that drew nothing). The
            // command has closed its store and written its output.
            std::fflush(stderr);
            // _Exit runs no static destructors or atexit handlers and leaves stdio buffers
            // unwritten, which is why stdout and stderr are flushed just before.
            std::_Exit(code);
        }
    }
    // An unknown name prints the whole usage list, then the error line, and exits with 2.
    printUsage();
    return usageError(QStringLiteral("unknown command %1").arg(name));
}
