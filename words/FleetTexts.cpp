/*
 * Words the fleet library's typed reports for the operator. Most cases hand three wordings
 * (Simplified, Traditional, English) to messages::pick, and the rest delegate to the link,
 * endpoint and store wordings. Each function switches on a kind or state and returns an empty
 * string for the none case and for any value outside its switch. The link-status and probe texts
 * join several parts in a fixed order.
 */
#include "words/FleetTexts.h"

#include "link/FirmwareVersion.h"
#include "words/EndpointTexts.h"
#include "words/LinkTexts.h"
#include "words/Messages.h"
#include "words/StoreTexts.h"

namespace lumivex {

using messages::pick;

QString screenLinkStatusText(const ScreenLinkStatus& status, const QString& port) {
    // Turns the three UTF-16 literals into QStrings before handing them to pick.
    auto say = [](const char16_t* s, const char16_t* t, const char16_t* e) {
        return pick(QString::fromUtf16(s), QString::fromUtf16(t), QString::fromUtf16(e));
    };
    QString what;
    switch (status.state) {
    case LinkState::Unknown:
        what = say(u"未知: 还没有和控制卡通讯", u"未知: 還沒有和控制卡通訊", u"Unknown: the card has not been asked yet");
        break;
    case LinkState::Reachable:
        what = say(u"找到控制卡", u"找到控制卡", u"The card answered");
        break;
    case LinkState::Unreachable:
        what = say(u"没有找到控制卡", u"沒有找到控制卡", u"The card did not answer");
        break;
    case LinkState::TransferOk:
        what = say(u"上次发送成功", u"上次傳送成功", u"Last transfer succeeded");
        break;
    case LinkState::TransferFailed:
        what = say(u"上次发送失败", u"上次傳送失敗", u"Last transfer failed");
        break;
    }
    // The port comes first and the state's words follow; a state outside the switch leaves only
    // "COM3: ".
    QString text = port + QStringLiteral(": ") + what;
    // The detail and the time are each added only when present, so a Reachable status with detail
    // "64 × 32" and no valid time reads "COM3: The card answered (64 × 32)".
    if (!status.detail.isEmpty()) {
        text += QStringLiteral(" (") + status.detail + QLatin1Char(')');
    }
    if (status.when.isValid()) {
        text += QStringLiteral(", ") + status.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return text;
}

QString linkAddressRefusalText(const LinkAddressRefusal& refusal) {
    switch (refusal.kind) {
    case LinkAddressRefusal::Kind::None:
        return QString();
    case LinkAddressRefusal::Kind::BadRate:
        return pick(QStringLiteral("波特率 %1 不可用 (2400 至 115200)"), QStringLiteral("鮑率 %1 不可用 (2400 至 115200)"),
                    QStringLiteral("%1 is not a rate the card knows (2400 to 115200)"))
            .arg(refusal.baud);
    case LinkAddressRefusal::Kind::NotAnAddress:
        return pick(QStringLiteral("端口地址 \"%1\" 无效"), QStringLiteral("埠位址 \"%1\" 無效"),
                    QStringLiteral("\"%1\" is not a port address"))
            .arg(refusal.port);
    case LinkAddressRefusal::Kind::BadAddress:
        return pick(QStringLiteral("端口地址 \"%1\" 无效: 应为 COMn、设备路径或 tcp://主机:端口"),
                    QStringLiteral("埠位址 \"%1\" 無效: 應為 COMn、裝置路徑或 tcp://主機:埠"),
                    QStringLiteral("\"%1\" is not a port address: give COMn, a device path or tcp://HOST:PORT"))
            .arg(refusal.port);
    }
    return QString();
}

QString linkProbeText(const LinkProbeResult& result) {
    // Read-back parameters win over a refusal, and a refusal wins over the lost reason; trimmed()
    // drops any outer whitespace from the version text.
    if (result.params) {
        const ScreenParamsReadBack& p = *result.params;
        return QStringLiteral("%1 × %2, %3").arg(p.width).arg(p.height).arg(firmwareVersionText(p).trimmed());
    }
    if (!result.refusal.isNone()) {
        return endpointRefusalText(result.refusal);
    }
    return result.lostReason;
}

QString screenSendFailureText(const ScreenSendFailure& failure) {
    using Kind = ScreenSendFailure::Kind;
    switch (failure.kind) {
    case Kind::None:
        return QString();
    case Kind::LinkNotOpened:
        return linkFailureText(failure.link);
    case Kind::ProgramLinkClosed:
        return pick(QStringLiteral("通讯端口没有打开"), QStringLiteral("通訊埠沒有開啟"),
                    QStringLiteral("the program's port is not open"));
    case Kind::StoreFailed:
        // A store failure without a stored error has no words and yields an empty string.
        return failure.storeError ? storeErrorText(*failure.storeError) : QString();
    case Kind::Transfer:
        return transferFailureText(failure.transfer, messages::language());
    case Kind::Busy:
        // Only English gets the English busy text; every other language, Traditional Chinese
        // included, gets the Simplified Chinese one.
        return transferBusyText(messages::language() == messages::kEnglish);
    case Kind::LinkLost:
        return failure.lostReason;
    case Kind::DeletionUnanswered:
        // The three chained arg calls fill %1, %2 and %3 in turn: first 3, last 5 and waitedMs
        // 2000 give "...deleting 3-5 within 2000 ms".
        return pick(QStringLiteral("删除节目 %1-%2 在 %3 ms 内没有回应"), QStringLiteral("刪除節目 %1-%2 在 %3 ms 內沒有回應"),
                    QStringLiteral("the card did not confirm deleting %1-%2 within %3 ms"))
            .arg(failure.first)
            .arg(failure.last)
            .arg(failure.waitedMs);
    }
    return QString();
}

}  // namespace lumivex
