/*
 * Talks plain HTTP/1.1 to a local port and runs the lumivexd service as a child process for tests.
 * httpRequest() builds a request, rawHttp() sends it, and readHttpAnswer() parses the reply.
 * ServiceProcess::start() launches the service with an HTTP listener on a port it picks itself. It
 * reads the announced URL from the first line of standard output and loads the bearer token from a
 * file. waitForJob() polls a job's JSON until it ends.
 */
#include "tests/support/ServiceProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

namespace lumivex::test {

// The status is the second blank-separated word of the first line, so "HTTP/1.1 404 Not Found"
// gives 404. Header names are stored lowercased.
HttpAnswer readHttpAnswer(QTcpSocket& socket, int timeoutMs) {
    HttpAnswer a;
    QDeadlineTimer deadline(timeoutMs);
    QByteArray buffer;
    qsizetype headEnd = -1;
    qint64 length = -1;
    while (!deadline.hasExpired()) {
        if (headEnd < 0) {
            headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
                a.status = lines.value(0).split(' ').value(1).toInt();
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const QByteArray line = lines[i].trimmed();
                    const qsizetype colon = line.indexOf(':');
                    if (colon > 0) {
                        a.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
                        if (line.left(colon).trimmed().toLower() == "content-length") {
                            length = line.mid(colon + 1).trimmed().toLongLong();
                        }
                    }
                }
            }
        }
        // The 4 skips the blank line: with the head ending at 40, 50 bytes buffered and
        // Content-Length 6, 50-40-4 = 6 and the body is bytes 44 to 49.
        if (headEnd >= 0 && length >= 0 && buffer.size() - headEnd - 4 >= length) {
            a.body = buffer.mid(headEnd + 4, length);
            return a;
        }
        // A wait that times out while still connected loops back to check the deadline; a closed
        // connection ends the loop.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            if (socket.state() != QAbstractSocket::ConnectedState) {
                break;
            }
            continue;
        }
        buffer += socket.readAll();
    }
    // Without Content-Length the body is whatever arrived before the peer closed or the deadline
    // passed, which relies on the Connection: close header sent by httpRequest().
    if (headEnd >= 0 && length < 0) {
        a.body = buffer.mid(headEnd + 4);
        return a;
    }
    // Status 0 marks a reply whose head never completed.
    if (headEnd < 0) {
        a.status = 0;
    }
    return a;
}

HttpAnswer httpRequest(quint16 port, const QByteArray& method, const QByteArray& path, const QByteArray& body,
                       const QByteArray& token, int timeoutMs) {
    QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!token.isEmpty()) {
        request += "Authorization: Bearer " + token + "\r\n";
    }
    // POST and PUT always carry a Content-Length, even of 0, so the server does not wait for a
    // body.
    if (!body.isEmpty() || method == "POST" || method == "PUT") {
        request += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    request += "\r\n" + body;
    return rawHttp(port, request, timeoutMs);
}

HttpAnswer rawHttp(quint16 port, const QByteArray& bytes, int timeoutMs) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000)) {
        return {};
    }
    socket.write(bytes);
    socket.waitForBytesWritten(timeoutMs);
    return readHttpAnswer(socket, timeoutMs);
}

QString ServiceProcess::executable() {
    return QStringLiteral(LUMIVEXD);
}

ServiceProcess::~ServiceProcess() {
    stop();
}

bool ServiceProcess::start(const QString& dataFolder, const QStringList& extra) {
    stop();
    // Port 0 makes the service choose a free port, which it reports on standard output.
    QStringList args{QStringLiteral("--data-dir"), dataFolder, QStringLiteral("--http"), QStringLiteral("127.0.0.1:0")};
    args += extra;
    // Standard error goes to a file: a pipe that nobody reads while a test
    // sends thousands of requests would fill and stop the service.
    m_logPath = dataFolder + QStringLiteral("/lumivexd.stderr");
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(m_logPath, QIODevice::Append);
    m_process.start(executable(), args);
    if (!m_process.waitForStarted(10000)) {
        return false;
    }
    // Waits up to 3000 × 10 ms, about 30 seconds, for the first output line, giving up early when
    // the process has exited.
    for (int i = 0; i < 3000 && !m_process.canReadLine(); ++i) {
        if (!m_process.waitForReadyRead(10) && m_process.state() == QProcess::NotRunning) {
            return false;
        }
    }
    m_url = QString::fromUtf8(m_process.readLine()).trimmed();
    m_port = quint16(QUrl(m_url).port());
    QString tokenPath = dataFolder + QStringLiteral("/lumivexd.token");
    // A --token-file argument replaces the default token path with the argument after it.
    const qsizetype i = extra.indexOf(QStringLiteral("--token-file"));
    if (i >= 0) {
        tokenPath = extra.value(i + 1);
    }
    QFile f(tokenPath);
    if (f.open(QIODevice::ReadOnly)) {
        m_token = f.readLine().trimmed();
    }
    // Only a parsed port counts as success; a missing token file does not fail the start.
    return m_port != 0;
}

// Returns the exit code, or -1 after a crash or a forced kill. A service that already stopped
// reports its last exit.
int ServiceProcess::stop(int timeoutMs) {
    if (m_process.state() == QProcess::NotRunning) {
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    m_process.terminate();
    if (!m_process.waitForFinished(timeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return -1;
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

// Kills without terminate(), so the service gets no chance to shut down in order.
void ServiceProcess::kill() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString ServiceProcess::log() {
    QFile f(m_logPath);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Polls every 20 ms until the state is done or failed. On timeout it returns the last answer,
// whatever its state.
QJsonObject ServiceProcess::waitForJob(const QString& job, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QJsonObject last;
    while (!deadline.hasExpired()) {
        last = get("/jobs/" + job.toUtf8()).json();
        const QString state = last.value(QStringLiteral("state")).toString();
        if (state == QStringLiteral("done") || state == QStringLiteral("failed")) {
            return last;
        }
        QThread::msleep(20);
    }
    return last;
}

}  // namespace lumivex::test
