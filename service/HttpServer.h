#pragma once

// The service's HTTP side on Qt's HTTP server module: the module parses
// requests; routing, the token, limits and answers are ours.
//
// - Routes are a method and a pattern of path segments ("/screens/{id}/send").
//   A placeholder named "id" or ending in "Id" matches only a row id (1 to 18
//   digits); others match any one segment. Segments are matched after
//   percent-decoding, and a segment that decodes to "." or ".." or holds a
//   "/" matches nothing.
// - Every route needs the bearer token unless it is registered as public;
//   the token is checked before anything else, so a request without it
//   learns nothing (401) about which paths exist.
// - A handler answers through its HttpReply, at once or later (a card's
//   answer, a worker's end): the HTTP thread never waits.
// - Limits: a body over 1 MB is refused with 413 before it is read (by its
//   Content-Length) or as soon as it grows past the limit; a request head over
//   64 KB with 431; a request that is not complete within the request time
//   ends its connection; connections beyond the maximum are closed at once.

#include "service/Token.h"

#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerRequest>

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace lumivex::service {

using HttpMethod = QHttpServerRequest::Method;

struct HttpRequest {
    HttpMethod method = HttpMethod::Unknown;
    QString path;                    // as requested, for the log
    QStringList segments;            // decoded path segments
    QMap<QString, QString> params;   // placeholders of the route
    QUrlQuery query;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    QByteArray header(const QByteArray& name) const;
    // A placeholder that the route matched as a row id.
    qint64 id(const QString& name = QStringLiteral("id")) const { return params.value(name).toLongLong(); }
};

// The answer to one request; copies share it, and only the first answer
// goes out. Safe to call from any thread.
class HttpReply {
public:
    HttpReply() = default;
    void json(int status, const QJsonObject& body) const;
    void json(int status, const QJsonArray& body) const;
    void error(int status, const QString& text) const;
    void send(int status, const QByteArray& contentType, const QByteArray& body,
              const QList<QPair<QByteArray, QByteArray>>& extraHeaders = {}) const;
    bool answered() const;

private:
    friend class HttpServer;
    struct State;
    std::shared_ptr<State> m_state;
};

using HttpHandler = std::function<void(const HttpRequest& request, const HttpReply& reply)>;

class HttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBody = 1024 * 1024;
        qint64 maxHead = 64 * 1024;
        int maxConnections = 256;
        int requestTimeoutMs = 30'000;
    };

    explicit HttpServer(QObject* parent = nullptr);
    ~HttpServer() override;

    void setToken(std::optional<BearerToken> token) { m_token = std::move(token); }
    void setLimits(const Limits& limits) { m_limits = limits; }
    const Limits& limits() const { return m_limits; }

    // Adds a route; a later route with the same method and pattern replaces
    // the earlier one.
    void route(HttpMethod method, const QString& pattern, HttpHandler handler);
    // A route that needs no token.
    void publicRoute(HttpMethod method, const QString& pattern, HttpHandler handler);

    // Listens on the address and port (0: a free one). Returns the port, or 0
    // with the reason.
    quint16 listenOn(const QHostAddress& address, quint16 port, QString* error);
    QHostAddress address() const { return m_address; }
    quint16 port() const { return m_port; }
    int openConnections() const { return m_connections; }

    static QByteArray reasonPhrase(int status);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    friend class GuardedTcpServer;
    struct Route {
        HttpMethod method;
        QStringList pattern;
        bool isPublic = false;
        HttpHandler handler;
    };
    void addRoute(HttpMethod method, const QString& pattern, HttpHandler handler, bool isPublic);
    static bool matches(const QStringList& pattern, const QStringList& segments, QMap<QString, QString>* params);

    QList<Route> m_routes;
    std::optional<BearerToken> m_token;
    Limits m_limits;
    QHostAddress m_address;
    quint16 m_port = 0;
    int m_connections = 0;
};

// Writes an HTTP answer straight to a socket (used for refusals made before
// a request reaches the router).
void writeHttpAnswer(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body,
                     bool close, const QList<QPair<QByteArray, QByteArray>>& extraHeaders = {});

QString methodName(HttpMethod method);

}  // namespace lumivex::service
