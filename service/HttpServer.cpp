/*
 * Enforces connection limits on raw TCP traffic and routes parsed HTTP requests to registered
 * handlers. Sockets under the connection limit are counted and given a ConnectionGuard, which
 * peeks at incoming bytes before Qt's HTTP module reads them, checks head size, Content-Length and
 * timing, and answers refusals directly. Requests that pass reach handleRequest, which decodes
 * path segments, matches a route, checks the bearer token and hands the handler an HttpReply.
 * Copies of that reply share one State, so only the first answer is written, on the socket's own
 * thread, through writeHttpAnswer. The connection counter on HttpServer is raised on accept and
 * lowered by release lambdas when a socket disconnects or is destroyed.
 */
#include "service/HttpServer.h"

#include "service/Json.h"
#include "service/Log.h"

#include <QJsonDocument>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <mutex>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace lumivex::service {

// ---------------------------------------------------------------------------
// Connection guard: watches the raw bytes of one connection before the HTTP
// module parses them, so that limits hold however the request is sent.

namespace {

// Head while collecting a request head, Body while counting off Content-Length bytes, Draining
// after a refusal, when input is thrown away until the timer aborts the connection.
enum class GuardState { Head, Body, Draining };

// Parented to the socket, so it is destroyed with it; outside Draining it only peeks, so the HTTP
// module still receives every byte.
class ConnectionGuard : public QObject {
public:
    ConnectionGuard(QTcpSocket* socket, const HttpServer::Limits& limits)
        : QObject(socket), m_socket(socket), m_limits(limits) {
        m_timer.setSingleShot(true);
        // One timer serves three deadlines: the request time for an unfinished request, the idle
        // time after a request, and the drain window after a refusal. Whichever one fires, the
        // connection is aborted.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_state != GuardState::Draining) {
                logInfo(QStringLiteral("http connection from %1 closed: no complete request in time")
                            .arg(m_socket->peerAddress().toString()));
            }
            m_socket->abort();
        });
        // Connected before the HTTP module connects its own reader, so this
        // runs first on every arrival.
        connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::inspect);
        connect(socket, &QTcpSocket::bytesWritten, this, [this] {
            // Only when no byte of a next request is buffered, so writing an answer never extends
            // the deadline of a head that has already begun.
            if (m_state == GuardState::Head && m_head.isEmpty()) {
                m_timer.start(idleTimeoutMs());  // answered; waiting for the next request
            }
        });
        m_timer.start(m_limits.requestTimeoutMs);
    }

