// The screen and program tree of the main window and its commands.

#include "app/MainWindow.h"

#include "app/NewGroupDialog.h"
#include "app/NewScreenDialog.h"
#include "app/RenameDialog.h"
#include "app/RenumberDialog.h"
#include "store/Messages.h"
#include "store/Tables.h"
#include "ui/Commands.h"
#include "ui/EditorRegistry.h"
#include "ui/InterfaceTexts.h"
#include "ui/Ui.h"

#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QTreeWidget>

namespace lumivex {

namespace {

// Node keys live in the user role: the row id of a screen or program.
constexpr int kIdRole = Qt::UserRole;

QTreeWidgetItem* makeNode(const QString& label, qint64 id) {
    auto* node = new QTreeWidgetItem(QStringList{label});
    node->setData(0, kIdRole, id);
    return node;
}

}  // namespace

qint64 MainWindow::nodeId(const QTreeWidgetItem* node) {
    if (!node) return -1;
    const QVariant v = node->data(0, kIdRole);
    return v.isValid() ? v.toLongLong() : -1;
}

int MainWindow::nodeLevel(const QTreeWidgetItem* node) {
    int level = 0;
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent()) {
        ++level;
    }
    return level;
}

QString MainWindow::programLabel(const QString& name, int item, int frame) const {
    return name + QLatin1Char('[') + QString::number(item) + QLatin1Char(']') + QString::number(frame) +
           m_texts.FrameSuffixText;
}

void MainWindow::addPageNodes(QTreeWidgetItem* node, int item, int frame, const QString& prefix,
                             const QString& suffix) {
    for (int k = 1; k <= frame; ++k) {
        auto* page = new QTreeWidgetItem(
            QStringList{prefix + QString::number(k) + suffix + QLatin1Char('(') + QString::number(item + k - 1) +
                        QLatin1Char(')')});
        node->addChild(page);
    }
}

void MainWindow::LoadTree() {
    m_tree->clear();
    try {
        for (const CardRow& card : screens::all(m_conn)) {
            QTreeWidgetItem* screen = makeNode(card.card, card.id);
            m_tree->addTopLevelItem(screen);
            decorateScreenNode(screen);
            for (const ItemSummary& p : items::forTree(m_conn, card.id)) {
                QTreeWidgetItem* program = makeNode(programLabel(p.name, p.item, p.frame), p.id);
                screen->addChild(program);
                if (isPagedContent(p.filetype)) {
                    addPageNodes(program, p.item, p.frame, m_texts.PagePrefixText, m_texts.PageSuffixText);
                }
            }
            // Screens open with their programs in view; pages stay folded.
            screen->setExpanded(true);
        }
    } catch (const StoreError&) {
        ui::information(this, messages::readFailed());
    }
}

QTreeWidgetItem* MainWindow::FindItemNode(qint64 itemId) const {
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* screen = m_tree->topLevelItem(i);
        for (int j = 0; j < screen->childCount(); ++j) {
            if (nodeId(screen->child(j)) == itemId) {
                return screen->child(j);
            }
        }
    }
    return nullptr;
}

QTreeWidgetItem* MainWindow::FindScreenNode(qint64 screenId) const {
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        if (nodeId(m_tree->topLevelItem(i)) == screenId) {
            return m_tree->topLevelItem(i);
        }
    }
    return nullptr;
}

QTreeWidgetItem* MainWindow::selectedScreenNode() const {
    QTreeWidgetItem* node = m_tree->currentItem();
    while (node && node->parent()) {
        node = node->parent();
    }
    return node;
}

void MainWindow::programSaved(qint64 itemId, bool firstSave) {
    std::optional<ItemRow> row;
    try {
        row = items::byId(m_conn, itemId);
    } catch (const StoreError& e) {
        ui::error(this, e.text());
        return;
    }
    if (!row) {
        return;
    }
    QTreeWidgetItem* node = nullptr;
    if (firstSave) {
        QTreeWidgetItem* screen = FindScreenNode(row->card);
        if (!screen) {
            return;
        }
        node = makeNode(QString(), itemId);
        screen->addChild(node);
    } else {
        node = FindItemNode(itemId);
        if (!node) {
            return;
        }
        qDeleteAll(node->takeChildren());
    }
    node->setText(0, programLabel(row->name, row->item, row->frame));
    if (isPagedContent(row->filetype)) {
        addPageNodes(node, row->item, row->frame, m_texts.PagePrefixText, m_texts.PageSuffixText);
    }
}

// ------------------------------------------------------------ screen links

void MainWindow::showScreenLinkState(qint64 screenId, const QIcon& icon, const QString& tooltip) {
    m_screenDecorations[screenId] = {icon, tooltip};
    if (QTreeWidgetItem* node = FindScreenNode(screenId)) {
        decorateScreenNode(node);
    }
}

void MainWindow::decorateScreenNode(QTreeWidgetItem* node) {
    const auto it = m_screenDecorations.constFind(nodeId(node));
    if (it != m_screenDecorations.cend()) {
        node->setIcon(0, it->icon);
        node->setToolTip(0, it->tooltip);
    }
}

