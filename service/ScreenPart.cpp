// Screens and their programs over HTTP.

#include "service/Parts.h"
#include "service/Service.h"
#include "service/TextPrograms.h"
#include "words/Messages.h"
#include "store/Tables.h"

#include <QFile>
#include <QJsonArray>

namespace lumivex::service {

// /health goes through `publicRoute` while every other route in these parts uses `route`. Its
// answer starts with "status" and "site", then each `onHealth` contributor adds its fields; for
// example, the send part adds "links".
void installHealthPart(Service& service) {
    service.http().publicRoute(HttpMethod::Get, QStringLiteral("/health"), [&service](const HttpRequest&, const HttpReply& reply) {
        QJsonObject o{{QStringLiteral("status"), QStringLiteral("ok")}, {QStringLiteral("site"), service.site()}};
        // Contributors write into the same object in registration order, so one inserting "status"
        // or "site" would replace the value set above.
        service.addHealth(o);
        reply.json(200, o);
    });
    service.http().route(HttpMethod::Get, QStringLiteral("/openapi.json"), [](const HttpRequest&, const HttpReply& reply) {
        // The description is read from the Qt resource system. A failed open answers 500 instead
        // of an empty 200.
        QFile f(QStringLiteral(":/lumivex/service/openapi.json"));
        if (!f.open(QIODevice::ReadOnly)) {
            reply.error(500, QStringLiteral("the API description is missing"));
            return;
        }
        // The bytes are sent as read, without parsing, so the client gets the resource's exact
        // content.
        reply.send(200, "application/json", f.readAll());
    });
}

// The lambdas keep references to `service` and `store` after this function returns. `start()`
// opens the store before it installs the parts, so the `Store` reference is already bound to the
// open store.
void installScreenPart(Service& service) {
    HttpServer& http = service.http();
    Store& store = service.store();

    http.route(HttpMethod::Get, QStringLiteral("/screens"), [&service, &store](const HttpRequest&, const HttpReply& reply) {
        // `withStore` turns a `StoreError` thrown inside into a 503 (store in use) or a 500.
        withStore(reply, [&] {
            QJsonArray list;
            // A store without screens answers 200 with `[]`.
            for (const CardRow& row : screens::all(store)) {
                QJsonObject o = screenJson(row);
                // Contributors add their per-screen fields, such as the send part's "state", to
                // each entry.
                service.addScreenInfo(row.id, o);
                list.append(o);
            }
            reply.json(200, list);
        });
    });

    http.route(HttpMethod::Get, QStringLiteral("/screens/{id}"), [&service, &store](const HttpRequest& r, const HttpReply& reply) {
        withStore(reply, [&] {
            // `r.id()` is the `{id}` of the path. An unknown screen gives 404.
            const auto row = screens::byId(store, r.id());
            if (!row) {
                reply.error(404, messages::noSuchScreen(r.id()));
                return;
            }
            QJsonObject o = screenJson(*row);
            // Only the single-screen answer lists the screen's groups; GET /screens leaves them
            // out.
            o.insert(QStringLiteral("groups"), QJsonArray::fromStringList(groups::ofScreen(store, row->id)));
            service.addScreenInfo(row->id, o);
            reply.json(200, o);
        });
    });

    http.route(HttpMethod::Get, QStringLiteral("/screens/{id}/programs"), [&store](const HttpRequest& r, const HttpReply& reply) {
        withStore(reply, [&] {
            // The screen is checked first, so an unknown screen gives 404, while a known screen
            // without programs gives 200 with `[]`.
            if (!screens::byId(store, r.id())) {
                reply.error(404, messages::noSuchScreen(r.id()));
                return;
            }
            QJsonArray list;
            // Programs keep the order `items::forScreen` returns; they are not sorted by item,
            // unlike in send-all.
            for (const ItemRow& row : items::forScreen(store, r.id())) {
                QJsonObject o = programJson(row);
                list.append(o);
            }
            reply.json(200, list);
        });
    });

    http.route(HttpMethod::Post, QStringLiteral("/screens/{id}/programs"), [&store](const HttpRequest& r, const HttpReply& reply) {
        QString error;
        // The body is checked against the create rules (`true`; the PUT route passes `false`)
        // before the store is touched, so malformed JSON never reaches `withStore`.
        const auto json = parseJsonBody(r.body, textProgramRules(true), &error);
        if (!json) {
            reply.error(400, error);
            return;
        }
        withStore(reply, [&] {
            // On failure the write carries its own HTTP status and message, which are passed on
            // unchanged. On success it carries the new id and the number on the screen it was
            // given.
            const ProgramWrite w = createTextProgram(store, r.id(), *json);
            if (!w.ok()) {
                reply.error(w.status, w.error);
                return;
            }
            logInfo(QStringLiteral("program %1 made on screen %2 at number %3").arg(w.id).arg(r.id()).arg(w.item));
            reply.json(201, QJsonObject{{QStringLiteral("id"), w.id}, {QStringLiteral("item"), w.item}});
        });
    });

    http.route(HttpMethod::Get, QStringLiteral("/programs/{id}"), [&store](const HttpRequest& r, const HttpReply& reply) {
        withStore(reply, [&] {
            const auto row = items::byId(store, r.id());
            if (!row) {
                reply.error(404, messages::noSuchProgram(r.id()));
                return;
            }
            reply.json(200, programJson(*row));
        });
    });

    http.route(HttpMethod::Put, QStringLiteral("/programs/{id}"), [&store, &service](const HttpRequest& r, const HttpReply& reply) {
        QString error;
        const auto json = parseJsonBody(r.body, textProgramRules(false), &error);
        if (!json) {
            reply.error(400, error);
            return;
        }
        withStore(reply, [&] {
            // The rules with `false` apply here. As for create, the write's own status and message
            // become the answer on failure.
            const ProgramWrite w = updateTextProgram(store, r.id(), *json);
            if (!w.ok()) {
                reply.error(w.status, w.error);
                return;
            }
            logInfo(QStringLiteral("program %1 changed").arg(w.id));
            // Emitted only after the write succeeds, so listeners learn of the service's own edit.
            service.noteStoreEdited();
            reply.json(200, QJsonObject{{QStringLiteral("id"), w.id}, {QStringLiteral("item"), w.item}});
        });
    });

    http.route(HttpMethod::Delete, QStringLiteral("/programs/{id}"), [&store, &service](const HttpRequest& r, const HttpReply& reply) {
        withStore(reply, [&] {
            // Existence is checked before removal so an unknown id gives 404. A removed program
            // answers 204 with an empty body.
            if (!items::byId(store, r.id())) {
                reply.error(404, messages::noSuchProgram(r.id()));
                return;
            }
            items::remove(store, r.id());
            logInfo(QStringLiteral("program %1 removed from the store").arg(r.id()));
            service.noteStoreEdited();
            reply.send(204, "application/json", QByteArray());
        });
    });
}

}  // namespace lumivex::service
