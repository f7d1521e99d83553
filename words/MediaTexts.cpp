/*
 * Words media failures, along with the image-program captions and the U-disk texts.
 * mediaFailureText chooses a layout by the failed step: a heading, the file's path in native
 * separators and the reason. reasonText words the reason itself from the failure's fields,
 * delegating read and folder failures to the shared messages. The caption lists are built once
 * into static lists whose sizes static_asserts tie to the mode counts, and the U-disk texts are
 * Simplified Chinese only.
 */
#include "words/MediaTexts.h"

#include "media/GifAnimation.h"
#include "media/ImageProgram.h"
#include "words/LinkTexts.h"
#include "words/Messages.h"
#include "words/StoreTexts.h"

#include <QDir>

namespace lumivex {

using messages::pick;

namespace {

QString reasonText(const MediaFailure& f) {
    using Reason = MediaFailure::Reason;
    switch (f.reason) {
    case Reason::None:
        return QString();
    case Reason::Unreadable:
        // f.limit is passed on as the read size limit; PictureTooLarge and GifTooMuchMemory read
        // the same field as pixels and as bytes.
        return files::readFailureText(f.path, f.read, f.limit);
    case Reason::FolderNotMade:
        return messages::cannotMakeFolder(f.folder);
    case Reason::SystemError:
        return f.detail;
    case Reason::EmptyFile:
        return pick(QStringLiteral("文件是空的"), QStringLiteral("檔案是空的"), QStringLiteral("the file is empty"));
    case Reason::PictureDamaged:
        return pick(QStringLiteral("%1图片已损坏"), QStringLiteral("%1圖片已損壞"),
                    QStringLiteral("the %1 picture is damaged"))
            .arg(pictureFormatLabel(f.format));
    case Reason::PictureTooLarge:
        // %3 appears twice because the limit bounds both sides, so a 5000 × 300 picture with limit
        // 4096 reads "5000 × 300, at most 4096 × 4096 pixels".
        return pick(QStringLiteral("图片太大:%1 × %2,最多 %3 × %3 像素"),
                    QStringLiteral("圖片太大:%1 × %2,最多 %3 × %3 像素"),
                    QStringLiteral("the picture is too large: %1 × %2, at most %3 × %3 pixels"))
            .arg(f.size.width())
            .arg(f.size.height())
            .arg(f.limit);
    case Reason::PictureNotValid:
        return pick(QStringLiteral("不是有效的%1图片 (%2)"), QStringLiteral("不是有效的%1圖片 (%2)"),
                    QStringLiteral("not a valid %1 picture (%2)"))
            .arg(pictureFormatLabel(f.format), f.detail);
    case Reason::NotGif:
        return pick(QStringLiteral("不是GIF图片"), QStringLiteral("不是GIF圖片"), QStringLiteral("not a GIF picture"));
    case Reason::GifColourTableCut:
        return pick(QStringLiteral("颜色表不完整"), QStringLiteral("顏色表不完整"),
                    QStringLiteral("its colour table is cut short"));
    case Reason::GifFrameCut:
        return pick(QStringLiteral("第 %1 帧不完整"), QStringLiteral("第 %1 幀不完整"),
                    QStringLiteral("frame %1 is cut short"))
            .arg(f.frame);
    case Reason::GifNoFrame:
        return pick(QStringLiteral("没有图像帧"), QStringLiteral("沒有圖像幀"), QStringLiteral("it holds no frame"));
    case Reason::GifTooMuchMemory:
        // The memory limit is in bytes and shown as whole MB; for example, 268435456 gives 256.
        return pick(QStringLiteral("%1 帧 %2 × %3 的画面需要超过 %4 MB 内存"),
                    QStringLiteral("%1 幀 %2 × %3 的畫面需要超過 %4 MB 記憶體"),
                    QStringLiteral("%1 frames of %2 × %3 need more than %4 MB of memory"))
            .arg(f.frames)
            .arg(f.size.width())
            .arg(f.size.height())
            .arg(f.limit / (1024 * 1024));
    case Reason::GifFrameUnreadable:
        return pick(QStringLiteral("第 %1 帧无法读取 (%2)"), QStringLiteral("第 %1 幀無法讀取 (%2)"),
                    QStringLiteral("frame %1 cannot be read (%2)"))
            .arg(f.frame)
            .arg(f.detail);
    }
    return QString();
}

QString fileAndReason(const MediaFailure& f) {
    // Path and reason go on two lines, the path with the platform's separators.
    return QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(f.path), reasonText(f));
}

}  // namespace

QString mediaFailureText(const MediaFailure& failure) {
    using Step = MediaFailure::Step;
    // Loading steps give three lines (heading, path, reason) and a write gives two (path, reason).
    // A folder step or none gives just the reason, which for a folder already names it.
    switch (failure.step) {
    case Step::LoadPicture:
        return pick(QStringLiteral("图片无法加载"), QStringLiteral("圖片無法載入"),
                    QStringLiteral("The picture cannot be loaded")) +
               QLatin1Char('\n') + fileAndReason(failure);
    case Step::LoadGif:
        return pick(QStringLiteral("GIF动画无法加载"), QStringLiteral("GIF動畫無法載入"),
                    QStringLiteral("The GIF animation cannot be loaded")) +
               QLatin1Char('\n') + fileAndReason(failure);
    case Step::WriteFile:
        return fileAndReason(failure);
    case Step::MakeFolder:
    case Step::None:
        break;
    }
    return reasonText(failure);
}