void MainWindow::applyScreenLinkTexts() {
    const int language = m_texts.LanguageSetting;
    auto pick = [language](const QString& s, const QString& t, const QString& e) {
        return language == 2 ? t : language == 3 ? e : s;
    };
    const struct {
        const char* action;
        QString text;
        void (Commands::*command)(qint64);
    } actions[] = {
        {"screenLinkItem",
         pick(QStringLiteral("通讯设置..."), QStringLiteral("通訊設定..."), QStringLiteral("Link settings...")),
         &Commands::screenLinkRequested},
        {"sendScreensItem",
         pick(QStringLiteral("发送到多个屏"), QStringLiteral("傳送到多個屏"), QStringLiteral("Send to several screens")),
         &Commands::sendScreensRequested},
    };
    for (const auto& a : actions) {
        if (auto* action = findChild<QAction*>(QString::fromUtf8(a.action))) {
            action->setText(a.text);
            action->setVisible(m_commands.isServed(a.command));
        }
    }
}

// ---------------------------------------------------------------- popups

void MainWindow::showTreePopup(const QPoint& pos) {
    QTreeWidgetItem* node = m_tree->itemAt(pos);
    if (!node) {
        return;
    }
    m_tree->setCurrentItem(node);
    QMenu* menu = nullptr;
    switch (nodeLevel(node)) {
    case 0:
        menu = m_popupScreen;
        break;
    case 1:
        menu = m_popupProgram;
        break;
    default:
        return;
    }
    const QPoint at(x() + pos.x() + 15, y() + pos.y() + m_toolbar->height() + 55);
    menu->popup(at);
}

// -------------------------------------------------------------- commands

void MainWindow::addScreen() {
    try {
        if (const auto newest = screens::newest(m_conn)) {
            m_ncard->kw->setValue(newest->width);
            m_ncard->kh->setValue(newest->height);
            m_ncard->oeList->setCurrentIndex(newest->oe);
            m_ncard->cl->setCurrentIndex(newest->color);
            m_ncard->mirrorBox->setChecked(newest->turnover);
        }
    } catch (const StoreError&) {
        // No prefill; the dialog shows what it showed last time.
    }
    // Without a screen to copy from, a list the language left without a
    // selection shows the entry that is stored for it: the first.
    for (QComboBox* list : {m_ncard->cl, m_ncard->oeList}) {
        if (list->currentIndex() < 0 && list->count() > 0) {
            list->setCurrentIndex(0);
        }
    }
    if (ui::execDialog(m_ncard) != QDialog::Accepted) {
        return;
    }
    CardRow row;
    row.card = m_ncard->Edit1->text();
    row.width = m_ncard->kw->value();
    row.height = m_ncard->kh->value();
    row.oe = std::max(0, m_ncard->oeList->currentIndex());
    row.color = std::max(0, m_ncard->cl->currentIndex());
    row.showtime = m_ncard->invertBox->isChecked();
    row.waittime = 0;
    row.addr = m_ncard->addr->value();
    row.turnover = m_ncard->mirrorBox->isChecked();
    row.use138 = true;
    try {
        screens::insert(m_conn, row);
    } catch (const StoreError&) {
        ui::information(this, messages::addFailed());
        return;
    }
    QTreeWidgetItem* node = makeNode(row.card, -1);
    m_tree->addTopLevelItem(node);
    try {
        node->setData(0, kIdRole, screens::idByName(m_conn, row.card));
    } catch (const StoreError&) {
        ui::information(this, messages::addFailed());
    }
}

void MainWindow::addGroup() {
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || nodeLevel(node) != 0) {
        ShowTreeHint(messages::selectScreen(), 80, 50);
        return;
    }
    m_ngp->cardId = nodeId(node);
    if (ui::execDialog(m_ngp) != QDialog::Accepted) {
        return;
    }
    const QString name = m_ngp->Edit1->text();
    try {
        groups::insert(m_conn, m_ngp->cardId, name);
    } catch (const StoreError&) {
        ui::information(this, messages::addFailed());
        return;
    }
    // Group nodes carry no id and are not reloaded at the next start.
    auto* group = new QTreeWidgetItem(QStringList{name});
    node->addChild(group);
}

void MainWindow::renameSelected() {
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node) {
        return;
    }
    const int level = nodeLevel(node);
    if (level == 0) {
        m_hint->Edit1->setText(node->text(0));
    } else if (level == 1) {
        const auto row = items::byId(m_conn, nodeId(node));
        if (!row) {
            return;  // a group node, or a program removed meanwhile
        }
        m_hint->Edit1->setText(row->name);
    } else {
        return;
    }
    m_hint->Edit1->selectAll();
    if (ui::execDialog(m_hint) != QDialog::Accepted) {
        return;
    }
    const QString name = m_hint->Edit1->text();
    try {
        if (level == 0) {
            screens::rename(m_conn, nodeId(node), name);
            node->setText(0, name);
        } else {
            items::rename(m_conn, nodeId(node), name);
            const auto row = items::byId(m_conn, nodeId(node));
            if (row) {
                node->setText(0, programLabel(name, row->item, row->frame));
            }
        }
    } catch (const StoreError& e) {
        ui::error(this, e.text());
    }
}

