#pragma once

// The operator's words for what the store reports: a failed store
// operation, a data folder or a link that another process holds, a file
// that could not be read or written. In the language of the run
// (words/Messages.h).

#include "store/FileIo.h"
#include "store/LockHolder.h"
#include "store/Store.h"

#include <QString>

namespace lumivex {

// A plain sentence naming the store file and what went wrong (the caller's
// own words when the error carries them, the schedule's problem for a
// ScheduleRefused); never SQL.
QString storeErrorText(const StoreError& error);

// "数据文件夹 … 已被另一个 Lumivex 使用(进程 …,主机 …)"
QString folderHeldText(const LockHolder& holder);
// "连接 … 正被 … 使用(进程 …,主机 …)"
QString linkHeldText(const LockHolder& holder);

namespace files {

// The file that could not be written and why ("the disk is full", ...).
QString writeFailureText(const QString& shownPath, const WriteFailure& failure);
// The file that could not be read, was too large for its bound of maxBytes
// or was not a regular file.
QString readFailureText(const QString& path, ReadFailure why, qint64 maxBytes);

}  // namespace files

}  // namespace lumivex
