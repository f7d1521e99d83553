#pragma once

// The command line of lumivexd:
//   lumivexd --data-dir DIR [--http ADDR:PORT] [--mqtt mqtt://HOST:PORT]
//            [--site NAME] [--token-file FILE]

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumivex::service {

struct ServiceOptions {
    QString dataFolder;
    QHostAddress httpAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 httpPort = 8470;
    QString mqttUrl;     // empty: no MQTT
    QString mqttHost;
    int mqttPort = 1883;
    QString site;
    QString tokenFile;
    // How often every sign is asked for its health; 0: never.
    int pollSeconds = 30;

    static constexpr quint16 kDefaultPort = 8470;
    static QString usage();
    // Nothing, with the reason, for a command line that does not parse.
    static std::optional<ServiceOptions> parse(const QStringList& args, QString* error);
    // The site when none is given: the host name, made fit for a topic.
    static QString defaultSite();
    // A site (or group) name can be one topic level: not empty, no "/", "+",
    // "#", control characters or blanks; "all" and "group" are taken.
    static bool siteAcceptable(const QString& name);
    // "ADDR:PORT", "[v6]:PORT" or ":PORT".
    static bool parseListen(const QString& text, QHostAddress* address, quint16* port);
};

}  // namespace lumivex::service