QStringList imageDisplayModeCaptions() {
    // Built once on first call and returned by value afterwards; the static_assert fails the build
    // if kImageDisplayModeCount stops being 20, the number of entries here.
    static const QStringList list = {
        QStringLiteral("随机"),     QStringLiteral("立即显示"), QStringLiteral("左移"),     QStringLiteral("右移"),
        QStringLiteral("上移"),     QStringLiteral("下移"),     QStringLiteral("上拉"),     QStringLiteral("下拉"),
        QStringLiteral("左覆"),     QStringLiteral("右覆"),     QStringLiteral("中覆"),     QStringLiteral("中开"),
        QStringLiteral("水平百页"), QStringLiteral("垂直百页"), QStringLiteral("上下开"),   QStringLiteral("下下合"),
        QStringLiteral("连续左移"), QStringLiteral("连续上移"), QStringLiteral("闪烁"),     QStringLiteral("带边框")};
    static_assert(kImageDisplayModeCount == 20);
    return list;
}

QStringList imageExitModeCaptions() {
    // Twelve exit captions, checked against kImageExitModeCount the same way.
    static const QStringList list = {
        QStringLiteral("随机"),           QStringLiteral("直接退出"),       QStringLiteral("向左清屏"),
        QStringLiteral("向右清屏"),       QStringLiteral("向上清屏"),       QStringLiteral("向下清屏"),
        QStringLiteral("水平百页清屏"),   QStringLiteral("垂直百页清屏"),   QStringLiteral("从中间向2边清"),
        QStringLiteral("从两边向中间清"), QStringLiteral("从中间向上下清"), QStringLiteral("从上下向中间清")};
    static_assert(kImageExitModeCount == 12);
    return list;
}

QStringList imageSpeedCaptions() {
    // Sixteen entries: "1(快)" for fast, the plain numbers 2 to 15, and "16(慢)" for slow.
    static const QStringList list = [] {
        QStringList l{QStringLiteral("1(快)")};
        for (int v = 2; v <= 15; ++v) {
            l << QString::number(v);
        }
        l << QStringLiteral("16(慢)");
        return l;
    }();
    static_assert(kImageSpeedCount == 16);
    return list;
}

// Padded with a space on each side: number 4 gives " 第 4 帧 ".
QString gifFrameEntry(int number) { return QStringLiteral(" 第 %1 帧 ").arg(number); }

QString udiskProblemText(const UdiskProblem& problem) {
    // Record and count problems are worded by udisk_messages, and a schedule problem by
    // powerScheduleProblemText.
    switch (problem.kind) {
    case UdiskProblem::Kind::None:
        return QString();
    case UdiskProblem::Kind::RecordTooLarge:
        return udisk_messages::recordTooLarge(problem.screen, problem.recordSize);
    case UdiskProblem::Kind::TooManyRecords:
        return udisk_messages::tooManyRecords(problem.recordCount);
    case UdiskProblem::Kind::PowerSchedule:
        return powerScheduleProblemText(problem.power);
    }
    return QString();
}

QString removableDriveText(const RemovableDrive& drive) {
    // A drive with a letter shows as "E:"; one whose letter is a null QChar shows its mount point.
    const QString name = drive.letter.isNull() ? drive.mountPoint : QString(drive.letter) + QLatin1Char(':');
    return QStringLiteral("可移动磁盘 (") + name + QLatin1Char(')');
}

namespace udisk_messages {

QString insertDrive() { return QStringLiteral("请先插上U盘再点击检测U盘按钮检测U盘!"); }
QString confirmOverwrite() { return QStringLiteral("文件已存在,是否覆盖?"); }
QString copied() { return QStringLiteral("复制完成!"); }
QString copyFailed() { return QStringLiteral("复制失败,请确定磁盘是否可写!"); }

QString recordTooLarge(const UdiskScreen& screen, int recordSize) {
    // A color of 1 is worded as two-colour and any other value as single-colour;
    // kUdiskMaxRecordSize fills the limit.
    return QStringLiteral("显示屏尺寸 %1×%2(%3)过大:U盘文件每个节目需要 %4 字节,超出上限 %5 字节,无法生成U盘文件")
        .arg(screen.width)
        .arg(screen.height)
        .arg(screen.color == 1 ? QStringLiteral("双色") : QStringLiteral("单色"))
        .arg(recordSize)
        .arg(kUdiskMaxRecordSize);
}

QString tooManyRecords(int recordCount) {
    return QStringLiteral("所选节目共 %1 页,超出U盘文件的上限 %2 页,请减少选择的节目")
        .arg(recordCount)
        .arg(kUdiskMaxRecords);
}

QString cannotSave(const QString& path, const QString& reason) {
    // Two-argument arg, so a "%2" in the path is not replaced by the reason.
    return QStringLiteral("无法保存文件 %1: %2").arg(path, reason);
}

}  // namespace udisk_messages

}  // namespace lumivex
