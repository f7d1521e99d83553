#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace lumivex {

// Settings that cannot live in the store: where the data folder is, the
// store's key, the administrator password, the service marker and the serial
// port map. They are kept in "lumivex.ini" beside the store; a missing file
// or key means the default.
class AppSettings {
public:
    // The data folder: the override (--data-dir) if given, else the
    // LUMIVEX_DATA_DIR environment variable, else the executable's folder if
    // it can be written, else the user's data folder.
    static QString resolveDataFolder(const QString& override = QString());
    // Takes "--data-dir DIR" or "--data-dir=DIR" out of the arguments (the
    // first one, and none after a "--"). False, with `error`, when it names
    // no folder: an empty name would quietly mean the default folder.
    static bool takeDataFolderOption(QStringList& args, QString* folder, QString* error);

    explicit AppSettings(QString dataFolder);

    const QString& dataFolder() const { return m_folder; }
    QString storePath() const;
    QString settingsPath() const;
    QString tmpFolder() const;
    QString tempFolder() const;
    QString backgroundPicture() const;

    QString databasePassword() const;
    static QString defaultDatabasePassword();

    bool checkAdminPassword(const QString& typed) const;
    // Stores a new salted hash of the administrator password; false when the
    // settings file cannot be written.
    bool setAdminPassword(const QString& password);

    QString serviceMarkerPath() const;
    bool serviceMarkerPresent() const;

    // COM number (1-based) to device path; empty when none is configured.
    QMap<int, QString> portMap() const;
    void setPortDevice(int com, const QString& device);

    // The lock file that keeps a second window off this data folder.
    QString lockPath() const;

    // Writes a settings file with every default filled in; false when it
    // cannot be written.
    bool writeDefaults();

private:
    QString m_folder;
};

}  // namespace lumivex
