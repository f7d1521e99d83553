#pragma once

#include "link/Choices.h"
#include "store/AppSettings.h"
#include "store/Store.h"

#include <QMainWindow>

#include <functional>
#include <memory>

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

class CardLink;
class ProgramSender;
class AboutBox;
class LinkSettingsDialog;
class SendAllDialog;
class TrafficMonitor;
class NewScreenDialog;
class RenameDialog;
class NewGroupDialog;
class SoftwareSettingsDialog;
class RenumberDialog;

// What an editor needs to know when the main window opens it.
struct EditorRequest {
    qint64 screenId = -1;
    QString screenName;   // caption of the editor's screen-name label `ncard`
    qint64 itemId = -1;   // -1 for a new program
    QString caption;      // window caption
};

// The main window: the tree of screens and programs, the editor area, the
// toolbar, menus and status panes. It owns the store connection.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppSettings settings, std::unique_ptr<Store> store, QWidget* parent = nullptr);
    ~MainWindow() override;

    Store& conn() { return *m_conn; }
    // The card link: port, receive path, counters and status texts.
    CardLink& link() { return *m_serial; }
    const AppSettings& appSettings() const { return m_settings; }

    // ---- services for the other windows
    void ShowTreeHint(const QString& text, int x, int y);
    // First open editor (in child-window order) whose Tag is the item id.
    QMdiSubWindow* FindEditorWindow(qint64 itemId) const;
    // Takes the next number for a unique temporary file name.
    int takeTempFileSerial() { return m_tempFileSerial++; }
    int TempFileSerial() const { return m_tempFileSerial; }
    QMdiArea* mdiArea() const { return m_mdi; }

    int LanguageSetting = 0;
    bool ServiceMode = false;

    QString EditorCaptionText;
    QString SendOkText;
    QString SendFailText;
    QString FrameSuffixText;
    QString PageSuffixText;
    QString PagePrefixText;
    QString ResponseText1;
    QString ResponseText2;
    QString ResponseText3;


    // Text set of an editor window ("文本", "RTF") in the stored language;
    // empty when the stored setting is not one of the three languages.
    QStringList editorTextSet(const QString& window);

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
    // Adds or relabels a program's node after an editor saved it.
    QTreeWidgetItem* addProgramNode(qint64 screenId, qint64 itemId, const QString& name, int item, int frame,
                                    int filetype);
    void relabelProgramNode(qint64 itemId, const QString& name, int item, int frame, int filetype);

    // ---- tree commands
    void addScreen();
    void addGroup();
    void renameSelected();
    void renumberSelected();
    void moveSelected(int direction);
    void removeSelectedScreen();
    void openNode(QTreeWidgetItem* node);
    void newProgram(int type);
    // Called by the renumber dialog after the store was updated.
    void programRenumbered(qint64 itemId, const QString& name, int item, int frame, int filetype);

    // ---- editors: each program kind registers how its window is made.
    using EditorFactory = std::function<QWidget*(MainWindow&, const EditorRequest&)>;
    static void registerEditor(int type, EditorFactory factory);
    static EditorFactory editorFor(int type);
    static constexpr int kGifEditor = 4;

    // ---- dialogs created at start
    AboutBox* aboutBox() const { return m_about; }
    NewScreenDialog* newScreenDialog() const { return m_ncard; }
    NewGroupDialog* groupDialog() const { return m_ngp; }
    RenameDialog* renameDialog() const { return m_hint; }
    RenumberDialog* renumberDialog() const { return m_setid; }
    SoftwareSettingsDialog* softwareSettingsDialog() const { return m_setform; }
    TrafficMonitor* monitor() const { return m_term; }
    LinkSettingsDialog* linkDialog() const { return m_commu; }
    SendAllDialog* sendAllDialog() const { return m_sendall; }
    ProgramSender& sender() { return *m_sender; }
    // Compiles one program into a stream for sending: by its editor kind for
    // a single send (caller mode 0), by its content kind for send-all (2).
    int compileProgram(QByteArray& stream, qint64 itemId, SendMode mode);
    // "发送" on a program: compile it and send it, unless a transfer runs.
    void sendProgram(qint64 itemId);
    QProgressBar* transferProgress = nullptr;

    // ---- status panes
    QLabel* RzStatusPane1 = nullptr;
    QLabel* comcap = nullptr;
    QLabel* RzStatusPane2 = nullptr;
    QLabel* sucstates = nullptr;
    QLabel* loosstates = nullptr;
    QLabel* RzClockStatus1 = nullptr;
    QLabel* RzPanel1 = nullptr;  // floating hint panel
    QTimer* Timer1 = nullptr;
    QSplitter* RzSizePanel1 = nullptr;


signals:
    // Commands whose windows belong to other parts of the program; they
    // connect here when they are created.
    void sendProgramRequested(qint64 itemId);
    void sendAllRequested(qint64 screenId);
    void udiskRequested(qint64 screenId);
    void screenParametersRequested(qint64 screenId);
    void clearCardRequested(qint64 screenId);
    void deleteProgramRequested(QTreeWidgetItem* node);
    void screenControlRequested(char code);  // '1' on, '2' off, '3' restart
    void linkSettingsRequested();
    void clockRequested();
    void brightnessRequested();
    void powerScheduleRequested(qint64 screenId);
    void alarmRequested();
    void monitorRequested();
    void shownOnce();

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
    void connectLink();
    // Hands the language texts that the link shows to it.
    void applyLinkTexts();

    AppSettings m_settings;
    std::unique_ptr<Store> m_conn;
    CardLink* m_serial = nullptr;
    ProgramSender* m_sender = nullptr;
    int m_tempFileSerial = 0;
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
    SoftwareSettingsDialog* m_setform = nullptr;
    RenameDialog* m_hint = nullptr;
    RenumberDialog* m_setid = nullptr;
    TrafficMonitor* m_term = nullptr;
    LinkSettingsDialog* m_commu = nullptr;
    SendAllDialog* m_sendall = nullptr;
};

}  // namespace lumivex