private:
    // With the default 30000 ms request time this gives 120000 ms.
    int idleTimeoutMs() const { return m_limits.requestTimeoutMs * 4; }

    void inspect() {
        if (m_state == GuardState::Draining) {
            // Draining bytes are consumed so the HTTP module never parses them; past four times
            // maxBody (4 MB by default) the connection is cut without waiting for the timer.
            m_drained += m_socket->readAll().size();
            if (m_drained > 4 * m_limits.maxBody) {
                m_socket->abort();
            }
            return;
        }
        // peek copies the available bytes without consuming them; pos tracks how far this pass has
        // accounted for them.
        const QByteArray bytes = m_socket->peek(m_socket->bytesAvailable());
        qsizetype pos = 0;
        while (pos < bytes.size() && m_state != GuardState::Draining) {
            if (m_state == GuardState::Body) {
                // Example: 100 body bytes left and 60 arrive, so 40 remain; when 50 more arrive,
                // 40 finish the body and the last 10 start the next request's head.
                const qint64 take = std::min<qint64>(m_bodyLeft, bytes.size() - pos);
                m_bodyLeft -= take;
                pos += take;
                if (m_bodyLeft == 0) {
                    requestComplete();
                }
                continue;
            }
            if (m_head.isEmpty()) {
                // Restarted only on the first byte of a request; further chunks of the same head
                // do not extend its deadline.
                m_timer.start(m_limits.requestTimeoutMs);  // a new request starts
            }
            const qsizetype before = m_head.size();
            // The buffer is capped at maxHead + 4 bytes (65540 by default), and the extra 4 let a
            // head of exactly maxHead bytes still have its blank line found.
            m_head += bytes.mid(pos, m_limits.maxHead + 4 - m_head.size());
            // Searched in the whole buffer, because the terminator can be split across two
            // arrivals.
            const qsizetype end = m_head.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_head.size() > m_limits.maxHead) {
                    refuse(431, QStringLiteral("the request head is larger than %1 bytes").arg(m_limits.maxHead));
                    return;
                }
                // No terminator yet: the whole chunk now sits in m_head, so wait for more bytes.
                pos = bytes.size();
                continue;
            }
            // end counts from the start of m_head, so only end + 4 - before bytes of this chunk
            // belong to the head. Example: before 10, end 20 advances pos by 14, and the rest is
            // body or the next request.
            pos += end + 4 - before;
            const QByteArray head = m_head.left(end);
            m_head.clear();
            // On failure refuse has already answered and switched to Draining.
            if (!headAcceptable(head)) {
                return;
            }
            if (m_bodyLeft == 0) {
                requestComplete();
            } else {
                m_state = GuardState::Body;
            }
        }
    }

    // Index 0 is the request line and is skipped; trim removes the trailing \r. Any
    // Transfer-Encoding is refused with 411 whatever its value, a repeated Content-Length leaves
    // the last one in force, and without one the body is taken as empty.
    bool headAcceptable(const QByteArray& head) {
        m_bodyLeft = 0;
        const QList<QByteArray> lines = head.split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                continue;
            }
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "transfer-encoding") {
                refuse(411, QStringLiteral("a request body needs a Content-Length"));
                return false;
            }
            if (name == "content-length") {
                bool ok = false;
                const qint64 length = value.toLongLong(&ok);
                // toLongLong fails on empty text or trailing characters, so "12abc" gets 400, as
                // does "-5".
                if (!ok || length < 0) {
                    refuse(400, QStringLiteral("the Content-Length is not a number"));
                    return false;
                }
                if (length > m_limits.maxBody) {
                    refuse(413, QStringLiteral("the body is larger than %1 bytes").arg(m_limits.maxBody));
                    return false;
                }
                m_bodyLeft = length;
            }
        }
        return true;
    }

    void requestComplete() {
        m_state = GuardState::Head;
        // Back to Head; the idle deadline now covers the time the handler takes to answer.
        m_timer.start(idleTimeoutMs());  // the answer may take a card's time
    }

    // Answers at once, stops writing and reads what the client still sends
    // for a moment, so that it sees the answer rather than a reset.
    void refuse(int status, const QString& why) {
        logInfo(QStringLiteral("http %1 from %2: %3").arg(status).arg(m_socket->peerAddress().toString(), why));
        m_state = GuardState::Draining;
        // The refused request's bytes are discarded so the HTTP module never sees them.
        m_socket->readAll();
        // close is false so that writeHttpAnswer does not disconnect; on Unix only the write side
        // is shut down below, leaving reading open for the drain.
        writeHttpAnswer(m_socket, status, "application/json", errorJson(why), false);
        m_socket->flush();
#ifdef Q_OS_UNIX
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
#endif
        // After this window, or at the drain cap, the connection is aborted.
        m_timer.start(2000);
    }

    QTcpSocket* m_socket;
    HttpServer::Limits m_limits;
    QTimer m_timer;
    GuardState m_state = GuardState::Head;
    QByteArray m_head;
    qint64 m_bodyLeft = 0;
    qint64 m_drained = 0;
};

}  // namespace

