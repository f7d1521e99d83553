#pragma once

// The link dialog's own messages, in the language of the run
// (words/Messages.h); the Simplified Chinese texts are the ones the
// operators have always seen, blanks included. "打开端口错误!" itself comes
// from the interface language's table (the dialog's "languageMessage").

#include "words/Messages.h"

#include <QString>

namespace lumivex::link_texts {

using messages::pick;

inline QString openFailedDefault() { return QStringLiteral("打开端口错误!"); }
// At start-up: no port at all, or several to choose from.
inline QString noPortFound(const QString& openFailed) {
    return pick(QStringLiteral("    ") + openFailed + QStringLiteral(" 未找到串口    "),
                QStringLiteral("    ") + openFailed + QStringLiteral(" 未找到串列埠    "),
                openFailed + QStringLiteral(" No serial port was found."));
}
inline QString choosePort(const QString& openFailed) {
    return pick(QStringLiteral("    ") + openFailed + QStringLiteral(" 请选择串口   "),
                QStringLiteral("    ") + openFailed + QStringLiteral(" 請選擇串列埠   "),
                openFailed + QStringLiteral(" Choose a port."));
}
// After the rate was sent, the port could not be opened again.
inline QString reopenFailed(const QString& openFailed) {
    return pick(QStringLiteral(" ") + openFailed + QStringLiteral("         "),
                QStringLiteral(" ") + openFailed + QStringLiteral("         "), openFailed);
}
inline QString cardFound(const QString& port, int baud) {
    return pick(QStringLiteral("在 %1 检测到控制卡,波特率为:%2"), QStringLiteral("在 %1 偵測到控制卡,鮑率為:%2"),
                QStringLiteral("Card found on %1 at %2 baud"))
        .arg(port)
        .arg(baud);
}
inline QString noCardFound() {
    return pick(QStringLiteral("没有检测到控制卡"), QStringLiteral("沒有偵測到控制卡"), QStringLiteral("No card found"));
}
// The link pane after a detection: "串口:COM3 (ttyS2), 57600".
inline QString detectedCaption(const QString& port, int baud) {
    return pick(QStringLiteral("串口:"), QStringLiteral("串列埠:"), QStringLiteral("Port: ")) + port +
           QStringLiteral(", ") + QString::number(baud);
}

}  // namespace lumivex::link_texts
