// Sending programs and the screens' link state over HTTP:
// POST /screens/{id}/send, GET /jobs/{job}, and the link state in
// GET /health, GET /screens and GET /screens/{id}.

#include "content/Compilers.h"
#include "fleet/Ledger.h"
#include "link/CardCommands.h"
#include "service/Json.h"
#include "service/Parts.h"
#include "service/Service.h"
#include "service/Signs.h"
#include "store/Messages.h"
#include "store/Tables.h"

#include <QJsonArray>

#include <algorithm>
#include <limits>

namespace lumivex::service {

namespace {

// Compiler messages while the changes are planned go to the log; the send
// itself reports them again in its job.
class LogReporter : public CompileReporter {
public:
    // Both kinds of compiler output become warnings with the same "compile:" prefix.
    void result(const QString& text) override { logWarning(QStringLiteral("compile: %1").arg(text)); }
    void message(const QString& text) override { logWarning(QStringLiteral("compile: %1").arg(text)); }
};

// Consecutive numbers as runs, for the fewest deletions.
QList<QPair<int, int>> runsOf(QList<int> numbers) {
    // `numbers` is taken by value, so sorting does not touch the caller's list. For example, [5,
    // 3, 4, 9] gives (3, 5) and (9, 9). A duplicate starts a new run: [2, 2, 3] gives (2, 2) and
    // (2, 3).
    std::sort(numbers.begin(), numbers.end());
    QList<QPair<int, int>> runs;
    for (int n : numbers) {
        if (!runs.isEmpty() && runs.last().second + 1 == n) {
            runs.last().second = n;
        } else {
            runs.append({n, n});
        }
    }
    return runs;
}

// Deletes from the card the numbers it holds that no program of the store
// occupies any more; the ledger forgets each run the card confirms.
void deleteLeftovers(Service& service, qint64 screen, const QList<int>& numbers) {
    for (const auto& [first, last] : runsOf(numbers)) {
        // One delete command goes out for each run, and each answer arrives later in its own
        // callback. `first` and `last` are copied by init-captures because the structured bindings
        // end with the loop.
        service.signs().command(screen, deleteProgramsCommand(uint8_t(first), uint8_t(last)),
                                [&service, screen, first = first, last = last](const CommandResult* r, int, const QString& error) {
                                    // With no result the link's error is logged; with a result
                                    // that was not answered, "no answer" is logged. Either way the
                                    // ledger keeps those numbers.
                                    if (!r || !r->answered()) {
                                        logWarning(QStringLiteral("numbers %1 to %2 of screen %3 were not deleted: %4")
                                                       .arg(first)
                                                       .arg(last)
                                                       .arg(screen)
                                                       .arg(r ? QStringLiteral("no answer") : error));
                                        return;
                                    }
                                    // This runs outside any request's `withStore`, so a store
                                    // failure while forgetting can only be logged. Numbers before
                                    // the failing one are already forgotten.
                                    try {
                                        for (int n = first; n <= last; ++n) {
                                            ledger::forget(service.store(), screen, n);
                                        }
                                    } catch (const StoreError& e) {
                                        logError(e.detail());
                                    }
                                });
    }
}

}  // namespace

void installSendPart(Service& service) {
    Signs& signs = service.signs();
    Store& store = service.store();
    HttpServer& http = service.http();

    // Only the "links" value of `linksHealth()` is copied into the health answer.
    service.onHealth([&signs](QJsonObject& health) {
        health.insert(QStringLiteral("links"), signs.linksHealth().value(QStringLiteral("links")));
    });
    // Adds each screen's link state as "state" to GET /screens and GET /screens/{id}.
    service.onScreenInfo([&signs](qint64 screen, QJsonObject& o) { o.insert(QStringLiteral("state"), signs.screenState(screen)); });

    http.route(HttpMethod::Post, QStringLiteral("/screens/{id}/send"), [&service, &signs, &store](const HttpRequest& r,
                                                                                                const HttpReply& reply) {
        // "programs" must be a list of 0 to 1000 integers, each from 0 to half of the qint64
        // maximum.
        FieldRule programs{QStringLiteral("programs"), JsonType::IntegerList};
        programs.min = 0;
        programs.max = std::numeric_limits<qint64>::max() / 2;
        programs.maxLength = 1000;
        QString error;
        const auto json = parseJsonBody(r.body,
                                        {programs, FieldRule{QStringLiteral("all"), JsonType::Boolean},
                                         FieldRule{QStringLiteral("changed"), JsonType::Boolean}},
                                        &error);
        if (!json) {
            reply.error(400, error);
            return;
        }
        const bool all = json->boolean(QStringLiteral("all"));
        const bool changed = json->boolean(QStringLiteral("changed"));
        const bool listed = json->has(QStringLiteral("programs"));
        // Exactly one mode must be chosen. For example, {"all": true, "changed": true} and {} both
        // give 400. A "programs" field counts as given even when empty; that case gets its own 400
        // below.
        if (int(all) + int(changed) + int(listed) != 1) {
            reply.error(400, QStringLiteral("give one of \"programs\": [ids], \"all\": true or \"changed\": true"));
            return;
        }
        withStore(reply, [&] {
            const qint64 screen = r.id();
            // The screen is checked before any listed program, so an unknown screen always gives
            // `noSuchScreen`.
            if (!screens::byId(store, screen)) {
                reply.error(404, messages::noSuchScreen(screen));
                return;
            }
            QList<qint64> ids;
            SendMode mode = SendMode::One;
            if (listed) {
                ids = json->integers(QStringLiteral("programs"));
                if (ids.isEmpty()) {
                    reply.error(400, QStringLiteral("\"programs\" names no program"));
                    return;
                }
                // Each listed id must exist and belong to this screen, checked with `row->card`.
                // The first one that fails ends the request with 404 before anything is sent.
                // Duplicates are kept.
                for (qint64 id : ids) {
                    const auto row = items::byId(store, id);
                    if (!row || row->card != screen) {
                        reply.error(404, QStringLiteral("no program %1 on screen %2").arg(id).arg(screen));
                        return;
                    }
                }
            } else if (all) {
                mode = SendMode::All;
                QList<ItemRow> rows = items::forScreen(store, screen);
                // Send-all goes in ascending item number.
                std::sort(rows.begin(), rows.end(), [](const ItemRow& a, const ItemRow& b) { return a.item < b.item; });
                for (const ItemRow& row : rows) {
                    ids.append(row.id);
                }
            } else {
                LogReporter reporter;
                // Each program the plan considers is compiled as for a send-all; compiler messages
                // only reach the log through `reporter`.
                const ChangePlan plan = planChanges(store, screen, [&](QByteArray& stream, qint64 id) {
                    return compileForSending(stream, store, id, SendMode::All, reporter);
                });
                // When the ledger is unknown, the plan's send list goes out as a send-all, and no
                // leftovers are deleted.
                if (!plan.ledgerKnown) {
                    // Nothing is known of the card: everything, as a send-all.
                    mode = SendMode::All;
                } else if (!plan.remove.isEmpty()) {
                    // Deletions are started without waiting. The reply below does not depend on
                    // their outcome, and "removed" counts the numbers asked for, not the ones the
                    // card confirmed.
                    deleteLeftovers(service, screen, plan.remove);
                }
                // Nothing changed: 200 with a null job. No send is started.
                if (plan.send.isEmpty()) {
                    reply.json(200, QJsonObject{{QStringLiteral("job"), QJsonValue()},
                                                {QStringLiteral("changed"), 0},
                                                {QStringLiteral("removed"), int(plan.remove.size())}});
                    return;
                }
                ids = plan.send;
            }
            int status = 0;
            // An empty job id means the send was refused, with `status` and `error` filled in.
            // Otherwise 202 hands back the id to poll at /jobs/{job}.
            const QString job = signs.send(screen, ids, mode, QStringLiteral("http"), &status, &error);
            if (job.isEmpty()) {
                reply.error(status, error);
                return;
            }
            reply.json(202, QJsonObject{{QStringLiteral("job"), job}});
        });
    });

    http.route(HttpMethod::Get, QStringLiteral("/jobs/{job}"), [&signs](const HttpRequest& r, const HttpReply& reply) {
        // The job is looked up by the `{job}` string of the path, outside any store access.
        const SendJob* job = signs.job(r.params.value(QStringLiteral("job")));
        if (!job) {
            reply.error(404, QStringLiteral("no such job"));
            return;
        }
        reply.json(200, job->toJson());
    });
}

}  // namespace lumivex::service
