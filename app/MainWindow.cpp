#include "app/MainWindow.h"

#include "app/Dialogs.h"
#include "ui/Ui.h"
#include "content/Compilers.h"
#include "link/LinkSettingsDialog.h"
#include "link/LinkEvents.h"
#include "link/SendAllDialog.h"
#include "link/CardLink.h"
#include "link/TrafficMonitor.h"
#include "link/Transfer.h"
#include "store/Messages.h"
#include "store/SoftwareSettingsDialog.h"
#include "store/Tables.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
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

namespace {

QHash<int, MainWindow::EditorFactory>& editorFactories() {
    static QHash<int, MainWindow::EditorFactory> factories;
    return factories;
}

}  // namespace

void MainWindow::registerEditor(int type, EditorFactory factory) { editorFactories().insert(type, std::move(factory)); }

MainWindow::EditorFactory MainWindow::editorFor(int type) { return editorFactories().value(type); }

MainWindow::MainWindow(AppSettings settings, std::unique_ptr<Store> store, QWidget* parent)
    : QMainWindow(parent), m_settings(std::move(settings)), m_conn(std::move(store)) {
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("Lumivex  "));

    // The stored language; a missing row leaves the built-in texts. The
    // operator messages follow it.
    LanguageSetting = settings::language(*m_conn);
    messages::setLanguage(LanguageSetting);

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

    ServiceMode = m_settings.serviceMarkerPresent();
    m_serial = new CardLink(this);
    m_serial->setObjectName(QStringLiteral("serialLink"));
    m_serial->setPortNames(PortNames::fromSettings(m_settings));
    m_sender = new ProgramSender(*m_serial, this);
    connectLink();
    createDialogs();
}

void MainWindow::connectLink() {
    connect(m_serial, &CardLink::echoChanged, RzStatusPane1, &QLabel::setText);
    connect(m_serial, &CardLink::resultTextChanged, RzStatusPane2, &QLabel::setText);
    connect(m_serial, &CardLink::okTextChanged, sucstates, &QLabel::setText);
    connect(m_serial, &CardLink::loseTextChanged, loosstates, &QLabel::setText);
    connect(this, &MainWindow::monitorRequested, this, [this] {
        m_term->show();
        m_term->raise();
    });

    // A dialog button turns white when the card answers its command.
    connect(&m_serial->events(), &LinkEvents::buttonAcknowledged, this, [this](AckButton b) {
        const AckButtonName name = ackButtonName(b);
        for (QObject* child : children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || !w->isWindow() || w->objectName() != QLatin1String(name.dialog)) continue;
            if (auto* button = w->findChild<QPushButton*>(QString::fromUtf8(name.button))) {
                button->setStyleSheet(QStringLiteral("background-color: white;"));
            }
        }
    });

    // Transfers: one at a time; progress in the status bar.
    connect(this, &MainWindow::sendProgramRequested, this, &MainWindow::sendProgram);
    connect(m_sender, &ProgramSender::refused, this,
            [this] { RzStatusPane2->setText(transferBusyText(LanguageSetting == 3)); });
    connect(m_sender, &ProgramSender::started, this, [this](int, int blocks) {
        transferProgress->setRange(0, std::max(1, blocks));
        transferProgress->setValue(0);
        transferProgress->setVisible(blocks > 0);
    });
    connect(m_sender, &ProgramSender::progressChanged, this, [this](int done, int) {
        transferProgress->setValue(done);
    });
    connect(m_sender, &ProgramSender::finished, this, [this] { transferProgress->setVisible(false); });
}

namespace {

// The compilers report into the result pane and through message boxes.
class PaneReporter : public CompileReporter {
public:
    PaneReporter(QWidget* window, QLabel* pane) : m_window(window), m_pane(pane) {}
    void result(const QString& paneText) override { m_pane->setText(paneText); }
    void message(const QString& boxText) override { ui::information(m_window, boxText); }
    void warning(const QString& text) override { ui::warning(m_window, text); }

private:
    QWidget* m_window;
    QLabel* m_pane;
};

}  // namespace

int MainWindow::compileProgram(QByteArray& stream, qint64 itemId, int callerMode) {
    PaneReporter reporter(this, RzStatusPane2);
    try {
        return CompileForSending(stream, *m_conn, itemId, callerMode, reporter);
    } catch (const StoreError& e) {
        ui::error(this, e.text());
        return 0;
    }
}

void MainWindow::sendProgram(qint64 itemId) {
    // A refused request puts its own text into the pane (see `refused`).
    RzStatusPane2->clear();
    m_sender->sendOne(itemId, [this](QByteArray& stream, qint64 id, int mode) {
        return compileProgram(stream, id, mode);
    });
}

