#include "link/LinkEvents.h"

namespace lumivex {

LinkEvents::LinkEvents(QObject* parent) : QObject(parent) {
    qRegisterMetaType<lumivex::AckButton>();
    qRegisterMetaType<lumivex::ScreenParamsReadBack>();
    qRegisterMetaType<lumivex::SpeedLevels>();
    qRegisterMetaType<lumivex::CardClock>();
    qRegisterMetaType<lumivex::BrightnessReadBack>();
}

AckButtonName ackButtonName(AckButton button) {
    switch (button) {
    case AckButton::HardwareSend: return {"Thardsetf", "RzBitBtn7"};
    case AckButton::HardwareRead: return {"Thardsetf", "RzBitBtn9"};
    case AckButton::ScreenOn: return {"Thardsetf", "RzBitBtn4"};
    case AckButton::ScreenOff: return {"Thardsetf", "RzBitBtn5"};
    case AckButton::RestartCard: return {"Thardsetf", "重启"};
    case AckButton::OutputHigh: return {"Thardsetf", "RzBitBtn17"};
    case AckButton::OutputLow: return {"Thardsetf", "RzBitBtn18"};
    case AckButton::SpeedSend: return {"Thardsetf", "RzBitBtn20"};
    case AckButton::SpeedRead: return {"Thardsetf", "RzBitBtn19"};
    case AckButton::ClockSend: return {"TTimeF", "RzBitBtn3"};
    case AckButton::ClockRead: return {"TTimeF", "RzBitBtn2"};
    case AckButton::ClockDisplaySend: return {"TTimeF", "RzBitBtn6"};
    case AckButton::BrightnessSend: return {"Tlightsetf", "RzBitBtn22"};
    case AckButton::PowerSend: return {"Tautodownf", "RzBitBtn13"};
    case AckButton::RateSend: return {"Tcommuf", "RzBitBtn3"};
    }
    return {"", ""};
}

}  // namespace lumivex
