/*
 * Checks link addresses, stores or removes a screen's own link, and resolves where a screen's
 * programs go. A port change makes the screen's ledger unknown.
 */
#include "fleet/ScreenLinks.h"

#include "link/Choices.h"
#include "link/Transport.h"

#include <QDir>
#include <QRegularExpression>

namespace lumivex {

bool checkLinkAddress(const QString& raw, int baud, LinkAddressRefusal* refusal) {
    auto fail = [&](LinkAddressRefusal::Kind kind) {
        if (refusal) {
            *refusal = LinkAddressRefusal{kind, raw, baud};
        }
        return false;
    };
    const QString port = raw.trimmed();
    // The rate is checked first, so a bad rate is reported even when the port is also wrong.
    if (rateValueForBaud(baud) == 0) {
        return fail(LinkAddressRefusal::Kind::BadRate);
    }
    // Surrounding blanks are refused rather than trimmed: " COM1" gives NotAnAddress.
    if (port.isEmpty() || port != raw) {
        return fail(LinkAddressRefusal::Kind::NotAnAddress);
    }
    const auto bad = [&] {
        return fail(LinkAddressRefusal::Kind::BadAddress);
    };
    // Anything with a scheme must be a TCP endpoint that parses.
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
        // The pattern accepts 1 to 999 with no leading zero; COM300 matches the pattern but gives
        // BadAddress.
        return m.captured(1).toInt() <= 255 ? true : bad();
    }
    // Control characters are refused on every platform.
    if (port.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")))) {
        return bad();
    }
#ifdef Q_OS_WIN
    static const QRegularExpression name(QStringLiteral("^(\\\\\\\\\\.\\\\)?[A-Za-z][A-Za-z0-9_]*$"));
    return name.match(port).hasMatch() ? true : bad();
#else
    // The path must be absolute and already clean: "/dev/ttyUSB0" passes, "/dev//ttyUSB0" fails.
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
    // Only a port change resets the ledger, after the commit; a new rate on the same port keeps
    // it.
    if (portBefore != portAfter) {
        ledger::markUnknown(store, screenId);
    }
}

ScreenTarget targetOf(Store& store, qint64 screenId, const QString& fallbackPort, int fallbackBaud) {
    if (const std::optional<ScreenLink> own = screenLinks::of(store, screenId)) {
        // The fallback is ignored whenever the screen has its own link.
        return ScreenTarget{screenId, own->port, own->baud, true};
    }
    return ScreenTarget{screenId, fallbackPort, fallbackBaud, false};
}

}  // namespace lumivex
