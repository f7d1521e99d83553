/*
 * Owns the store, the HTTP server, the periodic jobs, the optional MQTT client and the Signs
 * object, and brings them up in `start()` in a fixed order: store, token, Signs, MQTT client,
 * parts, HTTP listening, broker connection, state file. Parts hook in through lists that are
 * filled while they are installed and run later: topic subscriptions get every matching MQTT
 * message through `dispatchMessage`, health and screen-info contributors run when an HTTP answer
 * is built, broker hooks run on each connect, and stop hooks run in reverse. `stop()` acts at most
 * once, and does its cleanup only when `start()` got to the end.
 */
#include "service/Service.h"

#include "service/Log.h"
#include "service/Signs.h"
#include "service/StateFile.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "words/StoreTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace lumivex::service {

// `m_settings` reads `m_options` after it has been moved into, and `m_jobs` gets `*m_clock`. Both
// rely on the header declaring `m_options`, `m_settings`, `m_clock` and `m_jobs` in that order. A
// null `clock` falls back to `SystemClock`.
Service::Service(ServiceOptions options, std::unique_ptr<Clock> clock, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_settings(m_options.dataFolder),
      m_clock(clock ? std::move(clock) : std::make_unique<SystemClock>()),
      m_jobs(*m_clock) {}

Service::~Service() {
    // Because `stop()` returns early once `m_stopped` is set, an explicit earlier `stop()` makes
    // this a no-op.
    stop();
}

QString Service::url() const {
    const QHostAddress a = m_http.address();
    const QString host = a.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(a.toString())
                                                                         : a.toString();
    return QStringLiteral("http://%1:%2").arg(host).arg(m_http.port());
}

// `error` must not be null; it is written on every failure path.
bool Service::start(QString* error) {
    // Answers and log lines are for programs and administrators: English.
    messages::setLanguage(messages::kEnglish);
    try {
        m_store = Store::open(m_settings.storePath(), m_settings.databasePassword());
    } catch (const StoreError& e) {
        *error = storeErrorText(e);
        return false;
    }
    QString tokenError;
    auto token = BearerToken::load(m_settings.dataFolder(), m_options.tokenFile, &tokenError);
    if (!token) {
        *error = tokenError;
        return false;
    }
    m_http.setToken(std::move(token));
    // Tests shorten the time a request may take to arrive.
    bool timeoutSet = false;
    // Only a positive value that parses as an integer changes the limit. An unset variable, 0 or
    // text leaves the default.
    const int requestTimeout = qEnvironmentVariableIntValue("LUMIVEX_HTTP_REQUEST_TIMEOUT_MS", &timeoutSet);
    if (timeoutSet && requestTimeout > 0) {
        HttpServer::Limits limits = m_http.limits();
        limits.requestTimeoutMs = requestTimeout;
        m_http.setLimits(limits);
    }

    // Signs is created before the parts are installed, because the send part calls
    // `service.signs()` while installing.
    m_signs = new Signs(*this);
    if (!m_options.mqttUrl.isEmpty()) {
        MqttClient::Options mo;
        mo.host = m_options.mqttHost;
        mo.port = m_options.mqttPort;
        // The site and the process id go into the client id, so two processes serving the same
        // site do not share an id.
        mo.clientId = QStringLiteral("lumivexd-%1-%2").arg(m_options.site).arg(QCoreApplication::applicationPid());
        // The will publishes "offline" on the status topic if the connection drops; `stop()`
        // publishes the same payload there itself.
        mo.willTopic = siteTopic(QStringLiteral("status"));
        mo.willPayload = "offline";
        m_mqtt = std::make_unique<MqttClient>(mo);
        connect(m_mqtt.get(), &MqttClient::messageReceived, this,
                [this](const QString& topic, const QByteArray& payload, bool) { dispatchMessage(topic, payload); });
        connect(m_mqtt.get(), &MqttClient::connected, this, [this] {
            // "online" is published retained before the broker hooks run, on every connect.
            publish(QStringLiteral("status"), "online", true);
            for (const auto& hook : m_brokerHooks) {
                hook();
            }
        });
    }

    // Installed after Signs and the MQTT client exist, so `onTopic` can subscribe right away.
    // Installed before listening, so no request can arrive before its route is registered.
    installServiceParts(*this);

    // `listenOn` returns 0 on failure. `m_started` then stays false, and no state file is written.
    if (m_http.listenOn(m_options.httpAddress, m_options.httpPort, error) == 0) {
        return false;
    }
    logInfo(QStringLiteral("http listening on %1 (data folder %2, site %3)")
                .arg(url(), QDir::toNativeSeparators(m_settings.dataFolder()), m_options.site));
    if (m_mqtt) {
        logInfo(QStringLiteral("mqtt broker %1, topics lumivex/%2/...").arg(m_options.mqttUrl, m_options.site));
        if (!m_mqtt->start(error)) {
            return false;
        }
    }

    RunningService state;
    state.url = url();
    state.pid = QCoreApplication::applicationPid();
    state.site = m_options.site;
    // The state file gets an absolute token path: the default path when none was given, otherwise
    // the given file made absolute.
    state.tokenFile = m_options.tokenFile.isEmpty() ? BearerToken::defaultPath(m_settings.dataFolder())
                                                    : QFileInfo(m_options.tokenFile).absoluteFilePath();
    state.started = m_clock->now();
    // A state file that cannot be written only gives a warning; the service still starts.
    if (!writeServiceState(m_settings.dataFolder(), state)) {
        logWarning(QStringLiteral("the state file %1 cannot be written").arg(serviceStatePath(m_settings.dataFolder())));
    }
    m_started = true;
    return true;
}

void Service::stop() {
    if (m_stopped) {
        return;
    }
    // `m_stopped` is set before `m_started` is checked, so a second call returns at once, even
    // after a failed start.
    m_stopped = true;
    if (!m_started) {
        return;
    }
    logInfo(QStringLiteral("stopping"));
    emit stopping();
    // Hooks run last-added first. A hook that throws a `std::exception` is logged, and the
    // remaining hooks still run.
    for (auto it = m_stopHooks.rbegin(); it != m_stopHooks.rend(); ++it) {
        try {
            (*it)();
        } catch (const std::exception& e) {
            logError(QStringLiteral("while stopping: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    if (m_signs) {
        // Signs stops its links only after every stop hook has run.
        m_signs->stopAll();
    }
    if (m_mqtt) {
        m_mqtt->stop(siteTopic(QStringLiteral("status")), "offline");
    }
    removeServiceState(m_settings.dataFolder());
    logInfo(QStringLiteral("stopped"));
}

QString Service::siteTopic(const QString& path) const {
    // With site "north" and path "status", this gives "lumivex/north/status".
    return QStringLiteral("lumivex/%1/%2").arg(m_options.site, path);
}

void Service::publish(const QString& path, const QByteArray& payload, bool retain) {
    if (m_mqtt) {
        // Published with QoS 1. Without a broker, the payload is dropped silently.
        m_mqtt->publish(siteTopic(path), payload, 1, retain);
    }
}

void Service::onTopic(const QString& filter, TopicHandler handler) {
    // The subscription is recorded even without a broker, so `dispatchMessage` can still match it.
    // `subscribe` is called only when a client exists.
    m_subscriptions.append(Subscription{filter, std::move(handler)});
    if (m_mqtt) {
        m_mqtt->subscribe(filter);
    }
}

void Service::onScreenTopic(const QString& suffix, ScreenTopicHandler handler) {
    const QStringList suffixLevels = suffix.split(QLatin1Char('/'));
    // The levels of `topic` after `prefixLevels` that stand where the suffix
    // has wildcards.
    auto wildcards = [suffixLevels](const QStringList& levels, qsizetype prefixLevels) {
        QStringList out;
        for (qsizetype i = 0; i < suffixLevels.size() && prefixLevels + i < levels.size(); ++i) {
            if (suffixLevels[i] == QStringLiteral("+")) {
                out.append(levels[prefixLevels + i]);
            } else if (suffixLevels[i] == QStringLiteral("#")) {
                out.append(levels.mid(prefixLevels + i).join(QLatin1Char('/')));
            }
        }
        return out;
    };
    onTopic(siteTopic(QStringLiteral("screens/+/") + suffix), [this, handler, wildcards](const QString& topic,
                                                                                           const QByteArray& payload) {
        const QStringList levels = topic.split(QLatin1Char('/'));
        bool ok = false;
        // Level 3 is the screen id. A missing, non-numeric, negative or unknown id is logged and
        // the message dropped.
        const qint64 id = levels.value(3).toLongLong(&ok);
        if (!ok || id < 0 || !screens::byId(*m_store, id)) {
            logInfo(QStringLiteral("mqtt %1: no such screen").arg(loggable(topic)));
            return;
        }
        handler({id}, wildcards(levels, 4), payload);
    });
    onTopic(QStringLiteral("lumivex/all/") + suffix, [this, handler, wildcards](const QString& topic,
                                                                               const QByteArray& payload) {
        // The handler gets every screen of this store, even when that list is empty.
        handler(allScreens(), wildcards(topic.split(QLatin1Char('/')), 2), payload);
    });
    onTopic(QStringLiteral("lumivex/group/+/") + suffix, [this, handler, wildcards](const QString& topic,
                                                                                   const QByteArray& payload) {
        const QStringList levels = topic.split(QLatin1Char('/'));
        // Level 2 is the group name. A group with no screens in this store does not call the
        // handler.
        const QList<qint64> screens = screensInGroup(levels.value(2));
        if (!screens.isEmpty()) {
            handler(screens, wildcards(levels, 3), payload);
        }
    });
}

void Service::onBrokerConnected(std::function<void()> hook) {
    // Hooks are only ever added; none of these lists is cleared or shrunk.
    m_brokerHooks.append(std::move(hook));
}

void Service::onStop(std::function<void()> hook) {
    m_stopHooks.append(std::move(hook));
}

void Service::onHealth(std::function<void(QJsonObject&)> contributor) {
    m_health.append(std::move(contributor));
}

void Service::onScreenInfo(std::function<void(qint64, QJsonObject&)> contributor) {
    m_screenInfo.append(std::move(contributor));
}

void Service::addHealth(QJsonObject& health) {
    // Contributors run in registration order on the same object.
    for (const auto& c : m_health) {
        c(health);
    }
}

void Service::addScreenInfo(qint64 screenId, QJsonObject& screen) {
    for (const auto& c : m_screenInfo) {
        c(screenId, screen);
    }
}

void Service::dispatchMessage(const QString& topic, const QByteArray& payload) {
    // Every matching subscription gets the message, not only the first. Exceptions are caught per
    // handler, so one failing handler neither stops the others nor leaves the slot called from the
    // client's signal.
    for (const Subscription& s : m_subscriptions) {
        if (!MqttClient::topicMatches(s.filter, topic)) {
            continue;
        }
        try {
            s.handler(topic, payload);
        } catch (const StoreError& e) {
            logError(QStringLiteral("mqtt %1: %2").arg(loggable(topic), storeErrorText(e)));
        } catch (const std::exception& e) {
            logError(QStringLiteral("mqtt %1: %2").arg(loggable(topic), QString::fromUtf8(e.what())));
        }
    }
}

QList<qint64> Service::allScreens() {
    QList<qint64> ids;
    // Ids keep the order `screens::all` returns.
    for (const CardRow& row : screens::all(*m_store)) {
        ids.append(row.id);
    }
    return ids;
}

QList<qint64> Service::screensInGroup(const QString& group) {
    QList<qint64> ids;
    for (qint64 id : groups::screensNamed(*m_store, group)) {
        // Group rows whose screen is no longer in the store are dropped, at the cost of one store
        // lookup for each id.
        if (screens::byId(*m_store, id)) {
            ids.append(id);
        }
    }
    return ids;
}

}  // namespace lumivex::service
