#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "ui/ActionPlaces.h"
#include "app/EditorArea.h"
#include "app/ProgramTreeView.h"
#include "app/models/ProgramTreeModel.h"
#include "app/NewGroupDialog.h"
#include "app/NewScreenDialog.h"
#include "app/RenameDialog.h"
#include "app/RenumberDialog.h"
#include "link/CardLink.h"
#include "store/AppSettings.h"
#include "store/Messages.h"
#include "store/Tables.h"
#include "ui/Commands.h"
#include "ui/EditorKinds.h"
#include "ui/EditorRegistry.h"
#include "ui/InterfaceTexts.h"
#include "ui/Ui.h"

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
      m_conn(services.store),
      m_settings(services.settings),
      m_texts(services.texts),
      m_commands(services.commands),
      m_editors(services.editors),
      m_editorContext(services.editorContext),
      m_serial(&services.link) {
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("Lumivex  "));

    m_mdi = new EditorArea(this);

    m_treeModel = new ProgramTreeModel(m_conn, m_texts, this);
    m_tree = new ProgramTreeView(*m_treeModel, this);
    connect(m_tree, &ProgramTreeView::openRequested, this, &MainWindow::openNode);
    // The popups open where they always have: beside the node, measured from
    // the window's corner.
    m_tree->setPopupPlacement(
        [this](const QPoint& pos) { return QPoint(x() + pos.x() + 15, y() + pos.y() + m_toolbar->height() + 55); });
    RzSizePanel1 = new QSplitter(Qt::Horizontal, this);
    RzSizePanel1->setObjectName(QStringLiteral("RzSizePanel1"));
    RzSizePanel1->setHandleWidth(7);
    RzSizePanel1->setOpaqueResize(true);
    RzSizePanel1->setChildrenCollapsible(false);
    RzSizePanel1->addWidget(m_tree);
    RzSizePanel1->addWidget(m_mdi);
    RzSizePanel1->setStretchFactor(1, 1);
    m_tree->setMinimumWidth(10);
    RzSizePanel1->handle(1)->installEventFilter(this);
    setCentralWidget(RzSizePanel1);

    buildPlaces();
    buildOwnCommands();
    buildStatusBar();
    m_storeWatch = new QTimer(this);
    m_storeWatch->setObjectName(QStringLiteral("storeWatch"));
    m_storeWatch->setInterval(kStoreWatchMs);
    connect(m_storeWatch, &QTimer::timeout, this, &MainWindow::followStoreChanges);

    // Floating hint panel over the client area.
    RzPanel1 = new QLabel(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    QFont hintFont(QStringLiteral("Tahoma"));
    hintFont.setPointSize(13);
    RzPanel1->setFont(hintFont);
    RzPanel1->setStyleSheet(QStringLiteral(
        "QLabel#RzPanel1 { background: #fffbe6; border: 1px solid #b0a060; border-radius: 6px; padding: 6px 10px; }"));
    RzPanel1->hide();
    RzPanel1->installEventFilter(this);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, RzPanel1, &QWidget::hide);

    // The client area the operator starts with.
    resize(927, 612 + menuBar()->sizeHint().height() + m_toolbar->sizeHint().height() +
                      statusBar()->sizeHint().height());
    RzSizePanel1->setSizes({171, 927 - 171 - 7});

    connectLink();
    createDialogs();
}

void MainWindow::connectLink() {
    connect(m_serial, &CardLink::echoChanged, RzStatusPane1, &QLabel::setText);
    connect(m_serial, &CardLink::resultTextChanged, this, &MainWindow::showResultText);
    connect(m_serial, &CardLink::okTextChanged, sucstates, &QLabel::setText);
    connect(m_serial, &CardLink::loseTextChanged, loosstates, &QLabel::setText);

}

void MainWindow::applyLinkTexts() {
    m_serial->setSendOkText(m_texts.SendOkText);
    m_serial->setSendFailText(m_texts.SendFailText);
    m_serial->setResponseText1(m_texts.ResponseText1);
    m_serial->setResponseText2(m_texts.ResponseText2);
    m_serial->setResponseText3(m_texts.ResponseText3);
    m_serial->setEnglishWeekdays(m_texts.english());
    m_serial->setLanguage(m_texts.LanguageSetting);
}