void MainWindow::applyLinkTexts() {
    m_serial->setSendOkText(SendOkText);
    m_serial->setSendFailText(SendFailText);
    m_serial->setResponseText1(ResponseText1);
    m_serial->setResponseText2(ResponseText2);
    m_serial->setResponseText3(ResponseText3);
    m_serial->setEnglishWeekdays(LanguageSetting == 3);
}

MainWindow::~MainWindow() {
    // Workers use the link: they end before it goes.
    delete m_sendall;
    delete m_commu;
    delete m_sender;
}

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
    auto* text = act("BtnNew", QStringLiteral("文本"), [this] { newProgram(1); });
    text->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    text->setIcon(icon(QStyle::SP_FileIcon));
    auto* rich = act("BtnViewIcons", QStringLiteral("超文本"), [this] { newProgram(2); });
    rich->setIcon(icon(QStyle::SP_FileDialogDetailedView));
    auto* clock = act("DateView", QStringLiteral("较时"), [this] { emit clockRequested(); });
    clock->setIcon(icon(QStyle::SP_BrowserReload));
    auto* image = act("BtnInsertImage", QStringLiteral("图片"), [this] { newProgram(3); });
    image->setVisible(false);
    auto* gif = act("BtnGif1", QStringLiteral("Gif动画"), [this] { newProgram(kGifEditor); });
    gif->setVisible(false);
    auto* info = act("BtnInformation", QStringLiteral("即时消息"), [] {});
    info->setVisible(false);
    auto* params = act("BtnUtilities", QStringLiteral("屏参设置"), [this] { screenParametersCommand(); });
    params->setIcon(icon(QStyle::SP_ComputerIcon));
    auto* alarm = act("Warning", QStringLiteral("报警信息"), [this] { emit alarmRequested(); });
    alarm->setVisible(false);
    auto* monitor = act("BtnInternet", QStringLiteral("终端"), [this] { emit monitorRequested(); });
    monitor->setIcon(icon(QStyle::SP_MessageBoxInformation));
    monitor->setVisible(false);
    auto* light = act("Reminder", QStringLiteral("亮度"), [this] { emit brightnessRequested(); });
    light->setIcon(icon(QStyle::SP_DialogYesButton));
    auto* power = act("Error", QStringLiteral("自动关机"), [this] {
        if (QTreeWidgetItem* screen = selectedScreenNode()) {
            emit powerScheduleRequested(nodeId(screen));
        } else {
            ShowTreeHint(messages::selectScreen(), 120, 50);
        }
    });
    power->setIcon(icon(QStyle::SP_MediaStop));
    auto* exitButton = act("BtnExit", QStringLiteral("退出"), [this] { close(); });
    exitButton->setIcon(icon(QStyle::SP_DialogCloseButton));

    // Menu commands.
    act("U1", QStringLiteral("保存到U盘"), [this] {
        if (QTreeWidgetItem* screen = selectedScreenNode()) {
            emit udiskRequested(nodeId(screen));
        } else {
            ShowTreeHint(messages::selectScreen(), 120, 50);
        }
    });
    act("FileExitItem", QStringLiteral("退出"), [this] { close(); });
    auto* soft = act("N3", QStringLiteral("软件设置"), [this] {
        if (m_setform) {
            m_setform->show();
            m_setform->raise();
        }
    });
    soft->setVisible(false);
    act("串口通讯设置", QStringLiteral("通讯设置"), [this] { emit linkSettingsRequested(); });
    act("N1", QStringLiteral("屏参设置"), [this] { screenParametersCommand(); });
    act("N11", QStringLiteral("亮屏"), [this] { emit screenControlRequested('1'); });
    act("N12", QStringLiteral("黑屏"), [this] { emit screenControlRequested('2'); });
    act("N13", QStringLiteral("重启控制卡"), [this] { emit screenControlRequested('3'); });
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
    act("N15", QStringLiteral("发送所有节目"), [this] {
        if (QTreeWidgetItem* s = selectedScreenNode()) emit sendAllRequested(nodeId(s));
    });
    auto* previewAll = act("N16preview", QStringLiteral("预览所有"), [] {});
    previewAll->setVisible(false);
    previewAll->setEnabled(false);
    act("U2", QStringLiteral("发送到U盘"), [this] {
        if (QTreeWidgetItem* s = selectedScreenNode()) emit udiskRequested(nodeId(s));
    });
    act("N17", QStringLiteral("重命名"), [this] { renameSelected(); });
    act("N14", QStringLiteral("设置..."), [this] { screenParametersCommand(); });
    act("N18", QStringLiteral("移除本卡"), [this] { removeSelectedScreen(); });
    act("N6", QStringLiteral("清空卡上所有信息"), [this] {
        if (QTreeWidgetItem* s = selectedScreenNode()) emit clearCardRequested(nodeId(s));
    });
    auto* mask = act("N19", QStringLiteral("屏蔽消息..."), [] {});
    mask->setVisible(false);
    auto* timeSet = act("N20", QStringLiteral("时间设置..."), [] {});
    timeSet->setVisible(false);
    act("N26", QStringLiteral("发送"), [this] {
        QTreeWidgetItem* node = m_tree->currentItem();
        if (node && nodeLevel(node) == 1 && nodeId(node) >= 0) emit sendProgramRequested(nodeId(node));
    });
    act("N27", QStringLiteral("重命名"), [this] { renameSelected(); });
    act("N28", QStringLiteral("设置编号"), [this] { renumberSelected(); });
    act("N7", QStringLiteral("上移"), [this] { moveSelected(-1); });
    act("N8", QStringLiteral("下移"), [this] { moveSelected(+1); });
    act("删除消息", QStringLiteral("删除节目..."), [this] {
        QTreeWidgetItem* node = m_tree->currentItem();
        if (node && nodeLevel(node) == 1) emit deleteProgramRequested(node);
    });

    // Edit shortcuts act on the focused edit control of an editor window;
    // Ctrl+O opens nothing.
    auto* open = act("FileOpen1", QStringLiteral("打开"), [] {});
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    addAction(open);
    addAction(text);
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
}

