#pragma once

// The messages of the card's maintenance dialogs, in the language of the
// run (words/Messages.h); the Simplified Chinese texts are the ones the
// operators have always seen, blanks included.

#include "words/Messages.h"

#include <QString>

namespace lumivex::cardcfg_texts {

using messages::pick;

inline QString readBackRefused() {
    return pick(QStringLiteral("请先设置再读取"), QStringLiteral("請先設定再讀取"),
                QStringLiteral("Set the parameters first, then read them."));
}
// A clock read back from the card that is no date and time.
inline QString invalidClock() {
    return pick(QStringLiteral("控制卡的时间无效,请先校时"), QStringLiteral("控制卡的時間無效,請先校時"),
                QStringLiteral("The card's clock holds no valid time; set it first."));
}
inline QString deleteTimedOut() {
    return pick(QStringLiteral("   发送超时,删除不成功   "), QStringLiteral("   傳送逾時,刪除不成功   "),
                QStringLiteral("The card did not answer in time; nothing was deleted."));
}
inline QString deletedFromScreen() {
    return pick(QStringLiteral("      从屏中删除成功            "), QStringLiteral("      從螢幕刪除成功            "),
                QStringLiteral("Deleted from the screen."));
}
inline QString confirmDeleteFromScreen() {
    return pick(QStringLiteral("确定从屏中删除本节目?"), QStringLiteral("確定從螢幕刪除本節目?"),
                QStringLiteral("Delete this program from the screen?"));
}
inline QString confirmDeleteFromSoftware() {
    return pick(QStringLiteral("确定在软件中删除本节目?"), QStringLiteral("確定在軟體中刪除本節目?"),
                QStringLiteral("Delete this program from the software?"));
}
inline QString confirmDeleteFromBoth() {
    return pick(QStringLiteral("确定从屏和软件中都删除本节目?"), QStringLiteral("確定從螢幕和軟體中都刪除本節目?"),
                QStringLiteral("Delete this program from both the screen and the software?"));
}
// The password dialog's own text until the language table gives one.
inline QString wrongPassword() { return QStringLiteral("密码错误!"); }

// The help buttons beside the data check boxes of the screen parameters.
inline QString dataReverseHelp() {
    return pick(QStringLiteral("使用74HC595的模组数据低为亮,不用钩选此项,\n使用MBI5026驱动时数据高亮,请钩选此项"),
                QStringLiteral("使用74HC595的模組資料低為亮,不用勾選此項,\n使用MBI5026驅動時資料高亮,請勾選此項"),
                QStringLiteral("Modules driven by 74HC595 light on low data: leave this unchecked.\n"
                               "With MBI5026 drivers high data lights the LEDs: check this."));
}
inline QString mirrorHelp() {
    return pick(QStringLiteral("常用的模组的数据走向为0----7点,请不要钩选\n另外有部分模组数据走向为7----0,此类模组请钩选"),
                QStringLiteral("常用的模組的資料走向為0----7點,請不要勾選\n另外有部分模組資料走向為7----0,此類模組請勾選"),
                QStringLiteral("Most modules take their data from dot 0 to dot 7: leave this unchecked.\n"
                               "Check it for modules that take it from dot 7 to dot 0."));
}

}  // namespace lumivex::cardcfg_texts
