// Values and the health of signs:
//   PUT /vars/{name}, GET /vars, MQTT lumivex/SITE/vars/NAME: the values that
//   text programs show through their fields; the programs that show a
//   changed value (or the date and time, each minute) are recompiled and
//   only those whose block differs from the card's ledger are sent;
//   GET /screens/{id}/status and the retained lumivex/SITE/screens/ID/status:
//   what polling every sign (--poll SECONDS) finds.

#include "live/FieldRefresher.h"
#include "live/HealthPoller.h"
#include "service/Json.h"
#include "service/Log.h"
#include "service/Parts.h"
#include "service/Service.h"
#include "service/Signs.h"
#include "store/Tables.h"
#include "store/Vars.h"
#include "words/LiveTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

namespace lumivex::service {
namespace {

// The service's clock as fields and polling see it.
class ServiceClock : public lumivex::Clock {
public:
    // Adapts the service's clock to the clock interface that the refresher and the poller take, so
    // both follow service time.
    explicit ServiceClock(service::Clock& clock) : m_clock(clock) {}
    QDateTime now() const override { return m_clock.now(); }

private:
    service::Clock& m_clock;
};

// An absent time becomes JSON null; a present one is milliseconds since the epoch written as UTC
// ISO text with milliseconds.
QJsonValue utcOrNull(std::optional<qint64> ms) {
    return ms ? QJsonValue(QDateTime::fromMSecsSinceEpoch(*ms).toUTC().toString(Qt::ISODateWithMs))
              : QJsonValue(QJsonValue::Null);
}

// The live flag is judged against the time the caller passes, so a list can use one instant for
// every row.
QJsonObject varJson(const VarRow& v, qint64 nowMs) {
    return QJsonObject{{QStringLiteral("name"), v.name},
                       {QStringLiteral("value"), v.value},
                       {QStringLiteral("expires"), utcOrNull(v.expiresMs)},
                       {QStringLiteral("live"), v.liveAt(nowMs)}};
}

class LivePart : public QObject {
public:
    // The part is a child of the service, which owns it. Members are built in declaration order,
    // and m_clock is declared before the refresher and poller that are given it, so it exists when
    // they are built.
    explicit LivePart(Service& service)
        : QObject(&service),
          m_service(service),
          m_clock(service.clock()),
          m_refresher(service.store(), m_clock, [this](const QList<FieldUpdate>& u) { send(u); }, this),
          m_poller(service.store(), m_clock, this) {
        installVars();
        installHealth();
        // A jump of the service clock makes the refresher check at once.
        connect(&service.clock(), &service::Clock::jumped, this, [this] { m_refresher.check(); });
        service.onStop([this] {
            m_refresher.stop();
            m_poller.stop();
        });
    }

    void start() {
        m_refresher.start();
        // Polling runs only with a positive poll interval; the targets are rebuilt from the store
        // at the start of each round, so screens added later are polled too.
        if (m_service.options().pollSeconds > 0) {
            connect(&m_poller, &HealthPoller::roundStarting, this, [this] { updateTargets(); });
            m_poller.start(m_service.options().pollSeconds);
        }
    }

private:
    // ---------------------------------------------------------------- values

    // Sets a value; the refresher looks at once. Empty on success, else the
    // reason (a 400).
    QString setValue(const QString& name, const QString& value, std::optional<qint64> ttl, bool* changed) {
        // The name, value and ttl are checked before the store is touched; a problem is returned
        // as its text and changed is left as the caller set it.
        if (const VarProblem problem = varProblem(name, value, ttl); problem != VarProblem::None) {
            return varProblemText(problem);
        }
        *changed = vars::setValue(m_service.store(), name, value, ttl, m_clock.now().toMSecsSinceEpoch());
        // Only a write that changed the stored value makes the refresher look, so repeating the
        // same value triggers no check.
        if (*changed) {
            m_refresher.check();
        }
        return QString();
    }

