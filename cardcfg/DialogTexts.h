#pragma once

// The messages of the card's maintenance dialogs, written exactly as the
// operators have always seen them (blanks included).

#include <QString>

namespace lumivex::cardcfg_texts {

inline const QString readBackRefused() { return QStringLiteral("请先设置再读取"); }
inline const QString deleteTimedOut() { return QStringLiteral("   发送超时,删除不成功   "); }
inline const QString deletedFromScreen() { return QStringLiteral("      从屏中删除成功            "); }
inline const QString confirmDeleteFromScreen() { return QStringLiteral("确定从屏中删除本节目?"); }
inline const QString confirmDeleteFromSoftware() { return QStringLiteral("确定在软件中删除本节目?"); }
inline const QString confirmDeleteFromBoth() { return QStringLiteral("确定从屏和软件中都删除本节目?"); }
inline const QString wrongPassword() { return QStringLiteral("密码错误!"); }

// The help buttons beside the data check boxes of the screen parameters.
inline const QString dataReverseHelp() {
    return QStringLiteral("使用74HC595的模组数据低为亮,不用钩选此项,\n使用MBI5026驱动时数据高亮,请钩选此项");
}
inline const QString mirrorHelp() {
    return QStringLiteral("常用的模组的数据走向为0----7点,请不要钩选\n另外有部分模组数据走向为7----0,此类模组请钩选");
}

}  // namespace lumivex::cardcfg_texts
