#pragma once

#include "domain/ProgramKind.h"
#include "ui/Shell.h"

#include <QHash>
#include <QIcon>
#include <QMainWindow>

class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QSplitter;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumivex {

class AboutBox;
class AppSettings;
class CardLink;
class LinkStatusTexts;
class Commands;
class EditorContext;
class EditorRegistry;
class NewGroupDialog;
class NewScreenDialog;
class RenameDialog;
class RenumberDialog;
class Store;
struct EditorRequest;
struct InterfaceTexts;

// The main window: the shell of the program. Toolbar, menus, status panes,
// hint panel, the tree of screens and programs with its commands and small
// dialogs, and the editor area. It owns none of the services it uses (the
// application does); commands that other folders serve go out through the
// command object.
class MainWindow : public QMainWindow, public Shell {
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

    Store& conn() { return m_conn; }
    const InterfaceTexts& texts() const { return m_texts; }

    // ---- what installed windows may use
    QMainWindow* mainWindow() override { return this; }
    void showResultText(const QString& text) override;
    void showLinkCaption(const QString& text) override;
    void ShowTreeHint(const QString& text, int x, int y) override;
    void programDeleted(qint64 itemId) override;
    void showScreenLinkState(qint64 screenId, const QIcon& icon, const QString& tooltip) override;

    // First open editor (in child-window order) whose Tag is the item id.
    QMdiSubWindow* FindEditorWindow(qint64 itemId) const;
    QMdiArea* mdiArea() const { return m_mdi; }

    // ---- language
    void RefreshEnglish(const QString& column);
    void switchLanguage(int tag);

    // ---- tree
    QTreeWidget* tree() const { return m_tree; }
    void LoadTree();
    QTreeWidgetItem* FindItemNode(qint64 itemId) const;
    QTreeWidgetItem* FindScreenNode(qint64 screenId) const;
    // The screen node of the selection (the node, its parent or grandparent).
    QTreeWidgetItem* selectedScreenNode() const;
    static qint64 nodeId(const QTreeWidgetItem* node);
    static int nodeLevel(const QTreeWidgetItem* node);
    QString programLabel(const QString& name, int item, int frame) const;
    // Adds the page nodes of a paged program under its node.
    void addPageNodes(QTreeWidgetItem* node, int item, int frame, const QString& prefix, const QString& suffix);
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
    void openNode(QTreeWidgetItem* node);
    // The toolbar's new-program commands.
    void newProgram(ProgramKind kind);
    // After the renumber dialog stored a new number.
    void programRenumbered(qint64 itemId, const QString& name, int item, int frame, int filetype);

    // ---- the tree's dialogs, created once at start
    AboutBox* aboutBox() const { return m_about; }
    NewScreenDialog* newScreenDialog() const { return m_ncard; }
    NewGroupDialog* groupDialog() const { return m_ngp; }
    RenameDialog* renameDialog() const { return m_hint; }
    RenumberDialog* renumberDialog() const { return m_setid; }

    // ---- status panes
    QLabel* RzStatusPane1 = nullptr;
    QLabel* comcap = nullptr;
    QLabel* RzStatusPane2 = nullptr;
    QLabel* sucstates = nullptr;
    QLabel* loosstates = nullptr;
    QLabel* RzClockStatus1 = nullptr;
    QProgressBar* transferProgress = nullptr;
    QLabel* RzPanel1 = nullptr;  // floating hint panel
    QTimer* Timer1 = nullptr;
    QSplitter* RzSizePanel1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void buildTree();
    void createDialogs();
    void firstShow();
    void showTreePopup(const QPoint& pos);
    void tileSubWindows(Qt::Orientation orientation);
    void screenParametersCommand();
    // Emits a command for the selected screen, or shows the hint without one.
    void forSelectedScreen(void (Commands::*command)(qint64), bool hintWithoutSelection);
    void openEditor(const EditorRequest& request);
    void connectLink();
    // Hands the language texts of the link's outcomes to their wording.
    void applyLinkTexts();
    // The screen popup's commands for many screens, in the interface language.
    void applyScreenLinkTexts();
    void decorateScreenNode(QTreeWidgetItem* node);

    // ---- commands beside the toolbar, own texts, following the store
    // (OperatorCommands.cpp)
    void buildOperatorCommands();
    void applyOperatorTexts();
    void startStoreWatch();
    // Reloads the tree when another program changed the store.
    void followStoreChanges();
    // Rebuilds the tree from the store, keeping the chosen and unfolded nodes.
    void reloadTree();
    QTimer* m_storeWatch = nullptr;
    qint64 m_storeVersion = 0;

    Store& m_conn;
    const AppSettings& m_settings;
    InterfaceTexts& m_texts;
    Commands& m_commands;
    const EditorRegistry& m_editors;
    EditorContext& m_editorContext;
    CardLink* m_serial;
    // The link's outcomes in the interface language, for the status panes.
    LinkStatusTexts* m_linkTexts = nullptr;
    bool m_shown = false;

    QMdiArea* m_mdi = nullptr;
    QTreeWidget* m_tree = nullptr;
    QToolBar* m_toolbar = nullptr;
    QMenu* m_popupScreen = nullptr;   // PopupMenu1
    QMenu* m_popupProgram = nullptr;  // PopupMenu3
    QActionGroup* m_languageGroup = nullptr;

    AboutBox* m_about = nullptr;
    NewScreenDialog* m_ncard = nullptr;
    NewGroupDialog* m_ngp = nullptr;
    RenameDialog* m_hint = nullptr;
    RenumberDialog* m_setid = nullptr;

    // The link state each screen's node shows, by screen id.
    struct ScreenDecoration {
        QIcon icon;
        QString tooltip;
    };
    QHash<qint64, ScreenDecoration> m_screenDecorations;
};

}  // namespace lumivex
