/*
 * Sends the ticked screens' programs through a ScreensSender, one row per screen with its link, a
 * progress bar and a result line. startSending prepares a job for each ticked screen before
 * anything is sent, then locks the controls with setIdle(false). The sender's per-screen signals
 * find their rows by screen id. showResult writes the outcome and records it in the shared
 * LinkStates. The sender's finished signal unlocks the controls and re-emits as sendingFinished.
 * Closing the dialog or destroying it stops the sender.
 */
#include "fleet/ui/SendScreensDialog.h"

#include "content/Compilers.h"
#include "fleet/LinkStates.h"
#include "fleet/ScreenJobs.h"
#include "fleet/ScreensSender.h"
#include "control/SignSession.h"
#include "link/PortNames.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "ui/DialogParts.h"
#include "words/Messages.h"
#include "ui/Ui.h"
#include "words/StoreTexts.h"
#include "words/ContentTexts.h"
#include "words/FleetTexts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace lumivex {

using namespace dialog_parts;
using messages::pick;

namespace {

// Column order matches the header labels set in applyTexts.
enum Column { NameColumn, LinkColumn, ProgressColumn, ResultColumn };
constexpr int kLinkColumnWidth = 170;
// In NameColumn this role holds the screen id. In ResultColumn the same role holds the compiler
// notes that startSending stored.
constexpr int kIdRole = Qt::UserRole;

// What the compilers say about a screen's programs goes into its result line.
struct LineReporter : TextReporter {
    void result(const QString& text) override { add(text); }
    void message(const QString& text) override { add(text); }
    // Trims each text and drops blank and repeated ones. For example, " x " and "x" leave the
    // single note "x".
    void add(const QString& text) {
        if (!text.trimmed().isEmpty() && !notes.contains(text.trimmed())) {
            notes.append(text.trimmed());
        }
    }
    QStringList notes;
};

}  // namespace

// Without LinkSessions, the private constructor gets a null pointer, and the sender is built from
// port names instead.
SendScreensDialog::SendScreensDialog(Store& store, SignSession& programSession, std::function<PortNames()> portNames,
                                     LinkStates& states, QWidget* parent)
    : SendScreensDialog(store, programSession, nullptr, std::move(portNames), states, parent) {}

// This overload takes the program session from links, so links must already have one.
SendScreensDialog::SendScreensDialog(Store& store, LinkSessions& links, std::function<PortNames()> portNames,
                                     LinkStates& states, QWidget* parent)
    : SendScreensDialog(store, *links.programSession(), &links, std::move(portNames), states, parent) {}

