#include "fleet/ui/Install.h"

#include "fleet/ui/LinkIcons.h"
#include "fleet/LinkStates.h"
#include "fleet/ui/ScreenLinkDialog.h"
#include "fleet/ScreensSender.h"
#include "fleet/ui/SendScreensDialog.h"
#include "control/SignSession.h"
#include "link/PortNames.h"
#include "store/AppSettings.h"
#include "store/Tables.h"
#include "ui/AppContext.h"
#include "ui/Commands.h"
#include "ui/Shell.h"

#include <QMainWindow>

namespace lumivex {

void installFleetWindows(AppContext& context) {
    QMainWindow* main = context.shell.mainWindow();
    auto* states = new LinkStates(main);
    const AppSettings& settings = context.settings;
    auto portNames = [&settings] { return PortNames::withInstalledPorts(settings.portMap()); };

    auto* sendDialog = new SendScreensDialog(context.store, context.session, portNames, *states, main);
    // The screens' own links are locked in the data folder as the program's is.
    sendDialog->sender().setDataFolder(settings.dataFolder());
    auto* linkDialog =
        new ScreenLinkDialog(context.store, context.session, sendDialog->sender().pool(), portNames, *states, main);
    QObject::connect(&context.commands, &Commands::screenLinkRequested, linkDialog, &ScreenLinkDialog::openFor);
    QObject::connect(&context.commands, &Commands::sendScreensRequested, sendDialog, &SendScreensDialog::openFor);

    QObject::connect(&context.commands, &Commands::screenReachabilityReported, states,
                     [states](qint64 screen, bool reachable, const QString& detail) {
                         states->set(screen, reachable ? LinkState::Reachable : LinkState::Unreachable, detail);
                     });

    // The node of a screen shows its link's state; nothing is asked of the
    // cards for it.
    Shell& shell = context.shell;
    Store& store = context.store;
    QObject::connect(states, &LinkStates::changed, main, [&shell, &store, &link = context.link, states](qint64 screen) {
        QString port;
        try {
            const std::optional<ScreenLink> own = screenLinks::of(store, screen);
            port = own ? own->port : link.endpointText();
        } catch (const StoreError&) {
        }
        const ScreenLinkStatus status = states->of(screen);
        shell.showScreenLinkState(screen, linkStateIcon(status.state),
                                  LinkStates::describe(status, port));
    });
}

}  // namespace lumivex
