// Schedules and alerts in the service: the plan of a screen over HTTP (as
// `lumivex-cli plan` gives it), every card kept at its plan at each boundary,
// and emergency messages over HTTP and MQTT that cover cards and give them
// back exactly (docs/schedules.md).

#include "content/Compilers.h"
#include "content/Document.h"
#include "content/ProgramKinds.h"
#include "content/ProgramSave.h"
#include "fleet/Ledger.h"
#include "link/CardCommands.h"
#include "schedule/LocalClock.h"
#include "schedule/Plan.h"
#include "schedule/PlanKeeper.h"
#include "schedule/ScheduleTables.h"
#include "service/Json.h"
#include "service/Log.h"
#include "service/Parts.h"
#include "service/Service.h"
#include "service/Signs.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "words/ContentTexts.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include <limits>
#include <optional>

namespace lumivex::service {

namespace {

QString localText(qint64 instant) { return localclock::wallText(localclock::reached(instant)); }

// "YYYY-MM-DD HH:MM", local time: the first moment the clock shows it.
std::optional<qint64> parseLocalTime(const QString& text) {
    localclock::WallTime wall = 0;
    if (!localclock::parseWall(text, &wall)) {
        return std::nullopt;
    }
    return localclock::instantOf(wall);
}

void answerPlan(Service& service, const HttpRequest& r, const HttpReply& reply) {
    Store& store = service.store();
    if (!screens::byId(store, r.id())) {
        reply.error(404, messages::noSuchScreen(r.id()));
        return;
    }
    const QUrlQuery& q = r.query;
    const bool span = q.hasQueryItem(QStringLiteral("from")) || q.hasQueryItem(QStringLiteral("to"));
    const QList<PlanProgram> programs = schedules::planOf(store, r.id());
    if (span) {
        const auto from = parseLocalTime(q.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded));
        const auto to = parseLocalTime(q.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded));
        if (!from || !to || *to < *from || q.hasQueryItem(QStringLiteral("at"))) {
            reply.error(400, QStringLiteral("give either \"at\", or \"from\" and \"to\" (from first), as local times "
                                            "\"YYYY-MM-DD HH:MM\""));
            return;
        }
        // Changes at or after "from" and before "to".
        QJsonArray changes;
        for (const PlanChange& c : changesBetween(programs, *from - 1, *to - 1)) {
            changes.append(QJsonObject{
                {QStringLiteral("at"), localText(c.at)},
                {QStringLiteral("change"),
                 (c.starts ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(c.id)}});
        }
        reply.json(200, QJsonObject{{QStringLiteral("screen"), r.id()},
                                    {QStringLiteral("from"), localText(*from)},
                                    {QStringLiteral("to"), localText(*to)},
                                    {QStringLiteral("changes"), changes}});
        return;
    }
    qint64 at = service.clock().now().toSecsSinceEpoch();
    if (q.hasQueryItem(QStringLiteral("at"))) {
        const auto t = parseLocalTime(q.queryItemValue(QStringLiteral("at"), QUrl::FullyDecoded));
        if (!t) {
            reply.error(400, QStringLiteral("\"at\" takes a local time \"YYYY-MM-DD HH:MM\""));
            return;
        }
        at = *t;
    }
    QJsonArray ids;
    for (const qint64 id : playingAt(programs, at)) {
        ids.append(id);
    }
    reply.json(200, QJsonObject{{QStringLiteral("screen"), r.id()},
                                {QStringLiteral("at"), localText(at)},
                                {QStringLiteral("programs"), ids}});
}



// The longest an alert may last.
constexpr qint64 kMaxAlertSeconds = 31LL * 86400;

class LogReporter : public TextReporter {
public:
    void result(const QString& text) override { logInfo(QStringLiteral("schedules: %1").arg(text)); }
    void message(const QString& text) override { logInfo(QStringLiteral("schedules: %1").arg(text)); }
};

// The cards as the service reaches them: the screens' sessions, and the
// ledger of what each card acknowledged.
class ServiceCards : public CardOperations {
public:
    explicit ServiceCards(Service& service) : m_service(service) {}