MainWindow::~MainWindow() = default;

// ------------------------------------------------------------------ build

void MainWindow::buildPlaces() {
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

    // Screens and programs.
    QAction* addScreenAction =
        add(P::Toolbar, toolbar_slots::AddScreen, "BtnFinish", QStringLiteral("添加屏"), [this] { addScreen(); });
    addScreenAction->setIcon(icon(QStyle::SP_FileDialogNewFolder));
    // Adding a screen from the keyboard.
    addScreenAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    addAction(addScreenAction);
    container(P::ProgramMenu).addAction(addScreenAction, program_menu_slots::AddScreen);
    container(P::ProgramMenu).addSeparator(program_menu_slots::AddScreen + 1);
    hidden(add(P::Toolbar, toolbar_slots::ProgramGroup, "BtnClose", QStringLiteral("节目组"), [this] { addGroup(); }));
    // One new-program command per editor kind, at the kind's slot; a kind
    // the toolbar hides has a command of its own in the menus.
    int order = 0;
    for (const EditorKindInfo& kind : editorKinds()) {
        auto run = [this, k = kind.kind] { newProgram(k); };
        QAction* a = add(P::Toolbar, kind.toolbarSlot, kind.action, QString::fromUtf8(kind.actionText), run);
        if (*kind.shortcut) {
            a->setShortcut(QKeySequence(QString::fromLatin1(kind.shortcut), QKeySequence::PortableText));
            // The shortcut works wherever the focus is in the window.
            addAction(a);
        }
        if (kind.icon != QStyle::SP_CustomBase) {
            a->setIcon(icon(kind.icon));
        }
        a->setVisible(kind.offered);
        if (kind.offered) {
            container(P::ProgramMenu).addAction(a, program_menu_slots::NewProgram + order);
        } else {
            QAction* own = add(P::ProgramMenu, program_menu_slots::NewProgram + order, kind.menuAction,
                               QString::fromUtf8(kind.actionText), run);
            container(P::ScreenPopup).addAction(own, screen_popup_slots::NewProgram + order);
        }
        ++order;
    }
    hidden(add(P::Toolbar, toolbar_slots::InstantMessage, "BtnInformation", QStringLiteral("即时消息"), [] {}));
    add(P::Toolbar, toolbar_slots::Exit, "BtnExit", QStringLiteral("退出"), [this] { close(); })
        ->setIcon(icon(QStyle::SP_DialogCloseButton));
    add(P::FileMenu, file_slots::Exit, "FileExitItem", QStringLiteral("退出"), [this] { close(); });

    // The editor area.
    add(P::WindowMenu, 100, "WindowCascadeItem", QStringLiteral("折叠"), [this] { m_mdi->cascadeSubWindows(); });
    add(P::WindowMenu, 200, "WindowTileItem", QStringLiteral("水平排列"), [this] { m_mdi->tile(Qt::Horizontal); });
    add(P::WindowMenu, 300, "WindowTileItem2", QStringLiteral("垂直排列"), [this] { m_mdi->tile(Qt::Vertical); });
    add(P::WindowMenu, 400, "WindowMinimizeItem", QStringLiteral("全部最小化"), [this] { m_mdi->minimizeAll(); });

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
        QAction* a = add(P::LanguageMenu, 100 * l.tag, l.name, l.text, [this, tag = l.tag] { switchLanguage(tag); });
        a->setCheckable(true);
        a->setData(l.tag);
        m_languageGroup->addAction(a);
    }
    add(P::HelpMenu, 100, "HelpAboutItem", QStringLiteral("关于..."), [this] { ui::execDialog(m_about); });

    // The tree's popups: what the tree itself does.
    namespace sp = screen_popup_slots;
    namespace pp = program_popup_slots;
    QAction* previewAll = hidden(add(P::ScreenPopup, sp::PreviewAll, "N16preview", QStringLiteral("预览所有"), [] {}));
    previewAll->setEnabled(false);
    add(P::ScreenPopup, sp::Rename, "N17", QStringLiteral("重命名"), [this] { renameSelected(); });
    add(P::ScreenPopup, sp::Remove, "N18", QStringLiteral("移除本卡"), [this] { removeSelectedScreen(); });
    hidden(add(P::ScreenPopup, sp::MaskMessages, "N19", QStringLiteral("屏蔽消息..."), [] {}));
    hidden(add(P::ScreenPopup, sp::TimeSettings, "N20", QStringLiteral("时间设置..."), [] {}));
    add(P::ProgramPopup, pp::Send, "N26", QStringLiteral("发送"), [this] {
        if (const qint64 id = m_tree->currentProgramId(); id >= 0) emit m_commands.sendProgramRequested(id);
    });
    add(P::ProgramPopup, pp::Rename, "N27", QStringLiteral("重命名"), [this] { renameSelected(); });
    add(P::ProgramPopup, pp::Renumber, "N28", QStringLiteral("设置编号"), [this] { renumberSelected(); });
    add(P::ProgramPopup, pp::MoveUp, "N7", QStringLiteral("上移"), [this] { moveSelected(-1); });
    add(P::ProgramPopup, pp::MoveDown, "N8", QStringLiteral("下移"), [this] { moveSelected(+1); });

    // Edit shortcuts act on the focused edit control of an editor window;
    // Ctrl+O opens nothing.
    auto* open = new QAction(QStringLiteral("打开"), this);
    open->setObjectName(QStringLiteral("FileOpen1"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    addAction(open);
}

void MainWindow::buildStatusBar() {
    auto pane = [this](const char* name, int width) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromUtf8(name));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        if (width > 0) {
            l->setFixedWidth(width);
        }
        l->installEventFilter(this);
        return l;
    };
    RzStatusPane1 = pane("RzStatusPane1", 0);
    RzStatusPane1->setMinimumWidth(40);
    RzStatusPane1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    comcap = pane("comcap", 125);
    comcap->setStyleSheet(QStringLiteral("color: red;"));
    comcap->setToolTip(QStringLiteral("双击选择"));
    RzStatusPane2 = pane("RzStatusPane2", 0);
    // At least the pane's usual width, wider when a result text needs it.
    RzStatusPane2->setMinimumWidth(75);
    QFont resultFont = RzStatusPane2->font();
    resultFont.setPointSize(16);
    RzStatusPane2->setFont(resultFont);
    RzStatusPane2->setStyleSheet(QStringLiteral("color: red;"));
    sucstates = pane("sucstates", 56);
    sucstates->setText(QStringLiteral("ok: 0"));
    loosstates = pane("loosstates", 67);
    loosstates->setText(QStringLiteral("lose: 0"));
    RzClockStatus1 = pane("RzClockStatus1", 122);
    transferProgress = new QProgressBar(this);
    transferProgress->setObjectName(QStringLiteral("transferProgress"));
    transferProgress->setFixedWidth(110);
    transferProgress->setMaximumHeight(16);
    transferProgress->setTextVisible(true);
    transferProgress->setFormat(QStringLiteral("%v/%m"));
    transferProgress->setVisible(false);
    statusBar()->addPermanentWidget(transferProgress);
    RzClockStatus1->setAlignment(Qt::AlignCenter);
    statusBar()->addWidget(RzStatusPane1, 1);
    for (QLabel* l : {comcap, RzStatusPane2, sucstates, loosstates, RzClockStatus1}) {
        statusBar()->addPermanentWidget(l);
    }
    auto* clock = new QTimer(this);
    clock->setObjectName(QStringLiteral("clockTimer"));
    connect(clock, &QTimer::timeout, this,
            [this] { RzClockStatus1->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); });
    clock->start(1000);
    RzClockStatus1->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
}

