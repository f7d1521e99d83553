// MQTT: text and commands for screens, their retained state, the site's
// status, and Home Assistant discovery.
//
//   lumivex/SITE/screens/ID/text/set     the text (or the JSON of POST
//                                        /screens/{id}/programs) of the
//                                        screen's program "mqtt", sent at once
//   lumivex/SITE/screens/ID/command/NAME a console command (CommandPart.cpp)
//   lumivex/SITE/screens/ID/state        retained: link, last transfer, result
//   lumivex/SITE/status                  retained: online / offline (the will)
//   lumivex/all/...,
//   lumivex/group/GROUP/...              the same to every screen, or to the
//                                        screens of a group, on every site

#include "service/Parts.h"
#include "service/Service.h"
#include "service/Signs.h"
#include "service/TextPrograms.h"
#include "store/Tables.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

namespace lumivex::service {
namespace {

constexpr auto kMqttProgramName = "mqtt";

// Screen ids as a topic level and an object id: digits only.
QString objectId(const QString& site, qint64 screen) {
    QString s = site;
    for (QChar& c : s) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-')) {
            c = QLatin1Char('_');
        }
    }
    return QStringLiteral("lumivex_%1_%2").arg(s).arg(screen);
}

class MqttBridge : public QObject {
public:
    explicit MqttBridge(Service& service) : QObject(&service), m_service(service), m_signs(service.signs()) {}

    void install() {
        m_service.onScreenTopic(QStringLiteral("text/set"), [this](const QList<qint64>& screens, const QStringList&,
                                                                  const QByteArray& payload) { setText(screens, payload); });
        connect(&m_signs, &Signs::screenStateChanged, this, [this](qint64 screen) { publishState(screen); });
        m_service.onBrokerConnected([this] {
            m_announced.clear();
            announceScreens();
        });
        // Screens added or removed by the window or the command line appear
        // and disappear on the broker within a minute.
        m_service.jobs().every(QStringLiteral("mqtt discovery"), 60, [this] {
            if (m_service.mqtt() && m_service.mqtt()->isConnected()) {
                announceScreens();
            }
        });
    }

private:
    void setText(const QList<qint64>& screens, const QByteArray& payload) {
        QJsonObject fields;
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(payload, &parseError);
        if (parseError.error == QJsonParseError::NoError && doc.isObject()) {
            fields = doc.object();
        } else {
            fields.insert(QStringLiteral("text"), QString::fromUtf8(payload));
        }
        QString error;
        const auto json = checkJsonObject(fields, textProgramRules(true), &error);
        if (!json) {
            logWarning(QStringLiteral("mqtt text refused: %1").arg(error));
            return;
        }
        Store& store = m_service.store();
        for (qint64 screen : screens) {
            const ProgramWrite w = upsertNamedTextProgram(store, screen, QString::fromLatin1(kMqttProgramName), *json);
            if (!w.ok()) {
                logWarning(QStringLiteral("mqtt text for screen %1 refused: %2").arg(screen).arg(w.error));
                continue;
            }
            m_texts.insert(screen, json->string(QStringLiteral("text")));
            // The latest text wins: while a send of the program waits its
            // turn, it will compile what the store holds then, so no second
            // send is queued behind it.
            if (m_waiting.contains(screen)) {
                continue;
            }
            // Marked before the send: an idle link compiles at once, and
            // the compile clears the mark.
            m_waiting.insert(screen);
            int status = 0;
            const QString job = m_signs.send(screen, {w.id}, SendMode::One, QStringLiteral("mqtt"), &status, &error,
                                             [this, screen](qint64) { m_waiting.remove(screen); });
            if (job.isEmpty()) {
                m_waiting.remove(screen);
                logWarning(QStringLiteral("mqtt text for screen %1 not sent: %2").arg(screen).arg(error));
                publishState(screen);
            }
        }
    }

    void publishState(qint64 screen) {
        if (!m_service.mqtt()) {
            return;
        }
        QJsonObject state = m_signs.screenState(screen);
        if (m_texts.contains(screen)) {
            state.insert(QStringLiteral("text"), m_texts.value(screen));
        }
        // The sign's health as polling finds it, when the service polls.
        QJsonObject info;
        m_service.addScreenInfo(screen, info);
        if (info.contains(QStringLiteral("health"))) {
            state.insert(QStringLiteral("health"), info.value(QStringLiteral("health")));
        }
        m_service.publish(QStringLiteral("screens/%1/state").arg(screen), QJsonDocument(state).toJson(QJsonDocument::Compact),
                          true);
    }

