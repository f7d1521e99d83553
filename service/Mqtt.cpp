/*
 * Wraps a libmosquitto client whose network loop runs on its own thread. start creates the client,
 * sets the will and callbacks, and begins connecting; the static callbacks run on the library's
 * thread and hand connection changes and messages to the object's Qt thread as queued signal
 * emissions. Subscriptions are remembered under m_mutex so every connect repeats them. stop can
 * publish one final retained message and wait briefly for its acknowledgement before
 * disconnecting.
 */
#include "service/Mqtt.h"

#include "service/Log.h"

#include <QMetaObject>
#include <QUrl>

#include <mosquitto.h>

#include <chrono>

namespace lumivex::service {
namespace {

void initLibrary() {
    // A function-local static runs the library setup exactly once, even when clients are made from
    // several threads.
    static const int once = [] { return mosquitto_lib_init(); }();
    Q_UNUSED(once);
}

}  // namespace

bool MqttClient::parseUrl(const QString& url, QString* host, int* port, QString* error) {
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.scheme() != QStringLiteral("mqtt") || u.host().isEmpty() ||
        (!u.path().isEmpty() && u.path() != QStringLiteral("/")) || u.hasQuery() || !u.userInfo().isEmpty()) {
        *error = QStringLiteral("--mqtt takes mqtt://HOST:PORT, not %1").arg(url);
        return false;
    }
    *host = u.host();
    *port = u.port(1883);
    if (*port <= 0 || *port > 65535) {
        *error = QStringLiteral("--mqtt: the port must be from 1 to 65535");
        return false;
    }
    return true;
}

MqttClient::MqttClient(Options options, QObject* parent) : QObject(parent), m_options(std::move(options)) {
    initLibrary();
}

MqttClient::~MqttClient() {
    // Stop first, so the loop thread has ended before the client it uses is destroyed.
    stop();
    if (m_mosq) {
        mosquitto_destroy(m_mosq);
    }
}

bool MqttClient::start(QString* error) {
    if (m_started) {
        return true;
    }
    const QByteArray id = m_options.clientId.toUtf8();
    // An empty client id lets the library choose one; true asks for a clean session, and this
    // becomes the userdata that every callback gets back as self.
    m_mosq = mosquitto_new(id.isEmpty() ? nullptr : id.constData(), true, this);
    if (!m_mosq) {
        *error = QStringLiteral("the MQTT client cannot be made");
        return false;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m_mosq, &MqttClient::onConnect);
    mosquitto_disconnect_callback_set(m_mosq, &MqttClient::onDisconnect);
    mosquitto_message_callback_set(m_mosq, &MqttClient::onMessage);
    mosquitto_publish_callback_set(m_mosq, &MqttClient::onPublish);
    // The final true turns on exponential backoff between the two delays.
    mosquitto_reconnect_delay_set(m_mosq, unsigned(m_options.reconnectMinSeconds), unsigned(m_options.reconnectMaxSeconds),
                                  true);
    // The will has to be set before connecting; the broker publishes it retained at QoS 1 if the
    // connection drops without a disconnect.
    if (!m_options.willTopic.isEmpty()) {
        const QByteArray topic = m_options.willTopic.toUtf8();
        mosquitto_will_set(m_mosq, topic.constData(), int(m_options.willPayload.size()), m_options.willPayload.constData(),
                           1, true);
    }
    const QByteArray host = m_options.host.toUtf8();
    const int rc = mosquitto_connect_async(m_mosq, host.constData(), m_options.port, m_options.keepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        // The loop below keeps trying; the broker may come later.
        logWarning(QStringLiteral("mqtt broker %1:%2 not reachable yet: %3")
                       .arg(m_options.host)
                       .arg(m_options.port)
                       .arg(QString::fromUtf8(mosquitto_strerror(rc))));
    }
    if (mosquitto_loop_start(m_mosq) != MOSQ_ERR_SUCCESS) {
        *error = QStringLiteral("the MQTT thread cannot be started");
        return false;
    }
    m_started = true;
    return true;
}

void MqttClient::stop(const QString& finalTopic, const QByteArray& finalPayload) {
    // The exchange lets only the first of repeated or concurrent calls go on.
    if (!m_started.exchange(false)) {
        return;
    }
    if (!finalTopic.isEmpty() && m_connected) {
        const QByteArray topic = finalTopic.toUtf8();
        int mid = 0;
        if (mosquitto_publish(m_mosq, &mid, topic.constData(), int(finalPayload.size()), finalPayload.constData(), 1,
                              true) == MOSQ_ERR_SUCCESS) {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Waits up to one second for onPublish to report this message id, so the final message
            // is usually out before the disconnect.
            m_published.wait_for(lock, std::chrono::seconds(1), [&] { return m_acked.count(mid) > 0; });
        }
    }
    // Disconnecting first lets the loop thread end by itself; loop_stop with false then waits for
    // it instead of forcing it.
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, false);
    m_connected = false;
}

