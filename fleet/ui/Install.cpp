#include "fleet/ui/Install.h"

#include "fleet/ui/LinkIcons.h"
#include "fleet/LinkStates.h"
#include "fleet/ui/ScreenLinkDialog.h"
#include "fleet/ScreensSender.h"
#include "fleet/ScreenSends.h"
#include "fleet/ui/SendScreensDialog.h"
#include "control/SignSession.h"
#include "link/PortNames.h"
#include "store/AppSettings.h"
#include "words/FleetTexts.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "ui/ActionPlaces.h"
#include "ui/AppContext.h"
#include "ui/Commands.h"
#include "ui/Shell.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

namespace lumivex {

void installFleetWindows(AppContext& context) {
    QMainWindow* main = context.shell.mainWindow();
    auto* states = new LinkStates(main);
    const AppSettings& settings = context.settings;
    auto portNames = [&settings] { return PortNames::withInstalledPorts(settings.portMap()); };

    // The screens' own links are the window's (locked in the data folder as
    // the program's is): the editors' sends, the maintenance console and
    // this dialog share one session per link.
    auto* sendDialog = new SendScreensDialog(context.store, context.links, portNames, *states, main);
    auto* linkDialog =
        new ScreenLinkDialog(context.store, context.session, sendDialog->sender().pool(), portNames, *states, main);
    QObject::connect(&context.commands, &Commands::screenLinkRequested, linkDialog, &ScreenLinkDialog::openFor);
    QObject::connect(&context.commands, &Commands::sendScreensRequested, sendDialog, &SendScreensDialog::openFor);

    // A program's "发送" or a screen's send-all on the screen's link.
    QObject::connect(&context.screenSends, &ScreenSends::screenSendEnded, states,
                     [states](qint64 screen, int acknowledged, int blocks, const ScreenSendFailure& failure) {
                         const bool ok = failure.isNone();
                         states->set(screen, ok ? LinkState::TransferOk : LinkState::TransferFailed,
                                     ok ? QStringLiteral("%1/%2").arg(acknowledged).arg(blocks)
                                        : screenSendFailureText(failure));
                     });
    QObject::connect(&context.commands, &Commands::screenReachabilityReported, states,
                     [states](qint64 screen, bool reachable, const QString& detail) {
                         states->set(screen, reachable ? LinkState::Reachable : LinkState::Unreachable, detail);
                     });

    // A screen's popup: its own link, and sending to several screens at
    // once, in the interface language whenever the popup opens.
    ActionPlaces& places = context.shell.actionPlaces();
    Shell& chooser = context.shell;
    Commands& commands = context.commands;
    QAction* sendScreens = places.add(ActionPlace::ScreenPopup, screen_popup_slots::SendScreens, "sendScreensItem",
                                      QString(), [&chooser, &commands] {
                                          chooser.forChosenScreen(
                                              [&](qint64 s) { emit commands.sendScreensRequested(s); }, false);
                                      });
    QAction* screenLink = places.add(ActionPlace::ScreenPopup, screen_popup_slots::ScreenLink, "screenLinkItem",
                                     QString(), [&chooser, &commands] {
                                         chooser.forChosenScreen(
                                             [&](qint64 s) { emit commands.screenLinkRequested(s); }, false);
                                     });
    auto applyTexts = [sendScreens, screenLink] {
        using messages::pick;
        screenLink->setText(
            pick(QStringLiteral("通讯设置..."), QStringLiteral("通訊設定..."), QStringLiteral("Link settings...")));
        sendScreens->setText(pick(QStringLiteral("发送到多个屏"), QStringLiteral("傳送到多個屏"),
                                  QStringLiteral("Send to several screens")));
    };
    applyTexts();
    if (auto* popup = qobject_cast<QMenu*>(places.container(ActionPlace::ScreenPopup).widget())) {
        QObject::connect(popup, &QMenu::aboutToShow, sendScreens, applyTexts);
    }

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
                                  screenLinkStatusText(status, port));
        // The link test and the service's checks say whether the card is there.
        if (status.state == LinkState::Reachable || status.state == LinkState::Unreachable) {
            shell.showScreenHealth(screen, status.state == LinkState::Reachable);
        }
    });
}

}  // namespace lumivex
