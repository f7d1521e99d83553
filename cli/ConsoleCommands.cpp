// The card's maintenance console from the command line: `card` sends one
// maintenance command and waits for the card's answer, or uploads a font or
// firmware file; `encode` prints the data bytes of a command's record
// without sending anything. The verbs, their arguments and the printouts
// come from the commands' table (link/commands): each command's file says
// what its verbs take and print.

#include "cli/Cli.h"
#include "cli/Interrupt.h"
#include "control/SignSession.h"
#include "link/CardLink.h"
#include "link/PortNames.h"
#include "link/Upload.h"
#include "link/commands/CommandSpec.h"
#include "store/AppSettings.h"
#include "words/Messages.h"
#include "store/Store.h"
#include "store/Tables.h"
#include "words/LinkTexts.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>

namespace lumivex::cli {
namespace {

constexpr int kAnswerWaitMs = 2000;

// One verb of the table with the command it belongs to.
struct Verb {
    const CommandSpec* command = nullptr;
    const CommandVerb* verb = nullptr;
};

// The verbs of `card` (or of `encode`) of every command, in the order of their ranks.
QList<Verb> verbsOf(bool encodeVerbs) {
    QList<Verb> all;
    for (const CommandSpec* c : commandSpecs()) {
        for (const CommandVerb& v : encodeVerbs ? c->encodeVerbs : c->cardVerbs) {
            all.append(Verb{c, &v});
        }
    }
    std::stable_sort(all.begin(), all.end(), [](const Verb& a, const Verb& b) { return a.verb->rank < b.verb->rank; });
    return all;
}

std::optional<Verb> findVerb(bool encodeVerbs, const QString& name) {
    for (const Verb& v : verbsOf(encodeVerbs)) {
        if (v.verb->name == name) {
            return v;
        }
    }
    return std::nullopt;
}

// "on, off, restart, ..." as the usage texts list the card's verbs.
QString cardVerbList(bool shortForm) {
    QStringList names;
    for (const Verb& v : verbsOf(false)) {
        names.append(shortForm ? v.verb->shortLine() : v.verb->usageLine());
    }
    names << QStringLiteral("font FILE") << QStringLiteral("firmware FILE");
    return names.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------- encode

int encode(Context& ctx) {
    QStringList lines;
    for (const Verb& v : verbsOf(true)) {
        lines.append(QStringLiteral("encode ") + v.verb->usageLine());
    }
    const QString usage = QStringLiteral("usage: ") + lines.join(QStringLiteral("\n       "));
    const QStringList& a = ctx.args;
    const std::optional<Verb> verb = findVerb(true, a.value(0));
    if (!verb) {
        return usageError(usage);
    }
    const CommandVerb::Built built = verb->verb->build(a.mid(1));
    if (!built.command) {
        if (!built.usage) {
            err(built.refusal != PowerSchedule::Problem::None ? powerScheduleProblemText(built.refusal) : built.error);
            return kFailed;
        }
        return usageError(built.error.isEmpty() ? usage : built.error);
    }
    out(hexText(built.command->data));
    return kOk;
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
    err(transferFailureText(result.failure, messages::language()));
    return kFailed;
}

// A deletion sent with `card` reaches whatever card is on the port. The
// ledgers follow it: a screen whose own link is that port forgets the
// numbers the card deleted (or may have deleted, when it did not answer),
// and a clearing the card confirmed leaves it known and empty. A screen
// without a link of its own may be the card on this port too: it forgets
// those numbers, and a clearing makes its ledger unknown. Without a store
// there is no ledger to follow.
void followDeletion(const Context& ctx, const Endpoint& port, const CardCommand& command, bool answered) {
    if (command.letter != 'D' || command.data.size() < 2) {
        return;
    }
    const AppSettings settings = ctx.settings();
    std::unique_ptr<Store> store;
    try {
        store = Store::open(settings.storePath(), settings.databasePassword());
    } catch (const StoreError&) {
        return;
    }
    const int first = uint8_t(command.data[0]);
    const int last = uint8_t(command.data[1]);
    const bool all = command == deleteAllProgramsCommand();
    const PortNames names(settings.portMap(), {});
    const std::optional<Endpoint> target = names.resolve(port);
    QSet<qint64> own;
    QSet<qint64> maybe;
    for (const CardRow& screen : screens::all(*store)) {
        maybe.insert(screen.id);
    }
    for (const ScreenLink& link : screenLinks::all(*store)) {
        maybe.remove(link.screen);
        const std::optional<Endpoint> e = names.resolve(link.port);
        if (target && e && e->text() == target->text()) {
            own.insert(link.screen);
        }
    }
    const auto forgetRange = [&](qint64 screen) {
        for (int n = first; n <= last; ++n) {
            ledger::forget(*store, screen, n);
        }
    };
    for (qint64 screen : own) {
        if (all) {
            answered ? ledger::cleared(*store, screen) : ledger::markUnknown(*store, screen);
        } else {
            forgetRange(screen);
        }
    }
    for (qint64 screen : maybe) {
        if (all) {
            ledger::markUnknown(*store, screen);
        } else {
            forgetRange(screen);
        }
    }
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
    const QString what = o.positional().constFirst();
    if (what == QStringLiteral("font") || what == QStringLiteral("firmware")) {
        if (o.positional().size() != 2) {
            return usageError(QStringLiteral("usage: card %1 FILE --port DEV|tcp://HOST:PORT [--baud N]").arg(what));
        }
        return upload(ctx, what == QStringLiteral("font") ? UploadKind::Font : UploadKind::Firmware,
                      o.positional().at(1), *port, baud);
    }
    const std::optional<Verb> verb = findVerb(false, what);
    const CommandVerb::Built built = verb ? verb->verb->build(o.positional().mid(1)) : CommandVerb::Built{};
    if (!built.command) {
        return usageError(built.error.isEmpty() ? QStringLiteral("card COMMAND is one of: ") + cardVerbList(false)
                                                : built.error);
    }

    SignSession session;
    if (!openLink(ctx, session.link(), *port, baud)) {
        return kFailed;
    }
    const CommandResult result = session.runCommandAndWait(*built.command, std::chrono::milliseconds(kAnswerWaitMs));
    // A refusal deleted nothing; an answer or its absence may have.
    if (result.outcome != CommandResult::Outcome::Refused) {
        followDeletion(ctx, *port, *built.command, result.outcome == CommandResult::Outcome::Answered);
    }
    switch (result.outcome) {
    case CommandResult::Outcome::Answered:
        if (verb->command->print) {
            const std::optional<QList<QStringList>> records = verb->command->print(result.answer);
            if (!records) {
                err(QStringLiteral("the card's answer holds a field outside its range; nothing is shown"));
                return kFailed;
            }
            for (const QStringList& fields : *records) {
                out(record(fields));
            }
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

QString encodeKinds() {
    QStringList kinds;
    for (const Verb& v : verbsOf(true)) {
        kinds.append(v.verb->name);
    }
    return kinds.join(QStringLiteral(", "));
}

const Registrar r1({QStringLiteral("card"),
                    QStringLiteral("COMMAND [ARGS] --port DEV|tcp://HOST:PORT [--baud N]   (") + cardVerbList(true) +
                        QLatin1Char(')'),
                    card});
const Registrar r2({QStringLiteral("encode"), QStringLiteral("KIND ...   (") + encodeKinds() + QLatin1Char(')'), encode});

}  // namespace
}  // namespace lumivex::cli
