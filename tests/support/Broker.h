#pragma once

// A real MQTT broker (Debian's mosquitto) for tests: started on a free port
// of 127.0.0.1 with a configuration of its own, no persistence, anonymous
// clients allowed. It can be stopped and started again on the same port, as
// a broker that goes away and comes back.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace lumivex::test {

class Broker {
public:
    Broker();
    ~Broker();
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    // Starts on `port` (0: a free one). False when mosquitto is missing or
    // does not listen within a few seconds.
    bool start(quint16 port = 0);
    void stop();
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    quint16 port() const { return m_port; }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port); }
    static QString executable();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

// A port of 127.0.0.1 that nothing listens on now.
quint16 freeLocalPort();
// True when something accepts TCP connections on 127.0.0.1:port.
bool portAccepts(quint16 port);

}  // namespace lumivex::test
