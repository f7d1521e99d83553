// Live content and health: the values that text programs show through their
// fields, and the state of each sign.

#include "cli/Cli.h"
#include "content/Fields.h"
#include "fleet/ScreenLinks.h"
#include "control/SessionPool.h"
#include "control/SignSession.h"
#include "link/PortNames.h"
#include "link/Choices.h"
#include "live/HealthPoller.h"
#include "live/ServiceView.h"
#include "words/EndpointTexts.h"
#include "words/LiveTexts.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "store/Vars.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QMap>

#include <map>
#include <memory>
#include <tuple>

#include <QDateTime>

namespace lumivex::cli {
namespace {

// Milliseconds since the epoch become ISO 8601 text in UTC. For example, 0 gives
// "1970-01-01T00:00:00Z".
QString utcText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toUTC().toString(Qt::ISODate);
}

// Both the --ttl parse and varProblem run before the store opens, so bad input never reaches it.
// The current time is passed along with the ttl.
int setVar(Context& ctx) {
    Options o(ctx.args, {QStringLiteral("ttl")}, {});
    const QString usage = QStringLiteral("usage: set-var NAME VALUE [--ttl SECONDS]");
    if (!o.ok()) {
        return usageError(o.error());
    }
    if (o.positional().size() != 2) {
        return usageError(usage);
    }
    std::optional<qint64> ttl;
    if (o.has(QStringLiteral("ttl"))) {
        bool ok = false;
        // toLongLong also accepts negative numbers and zero. Ranges are left to varProblem, which
        // receives the ttl as given.
        ttl = o.value(QStringLiteral("ttl")).toLongLong(&ok);
        if (!ok) {
            return usageError(QStringLiteral("--ttl takes a whole number of seconds"));
        }
    }
    const QString& name = o.positional()[0];
    const QString& value = o.positional()[1];
    if (const VarProblem problem = varProblem(name, value, ttl); problem != VarProblem::None) {
        return usageError(varProblemText(problem));
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        vars::setValue(*store, name, value, ttl, QDateTime::currentMSecsSinceEpoch());
    } catch (const StoreError& e) {
        return storeFailed(e);
    }
    return kOk;
}

// name, value, expiry (UTC, or "never") and "live" or "expired".
int listVars(Context& ctx) {
    if (!ctx.args.isEmpty()) {
        return usageError(QStringLiteral("vars takes no arguments"));
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        // now is taken once, so every row is judged live or expired against the same moment.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (const VarRow& v : vars::all(*store)) {
            out(record({v.name, v.value, v.expiresMs ? utcText(*v.expiresMs) : QStringLiteral("never"),
                        v.liveAt(now) ? QStringLiteral("live") : QStringLiteral("expired")}));
        }
    } catch (const StoreError& e) {
        return storeFailed(e);
    }
    return kOk;
}

// The link a screen is asked on: its own, else `--port` when given, else the
// program's link (table 通信).
struct LinkKey {
    QString port;
    // This default applies only to a key built without a baud; the constructors here always give
    // one.
    int baud = 115200;
    // std::tie compares port first and then baud, which makes LinkKey usable as a std::map key.
    bool operator<(const LinkKey& o) const { return std::tie(port, baud) < std::tie(o.port, o.baud); }
};

LinkKey programLink(Store& store) {
    const LinkSettings s = lumivex::link::read(store);
    // The stored port number counts from 0, so s.port 0 names "COM1". The rate code is turned into
    // a baud through baudForRateValue.
    return {QStringLiteral("COM%1").arg(s.port + 1), int(baudForRateValue(char(s.rateCode)))};
}

// With json, each screen becomes one compact JSON object per line, with the name added. Otherwise
// it becomes a record of id, name, state, last answer in UTC or "-", and the differences joined by
// "; " or "-".
void printHealth(const ScreenHealth& h, const QString& name, bool json) {
    if (json) {
        QJsonObject o = h.toJson();
        o.insert(QStringLiteral("name"), name);
        out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
        return;
    }
    QStringList differences;
    for (const ParameterDifference& d : h.differences) {
        differences.append(d.text());
    }
    const QString none = QStringLiteral("-");
    out(record({QString::number(h.screen), name, healthStateName(h.state),
                h.lastAnswer.isValid() ? h.lastAnswer.toUTC().toString(Qt::ISODate) : none,
                differences.isEmpty() ? none : differences.join(QStringLiteral("; "))}));
}

