#include "app/Application.h"

#include "app/MainWindow.h"
#include "app/StatusPanes.h"
#include "content/Compilers.h"
#include "control/LinkSessions.h"
#include "fleet/ScreenSends.h"
#include "link/CardLink.h"
#include "link/PortNames.h"
#include "control/SignSession.h"
#include "link/Transfer.h"
#include "store/LinkLock.h"
#include "words/Messages.h"
#include "store/Store.h"
#include "store/Tables.h"
#include "control/SessionPool.h"
#include "ui/EditorContext.h"
#include "ui/Ui.h"
#include "words/LinkTexts.h"
#include "words/StoreTexts.h"
#include "words/ContentTexts.h"
#include "words/FleetTexts.h"

#include <QLabel>
#include <QProgressBar>

namespace lumivex {

namespace {

// The compilers report into the result pane and through message boxes.
class PaneReporter : public TextReporter {
public:
    explicit PaneReporter(MainWindow& window) : m_window(window) {}
    void result(const QString& paneText) override { m_window.showResultText(paneText); }
    void message(const QString& boxText) override { ui::information(&m_window, boxText); }
    void warning(const QString& text) override { ui::warning(&m_window, text); }

private:
    MainWindow& m_window;
};

}  // namespace

Application::Application(AppSettings settings, std::unique_ptr<Store> store, std::vector<InstallFunction> installs)
    : m_settings(std::move(settings)), m_store(std::move(store)) {
    // The stored language; a missing row leaves the built-in texts. The
    // operator messages follow it.
    m_texts.LanguageSetting = settings::language(*m_store);
    messages::setLanguage(m_texts.LanguageSetting);
    m_texts.ServiceMode = m_settings.serviceMarkerPresent();

    m_link = std::make_unique<CardLink>();
    m_link->setObjectName(QStringLiteral("serialLink"));
    m_link->setPortNames(PortNames::withInstalledPorts(m_settings.portMap()));
    m_session = std::make_unique<SignSession>(*m_link);
    // The screens' own links, each locked in the data folder as the
    // program's link is; a screen without one is reached on the program's.
    m_links = std::make_unique<LinkSessions>(PortNames::withInstalledPorts(m_settings.portMap()));
    m_links->setProgramSession(m_session.get());
    m_links->setDataFolder(m_settings.dataFolder());
    m_screenSends = std::make_unique<ScreenSends>(*m_store, *m_links);
    guardLinkAgainstOtherPrograms();
    m_editorContext = std::make_unique<EditorContext>(
        *m_store, m_texts, m_commands, m_settings,
        [this](qint64 itemId, bool firstSave) { m_window->programSaved(itemId, firstSave); });

    m_window = std::make_unique<MainWindow>(
        MainWindow::Services{*m_store, m_settings, m_texts, m_commands, m_editors, *m_editorContext, *m_link});
    connectSender();
    // The health of each screen, as whoever asked its card reports it.
    connect(&m_commands, &Commands::screenReachabilityReported, m_window.get(),
            [this](qint64 screenId, bool reachable, const QString&) { m_window->showScreenHealth(screenId, reachable); });

    m_context.emplace(AppContext{*m_window, m_commands, m_editors, *m_editorContext, m_texts, m_settings, *m_store,
                                 *m_link, *m_session, [this](QByteArray& stream, qint64 itemId, SendMode mode) {
                                     return compileProgram(stream, itemId, mode);
                                 },
                                 m_window->languageRegistry(), *m_links, *m_screenSends,
                                 [this](qint64 screen, const QList<qint64>& ids, SendMode mode,
                                        std::function<void(const SendResult&)> done) {
                                     return sendToScreen(screen, ids, mode, std::move(done));
                                 }});
    for (const InstallFunction& install : installs) {
        install(*m_context);
    }
}

Application::~Application() {
    // Dialogs and workers use the link: they end before it goes.
    m_window.reset();
    m_links.reset();
    m_session.reset();
    m_screenSends.reset();
    m_link.reset();
}

void Application::guardLinkAgainstOtherPrograms() {
    // One program per card link: a link that the service (or another
    // program) holds on this data folder is closed again as soon as it
    // opens, and the operator is told which process holds it. The window
    // holds the lock of the link it opened until it opens another.
    auto held = std::make_shared<std::unique_ptr<LinkLock>>();
    auto heldEndpoint = std::make_shared<QString>();
    connect(m_link.get(), &CardLink::linkCaptionChanged, this, [this, held, heldEndpoint] {
        const QString endpoint = m_link->endpointText();
        if (*held && *heldEndpoint == endpoint) {
            return;
        }
        held->reset();
        auto lock = std::make_unique<LinkLock>(m_settings.dataFolder(), endpoint);
        if (!lock->tryLock()) {
            const QString why = linkHeldText(lock->holder());
            m_link->close();
            ui::warning(m_window.get(), why);
            return;
        }
        *held = std::move(lock);
        *heldEndpoint = endpoint;
    });
}

void Application::connectSender() {
    MainWindow* window = m_window.get();
    connect(&m_commands, &Commands::sendProgramRequested, this, &Application::sendProgram);
    // One transfer at a time on each link; progress in the status bar, for
    // the program's link and each screen's own link as it is first used.
    window->statusPanes().followSession(*m_session);
    connect(&m_links->pool(), &SessionPool::sessionAdded, window,
            [window](SignSession* session) { window->statusPanes().followSession(*session); });
}

int Application::compileProgram(QByteArray& stream, qint64 itemId, SendMode mode) {
    PaneReporter reporter(*m_window);
    try {
        return compileForSending(stream, *m_store, itemId, mode, reporter);
    } catch (const StoreError& e) {
        ui::error(m_window.get(), storeErrorText(e));
        return 0;
    }
}

void Application::sendProgram(qint64 itemId) {
    // A refused request puts its own text into the pane (see `refused`).
    m_window->showResultText(QString());
    std::optional<ItemRow> row;
    try {
        row = items::byId(*m_store, itemId);
    } catch (const StoreError& e) {
        ui::error(m_window.get(), storeErrorText(e));
        return;
    }
    if (!row) {
        // The compiler says the program is gone, as it always has.
        m_session->sendPrograms({itemId}, SendMode::One, m_context->compile);
        return;
    }
    sendToScreen(row->card, {itemId}, SendMode::One);
}

SignSession* Application::sendToScreen(qint64 screenId, const QList<qint64>& programIds, SendMode mode,
                                       std::function<void(const SendResult&)> done) {
    ScreenSendFailure failure;
    SignSession* session = m_screenSends->send(screenId, programIds, mode, m_context->compile, std::move(done), &failure);
    if (!session) {
        m_window->showResultText(screenSendFailureText(failure));
    }
    return session;
}

}  // namespace lumivex
