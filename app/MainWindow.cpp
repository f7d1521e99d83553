/*
 * Builds and runs the application's main window: a splitter holding the program tree and the
 * editor area, menus and a toolbar registered as action places, status panes, a floating hint
 * panel and a once-a-second store watch. The constructor wires these in a fixed order and ends
 * with the tree commands, which need the tree, the editor area and the language applier. On first
 * show the window emits the start signal, applies the stored language, loads the tree and starts
 * the store watch. Switching language rewrites the texts, reloads the tree, saves the choice and
 * tells open editors. Closing asks about a running upload, then asks each editor.
 */
#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "app/LanguageApplier.h"
#include "app/StatusPanes.h"
#include "ui/ActionPlaces.h"
#include "app/EditorArea.h"
#include "app/ProgramTreeView.h"
#include "app/models/ProgramTreeModel.h"
#include "app/TreeCommands.h"
#include "link/CardLink.h"
#include "store/AppSettings.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "ui/Commands.h"
#include "ui/EditorKinds.h"
#include "ui/EditorRegistry.h"
#include "ui/InterfaceTexts.h"
#include "ui/Ui.h"
#include "words/LinkStatusTexts.h"
#include "words/StoreTexts.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolBar>

namespace lumivex {

namespace {
// The period of the look at the store's data version.
constexpr int kStoreWatchMs = 1000;
}  // namespace

MainWindow::MainWindow(const Services& services, QWidget* parent)
    : QMainWindow(parent),
      m_store(services.store),
      m_settings(services.settings),
      m_texts(services.texts),
      m_commands(services.commands),
      m_editors(services.editors),
      m_editorContext(services.editorContext),
      m_link(&services.link) {
    // Set before the applier is created, because registration keys the window by this name.
    setObjectName(QStringLiteral("TMainForm"));
    m_language = std::make_unique<LanguageApplier>(*this, m_store, m_texts);
    setWindowTitle(QStringLiteral("Lumivex  "));

    m_editorArea = new EditorArea(this);

    m_treeModel = new ProgramTreeModel(m_store, m_texts, this);
    m_tree = new ProgramTreeView(*m_treeModel, this);
    connect(m_tree, &ProgramTreeView::openRequested, this, &MainWindow::openNode);
    // The popups open where they always have: beside the node, measured from
    // the window's corner.
    m_tree->setPopupPlacement(
        [this](const QPoint& pos) { return QPoint(x() + pos.x() + 15, y() + pos.y() + m_toolbar->height() + 55); });
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("RzSizePanel1"));
    m_splitter->setHandleWidth(7);
    m_splitter->setOpaqueResize(true);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_editorArea);
    m_splitter->setStretchFactor(1, 1);
    m_tree->setMinimumWidth(10);
    // This filter on handle 1 drives the double-click fold and the 300-pixel cap in eventFilter.
    m_splitter->handle(1)->installEventFilter(this);
    setCentralWidget(m_splitter);

    // Runs first so every place exists when commands are added. container() uses at(), which
    // throws for a place not yet built.
    buildPlaces();
    buildOwnCommands();
    buildStatusBar();
    m_storeWatch = new QTimer(this);
    m_storeWatch->setObjectName(QStringLiteral("storeWatch"));
    // Only configured here; firstShow calls startStoreWatch after the tree is loaded.
    m_storeWatch->setInterval(kStoreWatchMs);
    connect(m_storeWatch, &QTimer::timeout, this, &MainWindow::followStoreChanges);

    // Floating hint panel over the client area.
    m_hintPanel = new QLabel(this);
    m_hintPanel->setObjectName(QStringLiteral("RzPanel1"));
    QFont hintFont(QStringLiteral("Tahoma"));
    hintFont.setPointSize(13);
    m_hintPanel->setFont(hintFont);
    m_hintPanel->setStyleSheet(QStringLiteral(
        "QLabel#RzPanel1 { background: #fffbe6; border: 1px solid #b0a060; border-radius: 6px; padding: 6px 10px; }"));
    m_hintPanel->hide();
    // The filter hides the panel on a mouse press.
    m_hintPanel->installEventFilter(this);
    m_hintTimer = new QTimer(this);
    m_hintTimer->setObjectName(QStringLiteral("Timer1"));
    m_hintTimer->setInterval(3000);
    // Single shot: the panel hides 3 s after the timer starts.
    m_hintTimer->setSingleShot(true);
    connect(m_hintTimer, &QTimer::timeout, m_hintPanel, &QWidget::hide);

    // The client area the operator starts with.
    resize(927, 612 + menuBar()->sizeHint().height() + m_toolbar->sizeHint().height() +
                      statusBar()->sizeHint().height());
    // The client area is 927 × 612, with the bar heights added to the window height. The tree gets
    // 171, the handle 7, and the editor area 927 − 171 − 7 = 749 pixels.
    m_splitter->setSizes({171, 927 - 171 - 7});

    // The about box and the tree's commands with their dialogs: created
    // once, in this order, and reused for the life of the program.
    m_aboutBox = new AboutBox(this);
    m_language->registerWindow(m_aboutBox);
    // Constructed last because it takes the tree, the editor area and the applier by reference, so
    // all three must already exist.
    m_treeCommands = new TreeCommands(
        TreeCommands::Services{*this, m_store, m_texts, m_commands, *m_tree, *m_editorArea, *m_language}, this);
    m_treeCommands->placeCommands(*this);
}

