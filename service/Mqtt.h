#pragma once

// An MQTT client over libmosquitto. The library's own thread runs the
// network loop and reconnects after the broker goes away, waiting longer
// after each failed try (1 s doubling up to the maximum). Messages and
// connection changes arrive as signals on the thread that owns the client.
// Subscriptions are kept and made again on every connect; a last will
// (retained) tells the broker what to publish when the client vanishes.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

struct mosquitto;
struct mosquitto_message;

namespace lumivex::service {

class MqttClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString host = QStringLiteral("127.0.0.1");
        int port = 1883;
        QString clientId;
        QString willTopic;        // none when empty
        QByteArray willPayload;
        int keepAliveSeconds = 30;
        int reconnectMinSeconds = 1;
        int reconnectMaxSeconds = 30;
    };

    // "mqtt://HOST:PORT" (port 1883 when left out). False with the reason
    // for anything else.
    static bool parseUrl(const QString& url, QString* host, int* port, QString* error);

    explicit MqttClient(Options options, QObject* parent = nullptr);
    // Stops the loop and disconnects; the will is not published.
    ~MqttClient() override;

    // Starts connecting in the background. False only when the client
    // cannot be made at all; an unreachable broker is tried again and again.
    bool start(QString* error);
    // Publishes `finalTopic` (when given) and waits up to a second for the
    // broker to take it, then disconnects cleanly, so the will is not sent.
    void stop(const QString& finalTopic = QString(), const QByteArray& finalPayload = QByteArray());

    // Any thread. QoS 0 is dropped while disconnected; QoS 1 is queued.
    bool publish(const QString& topic, const QByteArray& payload, int qos = 1, bool retain = false);
    void subscribe(const QString& filter, int qos = 1);
    bool isConnected() const { return m_connected.load(); }

    // True when `topic` falls under the subscription `filter` (+ and #).
    static bool topicMatches(const QString& filter, const QString& topic);

signals:
    void connected();
    void disconnected();
    void messageReceived(const QString& topic, const QByteArray& payload, bool retained);

private:
    static void onConnect(mosquitto* m, void* self, int rc);
    static void onDisconnect(mosquitto* m, void* self, int rc);
    static void onMessage(mosquitto* m, void* self, const mosquitto_message* message);
    static void onPublish(mosquitto* m, void* self, int mid);

    Options m_options;
    mosquitto* m_mosq = nullptr;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_started{false};
    std::mutex m_mutex;
    QStringList m_filters;
    QList<int> m_qos;
    std::condition_variable m_published;
    std::set<int> m_acked;
};

}  // namespace lumivex::service