    CardDifference difference(qint64 screen, const QList<qint64>& programs) override {
        Store& store = m_service.store();
        LogReporter reporter;
        QList<CompiledProgram> compiled;
        QList<NumberRange> occupied;
        for (const qint64 id : programs) {
            CompiledProgram p{id, {}};
            compileForSending(p.stream, store, id, SendMode::One, reporter);
            compiled.append(p);
            if (const auto row = items::byId(store, id)) {
                occupied.append({row->item, row->frame});
            }
        }
        const bool known = ledger::known(store, screen);
        const ChangePlan plan = planChanges(known, ledger::entries(store, screen), compiled, occupied);
        return {known, plan.send, plan.remove};
    }

    void send(qint64 screen, const QList<qint64>& programs, Done done) override {
        SignSession* session = sessionOf(screen);
        if (!session) {
            return done(false);
        }
        Store& store = m_service.store();
        auto compile = [&store](QByteArray& stream, qint64 id, SendMode mode) {
            LogReporter reporter;
            return compileForSending(stream, store, id, mode, reporter);
        };
        session->sendPrograms(
            programs, SendMode::One, compile,
            [this, screen, done](const SendResult& result) {
                record(screen, result);
                done(result.ok);
            },
            SignSession::Admission::Queue);
    }

    void remove(qint64 screen, const QList<int>& numbers, Done done) override {
        // Consecutive numbers go in one 'D' command each run.
        QList<std::pair<int, int>> runs;
        for (const int n : numbers) {
            if (!runs.isEmpty() && runs.last().second == n - 1) {
                runs.last().second = n;
            } else {
                runs.append({n, n});
            }
        }
        deleteRuns(screen, runs, std::move(done));
    }

    void clear(qint64 screen, Done done) override {
        command(screen, deleteAllProgramsCommand(), [this, screen, done](bool ok) {
            if (ok) {
                ledger::cleared(m_service.store(), screen);
            }
            done(ok);
        });
    }

    void showAlert(qint64 screen, const AlertRow& alert, Done done) override {
        SignSession* session = sessionOf(screen);
        QByteArray stream;
        if (!session || !compileAlert(screen, alert.text, &stream)) {
            return done(false);
        }
        session->sendStream(
            stream, SendMode::One, -1,
            [this, screen, done](const SendResult& result) {
                record(screen, result);
                done(result.ok);
            },
            SignSession::Admission::Queue);
    }

private:
    SignSession* sessionOf(qint64 screen) {
        int status = 0;
        QString error;
        SignSession* session = m_service.signs().sessionFor(screen, &status, &error);
        if (!session) {
            logInfo(QStringLiteral("schedules: screen %1: %2").arg(screen).arg(error));
        }
        return session;
    }

    // What the card acknowledged, and nothing else, as the service's own
    // sends record it.
    void record(qint64 screen, const SendResult& result) {
        if (result.admission != SendResult::Admission::Started) {
            return;
        }
        try {
            const QString when = ledgerTime(m_service.clock().now());
            for (const AcknowledgedBlock& b : result.acknowledgedBlocks) {
                ledger::acknowledged(m_service.store(), screen, LedgerEntry{b.programNumber, b.hashHex(), when});
            }
            if (!result.ok && result.failure.programNumber >= 0) {
                ledger::forget(m_service.store(), screen, result.failure.programNumber);
            }
        } catch (const StoreError& e) {
            logError(QStringLiteral("schedules: ledger of screen %1: %2").arg(screen).arg(e.detail()));
        }
    }

    void command(qint64 screen, const CardCommand& c, Done done) {
        m_service.signs().command(screen, c, [done](const CommandResult* result, int, const QString&) {
            done(result && result->answered());
        });
    }

    void deleteRuns(qint64 screen, QList<std::pair<int, int>> runs, Done done) {
        if (runs.isEmpty()) {
            return done(true);
        }
        const auto [first, last] = runs.takeFirst();
        command(screen, deleteProgramsCommand(uint8_t(first), uint8_t(last)),
                [this, screen, runs, done, first, last](bool ok) {
                    if (!ok) {
                        return done(false);
                    }
                    for (int n = first; n <= last; ++n) {
                        ledger::forget(m_service.store(), screen, n);
                    }
                    deleteRuns(screen, runs, done);
                });
    }