void MainWindow::applyLinkTexts() {
    m_statusPanes->applyLinkTexts();
}

MainWindow::~MainWindow() = default;

LanguageRegistry& MainWindow::languageRegistry() { return *m_language; }

void MainWindow::applyLanguage(const QString& column) {
    // The applier runs first. If it throws StoreError, the link and operator texts are not
    // refreshed either, and the caller shows the error.
    m_language->apply(column);
    applyLinkTexts();
    applyOperatorTexts();
}

// ------------------------------------------------------------------ build

void MainWindow::buildPlaces() {
    // Each menu gets an object name so the language set can title it, and becomes an action place.
    auto menu = [this](ActionPlace place, const char* name, const QString& title) {
        auto* m = menuBar()->addMenu(title);
        m->setObjectName(QString::fromUtf8(name));
        m_places.emplace(place, std::make_unique<ActionContainer>(m));
    };
    menu(ActionPlace::FileMenu, "File1", QStringLiteral("文件"));
    menu(ActionPlace::ProgramMenu, "programMenu", QStringLiteral("节目"));
    menu(ActionPlace::SetupMenu, "N2", QStringLiteral("设置"));
    menu(ActionPlace::ScreenControlMenu, "N10", QStringLiteral("屏幕控制"));
    menu(ActionPlace::WindowMenu, "Window1", QStringLiteral("窗口"));
    menu(ActionPlace::LanguageMenu, "N16", QStringLiteral("语言"));
    menu(ActionPlace::HelpMenu, "Help1", QStringLiteral("帮助"));

    m_toolbar = addToolBar(QStringLiteral("toolbar"));
    m_toolbar->setObjectName(QStringLiteral("RzToolbar1"));
    m_toolbar->setMovable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(24, 24));
    m_places.emplace(ActionPlace::Toolbar, std::make_unique<ActionContainer>(m_toolbar));
    m_places.emplace(ActionPlace::ScreenPopup, std::make_unique<ActionContainer>(m_tree->screenPopup()));
    m_places.emplace(ActionPlace::ProgramPopup, std::make_unique<ActionContainer>(m_tree->programPopup()));

    // Separators go in the slot just after the given one, splitting groups of the file menu and
    // the screen popup.
    container(ActionPlace::FileMenu).addSeparator(file_slots::Udisk + 1);
    container(ActionPlace::ScreenPopup).addSeparator(screen_popup_slots::SendToUdisk + 1);
    container(ActionPlace::ScreenPopup).addSeparator(screen_popup_slots::TimeSettings + 1);
}

ActionContainer& MainWindow::container(ActionPlace place) { return *m_places.at(place); }

