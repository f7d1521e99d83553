#pragma once

#include "app/Install.h"
#include "store/AppSettings.h"
#include "ui/AppContext.h"
#include "ui/Commands.h"
#include "ui/EditorRegistry.h"
#include "ui/InterfaceTexts.h"
#include "link/Choices.h"

#include <QList>
#include <QObject>

#include <functional>

#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

class CardLink;
class EditorContext;
class LinkSessions;
class MainWindow;
class ScreenSends;
struct SendResult;
class SignSession;
class Store;

// The application: owns the settings, the store, the card link and the
// session with the sign on it, the command object, the editor registry and the interface
// texts; makes the main window and lets every window folder install its
// windows into it.
class Application : public QObject {
    Q_OBJECT
public:
    // Reads the language and the service marker, creates the link and the
    // main window, then runs the install functions in order.
    Application(AppSettings settings, std::unique_ptr<Store> store,
                std::vector<InstallFunction> installs = subsystemInstalls());
    // The windows go first, then the session (its worker stops), then the
    // link, then the store.
    ~Application() override;

    MainWindow& window() { return *m_window; }
    Store& store() { return *m_store; }
    const AppSettings& settings() const { return m_settings; }
    CardLink& link() { return *m_link; }
    SignSession& session() { return *m_session; }
    // The sessions of the screens' own links (and the program's).
    LinkSessions& links() { return *m_links; }
    Commands& commands() { return m_commands; }
    EditorRegistry& editors() { return m_editors; }
    EditorContext& editorContext() { return *m_editorContext; }
    InterfaceTexts& texts() { return m_texts; }

    // Compiles one program into a stream for sending: by its editor kind
    // for a single send, by its content kind for send-all. Problems go to
    // the result pane and message boxes.
    int compileProgram(QByteArray& stream, qint64 itemId, SendMode mode);
    // "发送" on a program: compile it and send it on its screen's link (the
    // screen's own, or the program's), unless a transfer runs there.
    void sendProgram(qint64 itemId);
    // Sends programs of one screen on its link and gives its session; null
    // when its own link does not open (the result pane says why).
    SignSession* sendToScreen(qint64 screenId, const QList<qint64>& programIds, SendMode mode,
                      std::function<void(const SendResult&)> done = {});

private:
    void connectSender();
    void guardLinkAgainstOtherPrograms();

    AppSettings m_settings;
    std::unique_ptr<Store> m_store;
    InterfaceTexts m_texts;
    Commands m_commands;
    EditorRegistry m_editors;
    std::unique_ptr<CardLink> m_link;
    std::unique_ptr<SignSession> m_session;
    std::unique_ptr<LinkSessions> m_links;
    std::unique_ptr<ScreenSends> m_screenSends;
    std::unique_ptr<EditorContext> m_editorContext;
    std::unique_ptr<MainWindow> m_window;
    std::optional<AppContext> m_context;
};

}  // namespace lumivex
