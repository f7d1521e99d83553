// Schedules in the service: the plan of a screen over HTTP, as
// `lumivex-cli plan` gives it (docs/schedules.md).

#include "schedule/LocalClock.h"
#include "schedule/Plan.h"
#include "schedule/ScheduleTables.h"
#include "service/Parts.h"
#include "service/Service.h"
#include "store/Messages.h"
#include "store/Tables.h"

#include <QJsonArray>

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

}  // namespace

void installSchedulePart(Service& service) {
    service.http().route(HttpMethod::Get, QStringLiteral("/screens/{id}/plan"),
                         [&service](const HttpRequest& r, const HttpReply& reply) {
                             withStore(reply, [&] { answerPlan(service, r, reply); });
                         });
}

}  // namespace lumivex::service
