#pragma once

// What the main window offers the windows that other folders install into
// it. The main window implements it; installed windows never see more.

#include "domain/ProgramKind.h"
#include "words/Messages.h"

#include <QIcon>
#include <QString>

#include <functional>

class QMainWindow;

namespace lumivex {

class ActionPlaces;

class Shell {
public:
    virtual ~Shell() = default;
    // The parent of every window an install function creates.
    virtual QMainWindow* mainWindow() = 0;
    // The menus, the toolbar and the tree's popups, which install functions
    // fill with their commands.
    virtual ActionPlaces& actionPlaces() = 0;
    // The screen of the tree's chosen node (the node, its program or its
    // page), -1 without one; the chosen stored program, -1 when the chosen
    // node is not one.
    virtual qint64 chosenScreenId() const = 0;
    virtual qint64 chosenProgramId() const = 0;
    // Runs `command` with the chosen screen; without one it shows "请选择控制卡"
    // as the tree's hint when `hintWithoutChoice`, and does nothing else.
    void forChosenScreen(const std::function<void(qint64)>& command, bool hintWithoutChoice) {
        if (const qint64 screen = chosenScreenId(); screen >= 0) {
            command(screen);
        } else if (hintWithoutChoice) {
            showTreeHint(messages::selectScreen(), 120, 50);
        }
    }
    // Opens the editor of a new program of the kind on the chosen screen;
    // without one it shows "请选择控制卡" as the tree's hint.
    virtual void newProgram(ProgramKind kind) = 0;
    // The result pane (RzStatusPane2): the outcome of the last command.
    virtual void showResultText(const QString& text) = 0;
    // The link pane (comcap): port and rate.
    virtual void showLinkCaption(const QString& text) = 0;
    // The floating hint over the tree, gone after three seconds.
    virtual void showTreeHint(const QString& text, int x, int y) = 0;
    // A program has left the store: its node leaves the tree, and its editor
    // window, if one is open, closes without asking to save.
    virtual void programDeleted(qint64 itemId) = 0;
    // The small icon and tooltip of a screen's node that tell the state of
    // its link (kept when the tree is loaded again).
    virtual void showScreenLinkState(qint64 screenId, const QIcon& icon, const QString& tooltip) = 0;
    // Whether a screen's card answered when it was last asked (the link
    // test, a service's health check): the node shows the screen online or
    // offline; a screen never asked is unknown.
    virtual void showScreenHealth(qint64 screenId, bool reachable) = 0;
};

}  // namespace lumivex
