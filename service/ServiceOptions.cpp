/*
 * Turns the daemon's command line into a ServiceOptions value. parse walks the arguments and
 * accepts each known option once, as "--name value" or "--name=value". It checks each value with
 * parseListen, MqttClient::parseUrl, siteAcceptable or a range check before storing it. After the
 * loop it requires a data folder and fills an unset site from defaultSite. Any failure returns
 * nothing and leaves the reason in error, with the usage text added for unknown or missing
 * arguments.
 */
#include "service/ServiceOptions.h"

#include "service/Mqtt.h"

#include <QSysInfo>

namespace lumivex::service {

QString ServiceOptions::usage() {
    return QStringLiteral(
        "usage: lumivexd --data-dir DIR [--http ADDR:PORT] [--mqtt mqtt://HOST:PORT] [--site NAME] [--token-file FILE] [--poll SECONDS]");
}

bool ServiceOptions::parseListen(const QString& text, QHostAddress* address, quint16* port) {
    // The last colon is the split point, so a bracketed IPv6 host keeps its own colons:
    // "[::1]:8470" splits into "[::1]" and "8470".
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        return false;
    }
    QString host = text.left(colon);
    bool ok = false;
    // An empty or non-numeric port fails toUInt; 0 passes both checks.
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535) {
        return false;
    }
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        host = host.mid(1, host.size() - 2);
    }
    QHostAddress a;
    // ":8470" and "localhost:8470" both listen on loopback; no other host name is resolved, so
    // anything else must be a literal address for setAddress.
    if (host.isEmpty()) {
        a = QHostAddress(QHostAddress::LocalHost);
    } else if (host == QStringLiteral("localhost")) {
        a = QHostAddress(QHostAddress::LocalHost);
    } else if (!a.setAddress(host)) {
        return false;
    }
    *address = a;
    *port = quint16(p);
    return true;
}

bool ServiceOptions::siteAcceptable(const QString& name) {
    // "all" and "group" are reserved names; more than 100 characters is refused.
    if (name.isEmpty() || name.size() > 100 || name == QStringLiteral("all") || name == QStringLiteral("group")) {
        return false;
    }
    // '/', '+' and '#' are the MQTT level separator and wildcards, so refusing them keeps the name
    // to a single topic level.
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('+') || c == QLatin1Char('#') || c.isSpace() ||
            c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return false;
        }
    }
    return true;
}

QString ServiceOptions::defaultSite() {
    // "My Host" becomes "my-host". A result that still fails siteAcceptable (empty, over 100
    // characters, "all" or "group") falls back to "lumivex".
    QString host = QSysInfo::machineHostName().toLower();
    for (QChar& c : host) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.'))) {
            c = QLatin1Char('-');
        }
    }
    return siteAcceptable(host) ? host : QStringLiteral("lumivex");
}

std::optional<ServiceOptions> ServiceOptions::parse(const QStringList& args, QString* error) {
    ServiceOptions o;
    // Every option takes a value; there are no bare flags.
    const QStringList valueOptions{QStringLiteral("--data-dir"), QStringLiteral("--http"), QStringLiteral("--mqtt"),
                                   QStringLiteral("--site"), QStringLiteral("--token-file"),
                                   QStringLiteral("--poll")};
    QStringList seen;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString name = args[i];
        QString value;
        // Only the first '=' splits, so "--site=a=b" gives the value "a=b".
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        bool inlineValue = false;
        if (name.startsWith(QStringLiteral("--")) && eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            inlineValue = true;
        }
        // Positional words and misspelled options both end parsing here.
        if (!valueOptions.contains(name)) {
            *error = QStringLiteral("unknown argument %1\n%2").arg(args[i], usage());
            return std::nullopt;
        }
        // Duplicates are caught by name whatever the form, so "--poll 5 --poll=6" is refused.
        if (seen.contains(name)) {
            *error = QStringLiteral("%1 is given twice").arg(name);
            return std::nullopt;
        }
        seen.append(name);
        if (!inlineValue) {
            // Without an inline value, the next argument is taken as the value as it stands.
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("%1 needs a value\n%2").arg(name, usage());
                return std::nullopt;
            }
            value = args[++i];
        }
        // "--site=" and an empty separate argument are refused alike.
        if (value.isEmpty()) {
            *error = QStringLiteral("%1 needs a value\n%2").arg(name, usage());
            return std::nullopt;
        }
        if (name == QStringLiteral("--data-dir")) {
            o.dataFolder = value;
        } else if (name == QStringLiteral("--http")) {
            if (!parseListen(value, &o.httpAddress, &o.httpPort)) {
                *error = QStringLiteral("--http takes ADDR:PORT (for example 127.0.0.1:8470), not %1").arg(value);
                return std::nullopt;
            }
        } else if (name == QStringLiteral("--mqtt")) {
            // parseUrl writes its own reason into error. mqttUrl is set only after it succeeds, so
            // an empty mqttUrl keeps meaning no MQTT.
            if (!MqttClient::parseUrl(value, &o.mqttHost, &o.mqttPort, error)) {
                return std::nullopt;
            }
            o.mqttUrl = value;
        } else if (name == QStringLiteral("--site")) {
            if (!siteAcceptable(value)) {
                *error = QStringLiteral("--site takes one topic level: no blanks, \"/\", \"+\" or \"#\", and not "
                                        "\"all\" or \"group\"");
                return std::nullopt;
            }
            o.site = value;
        } else if (name == QStringLiteral("--token-file")) {
            o.tokenFile = value;
        } else if (name == QStringLiteral("--poll")) {
            bool ok = false;
            o.pollSeconds = value.toInt(&ok);
            // 0 turns health polling off; 86400 is one day.
            if (!ok || o.pollSeconds < 0 || o.pollSeconds > 86400) {
                *error = QStringLiteral("--poll takes seconds from 0 (never) to 86400, not %1").arg(value);
                return std::nullopt;
            }
        }
    }
    // Checked after the loop, so --data-dir may appear anywhere on the line.
    if (o.dataFolder.isEmpty()) {
        *error = QStringLiteral("--data-dir is needed\n%1").arg(usage());
        return std::nullopt;
    }
    if (o.site.isEmpty()) {
        o.site = defaultSite();
    }
    return o;
}

}  // namespace lumivex::service