    void installVars() {
        m_service.http().route(HttpMethod::Put, QStringLiteral("/vars/{name}"),
                               [this](const HttpRequest& r, const HttpReply& reply) {
                                   QString error;
                                   // value is required, a string of at most kMaxVarValueLength
                                   // characters; ttl is optional, a whole number from 1 to
                                   // kMaxVarTtlSeconds. A refused body answers 400 with the
                                   // checker's sentence.
                                   const std::optional<JsonFields> body = parseJsonBody(
                                       r.body,
                                       {{QStringLiteral("value"), JsonType::String, true, 0, 0, kMaxVarValueLength},
                                        {QStringLiteral("ttl"), JsonType::Integer, false, 1, kMaxVarTtlSeconds}},
                                       &error);
                                   if (!body) {
                                       reply.error(400, error);
                                       return;
                                   }
                                   const QString name = r.params.value(QStringLiteral("name"));
                                   // Without ttl in the body the value is set with no time to
                                   // live.
                                   const std::optional<qint64> ttl =
                                       body->has(QStringLiteral("ttl"))
                                           ? std::optional(body->integer(QStringLiteral("ttl")))
                                           : std::nullopt;
                                   withStore(reply, [&] {
                                       bool changed = false;
                                       const QString problem =
                                           setValue(name, body->string(QStringLiteral("value")), ttl, &changed);
                                       if (!problem.isEmpty()) {
                                           reply.error(400, problem);
                                           return;
                                       }
                                       // The row is read back after the write so the reply shows
                                       // the stored value, its expiry and whether it is live now,
                                       // plus the changed flag.
                                       QJsonObject o = varJson(*vars::byName(m_service.store(), name),
                                                               m_clock.now().toMSecsSinceEpoch());
                                       o.insert(QStringLiteral("changed"), changed);
                                       reply.json(200, o);
                                   });
                               });
        m_service.http().route(HttpMethod::Get, QStringLiteral("/vars"),
                               [this](const HttpRequest&, const HttpReply& reply) {
                                   withStore(reply, [&] {
                                       QJsonArray list;
                                       // One instant for the whole list, so every row's live flag
                                       // is judged at the same time.
                                       const qint64 now = m_clock.now().toMSecsSinceEpoch();
                                       for (const VarRow& v : vars::all(m_service.store())) {
                                           list.append(varJson(v, now));
                                       }
                                       reply.json(200, list);
                                   });
                               });
        // The payload is the value, or {"value": "...", "ttl": N}.
        m_service.onTopic(m_service.siteTopic(QStringLiteral("vars/+")),
                          [this](const QString& topic, const QByteArray& payload) {
                              // The name is the topic's last level: lumivex/SITE/vars/temp gives
                              // temp.
                              const QString name = topic.section(QLatin1Char('/'), -1);
                              QString value = QString::fromUtf8(payload);
                              std::optional<qint64> ttl;
                              // Only a payload that parses to a JSON object is read as fields, and
                              // it must pass the same rules as the HTTP body; any other bytes stay
                              // the value as UTF-8 text.
                              const QJsonDocument doc = QJsonDocument::fromJson(payload);
                              if (doc.isObject()) {
                                  QString error;
                                  const std::optional<JsonFields> body = checkJsonObject(
                                      doc.object(),
                                      {{QStringLiteral("value"), JsonType::String, true, 0, 0, kMaxVarValueLength},
                                       {QStringLiteral("ttl"), JsonType::Integer, false, 1, kMaxVarTtlSeconds}},
                                      &error);
                                  // With no one to answer, a refused payload is only logged and
                                  // the stored value stays as it was.
                                  if (!body) {
                                      logError(QStringLiteral("%1: %2").arg(topic, error));
                                      return;
                                  }
                                  value = body->string(QStringLiteral("value"));
                                  if (body->has(QStringLiteral("ttl"))) {
                                      ttl = body->integer(QStringLiteral("ttl"));
                                  }
                              }
                              // The store error is caught here because this handler has no reply
                              // to carry it; it is logged and the message dropped.
                              try {
                                  bool changed = false;
                                  const QString problem = setValue(name, value, ttl, &changed);
                                  if (!problem.isEmpty()) {
                                      logError(QStringLiteral("%1: %2").arg(topic, problem));
                                  }
                              } catch (const StoreError& e) {
                                  logError(QStringLiteral("store: %1").arg(e.detail()));
                              }
                          });
    }

