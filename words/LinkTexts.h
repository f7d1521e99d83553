#pragma once

// The operator's words for what the link and the control layer report as
// typed values: why a transfer or an upload failed, a busy link, the
// firmware version and the clock a card reports, why a power schedule
// cannot be sent. Shared by the windows, the command-line tool and the
// service; the link itself holds no operator text.

#include "control/LinkFailure.h"
#include "link/CardCommands.h"
#include "link/Protocol.h"
#include "link/TransferFailure.h"
#include "link/Upload.h"

#include <QString>

namespace lumivex {

// One sentence in the interface language (1 Simplified Chinese,
// 2 Traditional Chinese, 3 English; anything else Simplified Chinese).
QString transferFailureText(const TransferFailure& failure, int language);

// A transfer or upload already holds the link.
QString transferBusyText(bool english);

// "固件版本： 2.1.05"
QString firmwareVersionText(const ScreenParamsReadBack& params);

// clockCaption + " " + date + "  " + time + " " + weekdayCaption + " " +
// weekday, the weekday by name when `english` (and the number when it has
// no name).
QString clockText(const CardClock& clock, const QString& clockCaption, const QString& weekdayCaption, bool english);

// "关机时间必须大于开机时间", "至少选择一组关机时间"; empty for none.
QString powerScheduleProblemText(PowerSchedule::Problem problem);

// The file tool could not invert the file: "文件取反失败,文件没有改动: "
// and why.
QString invertFailureText(const QString& path, const InvertFailure& failure);

// A link that could not be had: the link's own reason, or who holds it, or
// the store's failure; for a screen's own link "无法打开 COM3: " and why.
QString linkFailureText(const LinkFailure& failure);

}  // namespace lumivex
