#pragma once

// The language of the run and the operator messages of the screen and
// program commands and of uploads, shared by the windows, the command-line
// tool and the service. The words for what the libraries below report are
// beside it (StoreTexts.h, ContentTexts.h, LinkTexts.h, ...).
//
// A run speaks one language: the interface language of its store (the
// values of the `设置` row "语言": 1 Simplified Chinese, 2 Traditional
// Chinese, 3 English). The program sets it once the store is open and when
// the operator switches languages; every message below is given in it. The
// Simplified Chinese texts are the program's own fixed texts, blanks
// included.

#include <QString>

namespace lumivex::messages {

constexpr int kSimplified = 1;
constexpr int kTraditional = 2;
constexpr int kEnglish = 3;

// Sets the language of this run's messages; a value outside 1..3 means
// Simplified Chinese, as the interface does.
void setLanguage(int setting);
int language();

// The text in the language of this run.
QString pick(const QString& simplified, const QString& traditional, const QString& english);

QString screenExists(const QString& name);
QString groupExists(const QString& name);
QString keepOneScreen();
QString confirmRemoveScreen();
QString addFailed();
QString readFailed();
QString selectScreen();
QString enterName();
QString programsFull();
// An editor asked to preview or send a program never saved.
QString saveFirst();
QString numberTaken();
QString numberTakenBefore();
QString numberNoRoom();

// A name that holds a TAB, a line break or another control character.
QString nameHasControlCharacters();
// Screen and program ids that no row has.
QString noSuchScreen(qint64 id);
QString noSuchProgram(qint64 id);

// A working folder (for pictures and frames) that cannot be made.
QString cannotMakeFolder(const QString& folder);

// A dialog that cannot read its lists from the store at start-up ends the
// program with this.
QString copyToHardDisk();

// Font and firmware uploads: the two operations, their outcomes, and the
// size and elapsed-time labels.
QString fontUploadName();       // "写字库"
QString firmwareUpgradeName();  // "升级固件"
QString uploadSucceeded();      // "升级成功"
QString fontWritten();          // a font upload that the card took
// Before a firmware upgrade: the file and its size in bytes.
QString confirmFirmware(const QString& file, qint64 bytes);
// A file that cannot be firmware: empty, or more than `limit` bytes.
QString notFirmware(const QString& file, qint64 bytes, qint64 limit);
QString uploadFailed();         // "升级失败"
QString uploadNoFeedback();     // "获取回馈超时": the card did not give its chunk size
QString uploadWriteFailed();    // "写入失败": the font's last, partial chunk was not acknowledged
// A program transfer or another upload is using the link.
QString uploadBusy();
// "文件大小: " and the size in kilobytes, rounded up.
QString uploadFileSize(qint64 bytes);
// "耗时: " minutes "分" seconds " 秒".
QString uploadElapsed(int seconds);
// Quitting while a font or firmware upload runs.
QString quitDuringUpload();
// The file tool that inverts every byte of a file failed.
QString invertFailed(const QString& reason);

// The link pane when no port is open.
QString noPortOpen();
// A maintenance command (named by its window and button) that the card did not answer.
QString noAnswer(const QString& command);

}  // namespace lumivex::messages
