/*
 * Locates the data folder, builds every file path from it, and reads and writes the few settings
 * kept in an INI file there. Each accessor opens that file afresh through QSettings, and a missing
 * key yields its default. The administrator password is stored as one text of four
 * dollar-separated fields: the scheme name, the iteration count, a hex salt and a hex
 * PBKDF2-SHA256 key. setAdminPassword writes that form and checkAdminPassword parses it back. The
 * folder must be settled through takeDataFolderOption and resolveDataFolder before construction.
 */
#include "store/AppSettings.h"

#include "store/Platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSettings>

#ifndef LUMIVEX_DEFAULT_DB_PASSWORD
#error "LUMIVEX_DEFAULT_DB_PASSWORD must be defined by the build"
#endif

namespace lumivex {

namespace {

const char* kFileName = "lumivex.ini";
// QSettings treats the text before a slash as the group, so these keys fall in the Store, Admin
// and Service sections of the file.
const char* kDatabasePassword = "Store/DatabasePassword";
const char* kAdminHash = "Admin/PasswordHash";
const char* kMarkerPath = "Service/MarkerPath";
const char* kPortGroup = "Ports";

// Salted hash of the delivered administrator password (see the README).
const char* kDefaultAdminHash =
    "pbkdf2-sha256$20000$6c756d697665782d61646d696e2d3031$"
    "096cc621ed6ebefc93ead8464f44812daa62258f663671f415c24ae943a7866a";

// Used only for newly set passwords; checking uses whatever count the stored hash names, so
// changing this leaves old hashes valid.
constexpr int kIterations = 20000;

// Yields a 32-byte key, which is 64 hex digits once stored.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, 32);
}

bool isWritableFolder(const QString& folder) {
    QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

}  // namespace

// Each source wins outright: an override or environment folder is returned even if it does not
// exist, and only the executable's folder is tested for writing.
QString AppSettings::resolveDataFolder(const QString& override) {
    if (!override.isEmpty()) {
        return QDir(override).absolutePath();
    }
    const QByteArray env = qgetenv("LUMIVEX_DATA_DIR");
    if (!env.isEmpty()) {
        return QDir(QString::fromLocal8Bit(env)).absolutePath();
    }
    const QString exe = platform::executableFolder();
    if (isWritableFolder(exe)) {
        return exe;
    }
    return platform::userDataFolder();
}

// Stops at the first match and removes it from args: two entries for "--data-dir DIR", one for
// "--data-dir=DIR". With no match, or with the match after "--", folder is untouched and the
// result is still true.
bool AppSettings::takeDataFolderOption(QStringList& args, QString* folder, QString* error) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QStringLiteral("--")) {
            break;
        }
        QString value;
        if (a == QStringLiteral("--data-dir")) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("option --data-dir needs a folder");
                return false;
            }
            value = args[i + 1];
            args.remove(i, 2);
        } else if (a.startsWith(QStringLiteral("--data-dir="))) {
            // Eleven is the length of "--data-dir=", so "--data-dir=/srv" yields "/srv".
            value = a.mid(11);
            args.remove(i);
        } else {
            continue;
        }
        if (value.isEmpty()) {
            *error = QStringLiteral("option --data-dir needs a folder, not an empty name");
            return false;
        }
        *folder = value;
        return true;
    }
    return true;
}

AppSettings::AppSettings(QString dataFolder) : m_folder(std::move(dataFolder)) {}

QString AppSettings::storePath() const { return m_folder + QStringLiteral("/set.qxd"); }
QString AppSettings::settingsPath() const { return m_folder + QLatin1Char('/') + QLatin1String(kFileName); }
QString AppSettings::tmpFolder() const { return m_folder + QStringLiteral("/tmp"); }
QString AppSettings::tempFolder() const { return m_folder + QStringLiteral("/temp"); }
QString AppSettings::backgroundPicture() const { return m_folder + QStringLiteral("/images/black.jpg"); }
QString AppSettings::lockPath() const { return m_folder + QStringLiteral("/lumivex.lock"); }

