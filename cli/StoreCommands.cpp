// Store commands: the data folder, screens and programs.

#include "cli/Cli.h"
#include "content/Compilers.h"
#include "store/delivered/Delivered.h"
#include "store/Messages.h"
#include "domain/Rules.h"
#include "store/Tables.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

namespace lumivex::cli {
namespace {

using messages::pick;

int init(Context& ctx) {
    if (!ctx.args.isEmpty()) {
        return usageError(QStringLiteral("init takes no arguments"));
    }
    // An existing store is refused before any folder is made or file installed, so init never
    // overwrites one.
    if (deliveredStorePresent(ctx.dataFolder)) {
        err(QStringLiteral("A store already exists in %1").arg(QDir::toNativeSeparators(ctx.dataFolder)));
        return kFailed;
    }
    if (!QDir().mkpath(ctx.dataFolder)) {
        err(QStringLiteral("Cannot create %1").arg(QDir::toNativeSeparators(ctx.dataFolder)));
        return kFailed;
    }
    AppSettings settings = ctx.settings();
    // A settings file already in the folder may name the store's password:
    // the new store is keyed with the password in force, or nothing could
    // open it.
    const QString password = settings.databasePassword();
    QString error;
    // From the open and rekey below, the installed store is keyed with the default password.
    if (!installDeliveredFiles(ctx.dataFolder, &error)) {
        err(error);
        return kFailed;
    }
    // Rekeying is needed only when the settings name a password other than the default.
    if (password != AppSettings::defaultDatabasePassword()) {
        try {
            Store::open(settings.storePath(), AppSettings::defaultDatabasePassword())->rekey(password);
        } catch (const StoreError& e) {
            // When rekeying fails, the installed store is removed. This leaves no store that the
            // configured password cannot open, and a later init is not refused as a store already
            // present.
            QFile::remove(settings.storePath());
            return storeFailed(e);
        }
    }
    // The settings file is written only after the store exists with the password it names.
    if (!settings.writeDefaults()) {
        err(QStringLiteral("The settings file %1 cannot be written.").arg(QDir::toNativeSeparators(settings.settingsPath())));
        return kFailed;
    }
    // The two working folders named by the settings are made; then the data folder is printed as
    // the command's result.
    QDir().mkpath(settings.tmpFolder());
    QDir().mkpath(settings.tempFolder());
    out(QDir::toNativeSeparators(ctx.dataFolder));
    return kOk;
}

int listScreens(Context& ctx) {
    if (!ctx.args.isEmpty()) {
        return usageError(QStringLiteral("screens takes no arguments"));
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        auto rows = screens::all(*store);
        // Rows are sorted by id so that the listing's order does not depend on the order
        // screens::all returns.
        std::sort(rows.begin(), rows.end(), [](const CardRow& a, const CardRow& b) { return a.id < b.id; });
        for (const CardRow& r : rows) {
            // Fields: id, name, width, height, color flag.
            out(record({QString::number(r.id), r.card, QString::number(r.width), QString::number(r.height),
                        QString::number(r.color)}));
        }
    } catch (const StoreError& e) {
        return storeFailed(e);
    }
    return kOk;
}

int listPrograms(Context& ctx) {
    qint64 cardId = 0;
    if (ctx.args.size() != 1 || !parseId(ctx.args[0], &cardId)) {
        return usageError(QStringLiteral("usage: programs SCREEN_ID"));
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        if (!screenExists(*store, cardId)) {
            return kFailed;
        }
        for (const ItemRow& r : items::forScreen(*store, cardId)) {
            // Fields: id, item, frame, type, filetype, name.
            out(record({QString::number(r.id), QString::number(r.item), QString::number(r.frame),
                        QString::number(r.type), QString::number(r.filetype), r.name}));
        }
    } catch (const StoreError& e) {
        err(e.text());
        return kFailed;
    }
    return kOk;
}

const QString kAddScreenUsage = QStringLiteral("NAME [--width W] [--height H] [--color 0|1] [--oe 0|1]");

int addScreen(Context& ctx) {
    Options o(ctx.args, {QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("color"),
                         QStringLiteral("oe")},
              {});
    CardRow row;
    int color = 0;
    int oe = 0;
    // The tests short-circuit, so o.error() describes the first option that failed. Options not
    // given keep the CardRow defaults and the zero color and oe.
    if (!o.ok() || !o.integer(QStringLiteral("width"), kScreenWidthMin, kScreenWidthMax, &row.width) ||
        !o.integer(QStringLiteral("height"), kScreenHeightMin, kScreenHeightMax, &row.height) ||
        !o.integer(QStringLiteral("color"), 0, 1, &color) || !o.integer(QStringLiteral("oe"), 0, 1, &oe)) {
        return usageError(o.error());
    }
    // The sizes the new-screen dialog offers, and no others.
    if (!screenWidthOffered(row.width) || !screenHeightOffered(row.height)) {
        return usageError(QStringLiteral("--width takes %1 to %2 and --height %3 to %4, both in steps of %5")
                              .arg(kScreenWidthMin)
                              .arg(kScreenWidthMax)
                              .arg(kScreenHeightMin)
                              .arg(kScreenHeightMax)
                              .arg(kScreenSizeStep));
    }
    // Exactly one positional argument, the name, is accepted, and it must not be blank.
    if (o.positional().size() != 1 || o.positional()[0].trimmed().isEmpty()) {
        return usageError(QStringLiteral("usage: add-screen ") + kAddScreenUsage);
    }
    if (!nameAcceptable(o.positional()[0])) {
        return badName();
    }
    row.card = o.positional()[0];
    row.color = color;
    row.oe = oe;
    // New screens are always stored with use138 set.
    row.use138 = true;
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    qint64 id = -1;
    try {
        // The name test, the insert and the id read back belong together
        // when another program adds screens at the same time.
        Store::Transaction tx(*store);
        if (screens::findByName(*store, row.card)) {
            err(messages::screenExists(row.card));
            return kFailed;
        }
        screens::insert(*store, row);
        // The new id is read back by the name, which the test above found unused within the same
        // transaction.
        id = screens::idByName(*store, row.card);
        tx.commit();
    } catch (const StoreError& e) {
        // The add-failed message comes first, then storeFailed prints the store's own error.
        err(messages::addFailed());
        return storeFailed(e);
    }
    out(QString::number(id));
    // Text programs are drawn by the card and fit any screen; a rich-text
    // page must fit one transfer block. Said now, not at the first send.
    if (!pageFitsBlock(row.width, row.height, row.color == 1)) {
        err(pick(QStringLiteral("注意: %1 超文本节目无法发送到这个显示屏,文本节目不受影响"),
                 QStringLiteral("注意: %1 超文字節目無法傳送到這個顯示屏,文字節目不受影響"),
                 QStringLiteral("Note: %1 Rich-text programs cannot be sent to this screen; text programs can."))
                .arg(compile_messages::screenTooLarge(row.width, row.height, row.color == 1)));
    }
    return kOk;
}

int removeScreen(Context& ctx) {
    qint64 id = 0;
    if (ctx.args.size() != 1 || !parseId(ctx.args[0], &id)) {
        return usageError(QStringLiteral("usage: remove-screen ID"));
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        if (!screenExists(*store, id)) {
            return kFailed;
        }
        // The last remaining screen cannot be removed: with one screen, count is 1 and the command
        // fails.
        if (screens::count(*store) <= 1) {
            err(messages::keepOneScreen());
            return kFailed;
        }
        screens::remove(*store, id);
    } catch (const StoreError& e) {
        return storeFailed(e);
    }
    return kOk;
}

int compact(Context& ctx) {
    if (!ctx.args.isEmpty()) {
        return usageError(QStringLiteral("compact takes no arguments"));
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        store->compact();
    } catch (const StoreError& e) {
        return storeFailed(e);
    }
    return kOk;
}

// At most this many bytes of a password line are accepted; the 1025th byte ends the read with an
// error.
constexpr std::size_t kMaxPasswordBytes = 1024;

int setAdminPassword(Context& ctx) {
    if (!ctx.args.isEmpty()) {
        return usageError(QStringLiteral("set-admin-password reads the password from stdin"));
    }
    ctx.adoptStoreLanguage();
    // One line of at most kMaxPasswordBytes, read as far as that: standard
    // input that never ends is refused, not read whole.
    std::string line;
    bool ended = false;
    // Bytes are read one at a time up to the first newline, so the length check can stop before
    // the input ends.
    for (int c = std::cin.get(); c != std::char_traits<char>::eof(); c = std::cin.get()) {
        if (c == '\n') {
            ended = true;
            break;
        }
        line.push_back(char(c));
        if (line.size() > kMaxPasswordBytes) {
            err(pick(QStringLiteral("密码太长:最多 %1 字节"), QStringLiteral("密碼太長:最多 %1 位元組"),
                     QStringLiteral("The password is too long: at most %1 bytes."))
                    .arg(kMaxPasswordBytes));
            return kFailed;
        }
    }
    // Only input with neither a byte nor a newline counts as missing. An empty line ended by a
    // newline goes on to the empty-password test.
    if (!ended && line.empty()) {
        err(pick(QStringLiteral("标准输入中没有密码"), QStringLiteral("標準輸入中沒有密碼"),
                 QStringLiteral("There is no password on standard input.")));
        return kFailed;
    }
    // A CRLF line ending is accepted: "abc\r\n" gives "abc".
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // The bytes are taken as UTF-8, so the 1024-byte limit allows fewer characters when they are
    // not ASCII.
    const QString password = QString::fromUtf8(line.data(), qsizetype(line.size()));
    if (password.isEmpty()) {
        err(pick(QStringLiteral("密码不能为空"), QStringLiteral("密碼不能為空"), QStringLiteral("The password must not be empty.")));
        return kFailed;
    }
    // The password dialog cannot take control characters; a NUL byte would
    // otherwise cut the password short without a word.
    for (const QChar ch : password) {
        // Refused are U+0000 to U+001F and U+007F; characters from U+0080 up pass this test.
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) {
            err(pick(QStringLiteral("密码不能含有控制字符"), QStringLiteral("密碼不能含有控制字元"),
                     QStringLiteral("The password must not contain control characters (a NUL byte, a TAB, ...).")));
            return kFailed;
        }
    }
    AppSettings settings = ctx.settings();
    // The password is kept in the settings file. A failed write leaves the old password in force.
    if (!settings.setAdminPassword(password)) {
        err(pick(QStringLiteral("无法写入设置文件 %1,密码没有更改"), QStringLiteral("無法寫入設定檔 %1,密碼沒有變更"),
                 QStringLiteral("The settings file %1 cannot be written; the password was not changed."))
                .arg(QDir::toNativeSeparators(settings.settingsPath())));
        return kFailed;
    }
    return kOk;
}

// init registers with a fourth argument of false, as detect does; the other commands use the
// default.
const Registrar r1({QStringLiteral("init"), QString(), init, false});
const Registrar r2({QStringLiteral("screens"), QString(), listScreens});
const Registrar r3({QStringLiteral("programs"), QStringLiteral("SCREEN_ID"), listPrograms});
const Registrar r4({QStringLiteral("add-screen"), kAddScreenUsage, addScreen});
const Registrar r5({QStringLiteral("remove-screen"), QStringLiteral("ID"), removeScreen});
const Registrar r6({QStringLiteral("compact"), QString(), compact});
const Registrar r7({QStringLiteral("set-admin-password"), QStringLiteral("(password on stdin)"), setAdminPassword});

}  // namespace
}  // namespace lumivex::cli
