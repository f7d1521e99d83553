/*
 * Asks a running service over HTTP for one screen's health. It blocks in a local event loop until
 * the reply ends or the transfer timeout fires, and sorts the failures into the
 * ServiceQueryFailure kinds.
 */
#include "live/ServiceView.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>


namespace lumivex {

std::optional<ScreenHealth> serviceScreenStatus(const service::RunningService& service, qint64 screen,
                                                ServiceQueryFailure* error, int timeoutMs) {
    QNetworkAccessManager manager;
    QUrl url(service.url);
    url.setPath(QStringLiteral("/screens/%1/status").arg(screen));
    QNetworkRequest request(url);
    QFile tokenFile(service.tokenFile);
    // Without a readable token file the request goes out with no Authorization header; only the
    // first 4096 bytes of the file, trimmed, are used.
    if (tokenFile.open(QIODevice::ReadOnly)) {
        request.setRawHeader("Authorization", "Bearer " + tokenFile.read(4096).trimmed());
    }
    // The transfer timeout aborts a stalled reply, which ends the loop below.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Other events of this thread are processed while the loop waits.
    loop.exec();
    // deleteLater keeps the reply alive for the reads below until control returns to an event
    // loop.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    // A status of 0 with an error means no HTTP answer at all; an HTTP error status goes to the
    // next branch with up to 200 bytes of the body.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        *error = {ServiceQueryFailure::Kind::NoAnswer, service.url, 0, reply->errorString()};
        return std::nullopt;
    }
    if (status != 200) {
        *error = {ServiceQueryFailure::Kind::Error, service.url, status, QString::fromUtf8(body.left(200)).trimmed()};
        return std::nullopt;
    }
    // A body that is not valid JSON yields an empty object, which fromJson rejects, so the result
    // is reported as Unreadable.
    const std::optional<ScreenHealth> h = ScreenHealth::fromJson(QJsonDocument::fromJson(body).object());
    if (!h) {
        *error = {ServiceQueryFailure::Kind::Unreadable, service.url, 0, QString()};
    }
    return h;
}

}  // namespace lumivex
