#pragma once

// What the main window offers the windows that other folders install into
// it. The main window implements it; installed windows never see more.

#include <QIcon>
#include <QString>

class QMainWindow;

namespace lumivex {

class Shell {
public:
    virtual ~Shell() = default;
    // The parent of every window an install function creates.
    virtual QMainWindow* mainWindow() = 0;
    // The result pane (RzStatusPane2): the outcome of the last command.
    virtual void showResultText(const QString& text) = 0;
    // The link pane (comcap): port and rate.
    virtual void showLinkCaption(const QString& text) = 0;
    // The floating hint over the tree, gone after three seconds.
    virtual void ShowTreeHint(const QString& text, int x, int y) = 0;
    // A program has left the store: its node leaves the tree, and its editor
    // window, if one is open, closes without asking to save.
    virtual void programDeleted(qint64 itemId) = 0;
    // The small icon and tooltip of a screen's node that tell the state of
    // its link (kept when the tree is loaded again).
    virtual void showScreenLinkState(qint64 screenId, const QIcon& icon, const QString& tooltip) = 0;
};

}  // namespace lumivex
