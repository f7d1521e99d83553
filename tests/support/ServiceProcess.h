#pragma once

// lumivexd as a separate process on a free port of 127.0.0.1, the way an
// operator or systemd starts it, and a small blocking HTTP client for it.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

class QTcpSocket;

namespace lumivex::test {

struct HttpAnswer {
    int status = 0;  // 0: no answer (connection closed or time out)
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
    QString error() const { return json().value(QStringLiteral("error")).toString(); }
};

// One request on a connection of its own. `token` empty: no Authorization.
HttpAnswer httpRequest(quint16 port, const QByteArray& method, const QByteArray& path, const QByteArray& body = {},
                       const QByteArray& token = {}, int timeoutMs = 15000);
// Raw bytes to the port; the first answer that comes back within the time.
HttpAnswer rawHttp(quint16 port, const QByteArray& bytes, int timeoutMs = 5000);
// Reads one answer from a connected socket.
HttpAnswer readHttpAnswer(QTcpSocket& socket, int timeoutMs);

class ServiceProcess {
public:
    ServiceProcess() = default;
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Starts lumivexd on the data folder with --http 127.0.0.1:0 and
    // `extra` arguments; true once it printed its address. The token is read
    // from the data folder (or the --token-file given).
    bool start(const QString& dataFolder, const QStringList& extra = {});
    // SIGTERM, waits for the end; the exit code (-1 when it had to be killed).
    int stop(int timeoutMs = 15000);
    // SIGKILL.
    void kill();
    bool running() const { return m_process.state() != QProcess::NotRunning; }

    quint16 port() const { return m_port; }
    QString url() const { return m_url; }
    const QByteArray& token() const { return m_token; }
    QProcess& process() { return m_process; }
    // What the service wrote to standard error so far (this and earlier runs
    // on the same data folder).
    QString log();

    HttpAnswer get(const QByteArray& path) { return httpRequest(m_port, "GET", path, {}, m_token); }
    HttpAnswer post(const QByteArray& path, const QByteArray& body) { return httpRequest(m_port, "POST", path, body, m_token); }
    HttpAnswer put(const QByteArray& path, const QByteArray& body) { return httpRequest(m_port, "PUT", path, body, m_token); }
    HttpAnswer del(const QByteArray& path) { return httpRequest(m_port, "DELETE", path, {}, m_token); }
    // Polls GET /jobs/{job} until it is done or failed; the last answer.
    QJsonObject waitForJob(const QString& job, int timeoutMs = 30000);

    static QString executable();

private:
    QProcess m_process;
    QString m_logPath;
    quint16 m_port = 0;
    QString m_url;
    QByteArray m_token;
};

}  // namespace lumivex::test
