#pragma once

// lumivexd's core: the store of the data folder, the HTTP API, MQTT, the
// periodic jobs and the service's clock, put together and started once.
//
// Parts of the service (screens, programs, sending, card commands, MQTT
// topics, discovery, and whatever is added later) are install functions in
// service/Parts.cpp: each gets the Service and registers its routes, topics
// and jobs through the extension points below. They run on the service's
// thread; nothing there waits on a card link.

#include "service/Clock.h"
#include "service/HttpServer.h"
#include "service/Jobs.h"
#include "service/Log.h"
#include "service/Mqtt.h"
#include "service/ServiceOptions.h"
#include "store/AppSettings.h"
#include "store/Store.h"
#include "words/StoreTexts.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace lumivex::service {

class Signs;

class Service : public QObject {
    Q_OBJECT
public:
    // `clock` null: the system clock.
    Service(ServiceOptions options, std::unique_ptr<Clock> clock = nullptr, QObject* parent = nullptr);
    ~Service() override;

    // Opens the store, reads or makes the token, installs the parts,
    // listens, connects to the broker and writes the state file. False,
    // with the reason, when the service cannot run.
    bool start(QString* error);
    // Ends cleanly: stop hooks run (transfers stop between blocks, screens
    // switched off go on again), "offline" is published, the state file goes.
    void stop();

    // --- what parts use -------------------------------------------------------
    const ServiceOptions& options() const { return m_options; }
    const AppSettings& settings() const { return m_settings; }
    Store& store() { return *m_store; }
    Clock& clock() { return *m_clock; }
    HttpServer& http() { return m_http; }
    PeriodicJobs& jobs() { return m_jobs; }
    // The screens' links, sends and commands (service/Signs.h).
    Signs& signs() { return *m_signs; }
    const QString& site() const { return m_options.site; }
    // The address the API answers on: "http://127.0.0.1:8470".
    QString url() const;

    // MQTT, when the service was given a broker (mqtt() is null otherwise).
    MqttClient* mqtt() { return m_mqtt.get(); }
    // "lumivex/SITE/" + path.
    QString siteTopic(const QString& path) const;
    // Publishes under the site's topic; does nothing without a broker.
    void publish(const QString& path, const QByteArray& payload, bool retain = false);
    // Called for every message on the topic filter (absolute, + and #
    // allowed); subscribes when the broker connects.
    using TopicHandler = std::function<void(const QString& topic, const QByteArray& payload)>;
    void onTopic(const QString& filter, TopicHandler handler);
    // Called for a message to screens: `suffix` (e.g. "text/set",
    // "command/+") under lumivex/SITE/screens/ID/, lumivex/all/ and
    // lumivex/group/GROUP/. The handler gets the screens it reaches on this
    // site (only those in the store) and the topic levels that the suffix's
    // wildcards matched.
    using ScreenTopicHandler =
        std::function<void(const QList<qint64>& screens, const QStringList& wildcards, const QByteArray& payload)>;
    void onScreenTopic(const QString& suffix, ScreenTopicHandler handler);
    // Called each time the broker (re)connects: retained states are
    // published again from here.
    void onBrokerConnected(std::function<void()> hook);

    // Called by stop(), last added first.
    void onStop(std::function<void()> hook);

    // What GET /health and the screens' JSON (GET /screens, /screens/{id})
    // say besides their own fields: each part adds its own.
    void onHealth(std::function<void(QJsonObject& health)> contributor);
    void onScreenInfo(std::function<void(qint64 screenId, QJsonObject& screen)> contributor);
    void addHealth(QJsonObject& health);
    void addScreenInfo(qint64 screenId, QJsonObject& screen);

    // Screens of this store by topic: all, or those in a group of table gp.
    QList<qint64> allScreens();
    QList<qint64> screensInGroup(const QString& group);

    // The service itself changed programs in the store (the store's data
    // version shows only other programs' changes).
    void noteStoreEdited() { emit storeEdited(); }

signals:
    void stopping();
    void storeEdited();

private:
    void dispatchMessage(const QString& topic, const QByteArray& payload);

    ServiceOptions m_options;
    AppSettings m_settings;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<Store> m_store;
    HttpServer m_http;
    PeriodicJobs m_jobs;
    std::unique_ptr<MqttClient> m_mqtt;
    Signs* m_signs = nullptr;  // a child
    struct Subscription {
        QString filter;
        TopicHandler handler;
    };
    QList<Subscription> m_subscriptions;
    QList<std::function<void()>> m_brokerHooks;
    QList<std::function<void()>> m_stopHooks;
    QList<std::function<void(QJsonObject&)>> m_health;
    QList<std::function<void(qint64, QJsonObject&)>> m_screenInfo;
    bool m_started = false;
    bool m_stopped = false;
};

// Runs `f`; a store failure becomes the answer: a store held by another
// program longer than the busy wait is a 503, anything else a 500. The
// engine's words go to the log only.
template <typename F>
void withStore(const HttpReply& reply, F&& f) {
    try {
        f();
    } catch (const StoreError& e) {
        logError(QStringLiteral("store: %1").arg(e.detail()));
        reply.error(e.kind() == StoreError::Kind::InUse ? 503 : 500, storeErrorText(e));
    }
}

// The parts of the service, installed in order by start() (service/Parts.cpp).
void installServiceParts(Service& service);

}  // namespace lumivex::service
