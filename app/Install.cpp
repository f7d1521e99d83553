/*
 * Returns the install functions of the six window folders in the order the application runs them:
 * store, link, editors, card configuration, media, then fleet.
 */
#include "app/Install.h"

#include "cardcfg/Install.h"
#include "editors/Install.h"
#include "fleet/ui/Install.h"
#include "link/ui/Install.h"
#include "media/ui/Install.h"
#include "store/ui/Install.h"

namespace lumivex {

std::vector<InstallFunction> subsystemInstalls() {
    return {
        installStoreWindows,
        installLinkWindows,
        installEditors,
        installCardConfigWindows,
        installMediaWindows,
        installFleetWindows,
    };
}

}  // namespace lumivex