bool MqttClient::publish(const QString& topic, const QByteArray& payload, int qos, bool retain) {
    if (!m_mosq) {
        return false;
    }
    const QByteArray t = topic.toUtf8();
    const int rc = mosquitto_publish(m_mosq, nullptr, t.constData(), int(payload.size()), payload.constData(), qos, retain);
    // Success only means the library accepted the message for sending, not that the broker
    // received it.
    return rc == MOSQ_ERR_SUCCESS;
}

void MqttClient::subscribe(const QString& filter, int qos) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A filter already known is ignored and keeps its first QoS; m_filters and m_qos stay
        // parallel lists with one entry per filter.
        if (m_filters.contains(filter)) {
            return;
        }
        m_filters.append(filter);
        m_qos.append(qos);
    }
    // When not connected now, onConnect subscribes the filter on the next connect.
    if (m_mosq && m_connected) {
        const QByteArray f = filter.toUtf8();
        mosquitto_subscribe(m_mosq, nullptr, f.constData(), qos);
    }
}

bool MqttClient::topicMatches(const QString& filter, const QString& topic) {
    bool result = false;
    const QByteArray f = filter.toUtf8();
    const QByteArray t = topic.toUtf8();
    // False both when the topic does not match and when the filter or topic is malformed.
    return mosquitto_topic_matches_sub(f.constData(), t.constData(), &result) == MOSQ_ERR_SUCCESS && result;
}

// Runs on the library's thread after each connect and reconnect; a non-zero rc is the broker's
// refusal.
void MqttClient::onConnect(mosquitto* m, void* self, int rc) {
    auto* client = static_cast<MqttClient*>(self);
    if (rc != 0) {
        logWarning(QStringLiteral("mqtt broker refused the connection: %1")
                       .arg(QString::fromUtf8(mosquitto_connack_string(rc))));
        return;
    }
    QStringList filters;
    QList<int> qos;
    {
        // The lists are copied under the lock so the subscribe calls run without holding the
        // mutex.
        std::lock_guard<std::mutex> lock(client->m_mutex);
        filters = client->m_filters;
        qos = client->m_qos;
    }
    for (qsizetype i = 0; i < filters.size(); ++i) {
        const QByteArray f = filters[i].toUtf8();
        mosquitto_subscribe(m, nullptr, f.constData(), qos[i]);
    }
    // Set before the queued signal, so a connected() handler sees the client as connected.
    client->m_connected = true;
    logInfo(QStringLiteral("mqtt connected to %1:%2").arg(client->m_options.host).arg(client->m_options.port));
    QMetaObject::invokeMethod(client, [client] { emit client->connected(); }, Qt::QueuedConnection);
}

void MqttClient::onDisconnect(mosquitto*, void* self, int rc) {
    auto* client = static_cast<MqttClient*>(self);
    // The exchange makes only a real drop emit disconnected; rc 0 is a disconnect the client asked
    // for and gets no warning.
    const bool was = client->m_connected.exchange(false);
    if (was && rc != 0) {
        logWarning(QStringLiteral("mqtt connection to %1:%2 lost; trying again")
                       .arg(client->m_options.host)
                       .arg(client->m_options.port));
    }
    if (was) {
        QMetaObject::invokeMethod(client, [client] { emit client->disconnected(); }, Qt::QueuedConnection);
    }
}

void MqttClient::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* client = static_cast<MqttClient*>(self);
    const QString topic = QString::fromUtf8(message->topic);
    // Topic and payload are copied because the message belongs to the library once the callback
    // returns.
    const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    const bool retained = message->retain;
    QMetaObject::invokeMethod(
        client, [client, topic, payload, retained] { emit client->messageReceived(topic, payload, retained); },
        Qt::QueuedConnection);
}

void MqttClient::onPublish(mosquitto*, void* self, int mid) {
    auto* client = static_cast<MqttClient*>(self);
    {
        std::lock_guard<std::mutex> lock(client->m_mutex);
        client->m_acked.insert(mid);
        // The set is capped at 1000 ids by dropping its first entry, so acknowledgements nobody
        // waits for do not pile up.
        if (client->m_acked.size() > 1000) {
            client->m_acked.erase(client->m_acked.begin());
        }
    }
    client->m_published.notify_all();
}

}  // namespace lumivex::service
