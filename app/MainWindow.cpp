#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "app/NewGroupDialog.h"
#include "app/NewScreenDialog.h"
#include "app/RenameDialog.h"
#include "app/RenumberDialog.h"
#include "link/CardLink.h"
#include "store/AppSettings.h"
#include "store/Messages.h"
#include "store/Tables.h"
#include "ui/Commands.h"
#include "ui/EditorRegistry.h"
#include "ui/InterfaceTexts.h"
#include "ui/Ui.h"
#include "linktexts/LinkStatusTexts.h"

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
#include <QTreeWidget>

namespace lumivex {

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

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    buildTree();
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

    buildActions();
    buildMenus();
    buildOperatorCommands();
    buildToolBar();
    buildStatusBar();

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
    m_linkTexts = new LinkStatusTexts(*m_serial, this);
    connect(m_linkTexts, &LinkStatusTexts::resultTextChanged, this, &MainWindow::showResultText);
    connect(m_linkTexts, &LinkStatusTexts::okTextChanged, sucstates, &QLabel::setText);
    connect(m_linkTexts, &LinkStatusTexts::loseTextChanged, loosstates, &QLabel::setText);

}

void MainWindow::applyLinkTexts() {
    // ResponseText1 and ResponseText3 word the card's clock (the clock dialog).
    m_linkTexts->setSendOkText(m_texts.SendOkText);
    m_linkTexts->setSendFailText(m_texts.SendFailText);
    m_linkTexts->setAcknowledgedText(m_texts.ResponseText2);
    m_linkTexts->setLanguage(m_texts.LanguageSetting);
}

MainWindow::~MainWindow() = default;

// ------------------------------------------------------------------ build

