#include "fleet/LinkStates.h"

#include "words/Messages.h"

namespace lumivex {

void LinkStates::set(qint64 screen, LinkState state, const QString& detail) {
    m_states[screen] = {state, detail, QDateTime::currentDateTime()};
    emit changed(screen);
}

QString LinkStates::describe(const ScreenLinkStatus& status, const QString& port) {
    auto pick = [](const char16_t* s, const char16_t* t, const char16_t* e) {
        return messages::pick(QString::fromUtf16(s), QString::fromUtf16(t), QString::fromUtf16(e));
    };
    QString what;
    switch (status.state) {
    case LinkState::Unknown:
        what = pick(u"未知: 还没有和控制卡通讯", u"未知: 還沒有和控制卡通訊", u"Unknown: the card has not been asked yet");
        break;
    case LinkState::Reachable:
        what = pick(u"找到控制卡", u"找到控制卡", u"The card answered");
        break;
    case LinkState::Unreachable:
        what = pick(u"没有找到控制卡", u"沒有找到控制卡", u"The card did not answer");
        break;
    case LinkState::TransferOk:
        what = pick(u"上次发送成功", u"上次傳送成功", u"Last transfer succeeded");
        break;
    case LinkState::TransferFailed:
        what = pick(u"上次发送失败", u"上次傳送失敗", u"Last transfer failed");
        break;
    }
    QString text = port + QStringLiteral(": ") + what;
    if (!status.detail.isEmpty()) {
        text += QStringLiteral(" (") + status.detail + QLatin1Char(')');
    }
    if (status.when.isValid()) {
        text += QStringLiteral(", ") + status.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return text;
}

}  // namespace lumivex
