/*
 * Keeps each screen's latest link state with its time, then announces it.
 */
#include "fleet/LinkStates.h"

namespace lumivex {

void LinkStates::set(qint64 screen, LinkState state, const QString& detail) {
    m_states[screen] = {state, detail, QDateTime::currentDateTime()};
    emit changed(screen);
}

}  // namespace lumivex
