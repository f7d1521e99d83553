/*
 * Loads the API's bearer token and checks Authorization headers against it. load reads a file the
 * operator names, or else the data folder's token file. When that file is missing it is created
 * with 32 random bytes written as hex, and a warning is logged when group or others have access.
 * acceptsHeader strips the "Bearer " prefix and compares the rest with equalInConstantTime.
 */
#include "service/Token.h"

#include "service/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumivex::service {
namespace {

constexpr int kTokenBytes = 32;
constexpr qint64 kMaxTokenFile = 4096;

std::optional<QByteArray> readToken(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("the token file %1 cannot be read: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    // Only the first 4096 bytes are read, and only the first line, trimmed, is the token; a file
    // that is empty or starts with a blank line holds no token.
    const QByteArray text = f.read(kMaxTokenFile);
    const QByteArray token = text.split('\n').value(0).trimmed();
    if (token.isEmpty()) {
        *error = QStringLiteral("the token file %1 holds no token").arg(path);
        return std::nullopt;
    }
    return token;
}

// Writes a new token file that only its owner can read; it must not exist.
bool writeNewToken(const QString& path, const QByteArray& token, QString* error) {
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes creation fail when the file already exists, and mode 0600 applies from the
    // moment the file is created rather than after a later chmod.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QStringLiteral("the token file %1 cannot be made: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const QByteArray line = token + '\n';
    // A short write or a failed fsync removes the half-made file, so the next start does not read
    // a truncated token.
    const bool ok = ::write(fd, line.constData(), size_t(line.size())) == line.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(native.constData());
        *error = QStringLiteral("the token file %1 cannot be written").arg(path);
    }
    return ok;
#else
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = QStringLiteral("the token file %1 cannot be made: %2").arg(path, f.errorString());
        return false;
    }
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.write(token + '\n') == token.size() + 1;
#endif
}

}  // namespace

QString BearerToken::defaultPath(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("lumivexd.token"));
}

std::optional<BearerToken> BearerToken::load(const QString& dataFolder, const QString& tokenFile, QString* error) {
    if (!tokenFile.isEmpty()) {
        auto token = readToken(tokenFile, error);
        return token ? std::optional<BearerToken>(BearerToken(*token)) : std::nullopt;
    }
    const QString path = defaultPath(dataFolder);
    if (!QFileInfo::exists(path)) {
        QByteArray random(kTokenBytes, '\0');
        QRandomGenerator::system()->generate(random.begin(), random.end());
        // Hex encoding turns the 32 bytes into 64 printable characters on one line, the form
        // readToken reads back.
        if (!writeNewToken(path, random.toHex(), error)) {
            return std::nullopt;
        }
        logInfo(QStringLiteral("made a new token in %1").arg(path));
    }
    const QFileDevice::Permissions p = QFileInfo(path).permissions();
    // This is only a warning; a file that others can read is still used.
    if (p & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther)) {
        logWarning(QStringLiteral("the token file %1 can be read by others than its owner (chmod 600 it)").arg(path));
    }
    auto token = readToken(path, error);
    return token ? std::optional<BearerToken>(BearerToken(*token)) : std::nullopt;
}

bool BearerToken::acceptsHeader(const QByteArray& authorization) const {
    static const QByteArray scheme("Bearer ");
    // The scheme is matched without regard to case, so "bearer abc" is accepted; a value of
    // exactly "Bearer " fails the size check.
    const bool schemeOk = authorization.size() > scheme.size() &&
                          authorization.left(scheme.size()).compare(scheme, Qt::CaseInsensitive) == 0;
    const QByteArray offered = schemeOk ? authorization.mid(scheme.size()).trimmed() : QByteArray();
    // The comparison runs before schemeOk is consulted, so a bad scheme costs the same comparison
    // time as a bad token.
    return equalInConstantTime(offered, m_secret) && schemeOk;
}

bool BearerToken::equalInConstantTime(const QByteArray& a, const QByteArray& b) {
    // Every byte of the secret (`b`) is compared whatever `a` holds, so the
    // time says nothing about how much of a guess was right.
    unsigned diff = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < b.size(); ++i) {
        const unsigned char x = i < a.size() ? uchar(a[i]) : 0;
        diff |= unsigned(x ^ uchar(b[i]));
    }
    // An empty secret never matches, even against an empty offer.
    return diff == 0 && !b.isEmpty();
}

}  // namespace lumivex::service
