/*
 * Registers the answer and read-back types with Qt's meta-type system so that LinkEvents signals
 * can carry them, and cuts a card answer's data out of its frame.
 */
#include "link/LinkEvents.h"

namespace lumivex {

LinkEvents::LinkEvents(QObject* parent) : QObject(parent) {
    qRegisterMetaType<lumivex::ScreenParamsReadBack>();
    qRegisterMetaType<lumivex::SpeedLevels>();
    qRegisterMetaType<lumivex::CardClock>();
    qRegisterMetaType<lumivex::BrightnessReadBack>();
    qRegisterMetaType<lumivex::CardAnswer>();
}

QByteArray CardAnswer::data() const {
    const FrameView f = view();
    return frame.mid(kFrameDataOffset, f.dataCount());
}

}  // namespace lumivex
