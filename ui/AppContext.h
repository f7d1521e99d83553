#pragma once

// What an install function gets: the main window to parent its windows,
// the command object to serve, the editor registry to fill, and the
// application's services. Each window folder has one install function,
// called from one place in the application (app/Install.cpp).

#include "link/Choices.h"

#include <QByteArray>
#include <QList>

#include <functional>

namespace lumivex {

class AppSettings;
class CardLink;
class Commands;
class EditorContext;
class EditorRegistry;
class LanguageRegistry;
class LinkSessions;
class ScreenSends;
class SignSession;
class Shell;
class Store;
struct InterfaceTexts;
struct SendResult;

// Appends the blocks of one program for sending, reporting into the result
// pane and message boxes; returns the blocks appended.
using CompileForSendingFunction = std::function<int(QByteArray& stream, qint64 itemId, SendMode mode)>;

// Sends programs of one screen on the screen's link (its own, or the
// program's), noting what the card acknowledges in the screen's ledger, and
// gives the session it went to; null (the reason shown) when the screen's own
// link cannot be opened. `done` has the session's result otherwise.
using SendToScreenFunction = std::function<SignSession*(qint64 screenId, const QList<qint64>& programIds, SendMode mode,
                                                std::function<void(const SendResult&)> done)>;

struct AppContext {
    Shell& shell;
    Commands& commands;
    EditorRegistry& editors;
    EditorContext& editorContext;
    const InterfaceTexts& texts;
    const AppSettings& settings;
    Store& store;
    CardLink& link;
    SignSession& session;
    CompileForSendingFunction compile;
    // Windows join the interface language here.
    LanguageRegistry& language;
    // The sessions of every link: the program's and the screens' own.
    LinkSessions& links;
    // The window's sends to one screen (their ends: its link's state).
    ScreenSends& screenSends;
    SendToScreenFunction sendToScreen;
};

using InstallFunction = std::function<void(AppContext&)>;

}  // namespace lumivex
