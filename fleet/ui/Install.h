#pragma once

namespace lumivex {

struct AppContext;

// The windows of many screens: a screen's own link ("通讯设置..." of its
// popup), sending to several screens ("发送到多个屏") and the link state
// that each screen's node shows.
void installFleetWindows(AppContext& context);

}  // namespace lumivex