    // The refresher's changed programs, one send per screen.
    void send(const QList<FieldUpdate>& updates) {
        // QMap keeps screens in ascending id order; for example updates (screen 2, program 5), (2,
        // 7), (1, 3) become a send of [3] to screen 1, then [5, 7] to screen 2.
        QMap<qint64, QList<qint64>> byScreen;
        for (const FieldUpdate& u : updates) {
            byScreen[u.screen].append(u.program);
        }
        for (auto it = byScreen.cbegin(); it != byScreen.cend(); ++it) {
            int status = 0;
            QString error;
            const QString job = m_service.signs().send(it.key(), it.value(), SendMode::One,
                                                       QStringLiteral("fields"), &status, &error);
            // An empty job id means the send was not started; the error is logged and nothing here
            // retries it.
            if (job.isEmpty()) {
                logError(QStringLiteral("fields of screen %1 not sent: %2").arg(it.key()).arg(error));
            }
        }
    }

    // ---------------------------------------------------------------- health

    // Every screen of the store on its session; a screen whose link cannot
    // be had has none and counts as not answering.
    void updateTargets() {
        // Each screen is paired with whatever session the lookup gives; that lookup's status and
        // error are dropped.
        QList<HealthPoller::Target> targets;
        try {
            for (const CardRow& c : screens::all(m_service.store())) {
                int status = 0;
                QString error;
                targets.append({c.id, m_service.signs().sessionFor(c.id, &status, &error)});
            }
        } catch (const StoreError& e) {
            logError(QStringLiteral("store: %1").arg(e.detail()));
            return;
        }
        m_poller.setTargets(targets);
    }

    QJsonObject healthOf(qint64 screen) const {
        ScreenHealth h;
        h.screen = screen;
        // A screen the poller has no health for yet reports a default ScreenHealth carrying only
        // its id.
        return m_poller.health(screen).value_or(h).toJson();
    }

    void publishHealth(const ScreenHealth& h) {
        // Published retained, so a client that subscribes later gets the last known status at
        // once.
        m_service.publish(QStringLiteral("screens/%1/status").arg(h.screen),
                          QJsonDocument(h.toJson()).toJson(QJsonDocument::Compact), true);
    }

    void installHealth() {
        m_service.http().route(HttpMethod::Get, QStringLiteral("/screens/{id}/status"),
                               [this](const HttpRequest& r, const HttpReply& reply) {
                                   withStore(reply, [&] {
                                       const qint64 screen = r.id();
                                       if (!screens::byId(m_service.store(), screen)) {
                                           reply.error(404, QStringLiteral("no screen %1").arg(screen));
                                           return;
                                       }
                                       reply.json(200, healthOf(screen));
                                   });
                               });
        // Adds this health under "health" to each screen info object the service builds.
        m_service.onScreenInfo(
            [this](qint64 screen, QJsonObject& o) { o.insert(QStringLiteral("health"), healthOf(screen)); });
        // Each change of health is logged, published and announced as a change of the screen's
        // state.
        connect(&m_poller, &HealthPoller::healthChanged, this, [this](const ScreenHealth& h) {
            logInfo(QStringLiteral("screen %1 %2").arg(h.screen).arg(healthStateName(h.state)));
            publishHealth(h);
            // The screen's state topic carries its health too.
            emit m_service.signs().screenStateChanged(h.screen);
        });
        // After every broker connect all known health is published again, so the retained statuses
        // are back even if the broker lost them.
        m_service.onBrokerConnected([this] {
            for (const ScreenHealth& h : m_poller.health()) {
                publishHealth(h);
            }
        });
        // A send the sign acknowledged at least once is noted to the poller as a transfer at the
        // current service time.
        m_service.signs().onSendEnded([this](qint64 screen, const SendResult& result) {
            if (result.acknowledged > 0) {
                m_poller.noteTransfer(screen, m_clock.now());
            }
        });
    }

    Service& m_service;
    ServiceClock m_clock;
    FieldRefresher m_refresher;
    HealthPoller m_poller;
};

}  // namespace

void installLivePart(Service& service) {
    // No delete is needed: the constructor makes the part a child of the service.
    auto* part = new LivePart(service);
    part->start();
}

}  // namespace lumivex::service