void MainWindow::buildOwnCommands() {
    using P = ActionPlace;
    auto add = [this](P place, int slot, const char* name, const QString& text, std::function<void()> run) {
        return ActionPlaces::add(place, slot, name, text, std::move(run));
    };
    const auto icon = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };
    auto hidden = [](QAction* a) {
        a->setVisible(false);
        return a;
    };

    // The new-program commands of the kinds are placed by the folders
    // that install their editors (installEditorKind).
    hidden(add(P::Toolbar, toolbar_slots::InstantMessage, "BtnInformation", QStringLiteral("即时消息"), [] {}));
    add(P::Toolbar, toolbar_slots::Exit, "BtnExit", QStringLiteral("退出"), [this] { close(); })
        ->setIcon(icon(QStyle::SP_DialogCloseButton));
    add(P::FileMenu, file_slots::Exit, "FileExitItem", QStringLiteral("退出"), [this] { close(); });

    // The editor area.
    add(P::WindowMenu, 100, "WindowCascadeItem", QStringLiteral("折叠"), [this] { m_editorArea->cascadeSubWindows(); });
    add(P::WindowMenu, 200, "WindowTileItem", QStringLiteral("水平排列"), [this] { m_editorArea->tile(Qt::Horizontal); });
    add(P::WindowMenu, 300, "WindowTileItem2", QStringLiteral("垂直排列"), [this] { m_editorArea->tile(Qt::Vertical); });
    add(P::WindowMenu, 400, "WindowMinimizeItem", QStringLiteral("全部最小化"), [this] { m_editorArea->minimizeAll(); });

    // Languages.
    m_languageGroup = new QActionGroup(this);
    m_languageGroup->setExclusive(true);
    const struct {
        const char* name;
        QString text;
        int tag;
    } languages[] = {{"N29", QStringLiteral("简体中文"), 1},
                     {"N31", QStringLiteral("繁體中文"), 2},
                     {"English1", QStringLiteral("English"), 3}};
    for (const auto& l : languages) {
        // A language's tag is both its slot divided by 100 and its action data; switchLanguage
        // receives the same tag.
        QAction* a = add(P::LanguageMenu, 100 * l.tag, l.name, l.text, [this, tag = l.tag] { switchLanguage(tag); });
        a->setCheckable(true);
        a->setData(l.tag);
        m_languageGroup->addAction(a);
    }
    add(P::HelpMenu, 100, "HelpAboutItem", QStringLiteral("关于..."), [this] { ui::execDialog(m_aboutBox); });

    // The tree's popups: the entries no other command serves, and sending
    // a program (the tree's own commands place themselves).
    namespace sp = screen_popup_slots;
    namespace pp = program_popup_slots;
    // Kept hidden and disabled, and its action does nothing.
    QAction* previewAll = hidden(add(P::ScreenPopup, sp::PreviewAll, "N16preview", QStringLiteral("预览所有"), [] {}));
    previewAll->setEnabled(false);
    hidden(add(P::ScreenPopup, sp::MaskMessages, "N19", QStringLiteral("屏蔽消息..."), [] {}));
    hidden(add(P::ScreenPopup, sp::TimeSettings, "N20", QStringLiteral("时间设置..."), [] {}));
    add(P::ProgramPopup, pp::Send, "N26", QStringLiteral("发送"), [this] {
        // Emits the send request only when a program node is current.
        if (const qint64 id = m_tree->currentProgramId(); id >= 0) emit m_commands.sendProgramRequested(id);
    });

    // Edit shortcuts act on the focused edit control of an editor window;
    // Ctrl+O opens nothing.
    auto* open = new QAction(QStringLiteral("打开"), this);
    open->setObjectName(QStringLiteral("FileOpen1"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // Added to the window so the shortcut is live; nothing is connected to its trigger.
    addAction(open);
}

void MainWindow::buildStatusBar() {
    m_statusPanes = new StatusPanes(*statusBar(), *m_link, m_texts, this);
    // A double click on the link pane asks for the link settings through the commands object.
    connect(m_statusPanes, &StatusPanes::linkPaneDoubleClicked, this,
            [this] { emit m_commands.linkSettingsRequested(); });
}

// ------------------------------------------------------------- lifecycle

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // showEvent fires on every show, for example after restoring from minimized; the flag runs
    // firstShow only once.
    if (!m_shown) {
        m_shown = true;
        firstShow();
    }
}