    // The alert as a text program of the editor's defaults under number 0,
    // compiled in a transaction that is rolled back: it never becomes a
    // program of the store.
    bool compileAlert(qint64 screen, const QString& text, QByteArray* stream) {
        Store& store = m_service.store();
        try {
            Store::Transaction tx(store);
            ItemRow row;
            row.card = screen;
            row.name = QStringLiteral("alert");
            insertProgram(store, ProgramKind::Text, row);
            const qint64 id = items::lastId(store);
            TextProgramFields fields = newTextProgramFields(store);
            auto doc = Document::textProgram(text, fields.colorIndex, fields.fontCode - '0');
            updateTextProgramRow(store, id, screen, 0, fields, *doc);
            LogReporter reporter;
            const std::optional<ProgramToCompile> program = readProgramToCompile(store, id);
            return program && compileTextItem(*stream, program->row, program->fields, reporter) > 0;
        } catch (const StoreError& e) {
            logError(QStringLiteral("schedules: alert for screen %1: %2").arg(screen).arg(e.detail()));
            return false;
        }
    }

    Service& m_service;
};


// "YYYY-MM-DD HH:MM" (local) or an ISO 8601 time with its offset.
std::optional<qint64> parseAlertTime(const QString& text) {
    if (const auto local = parseLocalTime(text)) {
        return local;
    }
    const QDateTime iso = QDateTime::fromString(text, Qt::ISODate);
    if (iso.isValid() && iso.timeSpec() != Qt::LocalTime) {
        return iso.toSecsSinceEpoch();
    }
    return std::nullopt;
}

QJsonObject alertJson(const AlertRow& a) {
    QJsonArray screens;
    for (const qint64 s : a.screens) {
        screens.append(s);
    }
    return {{QStringLiteral("id"), a.id},
            {QStringLiteral("screens"), screens},
            {QStringLiteral("text"), a.text},
            {QStringLiteral("starts"), QDateTime::fromSecsSinceEpoch(a.starts, Qt::UTC).toString(Qt::ISODate)},
            {QStringLiteral("ends"), QDateTime::fromSecsSinceEpoch(a.ends, Qt::UTC).toString(Qt::ISODate)}};
}

// What the service keeps: the keeper, its cards, and when it wakes next.
//
// A precise timer is armed to the next boundary (over every screen's
// schedules and the alerts' ends) and re-armed after each step: when an
// alert comes or goes, when the store was changed by another program (a
// schedule or a program edited in the window or by the command line), and
// when the clock jumps. Waits are cut to a minute, and each second the wall
// clock is compared with the monotonic one, so a changed system time is
// seen within a second. Instants are seconds since 1970 UTC, so a change to
// or from daylight saving time moves no timer; the plan reads wall times
// through the local clock.
struct Schedules {
    explicit Schedules(Service& s)
        : service(s),
          cards(s),
          keeper([&s] { return s.clock().now().toSecsSinceEpoch(); },
                 [&s](qint64 screen) { return schedules::planOf(s.store(), screen); }, cards) {
        wake.setSingleShot(true);
        wake.setTimerType(Qt::PreciseTimer);
        QObject::connect(&wake, &QTimer::timeout, [this] { wakeUp(); });
        // A manual clock that was set or advanced: what is due runs now.
        QObject::connect(&s.clock(), &Clock::jumped, &wake, [this] { wakeUp(); }, Qt::QueuedConnection);
        watch.setInterval(1000);
        QObject::connect(&watch, &QTimer::timeout, [this] { look(); });
    }

    // Runs what is due and arms the timer to the next boundary.
    void step() {
        try {
            keeper.setScreens(service.allScreens());
            next = keeper.step();
        } catch (const StoreError& e) {
            logError(QStringLiteral("schedules: %1").arg(e.detail()));
            next = nowSeconds() + 10;
        }
        arm();
    }

    qint64 nowSeconds() const { return service.clock().now().toSecsSinceEpoch(); }

