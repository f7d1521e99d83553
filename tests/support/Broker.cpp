/*
 * Runs a mosquitto broker as a child process on a loopback port, with a configuration file written
 * into the object's own temporary folder. start() first stops any running broker, finds the
 * executable, and writes a config for the chosen port. It then launches the process and polls
 * portAccepts() until the broker listens, the process exits, or the polls run out, for up to three
 * attempts. stop() ends the process and is also called by the destructor.
 */
#include "tests/support/Broker.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace lumivex::test {

// The probe closes when it goes out of scope, so the port is only known to be free at this moment;
// another process may take it before mosquitto binds it, which start() handles by retrying.
// Returns 0 when listening fails.
quint16 freeLocalPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return probe.serverPort();
}

// A refused or unanswered connection gives false after at most 200 ms; abort() drops the socket
// without a graceful close.
bool portAccepts(quint16 port) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    const bool ok = s.waitForConnected(200);
    s.abort();
    return ok;
}

// The fixed install paths are tried first, then PATH; an empty result makes start() return false.
QString Broker::executable() {
    for (const QString& path : {QStringLiteral("/usr/sbin/mosquitto"), QStringLiteral("/usr/bin/mosquitto")}) {
        if (QFileInfo(path).isExecutable()) {
            return path;
        }
    }
    return QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
}

Broker::Broker() = default;

Broker::~Broker() {
    stop();
}

bool Broker::start(quint16 port) {
    stop();
    const QString exe = executable();
    if (exe.isEmpty()) {
        return false;
    }
    // With port 0 each attempt asks for a new free port; with a fixed port all three attempts
    // reuse it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = port != 0 ? port : freeLocalPort();
        const QString config = m_dir.filePath(QStringLiteral("mosquitto.conf"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return false;
        }
        f.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\nlog_dest stderr\n"
                               "log_type error\nlog_type warning\n")
                    .arg(m_port)
                    .toUtf8());
        f.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(exe, {QStringLiteral("-c"), config});
        if (!m_process.waitForStarted(5000)) {
            return false;
        }
        // 100 polls with 50 ms sleeps give the broker roughly five seconds to accept connections.
        for (int i = 0; i < 100; ++i) {
            if (portAccepts(m_port)) {
                return true;
            }
            if (m_process.state() == QProcess::NotRunning) {
                break;  // the port was taken in the meantime: try another
            }
            QThread::msleep(50);
        }
        stop();
        if (port != 0) {
            // The same port again: the old socket may linger a moment.
            QThread::msleep(200);
        }
    }
    return false;
}

void Broker::stop() {
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    // The process gets five seconds to exit after terminate() before it is killed.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

}  // namespace lumivex::test
