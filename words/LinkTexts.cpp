/*
 * Words link-layer failures and card readings in an interface language given as a number, using a
 * local pick over three UTF-16 wordings. transferFailureText sends firmware and font uploads to
 * uploadText and words program transfers itself, falling back to uploadText for the kinds that
 * only uploads have. Waited times are shown in seconds. The remaining functions word a busy link,
 * the firmware version, the card's clock, a power-schedule problem, a failed inversion and a link
 * that could not be had, reusing store, endpoint and message wordings.
 */
#include "words/LinkTexts.h"

#include "link/FirmwareVersion.h"
#include "words/EndpointTexts.h"
#include "words/Messages.h"
#include "words/StoreTexts.h"

#include <QDate>

namespace lumivex {

namespace {

// Language 2 picks Traditional Chinese and 3 picks English; 1 and any other number fall to
// Simplified Chinese.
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

QString noPortText(int language) {
    return pick(language, u"没有打开的端口:请在通讯设置中选择端口", u"沒有開啟的連接埠:請在通訊設定中選擇連接埠",
                u"No port is open: choose one in the link settings.");
}

// Milliseconds as seconds with at most three significant digits: 2500 gives "2.5", 15000 gives
// "15", and 500 gives "0.5".
QString seconds(int ms) { return QString::number(ms / 1000.0, 'g', 3); }

// The texts of a failed upload; the program transfer's are below.
QString uploadText(const TransferFailure& f, int language) {
    using Kind = TransferFailure::Kind;
    // Every subject but Font takes the firmware wording.
    const bool font = f.subject == TransferFailure::Subject::Font;
    switch (f.kind) {
    case Kind::None:
        return QString();
    case Kind::NoAnswer:
        return (font ? pick(language, u"字库第 %1/%2 包在 %3 秒内没有应答", u"字型檔第 %1/%2 包在 %3 秒內沒有應答",
                            u"Font chunk %1 of %2 was not acknowledged within %3 s.")
                     : pick(language, u"固件第 %1/%2 包在 %3 秒内没有应答", u"韌體第 %1/%2 包在 %3 秒內沒有應答",
                            u"Firmware chunk %1 of %2 was not acknowledged within %3 s."))
            .arg(f.block)
            .arg(f.blocks)
            .arg(seconds(f.waitedMs));
    case Kind::NoHandshake:
        return (font ? pick(language, u"控制卡在 %1 秒内没有回应写字库请求", u"控制卡在 %1 秒內沒有回應寫入字型檔請求",
                            u"The card did not answer the font upload request within %1 s.")
                     : pick(language, u"控制卡在 %1 秒内没有回应升级固件请求", u"控制卡在 %1 秒內沒有回應更新韌體請求",
                            u"The card did not answer the firmware upgrade request within %1 s."))
            .arg(seconds(f.waitedMs));
    case Kind::ChunkSizeRefused:
        // chunkSize fills %1 and limit fills %2 in either wording: an offer of 4096 with limit
        // 1024 reads "chunks of 4096 bytes; only 1 to 1024".
        return (font ? pick(language, u"控制卡给出的包大小 %1 不在 1 至 %2 字节之间,没有写入",
                            u"控制卡給出的封包大小 %1 不在 1 至 %2 位元組之間,沒有寫入",
                            u"The card offered chunks of %1 bytes; only 1 to %2 bytes can be sent. Nothing was written.")
                     : pick(language, u"包大小 %1 超出固件升级的上限 %2 字节,没有升级",
                            u"封包大小 %1 超出韌體更新的上限 %2 位元組,沒有更新",
                            u"Chunks of %1 bytes exceed the firmware upgrade's limit of %2 bytes. Nothing was sent."))
            .arg(f.chunkSize)
            .arg(f.limit);
    case Kind::TooManyChunks:
        // For example, a file of 70000000 bytes at 1024 bytes per chunk needs about 68360 chunks,
        // more than 65535.
        return pick(language, u"文件有 %1 字节,按每包 %2 字节超过 65535 包,没有发送",
                    u"檔案有 %1 位元組,按每包 %2 位元組超過 65535 包,沒有傳送",
                    u"The file of %1 bytes needs more than 65535 chunks of %2 bytes. Nothing was sent.")
            .arg(f.fileSize)
            .arg(f.chunkSize);
    case Kind::FileUnreadable:
        return pick(language, u"无法读取文件: %1", u"無法讀取檔案: %1", u"Cannot read the file: %1").arg(f.detail);
    case Kind::FileEmpty:
        return pick(language, u"文件是空的,没有发送", u"檔案是空的,沒有傳送", u"The file is empty. Nothing was sent.");
    case Kind::FileTooLarge:
        // The limit is in bytes and shown in whole MB by integer division: 16777216 gives 16, and
        // 10000000 gives 9.
        return pick(language, u"文件超过 %1 MB,没有发送", u"檔案超過 %1 MB,沒有傳送",
                    u"The file is larger than %1 MB. Nothing was sent.")
            .arg(f.limit / (1024 * 1024));
    case Kind::NoPort:
        return noPortText(language);
    case Kind::PortClosed:
        // A block count of zero means the port closed before any chunk was counted, while the
        // request's answer was awaited; otherwise block and blocks name the chunk in flight.
        if (f.blocks == 0) {
            return pick(language, u"等待控制卡回应时端口关闭了", u"等待控制卡回應時連接埠關閉了",
                        u"The port closed while the card's answer to the request was awaited.");
        }
        return pick(language, u"发送第 %1/%2 包时端口关闭了", u"傳送第 %1/%2 包時連接埠關閉了",
                    u"The port closed while chunk %1 of %2 was on its way.")
            .arg(f.block)
            .arg(f.blocks);
    case Kind::PeerGone:
        // Same zero-block split as PortClosed, for a connection the other end closed.
        if (f.blocks == 0) {
            return pick(language, u"等待控制卡回应时对方断开了连接", u"等待控制卡回應時對方中斷了連線",
                        u"The device server closed the connection while the card's answer to the request was awaited.");
        }
        return pick(language, u"发送第 %1/%2 包时对方断开了连接", u"傳送第 %1/%2 包時對方中斷了連線",
                    u"The device server closed the connection while chunk %1 of %2 was on its way.")
            .arg(f.block)
            .arg(f.blocks);
    case Kind::Stopped:
        // Zero blocks means the stop came before the first chunk.
        if (f.blocks == 0) {
            return pick(language, u"上传在第一包之前被中止", u"上傳在第一包之前被中止",
                        u"The upload was stopped before its first chunk.");
        }
        return pick(language, u"上传在第 %1/%2 包时被中止", u"上傳在第 %1/%2 包時被中止",
                    u"The upload was stopped at chunk %1 of %2.")
            .arg(f.block)
            .arg(f.blocks);
    }
    return QString();
}

}  // namespace

QString transferFailureText(const TransferFailure& failure, int language) {
    using Kind = TransferFailure::Kind;
    const TransferFailure& f = failure;
    // Uploads are worded entirely by uploadText; only program transfers go through the switch
    // below.
    if (f.subject != TransferFailure::Subject::Program) {
        return uploadText(f, language);
    }
    switch (f.kind) {
    case Kind::None:
        return QString();
    case Kind::NoAnswer:
        // Four fields fill the sentence: block 3, blocks 10, program number 2 and 8000 ms give
        // "Block 3 of 10 (program number 2) was not acknowledged within 8 s."
        return pick(language, u"第 %1/%2 块(节目号 %3)在 %4 秒内没有应答", u"第 %1/%2 塊(節目號 %3)在 %4 秒內沒有應答",
                    u"Block %1 of %2 (program number %3) was not acknowledged within %4 s.")
            .arg(f.block)
            .arg(f.blocks)
            .arg(f.programNumber)
            .arg(seconds(f.waitedMs));
    case Kind::NoPort:
        return noPortText(language);
    case Kind::PortClosed:
        return pick(language, u"发送第 %1/%2 块时端口关闭了", u"傳送第 %1/%2 塊時連接埠關閉了",
                    u"The port closed while block %1 of %2 was on its way.")
            .arg(f.block)
            .arg(f.blocks);
    case Kind::PeerGone:
        return pick(language, u"发送第 %1/%2 块时对方断开了连接", u"傳送第 %1/%2 塊時對方中斷了連線",
                    u"The device server closed the connection while block %1 of %2 was on its way.")
            .arg(f.block)
            .arg(f.blocks);
    // Unlike the upload texts, PortClosed and PeerGone have no zero-block wording here; only
    // Stopped does.
    case Kind::Stopped:
        if (f.blocks == 0) {
            return pick(language, u"发送在第一块之前被中止", u"傳送在第一塊之前被中止",
                        u"The transfer was stopped before its first block.");
        }
        return pick(language, u"发送在第 %1/%2 块时被中止", u"傳送在第 %1/%2 塊時被中止",
                    u"The transfer was stopped at block %1 of %2.")
            .arg(f.block)
            .arg(f.blocks);
    // These kinds go to uploadText, which words them as a firmware upload because the subject is
    // not Font.
    case Kind::NoHandshake:
    case Kind::ChunkSizeRefused:
    case Kind::TooManyChunks:
    case Kind::FileUnreadable:
    case Kind::FileEmpty:
    case Kind::FileTooLarge:
        // Program transfers have no handshake and no file.
        return uploadText(f, language);
    }
    return QString();
}

QString transferBusyText(bool english) {
    return english ? QStringLiteral("Busy: wait for the transfer to end") : QStringLiteral("正在发送,请稍候");
}

QString firmwareVersionText(const ScreenParamsReadBack& params) {
    // The prefix ends in a full-width colon and a space; linkProbeText trims the whole result.
    return QStringLiteral("固件版本： ") + firmwareVersion(params);
}

QString clockText(const CardClock& clock, const QString& clockCaption, const QString& weekdayCaption, bool english) {
    // Index 0 is Sunday. A weekday outside 0 to 6, or any weekday when not English, is shown as
    // its number.
    static const char* const names[] = {"Sun", "Mon", "Tues", "Wed", "Thu", "Fri", "Sat"};
    const int weekday = clock.weekday;
    const QString dayText = (english && weekday >= 0 && weekday <= 6) ? QString::fromLatin1(names[weekday])
                                                                     : QString::number(weekday);
    // Date and time fields are not zero-padded, so month 3 and minute 7 print as "3" and "7"; two
    // spaces separate the date from the time.
    return clockCaption + QLatin1Char(' ') +
           QStringLiteral("%1-%2-%3  %4:%5:%6")
               .arg(clock.year)
               .arg(clock.month)
               .arg(clock.day)
               .arg(clock.hour)
               .arg(clock.minute)
               .arg(clock.second) +
           QLatin1Char(' ') + weekdayCaption + QLatin1Char(' ') + dayText;
}

QString powerScheduleProblemText(PowerSchedule::Problem problem) {
    // Chinese only, whatever the interface language.
    switch (problem) {
    case PowerSchedule::Problem::None:
        return QString();
    case PowerSchedule::Problem::OffBeforeOn:
        return QStringLiteral("关机时间必须大于开机时间");
    case PowerSchedule::Problem::NoGroup:
        return QStringLiteral("至少选择一组关机时间");
    }
    return QString();
}

QString invertFailureText(const QString& path, const InvertFailure& failure) {
    // A read failure takes precedence and is worded with kMaxUploadFileSize as the size limit;
    // only when reading succeeded does the write failure's own text become the reason.
    const QString reason = failure.read != files::ReadFailure::None
                               ? files::readFailureText(path, failure.read, kMaxUploadFileSize)
                               : failure.write.text;
    return messages::invertFailed(reason);
}

QString linkFailureText(const LinkFailure& failure) {
    QString why;
    switch (failure.kind) {
    case LinkFailure::Kind::None:
        return QString();
    case LinkFailure::Kind::StoreFailed:
        // A store failure returns directly and never gets the screen's port prefix.
        return failure.storeError ? storeErrorText(*failure.storeError) : QString();
    case LinkFailure::Kind::Held:
        why = linkHeldText(failure.holder);
        break;
    case LinkFailure::Kind::NotOpened:
        why = endpointRefusalText(failure.refusal);
        break;
    }
    // Held and NotOpened reasons stand alone for a shared link and are wrapped with the port for a
    // screen's own link.
    if (!failure.screenOwnLink) {
        return why;
    }
    // The two-argument arg fills both places in one pass, so a "%1" inside the reason is not
    // replaced again.
    return messages::pick(QStringLiteral("无法打开 %1: %2"), QStringLiteral("無法開啟 %1: %2"),
                          QStringLiteral("%1 cannot be opened: %2"))
        .arg(failure.port, why);
}

}  // namespace lumivex