// Takes over accepting so each admitted socket is counted and guarded before addPendingConnection
// hands it to the HTTP module.
class GuardedTcpServer : public QTcpServer {
public:
    explicit GuardedTcpServer(HttpServer& http) : QTcpServer(&http), m_http(http) {}

protected:
    void incomingConnection(qintptr handle) override {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        // A socket over the limit gets 503 with Connection: close and is never added as pending,
        // so the module never reads from it; it is not counted, and it is deleted once it
        // disconnects.
        if (m_http.m_connections >= m_http.m_limits.maxConnections) {
            logWarning(QStringLiteral("http connection from %1 refused: %2 connections are open")
                           .arg(socket->peerAddress().toString())
                           .arg(m_http.m_connections));
            writeHttpAnswer(socket, 503, "application/json", errorJson(QStringLiteral("too many connections")), true);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            return;
        }
        ++m_http.m_connections;
        // The QPointer covers a server destroyed before the socket. Both disconnected and
        // destroyed can fire for one socket, and the shared flag makes the second call a no-op, so
        // each socket lowers the counter at most once.
        QPointer<HttpServer> http(&m_http);
        auto counted = std::make_shared<bool>(true);
        auto release = [http, counted] {
            if (http && *counted) {
                *counted = false;
                --http->m_connections;
            }
        };
        connect(socket, &QTcpSocket::disconnected, &m_http, release);
        connect(socket, &QObject::destroyed, &m_http, release);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Created before addPendingConnection, so its readyRead slot is connected ahead of the
        // module's reader.
        new ConnectionGuard(socket, m_http.m_limits);
        addPendingConnection(socket);
    }

private:
    HttpServer& m_http;
};

// ---------------------------------------------------------------------------

QByteArray HttpRequest::header(const QByteArray& name) const {
    // The first header whose name matches, ignoring case, wins; a missing header gives an empty
    // array.
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            return h.second;
        }
    }
    return {};
}

// Shared by every copy of one HttpReply. once admits a single send, answered is atomic so it can
// be read from other threads, and socket becomes null if the socket is deleted.
struct HttpReply::State {
    QPointer<QTcpSocket> socket;
    bool close = false;
    std::once_flag once;
    std::atomic<bool> answered{false};
    QString method;
    QString path;
    QElapsedTimer elapsed;
};