void MainWindow::buildActions() {
    auto act = [this](const char* name, const QString& text, auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromUtf8(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    const auto icon = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };

    // Toolbar commands, in display order.
    auto* finish = act("BtnFinish", QStringLiteral("添加屏"), [this] { addScreen(); });
    finish->setIcon(icon(QStyle::SP_FileDialogNewFolder));
    auto* group = act("BtnClose", QStringLiteral("节目组"), [this] { addGroup(); });
    group->setVisible(false);
    // One new-program command per editor kind.
    for (const EditorKindInfo& kind : editorKinds()) {
        auto* a = act(kind.action, QString::fromUtf8(kind.actionText), [this, k = kind.kind] { newProgram(k); });
        if (*kind.shortcut) {
            a->setShortcut(QKeySequence(QString::fromLatin1(kind.shortcut), QKeySequence::PortableText));
            // The shortcut works wherever the focus is in the window.
            addAction(a);
        }
        if (kind.icon != QStyle::SP_CustomBase) {
            a->setIcon(icon(kind.icon));
        }
        a->setVisible(kind.offered);
    }
    auto* clock = act("DateView", QStringLiteral("较时"), [this] { emit m_commands.clockRequested(); });
    clock->setIcon(icon(QStyle::SP_BrowserReload));
    auto* info = act("BtnInformation", QStringLiteral("即时消息"), [] {});
    info->setVisible(false);
    auto* params = act("BtnUtilities", QStringLiteral("屏参设置"), [this] { screenParametersCommand(); });
    params->setIcon(icon(QStyle::SP_ComputerIcon));
    auto* alarm = act("Warning", QStringLiteral("报警信息"), [this] { emit m_commands.alarmRequested(); });
    alarm->setVisible(false);
    auto* monitor = act("BtnInternet", QStringLiteral("终端"), [this] { emit m_commands.monitorRequested(); });
    monitor->setIcon(icon(QStyle::SP_MessageBoxInformation));
    monitor->setVisible(false);
    auto* light = act("Reminder", QStringLiteral("亮度"), [this] { emit m_commands.brightnessRequested(); });
    light->setIcon(icon(QStyle::SP_DialogYesButton));
    auto* power = act("Error", QStringLiteral("自动关机"),
                      [this] { forSelectedScreen(&Commands::powerScheduleRequested, true); });
    power->setIcon(icon(QStyle::SP_MediaStop));
    auto* exitButton = act("BtnExit", QStringLiteral("退出"), [this] { close(); });
    exitButton->setIcon(icon(QStyle::SP_DialogCloseButton));

    // Menu commands.
    act("U1", QStringLiteral("保存到U盘"), [this] { forSelectedScreen(&Commands::udiskRequested, true); });
    act("FileExitItem", QStringLiteral("退出"), [this] { close(); });
    auto* soft = act("N3", QStringLiteral("软件设置"), [this] { emit m_commands.softwareSettingsRequested(); });
    soft->setVisible(false);
    act("串口通讯设置", QStringLiteral("通讯设置"), [this] { emit m_commands.linkSettingsRequested(); });
    act("N1", QStringLiteral("屏参设置"), [this] { screenParametersCommand(); });
    act("N11", QStringLiteral("亮屏"), [this] { emit m_commands.screenControlRequested(ScreenControl::On); });
    act("N12", QStringLiteral("黑屏"), [this] { emit m_commands.screenControlRequested(ScreenControl::Off); });
    act("N13", QStringLiteral("重启控制卡"),
        [this] { emit m_commands.screenControlRequested(ScreenControl::Restart); });
    act("WindowCascadeItem", QStringLiteral("折叠"), [this] { m_mdi->cascadeSubWindows(); });
    act("WindowTileItem", QStringLiteral("水平排列"), [this] { tileSubWindows(Qt::Horizontal); });
    act("WindowTileItem2", QStringLiteral("垂直排列"), [this] { tileSubWindows(Qt::Vertical); });
    act("WindowMinimizeItem", QStringLiteral("全部最小化"), [this] {
        for (QMdiSubWindow* w : m_mdi->subWindowList()) {
            w->showMinimized();
        }
    });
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
        auto* a = act(l.name, l.text, [this, tag = l.tag] { switchLanguage(tag); });
        a->setCheckable(true);
        a->setData(l.tag);
        m_languageGroup->addAction(a);
    }
    act("HelpAboutItem", QStringLiteral("关于..."), [this] { ui::execDialog(m_about); });

    // Tree popup commands.
    act("N15", QStringLiteral("发送所有节目"), [this] { forSelectedScreen(&Commands::sendAllRequested, false); });
    auto* previewAll = act("N16preview", QStringLiteral("预览所有"), [] {});
    previewAll->setVisible(false);
    previewAll->setEnabled(false);
    act("U2", QStringLiteral("发送到U盘"), [this] { forSelectedScreen(&Commands::udiskRequested, false); });
    // Many screens: the screen's own link, and sending to several at once.
    act("screenLinkItem", QStringLiteral("通讯设置..."),
        [this] { forSelectedScreen(&Commands::screenLinkRequested, false); });
    act("sendScreensItem", QStringLiteral("发送到多个屏"),
        [this] { forSelectedScreen(&Commands::sendScreensRequested, false); });
    act("N17", QStringLiteral("重命名"), [this] { renameSelected(); });
    act("N14", QStringLiteral("设置..."), [this] { screenParametersCommand(); });
    act("N18", QStringLiteral("移除本卡"), [this] { removeSelectedScreen(); });
    act("N6", QStringLiteral("清空卡上所有信息"), [this] { forSelectedScreen(&Commands::clearCardRequested, false); });
    auto* mask = act("N19", QStringLiteral("屏蔽消息..."), [] {});
    mask->setVisible(false);
    auto* timeSet = act("N20", QStringLiteral("时间设置..."), [] {});
    timeSet->setVisible(false);
    act("N26", QStringLiteral("发送"), [this] {
        QTreeWidgetItem* node = m_tree->currentItem();
        if (node && nodeLevel(node) == 1 && nodeId(node) >= 0) emit m_commands.sendProgramRequested(nodeId(node));
    });
    act("N27", QStringLiteral("重命名"), [this] { renameSelected(); });
    act("N28", QStringLiteral("设置编号"), [this] { renumberSelected(); });
    act("N7", QStringLiteral("上移"), [this] { moveSelected(-1); });
    act("N8", QStringLiteral("下移"), [this] { moveSelected(+1); });
    act("删除消息", QStringLiteral("删除节目..."), [this] {
        QTreeWidgetItem* node = m_tree->currentItem();
        if (node && nodeLevel(node) == 1 && nodeId(node) >= 0) {
            emit m_commands.deleteProgramRequested(nodeId(node), nodeId(node->parent()));
        }
    });

    // Edit shortcuts act on the focused edit control of an editor window;
    // Ctrl+O opens nothing.
    auto* open = act("FileOpen1", QStringLiteral("打开"), [] {});
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    addAction(open);
}