// Every public constructor ends here. links decides which ScreensSender constructor is used.
SendScreensDialog::SendScreensDialog(Store& store, SignSession& programSession, LinkSessions* links,
                                     std::function<PortNames()> portNames, LinkStates& states, QWidget* parent)
    : QDialog(parent), m_store(store), m_programSession(programSession), m_portNames(std::move(portNames)), m_states(states) {
    setObjectName(QStringLiteral("Tsendscreensf"));
    auto* layout = new QVBoxLayout(this);
    screenList = named(new QTreeWidget(this), "screenList");
    screenList->setRootIsDecorated(false);
    screenList->setColumnCount(4);
    screenList->header()->setStretchLastSection(true);
    screenList->setColumnWidth(NameColumn, 140);
    screenList->setColumnWidth(LinkColumn, kLinkColumnWidth);
    screenList->setColumnWidth(ProgressColumn, 130);
    layout->addWidget(screenList);
    changedOnlyBox = named(new QCheckBox(this), "changedOnlyBox");
    layout->addWidget(changedOnlyBox);
    m_allButton = button(this, "allButton", QString());
    m_noneButton = button(this, "noneButton", QString());
    sendButton = button(this, "sendButton", QString());
    stopButton = button(this, "stopButton", QString());
    closeButton = button(this, "closeButton", QString());
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_allButton);
    buttons->addWidget(m_noneButton);
    buttons->addStretch();
    buttons->addWidget(sendButton);
    buttons->addWidget(stopButton);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    resize(720, 360);

    // In the port-name case, m_portNames is called once, here. The sender keeps that result for
    // its lifetime.
    m_sender = links ? new ScreensSender(m_store, *links, this) : new ScreensSender(m_store, m_portNames(), this);
    m_sender->setProgramSession(&m_programSession);
    connect(m_allButton, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < screenList->topLevelItemCount(); ++i) {
            screenList->topLevelItem(i)->setCheckState(NameColumn, Qt::Checked);
        }
    });
    connect(m_noneButton, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < screenList->topLevelItemCount(); ++i) {
            screenList->topLevelItem(i)->setCheckState(NameColumn, Qt::Unchecked);
        }
    });
    connect(sendButton, &QPushButton::clicked, this, &SendScreensDialog::startSending);
    connect(stopButton, &QPushButton::clicked, this, &SendScreensDialog::stopSending);
    connect(closeButton, &QPushButton::clicked, this, &SendScreensDialog::reject);
    // Rows that are no longer listed are ignored.
    connect(m_sender, &ScreensSender::screenStarted, this, [this](qint64 screen, const QString&) {
        if (QTreeWidgetItem* r = row(screen)) {
            r->setText(ResultColumn, pick(QStringLiteral("正在发送..."), QStringLiteral("正在傳送..."),
                                          QStringLiteral("Sending...")));
        }
    });
    connect(m_sender, &ScreensSender::screenProgress, this, [this](qint64 screen, int done, int count) {
        if (QProgressBar* b = bar(screen)) {
            // Integer percent: 3 of 8 blocks gives 37. A count of 0 shows a full bar.
            b->setValue(count > 0 ? 100 * done / count : 100);
        }
    });
    connect(m_sender, &ScreensSender::screenFinished, this, &SendScreensDialog::showResult);
    // The controls unlock before sendingFinished is emitted, so its receivers see an idle dialog.
    connect(m_sender, &ScreensSender::finished, this, [this](bool allOk) {
        setIdle(true);
        emit sendingFinished(allOk);
    });
    applyTexts();
    // The dialog starts idle, so only Send is enabled.
    setIdle(true);
}

// Stops any running send before the sender, a child of this dialog, is destroyed with it.
SendScreensDialog::~SendScreensDialog() { m_sender->stop(); }

void SendScreensDialog::applyTexts() {
    setWindowTitle(pick(QStringLiteral("发送到多个屏"), QStringLiteral("傳送到多個屏"), QStringLiteral("Send to several screens")));
    screenList->setHeaderLabels({pick(QStringLiteral("屏"), QStringLiteral("屏"), QStringLiteral("Screen")),
                                 pick(QStringLiteral("端口"), QStringLiteral("埠"), QStringLiteral("Link")),
                                 pick(QStringLiteral("进度"), QStringLiteral("進度"), QStringLiteral("Progress")),
                                 pick(QStringLiteral("结果"), QStringLiteral("結果"), QStringLiteral("Result"))});
    changedOnlyBox->setText(pick(QStringLiteral("只发送更改的节目"), QStringLiteral("只傳送更改的節目"),
                                 QStringLiteral("Send only the changed programs")));
    m_allButton->setText(pick(QStringLiteral("全选"), QStringLiteral("全選"), QStringLiteral("All")));
    m_noneButton->setText(pick(QStringLiteral("全不选"), QStringLiteral("全不選"), QStringLiteral("None")));
    sendButton->setText(pick(QStringLiteral("发送"), QStringLiteral("傳送"), QStringLiteral("Send")));
    stopButton->setText(pick(QStringLiteral("停止"), QStringLiteral("停止"), QStringLiteral("Stop")));
    closeButton->setText(pick(QStringLiteral("关闭"), QStringLiteral("關閉"), QStringLiteral("Close")));
}