    void arm() {
        const qint64 ms = next * 1000 - service.clock().now().toMSecsSinceEpoch();
        wake.start(int(std::clamp<qint64>(ms, 0, 60'000)));
    }

    // A card's change failed after the step that started it: it is tried
    // again 10 s from now, whatever the next boundary.
    void retrySoon() {
        const qint64 retry = nowSeconds() + 10;
        if (retry < next) {
            next = retry;
            arm();
        }
    }

    void wakeUp() {
        if (nowSeconds() >= next) {
            step();
        } else {
            arm();
        }
    }

    // Once a second: the store changed by another program runs a step (a
    // new schedule counts from now) and compares every card with its plan
    // (a program edited while it plays goes again); a jump of the system
    // clock runs a step.
    void look() {
        bool changed = false;
        try {
            const qint64 version = service.store().dataVersion();
            changed = version != storeVersion || editedHere;
            storeVersion = version;
            editedHere = false;
        } catch (const StoreError& e) {
            logError(QStringLiteral("schedules: %1").arg(e.detail()));
        }
        const qint64 wallMs = QDateTime::currentMSecsSinceEpoch();
        const qint64 drift = (wallMs - wallAtTick) - sinceTick.restart();
        wallAtTick = wallMs;
        const bool jumped = std::abs(drift) > 1500;
        if (jumped) {
            logInfo(QStringLiteral("schedules: the clock moved by %1 s").arg(drift / 1000));
        }
        if (changed || jumped) {
            step();
        }
        // Comparing every card with its plan compiles every program that
        // plays: after a change of the store, at most once in 5 s.
        compareDue = compareDue || changed;
        if (compareDue && (!sinceCompare.isValid() || sinceCompare.elapsed() >= 5000)) {
            compareDue = false;
            sinceCompare.start();
            for (const qint64 screen : keeper.screens()) {
                keeper.bringToPlan(screen);
            }
        }
    }

    void start() {
        storeVersion = service.store().dataVersion();
        wallAtTick = QDateTime::currentMSecsSinceEpoch();
        sinceTick.start();
        watch.start();
        step();
    }

    // A new alert from its JSON: the stored row, or an HTTP status and reason.
    std::optional<AlertRow> start(const QByteArray& body, int* status, QString* error) {
        const QList<FieldRule> rules{
            {QStringLiteral("screens"), JsonType::IntegerList, false, 0, std::numeric_limits<qint64>::max(), 4096},
            {QStringLiteral("group"), JsonType::String, false},
            {QStringLiteral("all"), JsonType::Boolean, false},
            {QStringLiteral("text"), JsonType::String, true, 0, 0, 4000},
            {QStringLiteral("seconds"), JsonType::Integer, false, 1, kMaxAlertSeconds},
            {QStringLiteral("until"), JsonType::String, false, 0, 0, 64},
        };
        *status = 400;
        const auto json = parseJsonBody(body, rules, error);
        if (!json) {
            return std::nullopt;
        }
        const int targets = int(json->has(QStringLiteral("screens"))) + int(json->has(QStringLiteral("group"))) +
                            int(json->boolean(QStringLiteral("all")));
        if (targets != 1) {
            *error = QStringLiteral("name the screens with exactly one of \"screens\", \"group\" or \"all\": true");
            return std::nullopt;
        }
        if (json->has(QStringLiteral("seconds")) == json->has(QStringLiteral("until"))) {
            *error = QStringLiteral("give exactly one of \"seconds\" and \"until\"");
            return std::nullopt;
        }
        if (json->string(QStringLiteral("text")).trimmed().isEmpty()) {
            *error = QStringLiteral("\"text\" is empty");
            return std::nullopt;
        }
        AlertRow row;
        row.text = json->string(QStringLiteral("text"));
        row.starts = service.clock().now().toSecsSinceEpoch();
        if (json->has(QStringLiteral("seconds"))) {
            row.ends = row.starts + json->integer(QStringLiteral("seconds"));
        } else {
            const auto until = parseAlertTime(json->string(QStringLiteral("until")));
            if (!until) {
                *error = QStringLiteral("\"until\" takes a local time \"YYYY-MM-DD HH:MM\" or an ISO 8601 time with its offset");
                return std::nullopt;
            }
            if (*until <= row.starts || *until - row.starts > kMaxAlertSeconds) {
                *error = QStringLiteral("\"until\" must lie after now and within 31 days");
                return std::nullopt;
            }
            row.ends = *until;
        }
        if (json->has(QStringLiteral("screens"))) {
            for (const qint64 id : json->integers(QStringLiteral("screens"))) {
                if (!screens::byId(service.store(), id)) {
                    *status = 404;
                    *error = messages::noSuchScreen(id);
                    return std::nullopt;
                }
                if (!row.screens.contains(id)) {
                    row.screens.append(id);
                }
            }
        } else if (json->has(QStringLiteral("group"))) {
            row.screens = service.screensInGroup(json->string(QStringLiteral("group")));
        } else {
            row.screens = service.allScreens();
        }
        if (row.screens.isEmpty()) {
            *status = 404;
            *error = QStringLiteral("the alert reaches no screen");
            return std::nullopt;
        }
        row.id = alerts::insert(service.store(), row);
        keeper.setScreens(service.allScreens());
        keeper.startAlert(row);
        step();
        *status = 201;
        return row;
    }

    Service& service;
    ServiceCards cards;
    PlanKeeper keeper;
    QTimer wake;
    QTimer watch;
    bool editedHere = false;  // a program changed through the service's own API
    qint64 next = 0;
    qint64 storeVersion = 0;
    qint64 wallAtTick = 0;
    QElapsedTimer sinceTick;
    bool compareDue = false;
    QElapsedTimer sinceCompare;
};

}  // namespace

void installSchedulePart(Service& service) {
    auto* state = new Schedules(service);
    QObject::connect(&service, &QObject::destroyed, [state] { delete state; });
    HttpServer& http = service.http();
    Store& store = service.store();

    state->keeper.alertEnded = [&store](qint64 id) {
        try {
            alerts::markEnded(store, id);
            logInfo(QStringLiteral("alert %1 ended").arg(id));
        } catch (const StoreError& e) {
            logError(QStringLiteral("alert %1: %2").arg(id).arg(e.detail()));
        }
    };
    state->keeper.changed = [state](qint64 screen, bool ok) {
        if (!ok) {
            logInfo(QStringLiteral("schedules: screen %1 is not at its plan yet").arg(screen));
            state->retrySoon();
        }
    };
    // Alerts stored before a restart: ended ones end, the others go on; then
    // every card is brought to what it must show now.
    try {
        state->keeper.resumeAlerts(alerts::open(store));
    } catch (const StoreError& e) {
        logError(QStringLiteral("alerts: %1").arg(e.detail()));
    }
    QObject::connect(&service, &Service::storeEdited, &state->watch, [state] { state->editedHere = true; });
    state->start();
    // A link back: looked at every minute.
    service.jobs().every(QStringLiteral("plan check"), 60, [state] {
        for (const qint64 screen : state->keeper.screens()) {
            state->keeper.bringToPlan(screen);
        }
    });

    http.route(HttpMethod::Get, QStringLiteral("/screens/{id}/plan"),
               [&service](const HttpRequest& r, const HttpReply& reply) {
                   withStore(reply, [&] { answerPlan(service, r, reply); });
               });

    http.route(HttpMethod::Post, QStringLiteral("/alerts"), [state](const HttpRequest& r, const HttpReply& reply) {
        withStore(reply, [&] {
            int status = 0;
            QString error;
            const auto alert = state->start(r.body, &status, &error);
            if (!alert) {
                reply.error(status, error);
                return;
            }
            reply.json(201, alertJson(*alert));
        });
    });

    http.route(HttpMethod::Get, QStringLiteral("/alerts"), [state](const HttpRequest&, const HttpReply& reply) {
        QJsonArray list;
        for (const AlertRow& a : state->keeper.runningAlerts()) {
            list.append(alertJson(a));
        }
        reply.json(200, list);
    });

    http.route(HttpMethod::Delete, QStringLiteral("/alerts/{id}"), [state](const HttpRequest& r, const HttpReply& reply) {
        withStore(reply, [&] {
            if (!state->keeper.endAlert(r.id())) {
                reply.error(404, QStringLiteral("no running alert %1").arg(r.id()));
                return;
            }
            state->step();
            reply.send(204, "application/json", QByteArray());
        });
    });

    service.onTopic(service.siteTopic(QStringLiteral("alert")), [state](const QString&, const QByteArray& payload) {
        int status = 0;
        QString error;
        try {
            if (const auto alert = state->start(payload, &status, &error)) {
                logInfo(QStringLiteral("alert %1 from MQTT on %2 screens").arg(alert->id).arg(alert->screens.size()));
            } else {
                logInfo(QStringLiteral("alert from MQTT refused: %1").arg(error));
            }
        } catch (const StoreError& e) {
            logError(QStringLiteral("alert from MQTT: %1").arg(e.detail()));
        }
    });
}

}  // namespace lumivex::service
