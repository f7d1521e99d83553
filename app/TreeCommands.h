#pragma once

// The commands of the tree of screens and programs: adding a screen or a
// program group, renaming, renumbering, moving and removing, with the small
// dialogs they open; and the tree's part after an editor saved a program.
// The main window creates it over its tree and editor area and lets it place
// its commands in the toolbar, the "节目" menu and the tree's popups.

#include <QObject>

class QMainWindow;

namespace lumivex {

class ActionPlaces;
class Commands;
class EditorArea;
class LanguageRegistry;
class NewGroupDialog;
class NewScreenDialog;
class ProgramTreeModel;
class ProgramTreeView;
class RenameDialog;
class RenumberDialog;
class Shell;
class Store;
struct InterfaceTexts;

class TreeCommands : public QObject {
    Q_OBJECT
public:
    // What the commands work with; all of it outlives them.
    struct Services {
        Shell& shell;  // the main window: parent of the dialogs, the tree's hint
        Store& store;
        const InterfaceTexts& texts;
        Commands& commands;
        ProgramTreeView& tree;
        EditorArea& editorArea;
        LanguageRegistry& language;  // the dialogs take part in the interface language
    };

    // Creates the dialogs (children of the main window, created once and
    // reused) and registers them with the interface language.
    explicit TreeCommands(const Services& services, QObject* parent = nullptr);

    // Puts the commands into the toolbar, the "节目" menu and the popups.
    void placeCommands(ActionPlaces& places);

    // Loads the tree from the store; a store that cannot be read is reported.
    void loadTree();
    // "添加屏": the new-screen dialog, then the screen in the store and the tree.
    void addScreen();
    // "节目组": a program group of the chosen screen.
    void addGroup();
    // "重命名" of a screen or a program.
    void renameSelected();
    // "设置编号": the renumber dialog, not modal.
    void renumberSelected();
    // "上移" (-1) and "下移" (+1): the program's place in the tree only.
    void moveSelected(int direction);
    // "移除本卡": asks, and keeps the last screen.
    void removeSelectedScreen();

    // The editors' tree contract after a save: a first save adds the
    // program's node (with page nodes) under its screen, a later one
    // relabels it and rebuilds its pages.
    void programSaved(qint64 itemId, bool firstSave);

private:
    // After the renumber dialog stored a new number.
    void programRenumbered(qint64 itemId, const QString& name, int item, int frame, int filetype);
    QMainWindow* window() const;

    Shell& m_shell;
    Store& m_store;
    const InterfaceTexts& m_texts;
    Commands& m_commands;
    ProgramTreeView& m_tree;
    ProgramTreeModel& m_treeModel;
    EditorArea& m_editorArea;

    NewScreenDialog* m_newScreenDialog = nullptr;
    NewGroupDialog* m_groupDialog = nullptr;
    RenameDialog* m_renameDialog = nullptr;
    RenumberDialog* m_renumberDialog = nullptr;
};

}  // namespace lumivex
