/*
 * A dialog lists one screen's programs as checkable rows, all checked at first, and hands the
 * checked ids to the session as a send-all. The flag m_mine marks a send this dialog started. The
 * 100 ms timer copies the session's progress into the bar, and the session's sendFinished signal
 * ends the send, only while that flag is set; sends started elsewhere leave the bar and buttons
 * alone. openFor fills the list and then shows the dialog modally; startSending locks the list and
 * the send button until the send ends or is refused.
 */
#include "link/SendAllDialog.h"

#include "ui/Ui.h"
#include "store/Tables.h"

#include <QHBoxLayout>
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
    RzCheckTree1 = new QTreeWidget(this);
    RzCheckTree1->setObjectName(QStringLiteral("RzCheckTree1"));
    RzCheckTree1->setHeaderHidden(true);
    RzCheckTree1->setRootIsDecorated(false);
    layout->addWidget(RzCheckTree1);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 100);
    progress->setValue(0);
    layout->addWidget(progress);
    auto* all = new QPushButton(QStringLiteral("全选"), this);
    all->setObjectName(QStringLiteral("RzBitBtn2"));
    auto* none = new QPushButton(QStringLiteral("全不选"), this);
    none->setObjectName(QStringLiteral("RzBitBtn3"));
    RzBitBtn4 = new QPushButton(QStringLiteral("发   送"), this);
    RzBitBtn4->setObjectName(QStringLiteral("RzBitBtn4"));
    // No button is auto-default, so pressing Enter in the list cannot start a send.
    for (QPushButton* b : {all, none, RzBitBtn4}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch();
    buttons->addWidget(RzBitBtn4);
    layout->addLayout(buttons);
    resize(360, 420);

    connect(all, &QPushButton::clicked, this, [this] { checkAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { checkAll(false); });
    connect(RzBitBtn4, &QPushButton::clicked, this, &SendAllDialog::startSending);

    // The worker writes the progress; the window shows it at its own pace.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (m_mine && m_session.sending()) progress->setValue(m_session.sendProgressValue());
    });
    Timer1->start();

    // Finishes of single-program sends, or of sends not started here, are skipped. On failure the
    // bar keeps the value it last reached, so a send that died at 40 still shows 40.
    connect(&m_session, &SignSession::sendFinished, this, [this](const SendResult& result) {
        if (!m_mine || result.mode != SendMode::All) return;
        const bool ok = result.ok;
        m_mine = false;
        progress->setValue(ok ? 100 : progress->value());
        setIdle(true);
        emit sendingFinished(ok);
    });
}

// The screen id is kept in the "Tag" property before the lookup. A screen with no programs returns
// false and leaves the rows of the previous fill in place.
bool SendAllDialog::fill(qint64 screenId) {
    setProperty("Tag", screenId);
    const QList<ItemRow> rows = items::forScreen(m_store, screenId);
    if (rows.isEmpty()) {
        return false;
    }
    RzCheckTree1->clear();
    const QString suffix = m_frameSuffix ? m_frameSuffix() : QString();
    for (const ItemRow& r : rows) {
        // The label is name, item in brackets, frame, then the suffix: name "Intro", item 3, frame
        // 2 and an empty suffix give "Intro[3]2". The row's id rides in UserRole for
        // checkedPrograms.
        auto* node = new QTreeWidgetItem(
            QStringList{r.name + QLatin1Char('[') + QString::number(r.item) + QLatin1Char(']') +
                        QString::number(r.frame) + suffix});
        node->setData(0, Qt::UserRole, r.id);
        node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
        node->setCheckState(0, Qt::Checked);
        RzCheckTree1->addTopLevelItem(node);
    }
    return true;
}

bool SendAllDialog::openFor(qint64 screenId) {
    if (!fill(screenId)) {
        return false;
    }
    // The bar is reset only when no send of this dialog is running, so reopening it mid-send keeps
    // the progress.
    if (!m_mine) {
        progress->setValue(0);
    }
    ui::execDialog(this);
    return true;
}

void SendAllDialog::checkAll(bool checked) {
    for (int i = 0; i < RzCheckTree1->topLevelItemCount(); ++i) {
        RzCheckTree1->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
}

// Ids come back in tree order, which is the order forScreen gave, and that order goes to the send.
QList<qint64> SendAllDialog::checkedPrograms() const {
    QList<qint64> out;
    for (int i = 0; i < RzCheckTree1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = RzCheckTree1->topLevelItem(i);
        if (node->checkState(0) == Qt::Checked) out.append(node->data(0, Qt::UserRole).toLongLong());
    }
    return out;
}

void SendAllDialog::setIdle(bool idle) {
    RzCheckTree1->setEnabled(idle);
    RzBitBtn4->setEnabled(idle);
}

void SendAllDialog::startSending() {
    // An empty selection is still passed on to sendPrograms.
    const QList<qint64> ids = checkedPrograms();
    progress->setValue(0);
    // The flag is set before the call, so a finish the session reports for this send counts as
    // this dialog's.
    m_mine = true;
    setIdle(false);
    if (m_session.sendPrograms(ids, SendMode::All, m_compile) == SendResult::Admission::Busy) {
        // Another transfer holds the link; the main window says so.
        m_mine = false;
        setIdle(true);
    }
}

}  // namespace lumivex
