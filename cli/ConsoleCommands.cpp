// The card's maintenance console from the command line: `card` sends one
// maintenance command and waits for the card's answer, or uploads a font or
// firmware file; `encode` prints the data bytes of a command's record
// without sending anything.

#include "cli/Cli.h"
#include "cli/Interrupt.h"
#include "control/SignSession.h"
#include "link/CardCommands.h"
#include "link/CardLink.h"
#include "link/Choices.h"
#include "link/ConsoleArguments.h"
#include "link/Protocol.h"
#include "link/Upload.h"
#include "store/Messages.h"

#include <QDateTime>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include <functional>
#include <optional>

namespace lumivex::cli {
namespace {

using namespace console;

constexpr int kAnswerWaitMs = 2000;

// One ASCII digit from min to max, given as text ("0" .. "9").
std::optional<int> digitArg(const QString& text, int min, int max) {
    return text.size() == 1 ? number(text, min, max) : std::nullopt;
}

// A code character of an effect or border list.
std::optional<char> codeArg(const QString& text) {
    if (text.size() != 1 || text[0].unicode() < 0x21 || text[0].unicode() > 0x7E) {
        return std::nullopt;
    }
    return char(text[0].unicode());
}

// ---------------------------------------------------------------- encode

int encode(Context& ctx) {
    static const QString usage = QStringLiteral(
        "usage: encode brightness fixed LEVEL | brightness auto | brightness schedule (HH:MM=LEVEL|-)x4\n"
        "       encode power off | power on (HH:MM-HH:MM|-) (HH:MM-HH:MM|-)\n"
        "       encode clock \"YYYY-MM-DD HH:MM:SS\"\n"
        "       encode timedisplay SHOW FORMAT ENTRY EXIT COLOR SPEED STAY REPEAT BORDER\n"
        "       encode params W H COLOR REVERSE OE SCAN MIRROR USE138");
    const QStringList& a = ctx.args;
    const QString kind = a.value(0);
    const QStringList rest = a.mid(1);

    if (kind == QStringLiteral("brightness")) {
        QString error;
        const auto s = brightness(rest, &error);
        if (!s) {
            return usageError(error);
        }
        out(hexText(brightnessCommand(*s).data));
        return kOk;
    }
    if (kind == QStringLiteral("power")) {
        PowerSchedule s;
        if (rest == QStringList{QStringLiteral("off")}) {
            s.automatic = false;
        } else if (rest.size() == 3 && rest[0] == QStringLiteral("on")) {
            s.automatic = true;
            for (int g = 0; g < 2; ++g) {
                const auto group = powerGroup(rest[g + 1]);
                if (!group) {
                    return usageError(QStringLiteral("a group is HH:MM-HH:MM or -: %1").arg(rest[g + 1]));
                }
                s.groups[std::size_t(g)] = *group;
            }
        } else {
            return usageError(usage);
        }
        QString problem;
        const auto command = powerScheduleCommand(s, &problem);
        if (!command) {
            err(problem);
            return kFailed;
        }
        out(hexText(command->data));
        return kOk;
    }
    if (kind == QStringLiteral("clock") && rest.size() == 1) {
        const QDateTime moment = QDateTime::fromString(rest[0], QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!moment.isValid() || moment.date().year() < 2000 || moment.date().year() > 2255) {
            return usageError(QStringLiteral("the clock is \"YYYY-MM-DD HH:MM:SS\" in the years 2000 to 2255"));
        }
        out(hexText(clockCommand(ClockSetting::fromDateTime(moment)).data));
        return kOk;
    }
    if (kind == QStringLiteral("timedisplay") && rest.size() == 9) {
        const auto show = digitArg(rest[0], 0, 1);
        const auto format = digitArg(rest[1], 1, 2);
        const auto entry = codeArg(rest[2]);
        const auto exit = codeArg(rest[3]);
        const auto color = digitArg(rest[4], 0, 2);
        const auto speed = digitArg(rest[5], 1, 9);
        const auto stay = digitArg(rest[6], 0, 9);
        const auto repeat = digitArg(rest[7], 1, 9);
        const auto border = codeArg(rest[8]);
        if (!show || !format || !entry || !exit || !color || !speed || !stay || !repeat || !border) {
            return usageError(QStringLiteral(
                "timedisplay takes SHOW 0|1, FORMAT 1|2, ENTRY, EXIT (code characters), COLOR 0-2, SPEED 1-9, "
                "STAY 0-9, REPEAT 1-9, BORDER (a code character)"));
        }
        TimeDisplaySettings s;
        s.shown = *show == 1;
        s.format = char('0' + *format);
        s.entry = *entry;
        s.exit = *exit;
        s.colorIndex = *color;
        s.speed = *speed;
        s.stay = *stay;
        s.repeat = *repeat;
        s.border = *border;
        out(hexText(timeDisplayCommand(s).data));
        return kOk;
    }
    if (kind == QStringLiteral("params") && rest.size() == 8) {
        const auto width = number(rest[0], 16, 2032);
        const auto height = number(rest[1], 16, 512);
        const auto color = digitArg(rest[2], 0, 1);
        const auto reverse = digitArg(rest[3], 0, 1);
        const auto oe = digitArg(rest[4], 0, 1);
        const bool scanOk = rest[5].size() == 1 && scanModeIndexForValue(char(rest[5][0].unicode())) >= 0;
        const auto mirror = digitArg(rest[6], 0, 1);
        const auto use138 = digitArg(rest[7], 0, 1);
        if (!width || !height || !color || !reverse || !oe || !scanOk || !mirror || !use138) {
            return usageError(QStringLiteral(
                "params takes W 16-2032, H 16-512, COLOR 0|1, REVERSE 0|1, OE 0|1, SCAN (a scan mode's value "
                "0-9, a-o, q, r), MIRROR 0|1, USE138 0|1"));
        }
        ScreenParameters p;
        p.width = *width;
        p.height = *height;
        p.colorIndex = *color;
        p.dataReverse = *reverse == 1;
        p.oeIndex = *oe;
        p.scanValue = char(rest[5][0].unicode());
        p.mirror = *mirror == 1;
        p.use138 = *use138 == 1;
        out(hexText(p.encode()));
        return kOk;
    }
    return usageError(usage);
}

// ---------------------------------------------------------------- card

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// What one console command sends and how its answer is printed.
struct Exchange {
    CardCommand command;
    char answer = 0;   // the letter of the answer that ends the wait
    char sub = 0;      // 'K': the sub-command the card confirms
    std::function<void(const CardAnswer&)> print;  // prints the read-back values of the answer
};

std::optional<Exchange> exchangeFor(const QStringList& a, QString* error) {
    const QString name = a.value(0);
    const QStringList rest = a.mid(1);
    auto simple = [](CardCommand command, char sub = 0) {
        Exchange e;
        e.answer = command.letter;
        e.sub = sub;
        e.command = std::move(command);
        return e;
    };
    if (rest.isEmpty()) {
        if (name == QStringLiteral("on")) return simple(screenControlCommand(ScreenControl::On), '1');
        if (name == QStringLiteral("off")) return simple(screenControlCommand(ScreenControl::Off), '2');
        if (name == QStringLiteral("restart")) return simple(screenControlCommand(ScreenControl::Restart), '3');
        if (name == QStringLiteral("clear")) return simple(deleteAllProgramsCommand());
        if (name == QStringLiteral("time-set")) {
            return simple(clockCommand(ClockSetting::fromDateTime(QDateTime::currentDateTime())));
        }
    }
    if (name == QStringLiteral("delete")) {
        const auto first = number(rest.value(0), 0, 255);
        const auto last = number(rest.value(1), 0, 255);
        if (rest.size() != 2 || !first || !last || *first > *last) {
            *error = QStringLiteral("delete takes FIRST LAST, program numbers from 0 to 255, FIRST not above LAST");
            return std::nullopt;
        }
        return simple(deleteProgramsCommand(uint8_t(*first), uint8_t(*last)));
    }
    if (name == QStringLiteral("brightness-set")) {
        const auto s = brightness(rest, error);
        if (!s) {
            return std::nullopt;
        }
        return simple(brightnessCommand(*s));
    }
    if (name == QStringLiteral("time-get") && rest.isEmpty()) {
        Exchange e = simple(readClockCommand());
        e.print = [](const CardAnswer& answer) {
            const CardClock clock = answer.clock().value_or(CardClock{});
            out(record({QStringLiteral("%1-%2-%3 %4:%5:%6")
                            .arg(clock.year)
                            .arg(twoDigits(clock.month), twoDigits(clock.day), twoDigits(clock.hour),
                                 twoDigits(clock.minute), twoDigits(clock.second)),
                        QString::number(clock.weekday)}));
        };
        return e;
    }
    if (name == QStringLiteral("params-get") && rest.isEmpty()) {
        Exchange e = simple(readScreenParametersCommand());
        e.print = [](const CardAnswer& answer) {
            const ScreenParamsReadBack p = answer.screenParams().value_or(ScreenParamsReadBack{});
            out(record({QStringLiteral("width"), QString::number(p.width)}));
            out(record({QStringLiteral("height"), QString::number(p.height)}));
            out(record({QStringLiteral("color"), QString::number(p.colorIndex)}));
            out(record({QStringLiteral("reverse"), flag(p.dataReverse)}));
            out(record({QStringLiteral("oe"), QString::number(p.oeIndex)}));
            out(record({QStringLiteral("scan"), QString(QChar::fromLatin1(p.scanValue))}));
            out(record({QStringLiteral("mirror"), flag(p.mirror)}));
            out(record({QStringLiteral("use138"), flag(p.use138)}));
            out(record({QStringLiteral("firmware"), QStringLiteral("%1.%2.%3")
                                                        .arg(p.firmware[0])
                                                        .arg(p.firmware[1])
                                                        .arg(twoDigits(p.firmware[2]))}));
        };
        return e;
    }
    if (name == QStringLiteral("brightness-get") && rest.isEmpty()) {
        Exchange e = simple(readBrightnessCommand());
        e.print = [](const CardAnswer& answer) {
            const BrightnessReadBack b = answer.brightness().value_or(BrightnessReadBack{});
            const char* mode = b.mode == '1' ? "fixed" : b.mode == '2' ? "auto" : b.mode == '3' ? "schedule" : "unknown";
            out(record({QStringLiteral("mode"), QString::fromLatin1(mode)}));
            out(record({QStringLiteral("level"), QString::number(b.level)}));
            if (b.mode != '3') {
                return;
            }
            for (std::size_t k = 0; k < 4; ++k) {
                const BrightnessReadBack::Slot& s = b.periods[k];
                out(record({QStringLiteral("period%1").arg(k + 1),
                            s.used ? QStringLiteral("%1:%2=%3").arg(twoDigits(s.hour), twoDigits(s.minute)).arg(s.level)
                                   : QStringLiteral("-")}));
            }
        };
        return e;
    }
    *error = QStringLiteral(
        "card COMMAND is one of: on, off, restart, clear, delete FIRST LAST, time-set, time-get, params-get, "
        "brightness-set fixed LEVEL | auto | schedule HH:MM=LEVEL..., brightness-get, font FILE, firmware FILE");
    return std::nullopt;
}

// ---------------------------------------------------------------- uploads

// card font FILE / card firmware FILE: progress on stderr as the percentage
// grows, the result last; exit 0 only when every chunk was acknowledged.
int upload(Context& ctx, UploadKind kind, const QString& file, const Endpoint& port, int baud) {
    ctx.adoptStoreLanguage();
    const QString name = kind == UploadKind::Font ? messages::fontUploadName() : messages::firmwareUpgradeName();
    SignSession session;
    if (!openLink(ctx, session.link(), port, baud)) {
        return kFailed;
    }
    int shown = -1;
    QObject::connect(&session, &SignSession::uploadProgress, [&](int done, int count) {
        const int percent = done * 100 / count;
        if (percent != shown) {
            shown = percent;
            err(QStringLiteral("%1: %2% (%3/%4)").arg(name).arg(percent).arg(done).arg(count));
        }
    });
    // Ctrl-C or SIGTERM: the upload stops after the chunk in flight's wait.
    InterruptWatch interrupt;
    QObject::connect(&interrupt, &InterruptWatch::interrupted, [&] { session.stop(); });

    const UploadResult result = session.uploadAndWait(kind, file);
    if (result.refused) {
        err(messages::uploadBusy());
        return kFailed;
    }
    session.link().flush(2000);
    if (result.ok) {
        err(messages::uploadSucceeded());
        return kOk;
    }
    // The operator's word for what happened, then why.
    if (kind == UploadKind::Font && result.failure.kind == TransferFailure::Kind::NoHandshake) {
        err(messages::uploadNoFeedback());
    } else if (kind == UploadKind::Font && result.lastPartialChunk) {
        err(messages::uploadWriteFailed());
    } else {
        err(messages::uploadFailed());
    }
    err(result.failure.text(messages::language()));
    return kFailed;
}

int card(Context& ctx) {
    Options o(ctx.args, {QStringLiteral("port"), QStringLiteral("baud")}, {});
    std::optional<Endpoint> port;
    int baud = 0;
    if (!linkOptions(o, &port, &baud)) {
        return kUsage;
    }
    if (!port || o.positional().isEmpty()) {
        return usageError(QStringLiteral("usage: card COMMAND [ARGS] --port DEV|tcp://HOST:PORT [--baud N]"));
    }
    QString error;
    const QString what = o.positional().constFirst();
    if (what == QStringLiteral("font") || what == QStringLiteral("firmware")) {
        if (o.positional().size() != 2) {
            return usageError(QStringLiteral("usage: card %1 FILE --port DEV|tcp://HOST:PORT [--baud N]").arg(what));
        }
        return upload(ctx, what == QStringLiteral("font") ? UploadKind::Font : UploadKind::Firmware,
                      o.positional().at(1), *port, baud);
    }
    std::optional<Exchange> exchange = exchangeFor(o.positional(), &error);
    if (!exchange) {
        return usageError(error);
    }

    SignSession session;
    if (!openLink(ctx, session.link(), *port, baud)) {
        return kFailed;
    }
    const CommandResult result = session.runCommandAndWait(exchange->command, std::chrono::milliseconds(kAnswerWaitMs));
    switch (result.outcome) {
    case CommandResult::Outcome::Answered:
        if (exchange->print) {
            exchange->print(result.answer);
        }
        return kOk;
    case CommandResult::Outcome::Refused:
        err(QStringLiteral("the card did not carry out the command"));
        return kFailed;
    case CommandResult::Outcome::LinkLost:
        err(QStringLiteral("connection lost: %1").arg(result.lostReason));
        return kFailed;
    default:
        break;
    }
    err(QStringLiteral("no answer from the card within 2 s"));
    return kFailed;
}

const Registrar r1({QStringLiteral("card"),
                    QStringLiteral("COMMAND [ARGS] --port DEV|tcp://HOST:PORT [--baud N]   (on, off, restart, clear, "
                                   "delete FIRST LAST, time-set, time-get, params-get, brightness-set ..., "
                                   "brightness-get, font FILE, firmware FILE)"),
                    card});
const Registrar r2({QStringLiteral("encode"), QStringLiteral("KIND ...   (brightness, power, clock, timedisplay, params)"),
                    encode});

}  // namespace
}  // namespace lumivex::cli
