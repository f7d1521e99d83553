#pragma once

// How other programs find a running service: while it runs, lumivexd keeps
// DATA/lumivexd.state, a small JSON object with the address it answers on
// ("url"), its process id ("pid"), its site ("site"), the token file
// ("token_file", the path only) and when it started ("started"). It is
// removed when the service ends; a file left by a service that was killed is
// recognised by its process being gone.

#include <QDateTime>
#include <QString>

#include <optional>

namespace lumivex::service {

struct RunningService {
    QString url;        // "http://127.0.0.1:8470"
    qint64 pid = 0;
    QString site;
    QString tokenFile;
    QDateTime started;
};

QString serviceStatePath(const QString& dataFolder);
// Writes the file whole (or not at all); false when it cannot.
bool writeServiceState(const QString& dataFolder, const RunningService& service);
void removeServiceState(const QString& dataFolder);
// The service that runs on this data folder now; nothing when none does.
std::optional<RunningService> findRunningService(const QString& dataFolder);
// Whether a process of this id is alive.
bool processAlive(qint64 pid);

}  // namespace lumivex::service
