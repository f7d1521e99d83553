/*
 * Words a TransferFailure for the operator in one of three languages. pick chooses between a
 * simplified Chinese, a traditional Chinese and an English pattern, and text fills that pattern's
 * placeholders with the record's block, block count, program number and waited time.
 */
#include "link/TransferFailure.h"

namespace lumivex {

namespace {

// Language 2 picks the traditional text and 3 the English one; any other value, known or not,
// falls back to the simplified text.
QString pick(int language, const char16_t* simplified, const char16_t* traditional, const char16_t* english) {
    switch (language) {
    case 2:
        return QString::fromUtf16(traditional);
    case 3:
        return QString::fromUtf16(english);
    default:
        return QString::fromUtf16(simplified);
    }
}

}  // namespace

QString TransferFailure::text(int language) const {
    switch (kind) {
    case Kind::None:
        return QString();
    case Kind::NoAnswer:
        // The waited time is shown in seconds with at most three significant digits: 2500 ms gives
        // "2.5" and 30000 ms gives "30".
        return pick(language, u"第 %1/%2 块(节目号 %3)在 %4 秒内没有应答", u"第 %1/%2 塊(節目號 %3)在 %4 秒內沒有應答",
                    u"Block %1 of %2 (program number %3) was not acknowledged within %4 s.")
            .arg(block)
            .arg(blocks)
            .arg(programNumber)
            .arg(QString::number(waitedMs / 1000.0, 'g', 3));
    case Kind::PortClosed:
        return pick(language, u"发送第 %1/%2 块时端口关闭了", u"傳送第 %1/%2 塊時連接埠關閉了",
                    u"The port closed while block %1 of %2 was on its way.")
            .arg(block)
            .arg(blocks);
    case Kind::PeerGone:
        return pick(language, u"发送第 %1/%2 块时对方断开了连接", u"傳送第 %1/%2 塊時對方中斷了連線",
                    u"The device server closed the connection while block %1 of %2 was on its way.")
            .arg(block)
            .arg(blocks);
    case Kind::Stopped:
        // A block count of 0 means no block was counted yet, so the sentence names no block
        // instead of "block 0 of 0".
        if (blocks == 0) {
            return pick(language, u"发送在第一块之前被中止", u"傳送在第一塊之前被中止",
                        u"The transfer was stopped before its first block.");
        }
        return pick(language, u"发送在第 %1/%2 块时被中止", u"傳送在第 %1/%2 塊時被中止",
                    u"The transfer was stopped at block %1 of %2.")
            .arg(block)
            .arg(blocks);
    }
    return QString();
}

}  // namespace lumivex
