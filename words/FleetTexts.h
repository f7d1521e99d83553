#pragma once

// The operator's words for what the fleet library (fleet/) reports as typed
// values: a screen's link state for the tree's tooltip, a link address that
// is refused, what the link test found, and why a send to a screen failed.

#include "fleet/LinkProbe.h"
#include "fleet/LinkStates.h"
#include "fleet/ScreenLinks.h"
#include "fleet/ScreenSendFailure.h"

#include <QString>

namespace lumivex {

// "COM3: 找到控制卡 (64 × 32, 固件版本： 2.1.05), 2026-01-02 10:00:00".
QString screenLinkStatusText(const ScreenLinkStatus& status, const QString& port);

// "波特率 9601 不可用 (2400 至 115200)", "端口地址 \"x\" 无效", ...; empty for none.
QString linkAddressRefusalText(const LinkAddressRefusal& refusal);

// What the link test found: "64 × 32, 固件版本： 2.1.05" for a card that
// answered, else why not (the port's refusal, the connection's end; empty
// for a card that just did not answer).
QString linkProbeText(const LinkProbeResult& result);

// Why a send to a screen failed, as the window's result lines, the tree's
// tooltip and send-screens' `error` say it; empty for none.
QString screenSendFailureText(const ScreenSendFailure& failure);

}  // namespace lumivex