void MainWindow::renumberSelected() {
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || nodeLevel(node) != 1 || nodeId(node) < 0) {
        return;
    }
    // Deleting the old number on the card is served by the card's windows.
    m_setid->deleteOldButton->setVisible(m_commands.isServed(&Commands::deleteFromCardRequested));
    try {
        m_setid->openFor(nodeId(node));
    } catch (const StoreError& e) {
        ui::error(this, e.text());
    }
}

void MainWindow::programDeleted(qint64 itemId) {
    delete FindItemNode(itemId);
    // The program is gone from the store: its editor has nothing left to save.
    delete FindEditorWindow(itemId);
}

void MainWindow::programRenumbered(qint64 itemId, const QString& name, int item, int frame, int filetype) {
    if (QTreeWidgetItem* node = FindItemNode(itemId)) {
        // The renumber labels always use these texts, whatever the language.
        node->setText(0, name + QLatin1Char('[') + QString::number(item) + QLatin1Char(']') + QString::number(frame) +
                             QStringLiteral("帧"));
        qDeleteAll(node->takeChildren());
        if (isPagedContent(filetype)) {
            addPageNodes(node, item, frame, QStringLiteral("第"), QStringLiteral("页"));
        }
    }
    if (QMdiSubWindow* editor = FindEditorWindow(itemId)) {
        if (auto* itno = editor->widget()->findChild<QLabel*>(QStringLiteral("itno"))) {
            itno->setText(QString::number(item));
        }
    }
}

void MainWindow::moveSelected(int direction) {
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || nodeLevel(node) != 1) {
        return;
    }
    QTreeWidgetItem* parent = node->parent();
    const int index = parent->indexOfChild(node);
    const int target = index + direction;
    if (target < 0 || target >= parent->childCount()) {
        return;
    }
    // Only the tree changes; the next load shows number order again.
    const bool expanded = node->isExpanded();
    parent->takeChild(index);
    parent->insertChild(target, node);
    node->setExpanded(expanded);
    m_tree->setCurrentItem(node);
}

void MainWindow::removeSelectedScreen() {
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || nodeLevel(node) != 0) {
        return;
    }
    try {
        if (screens::count(m_conn) <= 1) {
            ui::warning(this, messages::keepOneScreen());
            return;
        }
        if (ui::message(this, ui::Box::Warning, messages::confirmRemoveScreen(),
                        QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
            return;
        }
        screens::remove(m_conn, nodeId(node));
    } catch (const StoreError& e) {
        ui::error(this, e.text());
        return;
    }
    delete node;
}

void MainWindow::openNode(QTreeWidgetItem* node) {
    if (!node || nodeLevel(node) != 1 || nodeId(node) < 0) {
        return;
    }
    const qint64 id = nodeId(node);
    std::optional<int> type;
    try {
        type = items::typeOf(m_conn, id);
    } catch (const StoreError& e) {
        ui::error(this, e.text());
        return;
    }
    if (!type) {
        return;
    }
    if (QMdiSubWindow* open = FindEditorWindow(id)) {
        m_mdi->setActiveSubWindow(open);
        open->showNormal();
        open->raise();
        return;
    }
    // A stored type that no editor makes opens nothing.
    const std::optional<ProgramKind> kind = programKindOfType(*type);
    if (!kind || !m_editors.hasEditor(*kind)) {
        return;
    }
    EditorRequest request;
    request.kind = *kind;
    request.screenId = nodeId(node->parent());
    request.screenName = node->parent()->text(0);
    request.itemId = id;
    const std::optional<QString> caption = editorCaption(*kind, EditorOpening::Existing, request.screenName,
                                                         m_texts.EditorCaptionText, int(m_mdi->subWindowList().size()));
    if (!caption) {
        return;
    }
    request.caption = *caption;
    openEditor(request);
}

void MainWindow::newProgram(ProgramKind kind) {
    QTreeWidgetItem* screen = selectedScreenNode();
    if (!screen) {
        ShowTreeHint(messages::selectScreen(), 120, 50);
        return;
    }
    if (!m_editors.hasEditor(kind)) {
        return;
    }
    EditorRequest request;
    request.kind = kind;
    request.screenId = nodeId(screen);
    request.screenName = screen->text(0);
    request.itemId = -1;
    request.caption = editorCaption(kind, EditorOpening::New, request.screenName, m_texts.EditorCaptionText,
                                    int(m_mdi->subWindowList().size()))
                          .value_or(request.screenName);
    openEditor(request);
}

void MainWindow::openEditor(const EditorRequest& request) {
    const EditorFactory factory = m_editors.factory(request.kind);
    QWidget* editor = factory ? factory(m_editorContext, request) : nullptr;
    if (!editor) {
        return;
    }
    // The program id (-1 until the first save) finds the window again.
    editor->setProperty("Tag", request.itemId);
    QMdiSubWindow* sub = m_mdi->addSubWindow(editor);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(request.caption);
    sub->show();
}

}  // namespace lumivex
