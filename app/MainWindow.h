#pragma once

#include "domain/ProgramKind.h"
#include "ui/ActionPlaces.h"
#include "ui/Shell.h"

#include <QIcon>
#include <QMainWindow>
#include <QModelIndex>

#include <map>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QSplitter;
class QTimer;
class QToolBar;

namespace lumivex {

class AboutBox;
class LanguageApplier;
class LanguageRegistry;
class EditorArea;
class AppSettings;
class CardLink;
class LinkStatusTexts;
class Commands;
class EditorContext;
class EditorRegistry;
class NewGroupDialog;
class NewScreenDialog;
class ProgramTreeModel;
class ProgramTreeView;
class RenameDialog;
class RenumberDialog;
class StatusPanes;
class Store;
struct EditorRequest;
struct InterfaceTexts;

// The main window: the shell of the program. Toolbar, menus, status panes,
// hint panel, the tree of screens and programs with its commands and small
// dialogs, and the editor area. It owns none of the services it uses (the
// application does); commands that other folders serve go out through the
// command object.
class MainWindow : public QMainWindow, public Shell, public ActionPlaces {
    Q_OBJECT
public:
    // What the shell works with; all of it outlives the window.
    struct Services {
        Store& store;
        const AppSettings& settings;
        InterfaceTexts& texts;
        Commands& commands;
        const EditorRegistry& editors;
        EditorContext& editorContext;
        CardLink& link;  // shown in the status panes
    };

    explicit MainWindow(const Services& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    Store& store() { return m_store; }
    const InterfaceTexts& texts() const { return m_texts; }

    // ---- what installed windows may use
    QMainWindow* mainWindow() override { return this; }
    ActionPlaces& actionPlaces() override { return *this; }
    qint64 chosenScreenId() const override;
    qint64 chosenProgramId() const override;
    ActionContainer& container(ActionPlace place) override;
    QObject* actionOwner() override { return this; }
    void showResultText(const QString& text) override;
    void showLinkCaption(const QString& text) override;
    void showTreeHint(const QString& text, int x, int y) override;
    void programDeleted(qint64 itemId) override;
    void showScreenLinkState(qint64 screenId, const QIcon& icon, const QString& tooltip) override;
    void showScreenHealth(qint64 screenId, bool reachable) override;

    EditorArea* editorArea() const { return m_editorArea; }

    // ---- language
    // Applies a language's column of table 语言 to every registered window,
    // then the texts outside the table. Throws StoreError.
    void applyLanguage(const QString& column);
    LanguageRegistry& languageRegistry();
    void switchLanguage(int tag);

    // ---- tree
    ProgramTreeView* tree() const { return m_tree; }
    ProgramTreeModel* treeModel() const { return m_treeModel; }
    // Loads the tree from the store; a store that cannot be read is reported.
    void loadTree();
    // The editors' tree contract after a save: a first save adds the
    // program's node (with page nodes) under its screen, a later one
    // relabels it and rebuilds its pages.
    void programSaved(qint64 itemId, bool firstSave);

    // ---- tree commands
    void addScreen();
    void addGroup();
    void renameSelected();
    void renumberSelected();
    void moveSelected(int direction);
    void removeSelectedScreen();
    // Double click: opens the program's editor, or brings it to the front.
    void openNode(const QModelIndex& node);
    // The new-program commands of the kinds (installEditorKind).
    void newProgram(ProgramKind kind) override;
    // After the renumber dialog stored a new number.
    void programRenumbered(qint64 itemId, const QString& name, int item, int frame, int filetype);

    // ---- the tree's dialogs, created once at start
    AboutBox* aboutBox() const { return m_aboutBox; }
    NewScreenDialog* newScreenDialog() const { return m_newScreenDialog; }
    NewGroupDialog* groupDialog() const { return m_groupDialog; }
    RenameDialog* renameDialog() const { return m_renameDialog; }
    RenumberDialog* renumberDialog() const { return m_renumberDialog; }

    // The panes of the status bar.
    StatusPanes& statusPanes() const { return *m_statusPanes; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The menus, the toolbar and the popups as places, and the main window's
    // own commands in them.
    void buildPlaces();
    void buildOwnCommands();
    void buildStatusBar();
    void createDialogs();
    void firstShow();
    void openEditor(const EditorRequest& request);
    // Hands the language texts of the link's outcomes to their wording.
    void applyLinkTexts();

    // ---- commands beside the toolbar, own texts, following the store
    // (OperatorCommands.cpp)
    void applyOperatorTexts();
    void startStoreWatch();
    // Reloads the tree when another program changed the store.
    void followStoreChanges();
    // Rebuilds the tree from the store, keeping the chosen and unfolded nodes.
    void reloadTree();
    QTimer* m_storeWatch = nullptr;
    qint64 m_storeVersion = 0;

    Store& m_store;
    const AppSettings& m_settings;
    InterfaceTexts& m_texts;
    Commands& m_commands;
    const EditorRegistry& m_editors;
    EditorContext& m_editorContext;
    CardLink* m_link;
    bool m_shown = false;

    std::unique_ptr<LanguageApplier> m_language;
    StatusPanes* m_statusPanes = nullptr;
    QLabel* m_hintPanel = nullptr;   // RzPanel1, floating over the client area
    QTimer* m_hintTimer = nullptr;   // Timer1: hides the hint after three seconds
    QSplitter* m_splitter = nullptr; // RzSizePanel1: the tree beside the editor area

    EditorArea* m_editorArea = nullptr;
    ProgramTreeModel* m_treeModel = nullptr;
    ProgramTreeView* m_tree = nullptr;
    QToolBar* m_toolbar = nullptr;
    std::map<ActionPlace, std::unique_ptr<ActionContainer>> m_places;
    QActionGroup* m_languageGroup = nullptr;

    AboutBox* m_aboutBox = nullptr;
    NewScreenDialog* m_newScreenDialog = nullptr;
    NewGroupDialog* m_groupDialog = nullptr;
    RenameDialog* m_renameDialog = nullptr;
    RenumberDialog* m_renumberDialog = nullptr;

};

}  // namespace lumivex