void MainWindow::createDialogs() {
    // Created once, in this order, and reused for the life of the program.
    m_about = new AboutBox(this);
    m_ncard = new NewScreenDialog(this, m_conn.get());
    m_ngp = new NewGroupDialog(this, m_conn.get());
    m_setform = new SoftwareSettingsDialog(this, m_conn.get());
    m_hint = new RenameDialog(this, m_conn.get());
    m_term = new TrafficMonitor(m_serial, this);
    m_term->setWindowFlag(Qt::Window);
    m_commu = new LinkSettingsDialog(*m_serial, *m_conn, this);
    m_setid = new RenumberDialog(this, m_conn.get());
    m_sendall = new SendAllDialog(*m_sender, *m_conn, [this] { return FrameSuffixText; }, this);
    m_sendall->setCompiler(
        [this](QByteArray& stream, qint64 id, int mode) { return compileProgram(stream, id, mode); });

    connect(m_commu, &LinkSettingsDialog::linkCaptionChanged, comcap, &QLabel::setText);
    connect(this, &MainWindow::linkSettingsRequested, m_commu, &LinkSettingsDialog::openModal);
    connect(this, &MainWindow::sendAllRequested, this, [this](qint64 screenId) {
        try {
            m_sendall->openFor(screenId);
        } catch (const StoreError& e) {
            ui::error(this, e.text());
        }
    });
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
    m_commu->OpenLinkAtStartup();
    emit shownOnce();

    const bool service = m_settings.serviceMarkerPresent();
    findChild<QAction*>(QStringLiteral("BtnInternet"))->setVisible(service);

    const QString column = languageColumn(LanguageSetting);
    if (!column.isEmpty()) {
        for (QAction* a : m_languageGroup->actions()) {
            a->setChecked(a->data().toInt() == LanguageSetting);
        }
        try {
            RefreshEnglish(column);
        } catch (const StoreError& e) {
            ui::error(this, e.text());
        }
    }
    LoadTree();
    m_tree->setFocus();
}

void MainWindow::closeEvent(QCloseEvent* event) {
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
        emit linkSettingsRequested();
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

QStringList MainWindow::editorTextSet(const QString& window) {
    try {
        const QString column = languageColumn(settings::language(*m_conn));
        if (column.isEmpty()) {
            return {};
        }
        return language::texts(*m_conn, column, window, true);
    } catch (const StoreError&) {
        return {};
    }
}

void MainWindow::switchLanguage(int tag) {
    LanguageSetting = tag;
    messages::setLanguage(tag);
    static const QString notices[] = {QStringLiteral("部分语言设置重启软件后生效"),
                                      QStringLiteral("部分語言設置重啟後生效"),
                                      QStringLiteral("Language will take effect next time")};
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
        RzStatusPane1->setText(notices[tag - 1]);
        ui::information(this, notices[tag - 1]);
    }
    try {
        settings::setLanguage(*m_conn, tag);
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
    // The parameter dialog asks the administrator password unless the
    // service marker is present; both live with the card configuration.
    if (m_tree->currentItem() == nullptr) {
        return;
    }
    if (QTreeWidgetItem* screen = selectedScreenNode()) {
        emit screenParametersRequested(nodeId(screen));
    }
}

}  // namespace lumivex
