#pragma once

// What an install function gets: the main window to parent its windows,
// the command object to serve, the editor registry to fill, and the
// application's services. Each window folder has one install function,
// called from one place in the application (app/Install.cpp).

#include "link/Choices.h"

#include <QByteArray>

#include <functional>

namespace lumivex {

class AppSettings;
class CardLink;
class Commands;
class EditorContext;
class EditorRegistry;
class LanguageRegistry;
class SignSession;
class Shell;
class Store;
struct InterfaceTexts;

// Appends the blocks of one program for sending, reporting into the result
// pane and message boxes; returns the blocks appended.
using CompileForSendingFunction = std::function<int(QByteArray& stream, qint64 itemId, SendMode mode)>;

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
};

using InstallFunction = std::function<void(AppContext&)>;

}  // namespace lumivex
