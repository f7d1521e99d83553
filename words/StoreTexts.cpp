/*
 * Turns what the store reports into sentences in the run's language. storeErrorText prefers the
 * error's own message, then a refused schedule's problem, then a sentence chosen by kind that
 * names the file by its absolute native path. folderHeldText and linkHeldText name the lock
 * holder's process and host, and the files helpers turn errno codes and read failures into
 * reasons.
 */
#include "words/StoreTexts.h"

#include "schedule/ScheduleTables.h"
#include "words/Messages.h"
#include "words/ScheduleTexts.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace lumivex {

using messages::pick;

QString storeErrorText(const StoreError& error) {
    using Kind = StoreError::Kind;
    // A caller's own words win over everything else, even for a ScheduleRefused.
    if (!error.message().isEmpty()) {
        return error.message();
    }
    // A refused schedule is handled before the kind switch, so its kind is never used for the
    // text.
    if (const auto* refused = dynamic_cast<const ScheduleRefused*>(&error)) {
        return scheduleProblemText(refused->problem());
    }
    // A relative path is made absolute against the current directory, so the operator sees the
    // file's full location.
    const QString file = QDir::toNativeSeparators(QFileInfo(error.path()).absoluteFilePath());
    switch (error.kind()) {
    case Kind::Missing:
        return pick(QStringLiteral("数据文件 %1 不存在"), QStringLiteral("資料檔 %1 不存在"),
                    QStringLiteral("The store file %1 does not exist."))
            .arg(file);
    case Kind::Exists:
        return pick(QStringLiteral("数据文件 %1 已经存在"), QStringLiteral("資料檔 %1 已經存在"),
                    QStringLiteral("The store file %1 already exists."))
            .arg(file);
    case Kind::CannotOpen:
        return pick(QStringLiteral("无法打开数据文件 %1"), QStringLiteral("無法開啟資料檔 %1"),
                    QStringLiteral("The store file %1 cannot be opened."))
            .arg(file);
    case Kind::Empty:
        return pick(QStringLiteral("数据文件 %1 是空文件,不是本程序的数据文件"),
                    QStringLiteral("資料檔 %1 是空檔案,不是本程式的資料檔"),
                    QStringLiteral("The store file %1 is empty: it is not a store of this program."))
            .arg(file);
    case Kind::NotAStore:
        return pick(QStringLiteral("数据文件 %1 不是本程序的数据文件,或者密码不对"),
                    QStringLiteral("資料檔 %1 不是本程式的資料檔,或者密碼不對"),
                    QStringLiteral("The store file %1 is not a store of this program or its password is wrong."))
            .arg(file);
    // The two-argument arg fills %1 and %2 in one pass, so a '%' in the path or subject is not
    // read as a placeholder.
    case Kind::MissingPart:
        return pick(QStringLiteral("数据文件 %1 已损坏或版本不符:缺少 %2"),
                    QStringLiteral("資料檔 %1 已損壞或版本不符:缺少 %2"),
                    QStringLiteral("The store file %1 is damaged or of another version: %2 is missing."))
            .arg(file, error.subject());
    case Kind::InUse:
        return pick(QStringLiteral("数据文件 %1 正被其他程序使用,请等它完成后再试"),
                    QStringLiteral("資料檔 %1 正被其他程式使用,請等它完成後再試"),
                    QStringLiteral("The store file %1 is in use by another program; try again when it has finished."))
            .arg(file);
    case Kind::Damaged:
        return pick(QStringLiteral("数据文件 %1 已损坏"), QStringLiteral("資料檔 %1 已損壞"),
                    QStringLiteral("The store file %1 is damaged."))
            .arg(file);
    case Kind::DiskFull:
        return pick(QStringLiteral("磁盘已满,更改未能保存到数据文件 %1"), QStringLiteral("磁碟已滿,變更未能儲存到資料檔 %1"),
                    QStringLiteral("The disk is full; the change was not stored in %1."))
            .arg(file);
    case Kind::CannotAccess:
        return pick(QStringLiteral("无法读写数据文件 %1"), QStringLiteral("無法讀寫資料檔 %1"),
                    QStringLiteral("The store file %1 cannot be read or written."))
            .arg(file);
    case Kind::ScreenGone:
        return pick(QStringLiteral("该显示屏已不存在,未做任何更改"), QStringLiteral("該顯示屏已不存在,未做任何變更"),
                    QStringLiteral("The screen no longer exists; nothing was changed."));
    case Kind::ProgramGone:
        return pick(QStringLiteral("该节目已不存在,未做任何更改"), QStringLiteral("該節目已不存在,未做任何變更"),
                    QStringLiteral("The program no longer exists; nothing was changed."));
    case Kind::GroupGone:
        return pick(QStringLiteral("该节目组已不存在,未做任何更改"), QStringLiteral("該節目組已不存在,未做任何變更"),
                    QStringLiteral("The program group no longer exists; nothing was changed."));
    // Failed, and any kind not listed above, fall through to the generic sentence below.
    case Kind::Failed:
        break;
    }
    return pick(QStringLiteral("数据文件 %1 的操作失败"), QStringLiteral("資料檔 %1 的操作失敗"),
                QStringLiteral("An operation on the store file %1 failed."))
        .arg(file);
}

