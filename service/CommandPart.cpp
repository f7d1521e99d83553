// The card console over HTTP and MQTT:
//   POST /screens/{id}/commands/{name}  body {} or {"args": ["fixed", "120"]}
//   lumivex/SITE/screens/ID/command/NAME payload: the arguments separated by
//   blanks, or {"args": [...]}; the outcome goes to .../screens/ID/result.
// The names and arguments are those of `lumivex-cli card`; "time-set" sets
// the card's clock from the service's clock, "power-set" without arguments
// sends the screen's stored power schedule.

#include "link/CardCommands.h"
#include "link/FirmwareVersion.h"
#include "link/commands/VerbArguments.h"
#include "service/Parts.h"
#include "service/Service.h"
#include "service/Signs.h"
#include "words/Messages.h"
#include "store/StoredTime.h"
#include "store/Tables.h"
#include "words/LinkTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace lumivex::service {
namespace {

using verbs::twoDigits;

// One row of the console table: the name looked up from the URL or topic, a factory that checks
// the arguments and builds the card command, and optional hooks for the answer body and the
// ledger.
struct ConsoleCommand {
    QString name;
    QString arguments;  // as the usage shows them
    // The command for these arguments; nothing with the reason.
    std::function<std::optional<CardCommand>(Service&, qint64 screen, const QStringList& args, QString* error)> make;
    // The typed answer; empty for commands that only confirm.
    std::function<QJsonObject(const CardAnswer&)> answer;
    // What the card's answer means for the store (the ledger of deletions).
    std::function<void(Service&, qint64 screen, const QStringList& args)> answered = {};
    // The same when the command may have reached the card without its answer
    // coming back (no answer, the link lost, stopped while waiting).
    std::function<void(Service&, qint64 screen, const QStringList& args)> uncertain = {};
};

// Returns the command unchanged for an empty argument list, otherwise nothing with the reason in
// error.
std::optional<CardCommand> noArguments(const QStringList& args, CardCommand command, QString* error) {
    if (!args.isEmpty()) {
        *error = QStringLiteral("this command takes no arguments");
        return std::nullopt;
    }
    return command;
}

// A power mode of '1' means automatic. Each group's on and off times come from stored text, and
// text that does not parse becomes 00:00.
PowerSchedule storedPowerSchedule(const CardRow& row) {
    PowerSchedule s;
    s.automatic = row.powerMode == '1';
    auto group = [](bool enabled, const QString& on, const QString& off) {
        const QTime onTime = parseStoredTime(on).value_or(QTime(0, 0));
        const QTime offTime = parseStoredTime(off).value_or(QTime(0, 0));
        return PowerSchedule::Group{enabled, onTime.hour(), onTime.minute(), offTime.hour(), offTime.minute()};
    };
    s.groups[0] = group(row.firstEnabled, row.firstOn, row.firstOff);
    s.groups[1] = group(row.secondEnabled, row.secondOn, row.secondOff);
    return s;
}

// A deletion of FIRST LAST: the card holds nothing there, or no longer
// anything certain.
void forgetNumbers(Service& s, qint64 screen, const QStringList& a) {
    // The numbers are forgotten in one transaction; the commit is reached only if every forget
    // succeeded.
    Store::Transaction t(s.store());
    // Arguments were already checked by the delete factory before the command was sent, so "3" and
    // "5" forget numbers 3, 4 and 5.
    for (int n = a.value(0).toInt(); n <= a.value(1).toInt(); ++n) {
        ledger::forget(s.store(), screen, n);
    }
    t.commit();
}

const QList<ConsoleCommand>& consoleCommands() {
    // Built once on first use; the order here is the order commandNames() lists in its error text.
    static const QList<ConsoleCommand> commands = {
        {QStringLiteral("on"), QString(),
         [](Service&, qint64, const QStringList& a, QString* e) { return noArguments(a, screenControlCommand(ScreenControl::On), e); },
         {}},
        {QStringLiteral("off"), QString(),
         [](Service&, qint64, const QStringList& a, QString* e) { return noArguments(a, screenControlCommand(ScreenControl::Off), e); },
         {}},
        {QStringLiteral("restart"), QString(),
         [](Service&, qint64, const QStringList& a, QString* e) {
             return noArguments(a, screenControlCommand(ScreenControl::Restart), e);
         },
         {}},
        {QStringLiteral("clear"), QString(),
         [](Service&, qint64, const QStringList& a, QString* e) { return noArguments(a, deleteAllProgramsCommand(), e); },
         {},
         [](Service& s, qint64 screen, const QStringList&) { ledger::cleared(s.store(), screen); },
         [](Service& s, qint64 screen, const QStringList&) { ledger::markUnknown(s.store(), screen); }},
        {QStringLiteral("delete"), QStringLiteral("FIRST LAST"),
         [](Service&, qint64, const QStringList& a, QString* e) -> std::optional<CardCommand> {
             // The size check below covers missing arguments as well as extra ones; "delete 10 3"
             // is refused because FIRST is above LAST.
             const auto first = verbs::number(a.value(0), 0, 255);
             const auto last = verbs::number(a.value(1), 0, 255);
             if (a.size() != 2 || !first || !last || *first > *last) {
                 *e = QStringLiteral("delete takes FIRST LAST, program numbers from 0 to 255, FIRST not above LAST");
                 return std::nullopt;
             }
             return deleteProgramsCommand(uint8_t(*first), uint8_t(*last));
         },
         {},
         forgetNumbers, forgetNumbers},
        {QStringLiteral("time-set"), QString(),
         [](Service& s, qint64, const QStringList& a, QString* e) {
             // The time comes from the service's Clock, so a ManualClock under test sets the card
             // to service time, not system time.
             return noArguments(a, clockCommand(ClockSetting::fromDateTime(s.clock().now())), e);
         },
         {}},
        {QStringLiteral("time-get"), QString(),
         [](Service&, qint64, const QStringList& a, QString* e) { return noArguments(a, readClockCommand(), e); },
         [](const CardAnswer& answer) {
             // An answer without a clock gives the default CardClock instead of failing.
             const CardClock c = answer.clock().value_or(CardClock{});
             return QJsonObject{{QStringLiteral("time"), QStringLiteral("%1-%2-%3 %4:%5:%6")
                                                             .arg(c.year)
                                                             .arg(twoDigits(c.month), twoDigits(c.day), twoDigits(c.hour),
                                                                  twoDigits(c.minute), twoDigits(c.second))},
                                {QStringLiteral("weekday"), c.weekday}};
         }},
        {QStringLiteral("params-get"), QString(),
         [](Service&, qint64, const QStringList& a, QString* e) { return noArguments(a, readScreenParametersCommand(), e); },
         [](const CardAnswer& answer) {
             // As with time-get, a missing read-back yields default fields rather than an error.
             const ScreenParamsReadBack p = answer.screenParams().value_or(ScreenParamsReadBack{});
             return QJsonObject{{QStringLiteral("width"), p.width},
                                {QStringLiteral("height"), p.height},
                                {QStringLiteral("color"), p.colorIndex},
                                {QStringLiteral("reverse"), p.dataReverse},
                                {QStringLiteral("oe"), p.oeIndex},
                                {QStringLiteral("scan"), QString(QChar::fromLatin1(p.scanValue))},
                                {QStringLiteral("mirror"), p.mirror},
                                {QStringLiteral("use138"), p.use138},
                                {QStringLiteral("firmware"), firmwareVersion(p)}};
         }},
        {QStringLiteral("brightness-set"), QStringLiteral("fixed LEVEL | auto | schedule HH:MM=LEVEL|- ..."),
         [](Service&, qint64, const QStringList& a, QString* e) -> std::optional<CardCommand> {
             const auto s = verbs::brightness(a, e);
             return s ? std::optional<CardCommand>(brightnessCommand(*s)) : std::nullopt;
         },
         {}},
        {QStringLiteral("brightness-get"), QString(),
         [](Service&, qint64, const QStringList& a, QString* e) { return noArguments(a, readBrightnessCommand(), e); },
         [](const CardAnswer& answer) {
             const BrightnessReadBack b = answer.brightness().value_or(BrightnessReadBack{});
             // The card's mode byte: '1' fixed, '2' auto, '3' schedule; any other byte shows as
             // "unknown".
             const char* mode = b.mode == '1' ? "fixed" : b.mode == '2' ? "auto" : b.mode == '3' ? "schedule" : "unknown";
             QJsonArray periods;
             for (const auto& p : b.periods) {
                 // A used period becomes "HH:MM=LEVEL", an unused one "-", so the list keeps each
                 // period's position.
                 periods.append(p.used ? QStringLiteral("%1:%2=%3").arg(twoDigits(p.hour), twoDigits(p.minute)).arg(p.level)
                                       : QStringLiteral("-"));
             }
             QJsonObject o{{QStringLiteral("mode"), QString::fromLatin1(mode)}, {QStringLiteral("level"), b.level}};
             // The periods are reported only in schedule mode, where they take effect.
             if (b.mode == '3') {
                 o.insert(QStringLiteral("periods"), periods);
             }
             return o;
         }},
        {QStringLiteral("power-set"), QStringLiteral("[off | on HH:MM-HH:MM|- HH:MM-HH:MM|-]"),
         [](Service& s, qint64 screen, const QStringList& a, QString* e) -> std::optional<CardCommand> {
             std::optional<PowerSchedule> schedule;
             // With no arguments the screen's stored power settings are sent; the screen's
             // existence was already checked by runConsoleCommand.
             if (a.isEmpty()) {
                 const auto row = screens::byId(s.store(), screen);
                 if (row) {
                     schedule = storedPowerSchedule(*row);
                 }
             } else {
                 schedule = verbs::powerSchedule(a, e);
                 // verbs::powerSchedule may refuse without a reason; the usage text fills the gap
                 // so the 400 reply always says something.
                 if (!schedule && e->isEmpty()) {
                     *e = QStringLiteral("the power schedule is: off | on HH:MM-HH:MM|- HH:MM-HH:MM|-");
                 }
             }
             if (!schedule) {
                 return std::nullopt;
             }
             PowerSchedule::Problem problem = PowerSchedule::Problem::None;
             // Even a well-formed schedule can be refused when encoded; the problem code is turned
             // into the error text.
             const std::optional<CardCommand> command = powerScheduleCommand(*schedule, &problem);
             if (!command) {
                 *e = powerScheduleProblemText(problem);
             }
             return command;
         },
         {}},
    };
    return commands;
}

// The first entry whose name matches exactly; nothing for an unknown name.
const ConsoleCommand* findCommand(const QString& name) {
    for (const ConsoleCommand& c : consoleCommands()) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

QString commandNames() {
    QStringList names;
    for (const ConsoleCommand& c : consoleCommands()) {
        names.append(c.name);
    }
    return names.join(QStringLiteral(", "));
}

QString outcomeName(CommandResult::Outcome outcome) {
    switch (outcome) {
    case CommandResult::Outcome::Answered:
        return QStringLiteral("answered");
    case CommandResult::Outcome::Refused:
        return QStringLiteral("refused");
    case CommandResult::Outcome::TimedOut:
        return QStringLiteral("timed out");
    case CommandResult::Outcome::LinkLost:
        return QStringLiteral("link lost");
    case CommandResult::Outcome::NotOpen:
        return QStringLiteral("link not open");
    case CommandResult::Outcome::Busy:
        return QStringLiteral("busy");
    case CommandResult::Outcome::Stopped:
        return QStringLiteral("stopped");
    }
    // Reached only for a value none of the cases names.
    return QStringLiteral("failed");
}

// What a command came to, as an HTTP status and a JSON body.
struct CommandOutcome {
    // Starts as a server error until a path sets its own status.
    int status = 500;
    QJsonObject body;
};

using CommandOutcomeDone = std::function<void(const CommandOutcome&)>;

// Runs the command `name` with `args` on the screen; `done` gets the outcome.
void runConsoleCommand(Service& service, qint64 screen, const QString& name, const QStringList& args,
                       CommandOutcomeDone done) {
    // Checks run in order: unknown command 404 (name cut to 50 characters in the text), unknown
    // screen 404, bad arguments 400; only then is the card contacted.
    const ConsoleCommand* command = findCommand(name);
    if (!command) {
        done({404, QJsonObject{{QStringLiteral("error"),
                                QStringLiteral("no such command \"%1\" (commands: %2)").arg(name.left(50), commandNames())}}});
        return;
    }
    if (!screens::byId(service.store(), screen)) {
        done({404, QJsonObject{{QStringLiteral("error"), messages::noSuchScreen(screen)}}});
        return;
    }
    QString error;
    const auto card = command->make(service, screen, args, &error);
    if (!card) {
        done({400, QJsonObject{{QStringLiteral("error"), error}}});
        return;
    }
    // The callback runs after this function returns, so it keeps its own copies of the hooks, name
    // and arguments; service is captured by reference and must outlive the command.
    const auto answer = command->answer;
    const auto answered = command->answered;
    const auto uncertain = command->uncertain;
    service.signs().command(screen, *card, [&service, done, name, args, answer, answered, uncertain, screen](
                                               const CommandResult* result, int status, const QString& error) {
        // No result means the command never ran; the status and error given by signs() are passed
        // on as they are.
        if (!result) {
            done({status, QJsonObject{{QStringLiteral("error"), error}}});
            return;
        }
        const CommandResult::Outcome o = result->outcome;
        // For an outcome where the command may have reached the card, the uncertain hook runs
        // before the reply is built. A store error there is only logged, so the caller still
        // learns what the card did.
        if (uncertain && (o == CommandResult::Outcome::TimedOut || o == CommandResult::Outcome::LinkLost ||
                          o == CommandResult::Outcome::Stopped)) {
            try {
                uncertain(service, screen, args);
            } catch (const StoreError& e) {
                logError(QStringLiteral("after command %1 on screen %2: %3").arg(name).arg(screen).arg(e.detail()));
            }
        }
        QJsonObject body{{QStringLiteral("screen"), screen},
                         {QStringLiteral("command"), name},
                         {QStringLiteral("outcome"), outcomeName(result->outcome)}};
        // Answered gives 200, Refused 502, TimedOut 504, Busy 409; LinkLost, NotOpen and Stopped
        // fall to 503.
        switch (result->outcome) {
        case CommandResult::Outcome::Answered:
            // The ledger hook runs only on a real answer; as above, its store errors are logged
            // and do not change the 200.
            if (answered) {
                try {
                    answered(service, screen, args);
                } catch (const StoreError& e) {
                    logError(QStringLiteral("after command %1 on screen %2: %3").arg(name).arg(screen).arg(e.detail()));
                }
            }
            if (answer) {
                body.insert(QStringLiteral("answer"), answer(result->answer));
            }
            logInfo(QStringLiteral("command %1 on screen %2 answered").arg(name).arg(screen));
            done({200, body});
            return;
        case CommandResult::Outcome::Refused:
            body.insert(QStringLiteral("error"), QStringLiteral("the card did not carry out the command"));
            done({502, body});
            return;
        case CommandResult::Outcome::TimedOut:
            body.insert(QStringLiteral("error"),
                        QStringLiteral("no answer from the card within %1 s").arg(result->waitedMs / 1000.0));
            done({504, body});
            return;
        case CommandResult::Outcome::Busy:
            body.insert(QStringLiteral("error"), QStringLiteral("the link is busy"));
            done({409, body});
            return;
        default:
            // A lost link names its reason when one was given; otherwise the outcome name says
            // which kind of unavailability it was.
            body.insert(QStringLiteral("error"), result->lostReason.isEmpty()
                                                     ? QStringLiteral("the link is not available (%1)").arg(outcomeName(result->outcome))
                                                     : QStringLiteral("connection lost: %1").arg(result->lostReason));
            done({503, body});
            return;
        }
    });
}

// Arguments from a payload: blanks between them, or {"args": [...]}.
std::optional<QStringList> payloadArguments(const QByteArray& payload, QString* error) {
    // A payload starting with "{" must be an object whose only field is "args", a list of at most
    // 16 strings of at most 100 characters each; "{}" gives no arguments. Any other payload is
    // split on blanks, so "fixed  120" gives "fixed" and "120", and an empty one gives none.
    const QByteArray trimmed = payload.trimmed();
    if (trimmed.startsWith('{')) {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(trimmed, &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
            *error = QStringLiteral("the body is not a JSON object");
            return std::nullopt;
        }
        const QJsonObject o = doc.object();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.key() != QStringLiteral("args")) {
                *error = QStringLiteral("unknown field \"%1\" (known: args)").arg(it.key().left(100));
                return std::nullopt;
            }
        }
        QStringList out;
        if (o.contains(QStringLiteral("args"))) {
            if (!o.value(QStringLiteral("args")).isArray() || o.value(QStringLiteral("args")).toArray().size() > 16) {
                *error = QStringLiteral("\"args\" must be a list of at most 16 strings");
                return std::nullopt;
            }
            for (const QJsonValue& v : o.value(QStringLiteral("args")).toArray()) {
                if (!v.isString() || v.toString().size() > 100) {
                    *error = QStringLiteral("\"args\" must be a list of at most 16 strings");
                    return std::nullopt;
                }
                out.append(v.toString());
            }
        }
        return out;
    }
    // Limits the blank-separated form, which has no count limit of its own.
    if (trimmed.size() > 1600) {
        *error = QStringLiteral("too many arguments");
        return std::nullopt;
    }
    return QString::fromUtf8(trimmed).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

void installCommandPart(Service& service) {
    service.http().route(HttpMethod::Post, QStringLiteral("/screens/{id}/commands/{name}"),
                         [&service](const HttpRequest& r, const HttpReply& reply) {
                             QString error;
                             // Parsing first reports JSON errors in detail; the next check then
                             // refuses any non-empty body that is not JSON, so over HTTP only a
                             // JSON object or an empty body is accepted.
                             const auto args = payloadArguments(r.body, &error);
                             if (!args) {
                                 reply.error(400, error);
                                 return;
                             }
                             if (!r.body.trimmed().isEmpty() && !r.body.trimmed().startsWith('{')) {
                                 reply.error(400, QStringLiteral("the body must be a JSON object"));
                                 return;
                             }
                             withStore(reply, [&] {
                                 runConsoleCommand(service, r.id(), r.params.value(QStringLiteral("name")), *args,
                                                   [reply](const CommandOutcome& o) { reply.json(o.status, o.body); });
                             });
                         });

    // The topic's wildcard is the command name. The payload is parsed once, and each addressed
    // screen gets its own run and its own result message.
    service.onScreenTopic(QStringLiteral("command/+"), [&service](const QList<qint64>& screens, const QStringList& wildcards,
                                                                  const QByteArray& payload) {
        const QString name = wildcards.value(0);
        QString error;
        const auto args = payloadArguments(payload, &error);
        for (qint64 screen : screens) {
            auto publish = [&service, screen](const CommandOutcome& o) {
                QJsonObject body = o.body;
                // MQTT has no status line, so the HTTP-style status goes into the published body.
                body.insert(QStringLiteral("status"), o.status);
                service.publish(QStringLiteral("screens/%1/result").arg(screen),
                                QJsonDocument(body).toJson(QJsonDocument::Compact));
                if (o.status != 200) {
                    logWarning(QStringLiteral("mqtt command on screen %1: %2")
                                   .arg(screen)
                                   .arg(body.value(QStringLiteral("error")).toString()));
                }
            };
            // A payload that does not parse is still answered on each screen's result topic, so
            // every addressed screen hears of the failure.
            if (!args) {
                publish({400, QJsonObject{{QStringLiteral("error"), error}}});
                continue;
            }
            runConsoleCommand(service, screen, name, *args, publish);
        }
    });
}

}  // namespace lumivex::service