// While a send runs, the list stays as it is, so its rows still match the sender's screens.
// Otherwise every row is rebuilt, only screenId is ticked, and every bar starts at 0. A StoreError
// passes through to openFor.
bool SendScreensDialog::fill(qint64 screenId) {
    if (sending()) {
        return true;  // the running send stays in view
    }
    const QString programLinkText =
        pick(QStringLiteral("软件的通讯端口"), QStringLiteral("軟體的通訊埠"), QStringLiteral("the program's link"));
    screenList->clear();
    for (const CardRow& screen : screens::all(m_store)) {
        auto* item = new QTreeWidgetItem(screenList);
        item->setData(NameColumn, kIdRole, screen.id);
        item->setText(NameColumn, screen.card);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(NameColumn, screen.id == screenId ? Qt::Checked : Qt::Unchecked);
        const std::optional<ScreenLink> link = screenLinks::of(m_store, screen.id);
        // For example, "COM3, 115200". Screens without an own link show the program's link text.
        const QString linkText = link ? QStringLiteral("%1, %2").arg(link->port).arg(link->baud) : programLinkText;
        item->setText(LinkColumn, linkText);
        item->setToolTip(LinkColumn, linkText);
        auto* progress = named(new QProgressBar, "screenProgress");
        progress->setRange(0, 100);
        progress->setValue(0);
        // The tree takes ownership of the parentless progress bar.
        screenList->setItemWidget(item, ProgressColumn, progress);
    }
    // A device server's address with its rate is longer than the column's
    // first width: the column grows to the longest link, never below it.
    screenList->resizeColumnToContents(LinkColumn);
    // For example, contents needing 230 px give 230, and contents needing 120 px keep 170.
    screenList->setColumnWidth(LinkColumn, std::max(kLinkColumnWidth, screenList->columnWidth(LinkColumn)));
    applyTexts();
    return true;
}

// The dialog is shown non-modally. raise and activateWindow bring an already open dialog to the
// front. A store failure shows the error on the parent and leaves the dialog hidden.
void SendScreensDialog::openFor(qint64 screenId) {
    try {
        fill(screenId);
    } catch (const StoreError& e) {
        ui::error(parentWidget(), storeErrorText(e));
        return;
    }
    show();
    raise();
    activateWindow();
}

// Linear search by the id stored in NameColumn. Returns nullptr when no row has that id.
QTreeWidgetItem* SendScreensDialog::row(qint64 screenId) const {
    for (int i = 0; i < screenList->topLevelItemCount(); ++i) {
        if (screenList->topLevelItem(i)->data(NameColumn, kIdRole).toLongLong() == screenId) {
            return screenList->topLevelItem(i);
        }
    }
    return nullptr;
}

QProgressBar* SendScreensDialog::bar(qint64 screenId) const {
    QTreeWidgetItem* r = row(screenId);
    return r ? qobject_cast<QProgressBar*>(screenList->itemWidget(r, ProgressColumn)) : nullptr;
}

// Ids come in list order, and the sender's jobs follow that order.
QList<qint64> SendScreensDialog::tickedScreens() const {
    QList<qint64> out;
    for (int i = 0; i < screenList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = screenList->topLevelItem(i);
        if (item->checkState(NameColumn) == Qt::Checked) {
            out.append(item->data(NameColumn, kIdRole).toLongLong());
        }
    }
    return out;
}

void SendScreensDialog::tick(qint64 screenId, bool ticked) {
    if (QTreeWidgetItem* r = row(screenId)) {
        r->setCheckState(NameColumn, ticked ? Qt::Checked : Qt::Unchecked);
    }
}

bool SendScreensDialog::sending() const { return m_sender->running(); }

// Beyond the buttons, the user-checkable flag is removed, so ticks cannot change during a send.
// The tick states already set are kept.
void SendScreensDialog::setIdle(bool idle) {
    sendButton->setEnabled(idle);
    stopButton->setEnabled(!idle);
    changedOnlyBox->setEnabled(idle);
    m_allButton->setEnabled(idle);
    m_noneButton->setEnabled(idle);
    for (int i = 0; i < screenList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = screenList->topLevelItem(i);
        item->setFlags(idle ? item->flags() | Qt::ItemIsUserCheckable : item->flags() & ~Qt::ItemIsUserCheckable);
    }
}

