/*
 * Holds the run's language in one process-wide atomic and builds every operator message in it.
 * setLanguage stores a checked value, pick reads it on each call and returns one of three texts,
 * and each message function hands pick its three fixed texts, filling any placeholders after the
 * choice. Since the choice is made on every call, a text built before a language switch keeps the
 * old language, while later calls follow the new one. The atomic lets threads read and set the
 * value without a data race on the int itself.
 */
#include "words/Messages.h"

#include <QDir>

#include <atomic>

namespace lumivex::messages {

namespace {

// Starts as Simplified Chinese, so messages asked for before setLanguage runs come out in
// Simplified Chinese.
std::atomic<int> g_language{kSimplified};

}  // namespace

void setLanguage(int setting) {
    // Any other value, such as 0 or 4, becomes kSimplified, so g_language only ever holds 1, 2 or
    // 3.
    g_language = (setting == kTraditional || setting == kEnglish) ? setting : kSimplified;
}

int language() { return g_language; }

// The caller builds all three texts before the choice; the language is read once per call, so one
// call never mixes languages.
QString pick(const QString& simplified, const QString& traditional, const QString& english) {
    switch (g_language.load()) {
    case kTraditional:
        return traditional;
    case kEnglish:
        return english;
    // Covers kSimplified as well as any value that is neither 2 nor 3.
    default:
        return simplified;
    }
}

QString screenExists(const QString& name) {
    // The name is joined by concatenation, not by arg, so a '%' in a screen name is never read as
    // a placeholder.
    return pick(QStringLiteral("控制卡\"") + name + QStringLiteral("\" 已经存在,请重新命名"),
                QStringLiteral("控制卡\"") + name + QStringLiteral("\" 已經存在,請重新命名"),
                QStringLiteral("A screen named \"") + name + QStringLiteral("\" already exists; choose another name."));
}

QString groupExists(const QString& name) {
    return pick(QStringLiteral("节目组\"") + name + QStringLiteral("\" 已经存在,请重新命名"),
                QStringLiteral("節目組\"") + name + QStringLiteral("\" 已經存在,請重新命名"),
                QStringLiteral("A program group named \"") + name +
                    QStringLiteral("\" already exists; choose another name."));
}

QString keepOneScreen() {
    return pick(QStringLiteral("      至少保留一个屏!      "), QStringLiteral("      至少保留一個屏!      "),
                QStringLiteral("At least one screen must stay."));
}

QString confirmRemoveScreen() {
    return pick(QStringLiteral("    确定删除此屏及其所有节目?      "), QStringLiteral("    確定刪除此屏及其所有節目?      "),
                QStringLiteral("Remove this screen and all its programs?"));
}

QString addFailed() {
    return pick(QStringLiteral("添加失败"), QStringLiteral("添加失敗"), QStringLiteral("It could not be added."));
}

QString readFailed() {
    return pick(QStringLiteral("读取数据失败!"), QStringLiteral("讀取資料失敗!"),
                QStringLiteral("The data could not be read."));
}

QString selectScreen() {
    return pick(QStringLiteral("请选择控制卡"), QStringLiteral("請選擇控制卡"), QStringLiteral("Select a screen first."));
}

QString enterName() {
    return pick(QStringLiteral("请输入名称"), QStringLiteral("請輸入名稱"), QStringLiteral("Enter a name."));
}

QString programsFull() {
    return pick(QStringLiteral("节目已满!"), QStringLiteral("節目已滿!"),
                QStringLiteral("The screen has no free program numbers left."));
}

QString saveFirst() {
    return pick(QStringLiteral("请先保存数据!"), QStringLiteral("請先儲存資料!"), QStringLiteral("Save the program first."));
}

QString numberTaken() {
    return pick(QStringLiteral("      此编号已经被占用,请重新选择       "),
                QStringLiteral("      此編號已經被佔用,請重新選擇       "),
                QStringLiteral("This number is taken; choose another one."));
}

QString numberTakenBefore() {
    return pick(QStringLiteral("      此编号被前面的节目占用,请重新选择      "),
                QStringLiteral("      此編號被前面的節目佔用,請重新選擇      "),
                QStringLiteral("This number is taken by the program before it; choose another one."));
}

QString numberNoRoom() {
    return pick(QStringLiteral("      此编号无法装下本节目,请重新选择      "),
                QStringLiteral("      此編號無法裝下本節目,請重新選擇      "),
                QStringLiteral("The program does not fit at this number; choose another one."));
}

QString nameHasControlCharacters() {
    return pick(QStringLiteral("名称不能包含制表符、换行符等控制字符"), QStringLiteral("名稱不能包含定位字元、換行字元等控制字元"),
                QStringLiteral("A name cannot hold tabs, line breaks or other control characters."));
}

// arg is applied to whichever text pick chose; each language has the same %1, so the id lands in
// every version.
QString noSuchScreen(qint64 id) {
    return pick(QStringLiteral("没有 id 为 %1 的显示屏"), QStringLiteral("沒有 id 為 %1 的顯示屏"),
                QStringLiteral("There is no screen with the id %1."))
        .arg(id);
}

QString noSuchProgram(qint64 id) {
    return pick(QStringLiteral("没有此消息: %1"), QStringLiteral("沒有此消息: %1"), QStringLiteral("No such program: %1"))
        .arg(id);
}

// The folder is shown with the platform's separators, e.g. "C:/work/pics" is shown as
// "C:\work\pics" on Windows.
QString cannotMakeFolder(const QString& folder) {
    return pick(QStringLiteral("无法建立文件夹 %1"), QStringLiteral("無法建立資料夾 %1"),
                QStringLiteral("cannot make the folder %1"))
        .arg(QDir::toNativeSeparators(folder));
}

QString copyToHardDisk() {
    return pick(QStringLiteral("请将软件复制到硬盘后再使用!\n点击OK关闭软件"),
                QStringLiteral("請將軟體複製到硬碟後再使用!\n點擊OK關閉軟體"),
                QStringLiteral("Copy the program to a hard disk before using it.\nClick OK to close the program."));
}

QString fontUploadName() { return pick(QStringLiteral("写字库"), QStringLiteral("寫入字型檔"), QStringLiteral("Write Font")); }

QString firmwareUpgradeName() {
    return pick(QStringLiteral("升级固件"), QStringLiteral("更新韌體"), QStringLiteral("Upgrade Firmware"));
}

QString uploadSucceeded() {
    return pick(QStringLiteral("升级成功"), QStringLiteral("升級成功"), QStringLiteral("Upload succeeded"));
}

QString uploadFailed() { return pick(QStringLiteral("升级失败"), QStringLiteral("升級失敗"), QStringLiteral("Upload failed")); }

QString uploadNoFeedback() {
    return pick(QStringLiteral("获取回馈超时"), QStringLiteral("取得回饋逾時"),
                QStringLiteral("The card did not answer in time."));
}

QString uploadWriteFailed() {
    return pick(QStringLiteral("写入失败"), QStringLiteral("寫入失敗"), QStringLiteral("Writing failed."));
}

QString uploadBusy() {
    return pick(QStringLiteral("正在发送,请稍候"), QStringLiteral("正在傳送,請稍候"),
                QStringLiteral("Busy: wait for the transfer to end"));
}

QString uploadFileSize(qint64 bytes) {
    // Rounds up to whole kilobytes: 0 bytes gives 0, 1 and 1024 give 1, and 1025 gives 2.
    const qint64 kb = (bytes + 1023) / 1024;
    return pick(QStringLiteral("文件大小: "), QStringLiteral("檔案大小: "), QStringLiteral("File size: ")) +
           QString::number(kb) + QStringLiteral(" KB");
}

// Integer division and remainder split the total, e.g. 125 seconds gives "耗时: 2分5 秒".
QString uploadElapsed(int seconds) {
    return pick(QStringLiteral("耗时: %1分%2 秒"), QStringLiteral("耗時: %1分%2 秒"), QStringLiteral("Elapsed: %1 min %2 s"))
        .arg(seconds / 60)
        .arg(seconds % 60);
}

QString quitDuringUpload() {
    return pick(QStringLiteral("正在升级,退出将中断升级,控制卡可能无法正常工作。确定退出吗?"),
                QStringLiteral("正在更新,結束將中斷更新,控制卡可能無法正常工作。確定結束嗎?"),
                QStringLiteral("An upload to the card is under way. Quitting now breaks it off and may leave the card "
                               "unusable. Quit anyway?"));
}

// The reason is appended after the chosen prefix as it comes, so it is not translated here.
QString invertFailed(const QString& reason) {
    return pick(QStringLiteral("文件取反失败,文件没有改动: "), QStringLiteral("檔案取反失敗,檔案沒有改動: "),
                QStringLiteral("The file could not be inverted; it is unchanged: ")) +
           reason;
}

QString noPortOpen() { return pick(QStringLiteral("未打开端口"), QStringLiteral("未開啟連接埠"), QStringLiteral("No port open")); }

QString noAnswer(const QString& command) {
    return pick(QStringLiteral("控制卡没有应答: %1"), QStringLiteral("控制卡沒有應答: %1"),
                QStringLiteral("The card did not answer: %1"))
        .arg(command);
}

QString fontWritten() {
    return pick(QStringLiteral("字库已写入"), QStringLiteral("字型檔已寫入"), QStringLiteral("Font written"));
}

// The file fills %1 and the byte count fills %2 in each language's text.
QString confirmFirmware(const QString& file, qint64 bytes) {
    return pick(QStringLiteral("用 %1 (%2 字节) 升级控制卡的固件?\n升级期间请勿断电。"),
                QStringLiteral("用 %1 (%2 位元組) 更新控制卡的韌體?\n更新期間請勿斷電。"),
                QStringLiteral("Upgrade the card's firmware with %1 (%2 bytes)?\nDo not switch the card off meanwhile."))
        .arg(file)
        .arg(bytes);
}

// A size of zero or less picks the empty-file text, and limit goes unused there. Any other size
// gets the too-large text without this function comparing bytes to limit.
QString notFirmware(const QString& file, qint64 bytes, qint64 limit) {
    if (bytes <= 0) {
        return pick(QStringLiteral("%1 是空文件,不是固件"), QStringLiteral("%1 是空檔案,不是韌體"),
                    QStringLiteral("%1 is empty: it is not firmware."))
            .arg(file);
    }
    return pick(QStringLiteral("%1 有 %2 字节,超过控制卡能容纳的 %3 字节,不是固件"),
                QStringLiteral("%1 有 %2 位元組,超過控制卡能容納的 %3 位元組,不是韌體"),
                QStringLiteral("%1 has %2 bytes, more than the %3 bytes a card holds: it is not firmware."))
        .arg(file)
        .arg(bytes)
        .arg(limit);
}

}  // namespace lumivex::messages
