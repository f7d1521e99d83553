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
class ProgramTreeModel;
class ProgramTreeView;
class StatusPanes;
class Store;
class TreeCommands;
struct EditorRequest;
struct InterfaceTexts;

// The main window: the shell of the program. It arranges the toolbar, the
// menus, the status panes, the hint panel, the tree of screens and programs
// (whose commands and small dialogs are `TreeCommands`) and the editor area.
// It owns none of the services it uses (the application does); commands
// that other folders serve go out through the command object.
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
    // Adding, renaming, renumbering, moving and removing in the tree.
    TreeCommands& treeCommands() const { return *m_treeCommands; }
    // The editors' tree contract after a save (see TreeCommands).
    void programSaved(qint64 itemId, bool firstSave);

    // ---- editors
    // Double click: opens the program's editor, or brings it to the front.
    void openNode(const QModelIndex& node);
    // The new-program commands of the kinds (installEditorKind).
    void newProgram(ProgramKind kind) override;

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

    TreeCommands* m_treeCommands = nullptr;
    AboutBox* m_aboutBox = nullptr;
};

}  // namespace lumivex