    // Discovery records for every screen, and empty ones (which remove the
    // entities) for screens that are gone.
    void announceScreens() {
        QSet<qint64> now;
        for (const CardRow& row : screens::all(m_service.store())) {
            now.insert(row.id);
            announce(row);
            publishState(row.id);
        }
        for (qint64 gone : m_announced - now) {
            for (const auto& [component, suffix] : entities()) {
                m_service.mqtt()->publish(discoveryTopic(component, gone, suffix), QByteArray(), 1, true);
            }
            m_service.mqtt()->publish(m_service.siteTopic(QStringLiteral("screens/%1/state").arg(gone)), QByteArray(), 1, true);
        }
        m_announced = now;
    }

    static QList<QPair<QString, QString>> entities() {
        return {{QStringLiteral("text"), QStringLiteral("text")},
                {QStringLiteral("button"), QStringLiteral("on")},
                {QStringLiteral("button"), QStringLiteral("off")},
                {QStringLiteral("sensor"), QStringLiteral("status")}};
    }

    QString discoveryTopic(const QString& component, qint64 screen, const QString& suffix) const {
        return QStringLiteral("homeassistant/%1/%2/%3/config").arg(component, objectId(m_service.site(), screen), suffix);
    }

    void announce(const CardRow& row) {
        const QString id = objectId(m_service.site(), row.id);
        const QString base = m_service.siteTopic(QStringLiteral("screens/%1/").arg(row.id));
        const QJsonObject device{{QStringLiteral("identifiers"), QJsonArray{id}},
                                 {QStringLiteral("name"), row.card},
                                 {QStringLiteral("manufacturer"), QStringLiteral("Lumivex")},
                                 {QStringLiteral("model"), QStringLiteral("LED screen %1x%2").arg(row.width).arg(row.height)},
                                 {QStringLiteral("suggested_area"), m_service.site()}};
        const QJsonObject common{{QStringLiteral("availability_topic"), m_service.siteTopic(QStringLiteral("status"))},
                                 {QStringLiteral("payload_available"), QStringLiteral("online")},
                                 {QStringLiteral("payload_not_available"), QStringLiteral("offline")},
                                 {QStringLiteral("device"), device}};
        auto publishConfig = [&](const QString& component, const QString& suffix, QJsonObject config) {
            for (auto it = common.begin(); it != common.end(); ++it) {
                config.insert(it.key(), it.value());
            }
            config.insert(QStringLiteral("unique_id"), QStringLiteral("%1_%2").arg(id, suffix));
            config.insert(QStringLiteral("object_id"), QStringLiteral("%1_%2").arg(id, suffix));
            m_service.mqtt()->publish(discoveryTopic(component, row.id, suffix),
                                      QJsonDocument(config).toJson(QJsonDocument::Compact), 1, true);
        };
        publishConfig(QStringLiteral("text"), QStringLiteral("text"),
                      {{QStringLiteral("name"), QStringLiteral("Text")},
                       {QStringLiteral("command_topic"), base + QStringLiteral("text/set")},
                       {QStringLiteral("state_topic"), base + QStringLiteral("state")},
                       {QStringLiteral("value_template"), QStringLiteral("{{ value_json.text | default('') }}")},
                       {QStringLiteral("max"), 255},
                       {QStringLiteral("mode"), QStringLiteral("text")}});
        publishConfig(QStringLiteral("button"), QStringLiteral("on"),
                      {{QStringLiteral("name"), QStringLiteral("Screen on")},
                       {QStringLiteral("command_topic"), base + QStringLiteral("command/on")},
                       {QStringLiteral("payload_press"), QString()}});
        publishConfig(QStringLiteral("button"), QStringLiteral("off"),
                      {{QStringLiteral("name"), QStringLiteral("Screen off")},
                       {QStringLiteral("command_topic"), base + QStringLiteral("command/off")},
                       {QStringLiteral("payload_press"), QString()}});
        publishConfig(QStringLiteral("sensor"), QStringLiteral("status"),
                      {{QStringLiteral("name"), QStringLiteral("Status")},
                       {QStringLiteral("state_topic"), base + QStringLiteral("state")},
                       {QStringLiteral("value_template"), QStringLiteral("{{ value_json.link }}")},
                       {QStringLiteral("json_attributes_topic"), base + QStringLiteral("state")}});
    }

    Service& m_service;
    Signs& m_signs;
    QSet<qint64> m_waiting;         // screens whose "mqtt" send waits its turn
    QHash<qint64, QString> m_texts;  // the last text each screen was given
    QSet<qint64> m_announced;
};

}  // namespace

void installMqttPart(Service& service) {
    if (!service.mqtt()) {
        return;
    }
    auto* bridge = new MqttBridge(service);
    bridge->install();
}

}  // namespace lumivex::service
