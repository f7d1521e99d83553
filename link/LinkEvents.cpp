#include "link/LinkEvents.h"

namespace lumivex {

LinkEvents::LinkEvents(QObject* parent) : QObject(parent) {
    qRegisterMetaType<lumivex::ScreenParamsReadBack>();
    qRegisterMetaType<lumivex::SpeedLevels>();
    qRegisterMetaType<lumivex::CardClock>();
    qRegisterMetaType<lumivex::BrightnessReadBack>();
}

}  // namespace lumivex