void MainWindow::firstShow() {
    // The link opens its stored port first.
    emit m_commands.started();

    // A tag without a column applies no language and leaves the menu checks as they are.
    const QString column = languageColumn(m_texts.LanguageSetting);
    if (!column.isEmpty()) {
        for (QAction* a : m_languageGroup->actions()) {
            a->setChecked(a->data().toInt() == m_texts.LanguageSetting);
        }
        try {
            applyLanguage(column);
        } catch (const StoreError& e) {
            ui::error(this, storeErrorText(e));
        }
    }
    // The tree loads after the language, so its page and frame texts already use it.
    m_treeCommands->loadTree();
    startStoreWatch();
    m_tree->setFocus();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // An upload cut short leaves the card half written: the operator decides.
    if (m_link->uploadRunning() &&
        ui::message(this, ui::Box::Question, messages::quitDuringUpload(), QMessageBox::Ok | QMessageBox::Cancel) !=
            QMessageBox::Ok) {
        // Any answer but Ok to the upload question keeps the window open.
        event->ignore();
        return;
    }
    // Every editor is asked first, in child-window order; one that refuses
    // (its program unsaved and the operator cancelled) keeps the program open.
    if (!m_editorArea->closeAll()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Any press on the hint panel hides it, and the event is consumed.
    if (watched == m_hintPanel && event->type() == QEvent::MouseButtonPress) {
        m_hintPanel->hide();
        return true;
    }
    if (m_splitter && watched == m_splitter->handle(1)) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // A double click folds the side panel away.
            m_splitter->setSizes({10, m_splitter->width() - 10 - m_splitter->handleWidth()});
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Deferred one turn of the event loop so the splitter has applied the drag first. A
            // tree wider than 300 is then cut back; for example, 420 and 500 become 300 and 620.
            QTimer::singleShot(0, this, [this] {
                const QList<int> sizes = m_splitter->sizes();
                if (!sizes.isEmpty() && sizes[0] > 300) {
                    m_splitter->setSizes({300, sizes[0] + sizes.value(1) - 300});
                }
            });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// --------------------------------------------------------------- services

void MainWindow::showResultText(const QString& text) { m_statusPanes->showResult(text); }

void MainWindow::showLinkCaption(const QString& text) { m_statusPanes->showLinkCaption(text); }

void MainWindow::showTreeHint(const QString& text, int x, int y) {
    m_hintPanel->setText(text);
    m_hintPanel->adjustSize();
    // The client area starts below the menu bar.
    m_hintPanel->move(x, y + menuBar()->height());
    m_hintPanel->raise();
    m_hintPanel->show();
    // A running timer is not restarted: the panel goes 3 s after it first showed.
    if (!m_hintTimer->isActive()) {
        m_hintTimer->start();
    }
}

void MainWindow::switchLanguage(int tag) {
    // The setting and the messages language change even when the tag has no column.
    m_texts.LanguageSetting = tag;
    messages::setLanguage(tag);
    // The switch takes effect at once: the notice says so, in the status
    // pane only.
    static const QString notices[] = {QStringLiteral("界面语言已切换"), QStringLiteral("介面語言已切換"),
                                      QStringLiteral("The interface language is switched")};
    const QString column = languageColumn(tag);
    if (!column.isEmpty()) {
        for (QAction* a : m_languageGroup->actions()) {
            a->setChecked(a->data().toInt() == tag);
        }
        try {
            applyLanguage(column);
        } catch (const StoreError& e) {
            ui::error(this, storeErrorText(e));
        }
        // The tree's page and frame texts follow too.
        reloadTree();
        // Tags 1 to 3 pick the notice in that order: simplified Chinese, traditional Chinese,
        // English.
        m_statusPanes->showNotice(notices[tag - 1]);
    }
    try {
        settings::setLanguage(m_store, tag);
    } catch (const StoreError&) {
        // The next start keeps the old language; nothing else depends on it.
    }
    // Open editors follow at once (their texts come from the stored language).
    emit m_commands.languageChanged(tag);
}

qint64 MainWindow::chosenScreenId() const { return m_tree->currentScreenId(); }

qint64 MainWindow::chosenProgramId() const { return m_tree->currentProgramId(); }

}  // namespace lumivex