// Does nothing while sending or when nothing is ticked. A StoreError from any screen aborts before
// anything is sent and leaves the dialog idle. Rows prepared before the error keep their new notes
// and zeroed bars.
void SendScreensDialog::startSending() {
    if (sending()) {
        return;
    }
    const QList<qint64> screens = tickedScreens();
    if (screens.isEmpty()) {
        return;
    }
    const bool changedOnly = changedOnlyBox->isChecked();
    QList<ScreenJob> jobs;
    try {
        for (qint64 id : screens) {
            LineReporter reporter;
            // The program session's current baud rate is passed for the target.
            const ScreenTarget target = targetOf(m_store, id, QString(), m_programSession.link().baudRate());
            jobs.append(prepareScreen(m_store, target, changedOnly, reporter).job);
            QTreeWidgetItem* r = row(id);
            // The joined notes stay in the row's data, because showResult replaces the text but
            // still needs the notes for the tooltip.
            r->setData(ResultColumn, kIdRole, reporter.notes.join(QStringLiteral("; ")));
            r->setText(ResultColumn, r->data(ResultColumn, kIdRole).toString());
            bar(id)->setValue(0);
        }
    } catch (const StoreError& e) {
        ui::error(this, storeErrorText(e));
        return;
    }
    // The controls are locked before start, so no second start or tick change can slip in.
    setIdle(false);
    m_sender->start(jobs);
}

void SendScreensDialog::stopSending() { m_sender->stop(); }

// On success, for example, 2 programs, 14 blocks, 1 deleted and 3.46 s give "Done: 2 programs, 14
// blocks, 1 deleted, 3.5 s", and the bar is filled. On failure the bar stays where the last
// progress left it.
void SendScreensDialog::showResult(const ScreenResult& r) {
    QTreeWidgetItem* item = row(r.screen);
    if (!item) {
        return;
    }
    QString text;
    if (r.ok()) {
        text = pick(QStringLiteral("成功: %1 个节目, %2 块, 删除 %3 个, %4 s"),
                    QStringLiteral("成功: %1 個節目, %2 塊, 刪除 %3 個, %4 s"),
                    QStringLiteral("Done: %1 programs, %2 blocks, %3 deleted, %4 s"))
                   .arg(r.programs)
                   .arg(r.acknowledged)
                   .arg(r.deleted)
                   .arg(QString::number(r.seconds, 'f', 1));
        if (QProgressBar* b = bar(r.screen)) {
            b->setValue(100);
        }
    } else {
        text = pick(QStringLiteral("失败: %1/%2 块已确认; %3"), QStringLiteral("失敗: %1/%2 塊已確認; %3"),
                    QStringLiteral("Failed: %1/%2 blocks acknowledged; %3"))
                   .arg(r.acknowledged)
                   .arg(r.blocks)
                   .arg(screenSendFailureText(r.failure));
    }
    const QString notes = item->data(ResultColumn, kIdRole).toString();
    item->setText(ResultColumn, text);
    // The tooltip puts the result first, then the compiler notes on a new line when there are any.
    item->setToolTip(ResultColumn, notes.isEmpty() ? text : text + QLatin1Char('\n') + notes);
    // The state detail is "acknowledged/blocks" after a success and the failure text otherwise.
    m_states.set(r.screen, r.ok() ? LinkState::TransferOk : LinkState::TransferFailed,
                 r.ok() ? QStringLiteral("%1/%2").arg(r.acknowledged).arg(r.blocks) : screenSendFailureText(r.failure));
}

// Both the Close button and QDialog's own close paths end here, so no send outlives a closed
// dialog.
void SendScreensDialog::reject() {
    // Closing while screens are sent stops them first (dark screens go on).
    m_sender->stop();
    QDialog::reject();
}

}  // namespace lumivex