QString AppSettings::defaultDatabasePassword() { return QStringLiteral(LUMIVEX_DEFAULT_DB_PASSWORD); }

QString AppSettings::databasePassword() const {
    QSettings s(settingsPath(), QSettings::IniFormat);
    return s.value(kDatabasePassword, defaultDatabasePassword()).toString();
}

bool AppSettings::checkAdminPassword(const QString& typed) const {
    QSettings s(settingsPath(), QSettings::IniFormat);
    // A missing key falls back to the built-in hash, so a fresh settings file accepts the
    // delivered password.
    const QString stored = s.value(kAdminHash, QString::fromLatin1(kDefaultAdminHash)).toString();
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Any other shape, such as three fields or another scheme name, rejects every password.
    if (parts.size() != 4 || parts[0] != QStringLiteral("pbkdf2-sha256")) {
        return false;
    }
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations <= 0) {
        return false;
    }
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    const QByteArray actual = derive(typed, salt, iterations);
    // Compare every byte so the time taken does not tell where they differ.
    if (actual.size() != expected.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        diff |= static_cast<unsigned char>(actual[i] ^ expected[i]);
    }
    return diff == 0;
}

bool AppSettings::setAdminPassword(const QString& password) {
    // Sixteen random bytes, so setting the same password twice stores two different hashes.
    QByteArray salt(16, Qt::Uninitialized);
    for (auto& b : salt) {
        b = static_cast<char>(QRandomGenerator::system()->bounded(256));
    }
    const QString value = QStringLiteral("pbkdf2-sha256$%1$%2$%3")
                              .arg(kIterations)
                              .arg(QString::fromLatin1(salt.toHex()),
                                   QString::fromLatin1(derive(password, salt, kIterations).toHex()));
    QSettings s(settingsPath(), QSettings::IniFormat);
    s.setValue(kAdminHash, value);
    // sync forces the write now, so status tells whether the file could be written.
    s.sync();
    return s.status() == QSettings::NoError;
}

QString AppSettings::serviceMarkerPath() const {
    QSettings s(settingsPath(), QSettings::IniFormat);
    return s.value(kMarkerPath, platform::defaultServiceMarkerPath()).toString();
}

bool AppSettings::serviceMarkerPresent() const { return QFileInfo::exists(serviceMarkerPath()); }

// Keys are matched case-insensitively as COM followed by a number: "COM3" maps to 3, while "COM0",
// "COMA" or "Baud" are skipped.
QMap<int, QString> AppSettings::portMap() const {
    QSettings s(settingsPath(), QSettings::IniFormat);
    QMap<int, QString> out;
    s.beginGroup(kPortGroup);
    for (const QString& key : s.childKeys()) {
        if (!key.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive)) {
            continue;
        }
        bool ok = false;
        const int n = key.mid(3).toInt(&ok);
        if (ok && n >= 1) {
            out.insert(n, s.value(key).toString());
        }
    }
    s.endGroup();
    return out;
}

void AppSettings::setPortDevice(int com, const QString& device) {
    QSettings s(settingsPath(), QSettings::IniFormat);
    // For com 2 this writes the key "COM2" in the Ports group, which portMap reads back as 2.
    s.setValue(QStringLiteral("%1/COM%2").arg(QLatin1String(kPortGroup)).arg(com), device);
    s.sync();
}

// Each value is read before it is written, so keys already set keep their values and only missing
// ones receive defaults.
bool AppSettings::writeDefaults() {
    QSettings s(settingsPath(), QSettings::IniFormat);
    s.setValue(kDatabasePassword, databasePassword());
    s.setValue(kAdminHash, s.value(kAdminHash, QString::fromLatin1(kDefaultAdminHash)));
    s.setValue(kMarkerPath, serviceMarkerPath());
    s.sync();
    return s.status() == QSettings::NoError;
}

}  // namespace lumivex