void HttpReply::json(int status, const QJsonObject& body) const {
    send(status, "application/json", QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void HttpReply::json(int status, const QJsonArray& body) const {
    send(status, "application/json", QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void HttpReply::error(int status, const QString& text) const {
    send(status, "application/json", errorJson(text));
}

bool HttpReply::answered() const {
    return m_state && m_state->answered.load();
}

void HttpReply::send(int status, const QByteArray& contentType, const QByteArray& body,
                     const QList<QPair<QByteArray, QByteArray>>& extraHeaders) const {
    if (!m_state) {
        return;
    }
    std::shared_ptr<State> state = m_state;
    bool first = false;
    // The first caller's lambda sets first; later callers on any thread find once already done and
    // return without writing.
    std::call_once(state->once, [&] { first = true; });
    if (!first) {
        return;
    }
    state->answered = true;
    // Captures by value because the write may run later, queued to the socket's thread.
    auto write = [state, status, contentType, body, extraHeaders] {
        const qint64 ms = state->elapsed.elapsed();
        if (!state->socket) {
            logInfo(QStringLiteral("http %1 %2 %3 (%4 ms, client gone)")
                        .arg(state->method, loggable(state->path))
                        .arg(status)
                        .arg(ms));
            return;
        }
        writeHttpAnswer(state->socket, status, contentType, body, state->close, extraHeaders);
        logInfo(QStringLiteral("http %1 %2 %3 (%4 ms)").arg(state->method, loggable(state->path)).arg(status).arg(ms));
    };
    QObject* context = state->socket.data();
    // A null context means the client is gone and the write only logs; otherwise the write runs on
    // the socket's own thread, directly or queued.
    if (!context || QThread::currentThread() == context->thread()) {
        write();
    } else {
        QMetaObject::invokeMethod(context, write, Qt::QueuedConnection);
    }
}

void writeHttpAnswer(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body, bool close,
                     const QList<QPair<QByteArray, QByteArray>>& extraHeaders) {
    // Nothing is written to a null or unconnected socket.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    QByteArray out;
    out.reserve(body.size() + 256);
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + HttpServer::reasonPhrase(status) + "\r\n";
    // Content-Type is left out only for a 204 with an empty body; Content-Length is always sent, 0
    // in that case.
    if (!body.isEmpty() || status != 204) {
        out += "Content-Type: " + contentType + "\r\n";
    }
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto& h : extraHeaders) {
        out += h.first + ": " + h.second + "\r\n";
    }
    out += "Cache-Control: no-store\r\n";
    if (close) {
        out += "Connection: close\r\n";
    }
    out += "\r\n";
    out += body;
    socket->write(out);
    // disconnectFromHost lets Qt send the queued answer before the socket closes.
    if (close) {
        socket->disconnectFromHost();
    }
}

QString methodName(HttpMethod method) {
    switch (method) {
    case HttpMethod::Get:
        return QStringLiteral("GET");
    case HttpMethod::Put:
        return QStringLiteral("PUT");
    case HttpMethod::Delete:
        return QStringLiteral("DELETE");
    case HttpMethod::Post:
        return QStringLiteral("POST");
    case HttpMethod::Head:
        return QStringLiteral("HEAD");
    case HttpMethod::Options:
        return QStringLiteral("OPTIONS");
    case HttpMethod::Patch:
        return QStringLiteral("PATCH");
    default:
        // Any method not listed above is reported as OTHER.
        return QStringLiteral("OTHER");
    }
}

HttpServer::HttpServer(QObject* parent) : QAbstractHttpServer(parent) {}

HttpServer::~HttpServer() = default;

QByteArray HttpServer::reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        // Codes not listed get this generic phrase.
        return "Status";
    }
}

void HttpServer::route(HttpMethod method, const QString& pattern, HttpHandler handler) {
    addRoute(method, pattern, std::move(handler), false);
}

void HttpServer::publicRoute(HttpMethod method, const QString& pattern, HttpHandler handler) {
    addRoute(method, pattern, std::move(handler), true);
}

void HttpServer::addRoute(HttpMethod method, const QString& pattern, HttpHandler handler, bool isPublic) {
    // Empty parts are dropped, so "/a//b/" and "a/b" are the same pattern.
    const QStringList segments = pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Removing the old entry gives replacement; routes are tried in list order, so a replaced
    // route moves to the end.
    m_routes.removeIf([&](const Route& r) { return r.method == method && r.pattern == segments; });
    m_routes.append(Route{method, segments, isPublic, std::move(handler)});
}

quint16 HttpServer::listenOn(const QHostAddress& address, quint16 port, QString* error) {
    // Each call adds a listener owned by this server; address and port record the last successful
    // one, and with port 0 the port chosen by the system is returned.
    auto* server = new GuardedTcpServer(*this);
    if (!server->listen(address, port)) {
        *error = QStringLiteral("cannot listen on %1:%2: %3").arg(address.toString()).arg(port).arg(server->errorString());
        delete server;
        return 0;
    }
    bind(server);
    m_address = address;
    m_port = server->serverPort();
    return m_port;
}

bool HttpServer::matches(const QStringList& pattern, const QStringList& segments, QMap<QString, QString>* params) {
    // Example: pattern screens/{id}/send against screens/42/send sets id to 42, while
    // screens/abc/send fails. At most 18 digits keeps any id below the qint64 maximum of about
    // 9.2e18.
    if (pattern.size() != segments.size()) {
        return false;
    }
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString& p = pattern[i];
        const QString& s = segments[i];
        if (p.startsWith(QLatin1Char('{')) && p.endsWith(QLatin1Char('}'))) {
            const QString name = p.mid(1, p.size() - 2);
            if (name == QStringLiteral("id") || name.endsWith(QStringLiteral("Id"))) {
                if (s.isEmpty() || s.size() > 18 ||
                    !std::all_of(s.begin(), s.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); })) {
                    return false;
                }
            } else if (s.isEmpty()) {
                return false;
            }
            params->insert(name, s);
        } else if (p != s) {
            return false;
        }
    }
    return true;
}

