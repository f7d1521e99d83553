#include "live/ServiceView.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

namespace lumivex {

namespace {

// Whether a process of this id runs (on systems that cannot tell: yes).
bool processAlive(qint64 pid) {
    if (pid <= 0) {
        return false;
    }
#ifdef Q_OS_UNIX
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#else
    return true;
#endif
}

QByteArray readSmallFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.read(64 * 1024);
}

}  // namespace

std::optional<ServiceAddress> findService(const QString& dataFolder) {
    const QDir dir(dataFolder);
    const QJsonObject state = QJsonDocument::fromJson(readSmallFile(dir.filePath(QStringLiteral("lumivexd.state")))).object();
    const QUrl http(state.value(QStringLiteral("http")).toString());
    if (!http.isValid() || http.scheme() != QStringLiteral("http") ||
        !processAlive(state.value(QStringLiteral("pid")).toInteger())) {
        return std::nullopt;
    }
    ServiceAddress a;
    a.http = http;
    a.token = readSmallFile(dir.filePath(QStringLiteral("lumivexd.token"))).trimmed();
    return a;
}

std::optional<ScreenHealth> serviceScreenStatus(const ServiceAddress& service, qint64 screen, QString* error,
                                                int timeoutMs) {
    QNetworkAccessManager manager;
    QUrl url = service.http;
    url.setPath(QStringLiteral("/screens/%1/status").arg(screen));
    QNetworkRequest request(url);
    if (!service.token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + service.token);
    }
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        *error = QStringLiteral("The service at %1 did not answer: %2").arg(service.http.toString(), reply->errorString());
        return std::nullopt;
    }
    if (status != 200) {
        *error = QStringLiteral("The service at %1 answered %2: %3")
                     .arg(service.http.toString())
                     .arg(status)
                     .arg(QString::fromUtf8(body.left(200)).trimmed());
        return std::nullopt;
    }
    const std::optional<ScreenHealth> h = ScreenHealth::fromJson(QJsonDocument::fromJson(body).object());
    if (!h) {
        *error = QStringLiteral("The service at %1 sent a status that cannot be read.").arg(service.http.toString());
    }
    return h;
}

}  // namespace lumivex
