#pragma once

// The firmware version a card reports with its screen parameters, as every
// front end shows it: major.minor.build, the build as two digits ("2.1.05").

#include "link/Protocol.h"

#include <QLatin1Char>
#include <QString>

namespace lumivex {

inline QString firmwareVersion(const ScreenParamsReadBack& params) {
    return QStringLiteral("%1.%2.%3")
        .arg(int(params.firmware[0]))
        .arg(int(params.firmware[1]))
        .arg(int(params.firmware[2]), 2, 10, QLatin1Char('0'));
}

}  // namespace lumivex