void MainWindow::buildMenus() {
    auto a = [this](const char* name) { return findChild<QAction*>(QString::fromUtf8(name)); };
    auto menu = [this](const char* name, const QString& title) {
        auto* m = menuBar()->addMenu(title);
        m->setObjectName(QString::fromUtf8(name));
        return m;
    };
    QMenu* file = menu("File1", QStringLiteral("文件"));
    file->addAction(a("U1"));
    file->addSeparator();
    file->addAction(a("FileExitItem"));
    QMenu* setup = menu("N2", QStringLiteral("设置"));
    setup->addAction(a("N3"));
    setup->addAction(a("串口通讯设置"));
    setup->addAction(a("N1"));
    QMenu* control = menu("N10", QStringLiteral("屏幕控制"));
    control->addAction(a("N11"));
    control->addAction(a("N12"));
    control->addAction(a("N13"));
    QMenu* window = menu("Window1", QStringLiteral("窗口"));
    window->addAction(a("WindowCascadeItem"));
    window->addAction(a("WindowTileItem"));
    window->addAction(a("WindowTileItem2"));
    window->addAction(a("WindowMinimizeItem"));
    QMenu* language = menu("N16", QStringLiteral("语言"));
    language->addAction(a("N29"));
    language->addAction(a("N31"));
    language->addAction(a("English1"));
    QMenu* help = menu("Help1", QStringLiteral("帮助"));
    help->addAction(a("HelpAboutItem"));

    m_popupScreen = new QMenu(this);
    m_popupScreen->setObjectName(QStringLiteral("PopupMenu1"));
    for (const char* n : {"N15", "N16preview", "U2"}) m_popupScreen->addAction(a(n));
    m_popupScreen->addSeparator();
    for (const char* n : {"N17", "N14", "N18", "N6", "N19", "N20"}) m_popupScreen->addAction(a(n));
    // Many screens: shown only when a window serves them.
    m_popupScreen->insertAction(a("U2"), a("sendScreensItem"));
    m_popupScreen->addSeparator();
    m_popupScreen->addAction(a("screenLinkItem"));
    connect(m_popupScreen, &QMenu::aboutToShow, this, [this] { applyScreenLinkTexts(); });

    m_popupProgram = new QMenu(this);
    m_popupProgram->setObjectName(QStringLiteral("PopupMenu3"));
    for (const char* n : {"N26", "N27", "N28", "N7", "N8", "删除消息"}) m_popupProgram->addAction(a(n));
}

void MainWindow::buildToolBar() {
    m_toolbar = addToolBar(QStringLiteral("toolbar"));
    m_toolbar->setObjectName(QStringLiteral("RzToolbar1"));
    m_toolbar->setMovable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(24, 24));
    for (const char* n : {"BtnFinish", "BtnClose", "BtnNew", "BtnViewIcons", "DateView", "BtnInsertImage", "BtnGif1",
                          "BtnInformation", "BtnUtilities", "Warning", "BtnInternet", "Reminder", "Error",
                          "BtnExit"}) {
        m_toolbar->addAction(findChild<QAction*>(QString::fromUtf8(n)));
    }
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

void MainWindow::buildTree() {
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("mtree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setExpandsOnDoubleClick(false);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &MainWindow::showTreePopup);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) { openNode(node); });
    m_tree->installEventFilter(this);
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

    const bool service = m_settings.serviceMarkerPresent();
    findChild<QAction*>(QStringLiteral("BtnInternet"))->setVisible(service);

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
    LoadTree();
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
    const auto windows = m_mdi->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow* w : windows) {
        if (!w->close()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The tree from the keyboard: Enter opens the current program as a
    // double click does, the menu key opens its popup as a right click does.
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_tree->currentItem()) {
            openNode(m_tree->currentItem());
            return true;
        }
    }
    if (watched == m_tree && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        if (QTreeWidgetItem* node = m_tree->currentItem()) {
            showTreePopup(m_tree->visualItemRect(node).center());
        }
        return true;
    }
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

void MainWindow::ShowTreeHint(const QString& text, int x, int y) {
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

QMdiSubWindow* MainWindow::FindEditorWindow(qint64 itemId) const {
    for (QMdiSubWindow* w : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (w->widget() && w->widget()->property("Tag").toLongLong() == itemId) {
            return w;
        }
    }
    return nullptr;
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

void MainWindow::tileSubWindows(Qt::Orientation orientation) {
    const auto windows = m_mdi->subWindowList();
    int visible = 0;
    for (QMdiSubWindow* w : windows) {
        if (!w->isMinimized()) ++visible;
    }
    if (visible == 0) {
        return;
    }
    const QRect area = m_mdi->viewport()->rect();
    int i = 0;
    for (QMdiSubWindow* w : windows) {
        if (w->isMinimized()) continue;
        w->showNormal();
        if (orientation == Qt::Horizontal) {
            const int h = area.height() / visible;
            w->setGeometry(0, i * h, area.width(), h);
        } else {
            const int wd = area.width() / visible;
            w->setGeometry(i * wd, 0, wd, area.height());
        }
        ++i;
    }
}

void MainWindow::screenParametersCommand() {
    // The card configuration asks the administrator password first (unless
    // in service mode) and only then ends the command without a screen.
    QTreeWidgetItem* screen = selectedScreenNode();
    emit m_commands.screenParametersRequested(screen ? nodeId(screen) : -1);
}

void MainWindow::forSelectedScreen(void (Commands::*command)(qint64), bool hintWithoutSelection) {
    if (QTreeWidgetItem* screen = selectedScreenNode()) {
        emit (m_commands.*command)(nodeId(screen));
    } else if (hintWithoutSelection) {
        ShowTreeHint(messages::selectScreen(), 120, 50);
    }
}

}  // namespace lumivex
