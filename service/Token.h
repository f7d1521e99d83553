#pragma once

// The bearer token that every request but /health must carry
// ("Authorization: Bearer TOKEN"). It is read from a file the operator names
// or, at the first start, made from 32 random bytes (written as 64 hex
// digits) into the data folder with mode 0600. The token itself is never
// logged; checks take the same time whatever the token offered.

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumivex::service {

class BearerToken {
public:
    // The token of `tokenFile` when given (its first line, blanks trimmed),
    // else of DATA/lumivexd.token, made when missing. Nothing, with the
    // reason, when the file cannot be read or made or holds no token.
    static std::optional<BearerToken> load(const QString& dataFolder, const QString& tokenFile, QString* error);
    static QString defaultPath(const QString& dataFolder);

    explicit BearerToken(QByteArray secret) : m_secret(std::move(secret)) {}

    // True when the header value is "Bearer " and the token.
    bool acceptsHeader(const QByteArray& authorization) const;
    // Constant-time comparison of two byte strings.
    static bool equalInConstantTime(const QByteArray& a, const QByteArray& b);

private:
    QByteArray m_secret;
};

}  // namespace lumivex::service
