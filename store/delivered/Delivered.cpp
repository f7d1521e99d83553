/*
 * Copies the store file and background picture that are built into the program as Qt resources
 * into the data folder. A file that already exists is skipped, so an existing store is left as it
 * is. installDeliveredFiles copies the store first and then the picture, and deliveredStorePresent
 * only checks whether the store file exists.
 */
#include "store/delivered/Delivered.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped here at file scope and
// called before any resource path is opened.
static void initDeliveredResources() { Q_INIT_RESOURCE(delivered); }

namespace lumivex {

namespace {

bool copyIfMissing(const QString& resource, const QString& target, QString* error) {
    if (QFileInfo::exists(target)) {
        return true;
    }
    // The parent folder is created first because images/ may not exist yet.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile in(resource);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        if (error) {
            *error = QStringLiteral("Cannot write %1").arg(target);
        }
        return false;
    }
    out.write(in.readAll());
    out.close();
    // The store is a user's working file: it must be writable even though
    // the embedded copy is read-only.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther);
    return true;
}

}  // namespace

bool deliveredStorePresent(const QString& dataFolder) {
    return QFileInfo::exists(dataFolder + QStringLiteral("/set.qxd"));
}

bool installDeliveredFiles(const QString& dataFolder, QString* error) {
    initDeliveredResources();
    // The && stops at the first failure, so if the store cannot be written the picture is not
    // copied and the error names the store.
    return copyIfMissing(QStringLiteral(":/lumivex/set.qxd"), dataFolder + QStringLiteral("/set.qxd"), error) &&
           copyIfMissing(QStringLiteral(":/lumivex/images/black.jpg"),
                         dataFolder + QStringLiteral("/images/black.jpg"), error);
}

}  // namespace lumivex
