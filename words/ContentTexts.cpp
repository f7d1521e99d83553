/*
 * Turns a ContentMessage into operator text. Each sentence is given to messages::pick in
 * Simplified, Traditional and English, and the placeholders are filled from the message's fields.
 * The sentence helpers sit in an unnamed namespace and are shared by contentMessageText and the
 * compile_messages functions, so both give the same wording. contentMessageTexts maps a list
 * message by message.
 */
#include "words/ContentTexts.h"

#include "content/ProgramFrame.h"
#include "words/Messages.h"
#include "words/StoreTexts.h"

#include <QDir>

namespace lumivex {

namespace {

using messages::pick;

QString noSuchProgram() {
    return pick(QStringLiteral("没有此消息"), QStringLiteral("沒有此消息"), QStringLiteral("No such program."));
}

QString numberOverLimit() {
    return pick(QStringLiteral("编号超限"), QStringLiteral("編號超限"),
                QStringLiteral("The program number is above 200."));
}

QString removeLineBreaks() {
    return pick(QStringLiteral("请选择连续左移时先去除回车符"), QStringLiteral("請選擇連續左移時先去除換行符"),
                QStringLiteral("Remove the line breaks before choosing continuous left scrolling."));
}

QString screenTooLarge(int width, int height, bool dual) {
    // The byte count compared with the transfer block is the packed page size plus the frame
    // overhead and the program header.
    const int bytes = packedPageSize(width, height, dual) + programframe::kOverhead + kProgramHeaderSize;
    // The placeholders fill in this order: width, height, the colour word (itself chosen by pick),
    // the computed bytes, and kBlockSize.
    return pick(QStringLiteral("显示屏尺寸 %1×%2(%3)过大:一页需要 %4 字节,超出传送块的 %5 字节,无法编译"),
                QStringLiteral("顯示屏尺寸 %1×%2(%3)過大:一頁需要 %4 位元組,超出傳送塊的 %5 位元組,無法編譯"),
                QStringLiteral("A %1×%2 screen (%3) is too large: a page needs %4 bytes, more than the %5 bytes of a "
                               "transfer block, so it cannot be compiled."))
        .arg(width)
        .arg(height)
        .arg(dual ? pick(QStringLiteral("双色"), QStringLiteral("雙色"), QStringLiteral("two colours"))
                  : pick(QStringLiteral("单色"), QStringLiteral("單色"), QStringLiteral("one colour")))
        .arg(bytes)
        .arg(programframe::kBlockSize);
}

QString screenWidthNotPacked(int width, int height) {
    return pick(QStringLiteral("显示屏尺寸 %1×%2 无效:宽度须为 8 的倍数,无法编译"),
                QStringLiteral("顯示屏尺寸 %1×%2 無效:寬度須為 8 的倍數,無法編譯"),
                QStringLiteral("The screen size %1×%2 is not valid: the width must be a multiple of 8, so it cannot "
                               "be compiled."))
        .arg(width)
        .arg(height);
}

QString screenMissing() {
    return pick(QStringLiteral("找不到节目所属的显示屏"), QStringLiteral("找不到節目所屬的顯示屏"),
                QStringLiteral("The screen of the program cannot be found."));
}

QString textCut(int bytes) {
    return pick(QStringLiteral("文本有 %1 字节,一个节目块只能容纳 %2 字节,后面的部分已截去"),
                QStringLiteral("文字有 %1 位元組,一個節目塊只能容納 %2 位元組,後面的部分已截去"),
                QStringLiteral("The text takes %1 bytes and a program block holds %2: the rest was cut off."))
        .arg(bytes)
        .arg(kMaxPayload);
}

QString notInGbk(const QString& characters) {
    return pick(QStringLiteral("这些字符没有 GBK 编码,以“?”发送: %1"), QStringLiteral("這些字元沒有 GBK 編碼,以「?」傳送: %1"),
                QStringLiteral("These characters have no GBK code and are sent as \"?\": %1"))
        .arg(characters);
}

QString picturesNotSent(const QStringList& names) {
    return pick(QStringLiteral("图片节目只保存在电脑上,不发送到控制卡: %1"),
                QStringLiteral("圖片節目只儲存在電腦上,不傳送到控制卡: %1"),
                QStringLiteral("Image programs are kept on this computer and never sent to the card: %1"))
        .arg(names.join(QStringLiteral(", ")));
}

QString noRoomBetweenMargins(int width, int height) {
    return pick(QStringLiteral("页边距太大:%1×%2 的显示屏上没有留下显示内容的地方"),
                QStringLiteral("頁邊距太大:%1×%2 的顯示屏上沒有留下顯示內容的地方"),
                QStringLiteral("The margins leave no room on a %1×%2 screen for anything to show."))
        .arg(width)
        .arg(height);
}

}  // namespace

QString contentMessageText(const ContentMessage& m) {
    using Kind = ContentMessage::Kind;
    // Paths are shown with native separators. The conversion is computed once, before the switch,
    // even for kinds that show no path.
    const QString shown = QDir::toNativeSeparators(m.path);
    switch (m.kind) {
    case Kind::None:
        // None words as an empty string.
        return QString();
    case Kind::NoSuchProgram:
        return noSuchProgram();
    case Kind::NumberOverLimit:
        return numberOverLimit();
    case Kind::RemoveLineBreaks:
        return removeLineBreaks();
    case Kind::ScreenTooLarge:
        return screenTooLarge(m.width, m.height, m.dual);
    case Kind::ScreenWidthNotPacked:
        return screenWidthNotPacked(m.width, m.height);
    case Kind::ScreenMissing:
        return screenMissing();
    case Kind::TextCut:
        return textCut(m.bytes);
    case Kind::NotInGbk:
        return notInGbk(m.text);
    case Kind::PicturesNotSent:
        return picturesNotSent(m.names);
    case Kind::ProgramsFull:
        return messages::programsFull();
    case Kind::NoRoomBetweenMargins:
        return noRoomBetweenMargins(m.width, m.height);
    case Kind::PictureOutsideFolder:
        return pick(QStringLiteral("图片不在 HTML 文件所在的文件夹中,未嵌入: %1"),
                    QStringLiteral("圖片不在 HTML 檔所在的資料夾中,未嵌入: %1"),
                    QStringLiteral("The picture is outside the HTML file's folder and was not embedded: %1"))
            .arg(m.text);
    case Kind::PictureNotEmbedded:
        return pick(QStringLiteral("图片未能嵌入: %1"), QStringLiteral("圖片未能嵌入: %1"),
                    QStringLiteral("The picture was not embedded: %1"))
            .arg(m.text);
    case Kind::FileUnreadable:
        // A failure recorded as None is worded as Unreadable, so the text still gives a reason for
        // the failure.
        return files::readFailureText(m.path, m.read == files::ReadFailure::None ? files::ReadFailure::Unreadable : m.read,
                                      m.limit);
    case Kind::DocumentTooLarge:
        return pick(QStringLiteral("%1 太大:文档最多 %2 MB"), QStringLiteral("%1 太大:文件最多 %2 MB"),
                    QStringLiteral("%1 is too large: a document may have at most %2 MB."))
            .arg(shown)
            .arg(m.limit / (1024 * 1024));
    case Kind::DocumentDamaged:
        return pick(QStringLiteral("%1 是损坏的节目文档"), QStringLiteral("%1 是損壞的節目文件"),
                    QStringLiteral("%1 is a damaged document file."))
            .arg(shown);
    case Kind::NotTextOrHtml:
        return pick(QStringLiteral("%1 不是文本文件或 HTML 文件"), QStringLiteral("%1 不是文字檔或 HTML 檔"),
                    QStringLiteral("%1 is not a text or HTML file."))
            .arg(shown);
    case Kind::FileNotWritten:
        return files::writeFailureText(shown, m.write);
    case Kind::PageFileNotWritten:
        return QStringLiteral("无法写入文件 %1").arg(shown);
    }
    // This line is reached only for a kind outside the enumeration.
    return QString();
}

// The result holds one text for each message, in the same order, and None messages give empty
// strings.
QStringList contentMessageTexts(const QList<ContentMessage>& messages) {
    QStringList texts;
    for (const ContentMessage& m : messages) {
        texts << contentMessageText(m);
    }
    return texts;
}

QString marginsLeaveNoRoom(int width, int height) { return noRoomBetweenMargins(width, height); }

namespace compile_messages {
// The lumivex:: qualification is needed because an unqualified call would find the
// compile_messages function of the same name and call itself.
QString noSuchProgram() { return lumivex::noSuchProgram(); }
QString numberOverLimit() { return lumivex::numberOverLimit(); }
QString removeLineBreaks() { return lumivex::removeLineBreaks(); }
QString screenTooLarge(int width, int height, bool dual) { return lumivex::screenTooLarge(width, height, dual); }
QString screenWidthNotPacked(int width, int height) { return lumivex::screenWidthNotPacked(width, height); }
QString screenMissing() { return lumivex::screenMissing(); }
QString textCut(int bytes) { return lumivex::textCut(bytes); }
QString notInGbk(const QString& characters) { return lumivex::notInGbk(characters); }
QString picturesNotSent(const QStringList& names) { return lumivex::picturesNotSent(names); }
}  // namespace compile_messages

}  // namespace lumivex