// Asks the cards: each sign that does not answer is asked a second time,
// so that it is reported offline only after two polls without an answer.
QList<ScreenHealth> askCards(const Context& ctx, Store& store, const QList<qint64>& screens,
                             const std::optional<LinkKey>& given, int timeoutMs) {
    // Screens on the same port and baud share one session from the pool. A port that will not open
    // is reported through portNotOpened, its map entry stays null, and its screens are still added
    // as targets with that null session.
    SessionPool pool(PortNames::withInstalledPorts(ctx.settings().portMap()));
    std::map<LinkKey, SignSession*> sessions;
    QList<HealthPoller::Target> targets;
    // The fallback is the --port link when given, otherwise the program's link. targetOf receives
    // it for each screen.
    const LinkKey fallback = given ? *given : programLink(store);
    for (qint64 id : screens) {
        const ScreenTarget target = targetOf(store, id, fallback.port, fallback.baud);
        const LinkKey key{target.port, target.baud};
        if (!sessions.count(key)) {
            EndpointRefusal error;
            sessions[key] = pool.open(key.port, key.baud, &error);
            if (!sessions[key]) {
                portNotOpened(key.port, endpointRefusalText(error));
            }
        }
        targets.append({id, sessions[key]});
    }
    HealthPoller poller(store, systemClock());
    poller.setAnswerTimeout(timeoutMs);
    poller.setClockSetting(false);  // asking is not setting
    poller.setTargets(targets);
    // Each round polls only the screens that were not Online after the previous round, and the
    // loop stops early once all answer. So a screen ends offline only after all
    // kMissedPollsOffline rounds.
    for (int round = 0; round < kMissedPollsOffline; ++round) {
        // A fresh event loop each round blocks until roundFinished. It is skipped when pollOnce
        // has already finished, because polling() is then false and exec would never return.
        QEventLoop loop;
        QObject::connect(&poller, &HealthPoller::roundFinished, &loop, &QEventLoop::quit);
        poller.pollOnce();
        if (poller.polling()) {
            loop.exec();
        }
        QList<HealthPoller::Target> silent;
        for (const HealthPoller::Target& t : targets) {
            if (poller.health(t.screen)->state != HealthState::Online) {
                silent.append(t);
            }
        }
        if (silent.isEmpty()) {
            break;
        }
        poller.setTargets(silent);
    }
    // Results follow the order of screens as given, not the order in which they answered.
    QList<ScreenHealth> out;
    for (qint64 id : screens) {
        out.append(*poller.health(id));
    }
    return out;
}

// status [SCREEN_ID...] [--json]: the running service's view when a service
// serves this data folder, else the cards asked now.
int status(Context& ctx) {
    Options o(ctx.args, {QStringLiteral("port"), QStringLiteral("baud"), QStringLiteral("timeout")},
              {QStringLiteral("json")});
    std::optional<Endpoint> port;
    int baud = 115200;
    int timeoutMs = 1000;
    // linkOptions reads --port and --baud. They, like --timeout, only matter when no running
    // service answers.
    if (!linkOptions(o, &port, &baud)) {
        return kUsage;
    }
    // The timeout is 100 to 60000 milliseconds, with a default of 1000.
    if (!o.integer(QStringLiteral("timeout"), 100, 60000, &timeoutMs)) {
        return usageError(o.error());
    }
    const bool json = o.has(QStringLiteral("json"));
    QList<qint64> wanted;
    for (const QString& a : o.positional()) {
        qint64 id = -1;
        if (!parseId(a, &id)) {
            return usageError(QStringLiteral("usage: status [SCREEN_ID...] [--json]"));
        }
        wanted.append(id);
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    // names maps each screen id to its card name and also serves as the set of known screens. QMap
    // keys are sorted, so status without ids covers every screen in ascending id order.
    QMap<qint64, QString> names;
    try {
        for (const CardRow& c : screens::all(*store)) {
            names.insert(c.id, c.card);
        }
    } catch (const StoreError& e) {
        return storeFailed(e);
    }
    if (wanted.isEmpty()) {
        wanted = names.keys();
    }
    // Every requested id must exist. The first unknown one stops the command before any service
    // query or poll.
    for (qint64 id : wanted) {
        if (!names.contains(id)) {
            err(messages::noSuchScreen(id));
            return kFailed;
        }
    }

    QList<ScreenHealth> health;
    ServiceQueryFailure serviceError;
    // A service serving this data folder is asked one screen at a time. Any failed query ends the
    // command, and nothing is printed.
    if (const std::optional<service::RunningService> service = service::findRunningService(ctx.dataFolder)) {
        for (qint64 id : wanted) {
            const std::optional<ScreenHealth> h = serviceScreenStatus(*service, id, &serviceError);
            if (!h) {
                err(serviceQueryFailureText(serviceError));
                return kFailed;
            }
            health.append(*h);
        }
    } else {
        try {
            health = askCards(ctx, *store, wanted, port ? std::optional(LinkKey{port->text(), baud}) : std::nullopt,
                              timeoutMs);
        } catch (const StoreError& e) {
            return storeFailed(e);
        }
    }
    // Output starts only after every screen's health has been collected, so no partial list
    // appears.
    for (const ScreenHealth& h : health) {
        printHealth(h, names.value(h.screen), json);
    }
    return kOk;
}

const Registrar r1({QStringLiteral("set-var"), QStringLiteral("NAME VALUE [--ttl SECONDS]"), setVar});
// An empty usage string registers vars as taking no arguments.
const Registrar r2({QStringLiteral("vars"), QString(), listVars});
const Registrar r3({QStringLiteral("status"), QStringLiteral("[SCREEN_ID...] [--json] [--port PORT] [--baud N] [--timeout MS]"),
                    status});

}  // namespace
}  // namespace lumivex::cli
