#include "fleet/ScreenLinks.h"

#include "link/Choices.h"
#include "link/Transport.h"
#include "words/Messages.h"

#include <QDir>
#include <QRegularExpression>

namespace lumivex {

using messages::pick;

bool checkLinkAddress(const QString& raw, int baud, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    const QString port = raw.trimmed();
    if (rateValueForBaud(baud) == 0) {
        return fail(pick(QStringLiteral("波特率 %1 不可用 (2400 至 115200)"), QStringLiteral("鮑率 %1 不可用 (2400 至 115200)"),
                         QStringLiteral("%1 is not a rate the card knows (2400 to 115200)"))
                        .arg(baud));
    }
    if (port.isEmpty() || port != raw) {
        return fail(pick(QStringLiteral("端口地址 \"%1\" 无效"), QStringLiteral("埠位址 \"%1\" 無效"),
                         QStringLiteral("\"%1\" is not a port address"))
                        .arg(raw));
    }
    const auto bad = [&] {
        return fail(pick(QStringLiteral("端口地址 \"%1\" 无效: 应为 COMn、设备路径或 tcp://主机:端口"),
                         QStringLiteral("埠位址 \"%1\" 無效: 應為 COMn、裝置路徑或 tcp://主機:埠"),
                         QStringLiteral("\"%1\" is not a port address: give COMn, a device path or tcp://HOST:PORT"))
                        .arg(raw));
    };
    if (port.contains(QStringLiteral("://"))) {
        // Only the device server's raw TCP is a network link.
        if (!looksLikeTcpEndpoint(port) || !parseEndpoint(port)) {
            return bad();
        }
        return true;
    }
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = com.match(port); m.hasMatch()) {
        return m.captured(1).toInt() <= 255 ? true : bad();
    }
    if (port.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")))) {
        return bad();
    }
#ifdef Q_OS_WIN
    static const QRegularExpression name(QStringLiteral("^(\\\\\\\\\\.\\\\)?[A-Za-z][A-Za-z0-9_]*$"));
    return name.match(port).hasMatch() ? true : bad();
#else
    return QDir::isAbsolutePath(port) && QDir::cleanPath(port) == port ? true : bad();
#endif
}

void changeScreenLink(Store& store, qint64 screenId, const std::optional<ScreenLink>& link) {
    const std::optional<ScreenLink> before = screenLinks::of(store, screenId);
    Store::Transaction tx(store);
    if (link) {
        screenLinks::set(store, *link);
    } else {
        screenLinks::remove(store, screenId);
    }
    const QString portBefore = before ? before->port : QString();
    const QString portAfter = link ? link->port : QString();
    tx.commit();
    if (portBefore != portAfter) {
        ledger::markUnknown(store, screenId);
    }
}

ScreenTarget targetOf(Store& store, qint64 screenId, const QString& fallbackPort, int fallbackBaud) {
    if (const std::optional<ScreenLink> own = screenLinks::of(store, screenId)) {
        return ScreenTarget{screenId, own->port, own->baud, true};
    }
    return ScreenTarget{screenId, fallbackPort, fallbackBaud, false};
}

}  // namespace lumivex