void MainWindow::createDialogs() {
    // Created once, in this order, and reused for the life of the program.
    m_about = new AboutBox(this);
    m_ncard = new NewScreenDialog(this, &m_conn);
    m_ngp = new NewGroupDialog(this, &m_conn);
    m_hint = new RenameDialog(this, &m_conn);
    m_setid = new RenumberDialog(this, &m_conn);
    connect(m_setid, &RenumberDialog::renumbered, this, &MainWindow::programRenumbered);
    connect(m_setid->deleteOldButton, &QPushButton::clicked, this,
            [this] { emit m_commands.deleteFromCardRequested(m_setid->programId()); });
}

// ------------------------------------------------------------- lifecycle

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        firstShow();
    }
}

void MainWindow::firstShow() {
    // The link opens its stored port first.
    emit m_commands.started();

    const QString column = languageColumn(m_texts.LanguageSetting);
    if (!column.isEmpty()) {
        for (QAction* a : m_languageGroup->actions()) {
            a->setChecked(a->data().toInt() == m_texts.LanguageSetting);
        }
        try {
            RefreshEnglish(column);
        } catch (const StoreError& e) {
            ui::error(this, e.text());
        }
    }
    loadTree();
    startStoreWatch();
    m_tree->setFocus();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // An upload cut short leaves the card half written: the operator decides.
    if (m_serial->uploadRunning() &&
        ui::message(this, ui::Box::Question, messages::quitDuringUpload(), QMessageBox::Ok | QMessageBox::Cancel) !=
            QMessageBox::Ok) {
        event->ignore();
        return;
    }
    // Every editor is asked first, in child-window order; one that refuses
    // (its program unsaved and the operator cancelled) keeps the program open.
    if (!m_mdi->closeAll()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == RzPanel1 && event->type() == QEvent::MouseButtonPress) {
        RzPanel1->hide();
        return true;
    }
    if (watched == RzStatusPane1 && event->type() == QEvent::MouseButtonDblClick) {
        m_serial->clearEcho();
        RzStatusPane1->clear();
        return true;
    }
    if ((watched == RzStatusPane2 || watched == sucstates || watched == loosstates) &&
        event->type() == QEvent::MouseButtonDblClick) {
        m_serial->ClearCounters();
        return true;
    }
    if (watched == comcap && event->type() == QEvent::MouseButtonDblClick) {
        emit m_commands.linkSettingsRequested();
        return true;
    }
    if (RzSizePanel1 && watched == RzSizePanel1->handle(1)) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // A double click folds the side panel away.
            RzSizePanel1->setSizes({10, RzSizePanel1->width() - 10 - RzSizePanel1->handleWidth()});
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            QTimer::singleShot(0, this, [this] {
                const QList<int> sizes = RzSizePanel1->sizes();
                if (!sizes.isEmpty() && sizes[0] > 300) {
                    RzSizePanel1->setSizes({300, sizes[0] + sizes.value(1) - 300});
                }
            });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// --------------------------------------------------------------- services

void MainWindow::showResultText(const QString& text) {
    // A long reason is cut at the pane's widest, its whole wording in the
    // tooltip, so the echo pane keeps its room; success shows green, every
    // other outcome red.
    constexpr int kResultPaneMaxWidth = 360;
    const bool success = !text.isEmpty() && (text == m_texts.SendOkText || text == m_texts.ResponseText2);
    RzStatusPane2->setStyleSheet(success ? QStringLiteral("color: green;") : QStringLiteral("color: red;"));
    RzStatusPane2->setToolTip(text);
    const QString shown = RzStatusPane2->fontMetrics().elidedText(text, Qt::ElideRight, kResultPaneMaxWidth);
    RzStatusPane2->setText(shown);
}

void MainWindow::showLinkCaption(const QString& text) { comcap->setText(text); }

void MainWindow::showTreeHint(const QString& text, int x, int y) {
    RzPanel1->setText(text);
    RzPanel1->adjustSize();
    // The client area starts below the menu bar.
    RzPanel1->move(x, y + menuBar()->height());
    RzPanel1->raise();
    RzPanel1->show();
    // A running timer is not restarted: the panel goes 3 s after it first showed.
    if (!Timer1->isActive()) {
        Timer1->start();
    }
}

void MainWindow::switchLanguage(int tag) {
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
            RefreshEnglish(column);
        } catch (const StoreError& e) {
            ui::error(this, e.text());
        }
        // The tree's page and frame texts follow too.
        reloadTree();
        RzStatusPane1->setText(notices[tag - 1]);
    }
    try {
        settings::setLanguage(m_conn, tag);
    } catch (const StoreError&) {
        // The next start keeps the old language; nothing else depends on it.
    }
}

qint64 MainWindow::chosenScreenId() const { return m_tree->currentScreenId(); }

qint64 MainWindow::chosenProgramId() const { return m_tree->currentProgramId(); }

}  // namespace lumivex
