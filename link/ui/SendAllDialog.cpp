/*
 * Shows the programs of one screen as a check list and sends the checked ones as one transfer. The
 * transfer goes through a per-screen sender set by setSendToScreen, or else through the session
 * given at construction. startSending marks the transfer as started here (m_mine) and keeps its
 * session in m_running. A timer polls that session's progress into the bar. sent is reached only
 * through a guarded callback; it ends the transfer, restores the controls and reports the outcome.
 */
#include "link/ui/SendAllDialog.h"

#include "words/Messages.h"

#include "ui/Ui.h"
#include "store/Tables.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumivex {

SendAllDialog::SendAllDialog(SignSession& session, Store& store, std::function<QString()> frameSuffix, QWidget* parent)
    : QDialog(parent), m_session(session), m_store(store), m_frameSuffix(std::move(frameSuffix)) {
    setObjectName(QStringLiteral("Tsendallf"));
    setWindowTitle(QStringLiteral("发送节目"));
    auto* layout = new QVBoxLayout(this);
    programTree = new QTreeWidget(this);
    programTree->setObjectName(QStringLiteral("RzCheckTree1"));
    programTree->setHeaderHidden(true);
    programTree->setRootIsDecorated(false);
    layout->addWidget(programTree);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 100);
    progress->setValue(0);
    layout->addWidget(progress);
    auto* all = m_allButton = new QPushButton(QStringLiteral("全选"), this);
    all->setObjectName(QStringLiteral("RzBitBtn2"));
    auto* none = m_noneButton = new QPushButton(QStringLiteral("全不选"), this);
    none->setObjectName(QStringLiteral("RzBitBtn3"));
    sendButton = new QPushButton(QStringLiteral("发   送"), this);
    sendButton->setObjectName(QStringLiteral("RzBitBtn4"));
    for (QPushButton* b : {all, none, sendButton}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch();
    buttons->addWidget(sendButton);
    layout->addLayout(buttons);
    resize(360, 420);

    connect(all, &QPushButton::clicked, this, [this] { checkAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { checkAll(false); });
    connect(sendButton, &QPushButton::clicked, this, &SendAllDialog::startSending);

    // The worker writes the progress; the window shows it at its own pace.
    progressTimer = new QTimer(this);
    progressTimer->setObjectName(QStringLiteral("Timer1"));
    // Polls every 100 ms, but updates the bar only for a transfer started here that is still
    // sending.
    progressTimer->setInterval(100);
    connect(progressTimer, &QTimer::timeout, this, [this] {
        if (m_mine && m_running && m_running->sending()) progress->setValue(m_running->sendProgressValue());
    });
    progressTimer->start();
}

void SendAllDialog::sent(const SendResult& result) {
    // Results of transfers not started here, or already ended, are ignored.
    if (!m_mine) return;
    m_mine = false;
    m_running = nullptr;
    setIdle(true);
    if (result.refused()) {
        // Another transfer holds the link; the main window says so.
        return;
    }
    // A failed transfer leaves the bar where it stopped.
    progress->setValue(result.ok ? 100 : progress->value());
    emit sendingFinished(result.ok);
}

bool SendAllDialog::fill(qint64 screenId) {
    m_screen = screenId;
    const QList<ItemRow> rows = items::forScreen(m_store, screenId);
    // A screen without programs keeps the previous list; m_screen is set either way.
    if (rows.isEmpty()) {
        return false;
    }
    programTree->clear();
    const QString suffix = m_frameSuffix ? m_frameSuffix() : QString();
    for (const ItemRow& r : rows) {
        // A row reads name, item number in brackets, frame and suffix, for example "Intro[3]2" for
        // item 3, frame 2 and no suffix. The program id rides in UserRole, and every row starts
        // checked.
        auto* node = new QTreeWidgetItem(
            QStringList{r.name + QLatin1Char('[') + QString::number(r.item) + QLatin1Char(']') +
                        QString::number(r.frame) + suffix});
        node->setData(0, Qt::UserRole, r.id);
        node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
        node->setCheckState(0, Qt::Checked);
        programTree->addTopLevelItem(node);
    }
    return true;
}

void SendAllDialog::applyLanguage() {
    using messages::pick;
    setWindowTitle(pick(QStringLiteral("发送节目"), QStringLiteral("發送節目"), QStringLiteral("Send programs")));
    m_allButton->setText(pick(QStringLiteral("全选"), QStringLiteral("全選"), QStringLiteral("All")));
    m_noneButton->setText(pick(QStringLiteral("全不选"), QStringLiteral("全不選"), QStringLiteral("None")));
    sendButton->setText(pick(QStringLiteral("发   送"), QStringLiteral("發   送"), QStringLiteral("Send")));
}

bool SendAllDialog::openFor(qint64 screenId) {
    if (!fill(screenId)) {
        return false;
    }
    applyLanguage();
    // A transfer from here that is still running keeps its progress when the dialog is reopened.
    if (!m_mine) {
        progress->setValue(0);
    }
    ui::execDialog(this);
    return true;
}

void SendAllDialog::checkAll(bool checked) {
    for (int i = 0; i < programTree->topLevelItemCount(); ++i) {
        programTree->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
}

QList<qint64> SendAllDialog::checkedPrograms() const {
    QList<qint64> out;
    for (int i = 0; i < programTree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = programTree->topLevelItem(i);
        // Ids come in list order.
        if (node->checkState(0) == Qt::Checked) out.append(node->data(0, Qt::UserRole).toLongLong());
    }
    return out;
}

void SendAllDialog::setIdle(bool idle) {
    programTree->setEnabled(idle);
    sendButton->setEnabled(idle);
}

void SendAllDialog::startSending() {
    const QList<qint64> ids = checkedPrograms();
    progress->setValue(0);
    m_mine = true;
    setIdle(false);
    // The send may outlive the dialog (the window closing during it).
    auto done = [self = QPointer<SendAllDialog>(this)](const SendResult& result) {
        if (self) self->sent(result);
    };
    if (m_sendToScreen) {
        SignSession* session = m_sendToScreen(m_screen, ids, done);
        // The sender may call done before it returns; sent has then already cleared m_mine, so the
        // returned session is not kept as running.
        if (m_mine) {
            m_running = session;
        }
        if (!session && m_mine) {
            // The screen's own link did not open; the main window says why.
            m_mine = false;
            setIdle(true);
        }
        return;
    }
    // Set before the call, so a callback made during the call clears it again in sent.
    m_running = &m_session;
    m_session.sendPrograms(ids, SendMode::All, m_compile, done);
}

}  // namespace lumivex
