#include "link/Choices.h"

namespace lumivex {

const std::array<ScanMode, kScanModeCount>& scanModes() {
    static const std::array<ScanMode, kScanModeCount> modes = {{
        {"1/16常规室内", '0'},
        {"1/8直线(常规车载高亮)", '1'},
        {"1/8蛇形上行", '2'},
        {"1/8蛇形下行", '3'},
        {"1/4蛇形16行8点上行", '4'},
        {"1/4蛇形16行8点下(常规P10)", '5'},
        {"1/4直线", '6'},
        {"1/4蛇形8行上行", '7'},
        {"1/4蛇形8行下(常规P16)", '8'},
        {"1/4蛇形8行16点上", '9'},
        {"1/4蛇形8行16点下", 'a'},
        {"1/4蛇形8行16点上(镜像下8点)", 'b'},
        {"1/4蛇形8行16点下(镜像下8点)", 'c'},
        {"1/4蛇形16行16点上", 'd'},
        {"1/4蛇形16行16点下", 'e'},
        {"1/2蛇形8行4点上(vure)", 'f'},
        {"1/2蛇形8行4点下", 'g'},
        {"1/2蛇形8行16点上行", 'h'},
        {"1/2蛇形8行16点下行", 'i'},
        {"静态4点8行折行上(光能静态)", 'j'},
        {"静态4点8行折行下", 'k'},
        {"静态常规8点8行上", 'l'},
        {"静态常规8点8行下", 'm'},
        {"静态4行4点上", 'n'},
        {"静态4行4点下", 'o'},
        {"静态16点8行上", 'q'},
        {"静态16点8行下", 'r'},
    }};
    return modes;
}

QStringList scanModeCaptions() {
    QStringList out;
    for (const ScanMode& m : scanModes()) {
        out << QString::fromUtf8(m.caption);
    }
    return out;
}

int scanModeIndexForValue(char value) {
    for (int i = 0; i < kScanModeCount; ++i) {
        if (scanModes()[std::size_t(i)].value == value) {
            return i;
        }
    }
    return -1;
}

char scanModeValue(int index) {
    if (index < 0 || index >= kScanModeCount) {
        index = 0;
    }
    return scanModes()[std::size_t(index)].value;
}

const std::array<LinkRate, 5>& offeredRates() {
    static const std::array<LinkRate, 5> rates = {{
        {'7', 115200},
        {'6', 57600},
        {'5', 38400},
        {'4', 19200},
        {'3', 9600},
    }};
    return rates;
}

int32_t baudForRateValue(char value) {
    for (const LinkRate& r : offeredRates()) {
        if (r.value == value) {
            return r.baud;
        }
    }
    // Slower rates that a stored setting may still ask for.
    switch (value) {
    case '1': return 2400;
    case '2': return 4800;
    default: return 115200;
    }
}

char rateValueForBaud(int32_t baud) {
    for (const LinkRate& r : offeredRates()) {
        if (r.baud == baud) {
            return r.value;
        }
    }
    switch (baud) {
    case 2400: return '1';
    case 4800: return '2';
    default: return 0;
    }
}

}  // namespace lumivex
