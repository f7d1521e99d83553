/*
 * Records and finds the running service through one JSON file in the data folder.
 * writeServiceState saves the service's address, process id, site, token file path and UTC start
 * time in one step, and removeServiceState deletes the file. findRunningService reads the file
 * back and accepts it only when a URL is present and processAlive reports that the recorded
 * process still exists.
 */
#include "service/StateFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <signal.h>
#endif

namespace lumivex::service {

QString serviceStatePath(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("lumivexd.state"));
}

bool writeServiceState(const QString& dataFolder, const RunningService& service) {
    QJsonObject o{{QStringLiteral("url"), service.url},
                  {QStringLiteral("pid"), service.pid},
                  {QStringLiteral("site"), service.site},
                  {QStringLiteral("token_file"), service.tokenFile},
                  {QStringLiteral("started"), service.started.toUTC().toString(Qt::ISODate)}};
    // QSaveFile writes to a temporary file and replaces the state file only on commit, so readers
    // never see half a file; a failed write makes commit return false.
    QSaveFile f(serviceStatePath(dataFolder));
    if (!f.open(QIODevice::WriteOnly)) {
        return false;
    }
    f.write(QJsonDocument(o).toJson(QJsonDocument::Indented));
    return f.commit();
}

void removeServiceState(const QString& dataFolder) {
    QFile::remove(serviceStatePath(dataFolder));
}

bool processAlive(qint64 pid) {
    if (pid <= 0) {
        return false;
    }
#ifdef Q_OS_UNIX
    // Signal 0 only probes the process; EPERM means it exists but belongs to another user, so it
    // still counts as alive. On other platforms there is no probe, and every positive id is
    // reported alive.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#else
    return true;
#endif
}

std::optional<RunningService> findRunningService(const QString& dataFolder) {
    QFile f(serviceStatePath(dataFolder));
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // At most 64 KiB is read; JSON that cannot be parsed, or that is not an object, yields an
    // empty object, which the empty-url check below rejects.
    const QJsonObject o = QJsonDocument::fromJson(f.read(64 * 1024)).object();
    RunningService s;
    s.url = o.value(QStringLiteral("url")).toString();
    // JSON numbers arrive as doubles, hence the conversion.
    s.pid = qint64(o.value(QStringLiteral("pid")).toDouble());
    s.site = o.value(QStringLiteral("site")).toString();
    s.tokenFile = o.value(QStringLiteral("token_file")).toString();
    s.started = QDateTime::fromString(o.value(QStringLiteral("started")).toString(), Qt::ISODate);
    if (s.url.isEmpty() || !processAlive(s.pid)) {
        return std::nullopt;
    }
    return s;
}

}  // namespace lumivex::service