// The locked folder fills %1, the process id %2 and the host %3.
QString folderHeldText(const LockHolder& holder) {
    return pick(QStringLiteral("数据文件夹 %1 已被另一个 Lumivex 使用(进程 %2,主机 %3)"),
                QStringLiteral("資料夾 %1 已被另一個 Lumivex 使用(行程 %2,主機 %3)"),
                QStringLiteral("The data folder %1 is in use by another copy of Lumivex (process %2 on %3)."))
        .arg(holder.locked)
        .arg(holder.pid)
        .arg(holder.host);
}

// The link and the holding program fill %1 and %2 in one pass, then the process id and host fill
// %3 and %4.
QString linkHeldText(const LockHolder& holder) {
    return pick(QStringLiteral("连接 %1 正被 %2 使用(进程 %3,主机 %4)"), QStringLiteral("連線 %1 正被 %2 使用(行程 %3,主機 %4)"),
                QStringLiteral("The link %1 is in use by %2 (process %3 on %4)."))
        .arg(holder.locked, holder.program)
        .arg(holder.pid)
        .arg(holder.host);
}

namespace files {

QString writeFailureText(const QString& shownPath, const WriteFailure& failure) {
    QString why;
    // failure.code is compared with errno values; several codes share a reason, e.g. ENOSPC and
    // EDQUOT both read as "the disk is full".
    switch (failure.code) {
    case ENOSPC:
    case EDQUOT:
        why = pick(QStringLiteral("磁盘已满"), QStringLiteral("磁碟已滿"), QStringLiteral("the disk is full"));
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        why = pick(QStringLiteral("没有写入权限"), QStringLiteral("沒有寫入權限"), QStringLiteral("writing is not allowed"));
        break;
    case ENOENT:
        why = pick(QStringLiteral("所在文件夹不存在"), QStringLiteral("所在資料夾不存在"),
                   QStringLiteral("its folder does not exist"));
        break;
    case EISDIR:
        why = pick(QStringLiteral("这是一个文件夹"), QStringLiteral("這是一個資料夾"), QStringLiteral("it is a folder"));
        break;
    case EPIPE:
        why = pick(QStringLiteral("读取的一方已关闭"), QStringLiteral("讀取的一方已關閉"),
                   QStringLiteral("the reading side has closed"));
        break;
    case EIO:
        why = pick(QStringLiteral("设备读写错误"), QStringLiteral("裝置讀寫錯誤"), QStringLiteral("the device reported an error"));
        break;
    // For any code not listed, why stays empty and the sentence below names the file without a
    // reason.
    default:
        break;
    }
    if (why.isEmpty()) {
        return pick(QStringLiteral("无法写入 %1"), QStringLiteral("無法寫入 %1"), QStringLiteral("%1 cannot be written."))
            .arg(shownPath);
    }
    return pick(QStringLiteral("无法写入 %1: %2"), QStringLiteral("無法寫入 %1: %2"),
                QStringLiteral("%1 cannot be written: %2."))
        .arg(shownPath, why);
}

// Unlike writeFailureText, which takes a path already prepared for display, this converts the path
// to native separators itself.
QString readFailureText(const QString& path, ReadFailure why, qint64 maxBytes) {
    const QString shown = QDir::toNativeSeparators(path);
    switch (why) {
    case ReadFailure::TooLarge: {
        // An exact multiple of 1 MiB is shown in MiB, e.g. 8388608 as "8 MiB". Otherwise an exact
        // multiple of 1 KiB is shown in KiB, e.g. 2048 as "2 KiB". Anything else is shown in
        // bytes, e.g. 1536 as "1536 bytes".
        const QString bound = maxBytes >= 1024 * 1024 && maxBytes % (1024 * 1024) == 0
                                  ? QStringLiteral("%1 MiB").arg(maxBytes / (1024 * 1024))
                              : maxBytes >= 1024 && maxBytes % 1024 == 0 ? QStringLiteral("%1 KiB").arg(maxBytes / 1024)
                                                                          : QStringLiteral("%1 bytes").arg(maxBytes);
        return pick(QStringLiteral("%1 太大:最多 %2"), QStringLiteral("%1 太大:最多 %2"),
                    QStringLiteral("%1 is too large: at most %2."))
            .arg(shown, bound);
    }
    case ReadFailure::NotRegular:
        return pick(QStringLiteral("%1 不是普通文件"), QStringLiteral("%1 不是一般檔案"),
                    QStringLiteral("%1 is not a regular file."))
            .arg(shown);
    // Unreadable and None both give the generic cannot-be-read sentence.
    case ReadFailure::Unreadable:
    case ReadFailure::None:
        break;
    }
    return pick(QStringLiteral("无法读取 %1"), QStringLiteral("無法讀取 %1"), QStringLiteral("%1 cannot be read."))
        .arg(shown);
}

}  // namespace files

}  // namespace lumivex
