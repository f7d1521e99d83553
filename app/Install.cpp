#include "app/Install.h"

#include "cardcfg/Install.h"
#include "editors/Install.h"
#include "fleet/Install.h"
#include "link/Install.h"
#include "media/Install.h"
#include "store/Install.h"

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