bool HttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    HttpReply reply;
    reply.m_state = std::make_shared<HttpReply::State>();
    reply.m_state->socket = socket;
    reply.m_state->elapsed.start();
    reply.m_state->method = methodName(request.method());

    HttpRequest r;
    r.method = request.method();
    r.headers = request.headers();
    const QByteArray connection = r.header("connection").toLower();
    // Any Connection header containing "close", in any case, makes the answer carry Connection:
    // close and disconnect.
    reply.m_state->close = connection.contains("close");
    const QString encodedPath = request.url().path(QUrl::FullyEncoded);
    r.path = encodedPath;
    reply.m_state->path = encodedPath;
    r.query = request.query();
    r.body = request.body();

    // Segments are decoded one by one, so "%2F" stays inside its segment
    // and can never step into another resource.
    bool pathOk = true;
    for (const QString& raw : encodedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Example: "%2E%2E" decodes to ".." and marks the path bad. Bad segments are still
        // collected, but then no route is tried, so the answer is 401 or 404.
        const QString s = QUrl::fromPercentEncoding(raw.toUtf8());
        if (s == QStringLiteral(".") || s == QStringLiteral("..") || s.contains(QLatin1Char('/')) ||
            s.contains(QChar(0))) {
            pathOk = false;
        }
        r.segments.append(s);
    }

    const Route* found = nullptr;
    bool pathKnown = false;
    if (pathOk) {
        // The first route whose pattern matches and whose method is equal wins; a pattern match
        // with another method only records pathKnown, which turns a 404 into a 405.
        for (const Route& route : m_routes) {
            QMap<QString, QString> params;
            if (!matches(route.pattern, r.segments, &params)) {
                continue;
            }
            pathKnown = true;
            if (route.method == r.method) {
                found = &route;
                r.params = params;
                break;
            }
        }
    }
    // Unmatched paths and 405 cases also need the token, so they get 401 first; when no token is
    // set nothing is checked.
    const bool needsToken = !(found && found->isPublic);
    if (needsToken && m_token && !m_token->acceptsHeader(r.header("authorization"))) {
        reply.send(401, "application/json", errorJson(QStringLiteral("a valid bearer token is needed")),
                   {{"WWW-Authenticate", "Bearer"}});
        return true;
    }
    if (!found) {
        if (pathKnown) {
            reply.error(405, QStringLiteral("method not allowed"));
        } else {
            reply.error(404, QStringLiteral("no such resource"));
        }
        return true;
    }
    // A second check on the parsed body, independent of the guard's Content-Length check.
    if (r.body.size() > m_limits.maxBody) {
        reply.error(413, QStringLiteral("the body is larger than %1 bytes").arg(m_limits.maxBody));
        return true;
    }
    // Only std::exception is caught; if the handler already answered, the 500 is dropped by send's
    // once.
    try {
        found->handler(r, reply);
    } catch (const std::exception& e) {
        logError(QStringLiteral("http %1 %2 failed: %3")
                     .arg(methodName(r.method), loggable(r.path), QString::fromUtf8(e.what())));
        reply.error(500, QStringLiteral("internal error"));
    }
    return true;
}

void HttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    // handleRequest answers every request; this is only reached if the
    // module calls it on its own.
    Q_UNUSED(request);
    writeHttpAnswer(socket, 404, "application/json", errorJson(QStringLiteral("no such resource")), false);
}

}  // namespace lumivex::service
