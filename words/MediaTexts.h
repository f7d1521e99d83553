#pragma once

// The operator's words for what the media library reports and lists: why a
// picture or a GIF animation could not be loaded or a working file of
// theirs not written (MediaFailure), the image editor's lists, the GIF
// frame list's entries, and the U-disk export's messages and drive
// captions. In the language of the run (words/Messages.h) where the program
// has them in three languages; the U-disk export speaks Simplified Chinese
// only.

#include "media/MediaFailure.h"
#include "media/UdiskExport.h"
#include "media/UdiskProgramFile.h"

#include <QString>
#include <QStringList>

namespace lumivex {

// "图片无法加载", the file and the reason on lines of their own; for a
// working file its name and the reason.
QString mediaFailureText(const MediaFailure& failure);

// The image editor's lists, position for position as stored
// (kImageDisplayModeCount, kImageExitModeCount, kImageSpeedCount entries).
QStringList imageDisplayModeCaptions();  // "随机" … "带边框"
QStringList imageExitModeCaptions();     // "随机" … "从上下向中间清"
QStringList imageSpeedCaptions();        // "1(快)", "2" … "15", "16(慢)"

// The GIF frame list's entry for frame `number` (counted from 1): " 第 3 帧 ".
QString gifFrameEntry(int number);

// Why a U-disk file cannot be made; empty for none.
QString udiskProblemText(const UdiskProblem& problem);
// "可移动磁盘 (E:)", or the mount point in the brackets.
QString removableDriveText(const RemovableDrive& drive);

namespace udisk_messages {
QString insertDrive();
QString confirmOverwrite();
QString copied();
QString copyFailed();
QString recordTooLarge(const UdiskScreen& screen, int recordSize);
QString tooManyRecords(int recordCount);
QString cannotSave(const QString& path, const QString& reason);
}  // namespace udisk_messages

}  // namespace lumivex
