// The screen and program tree of the main window and its commands.

#include "app/MainWindow.h"

#include "app/EditorArea.h"
#include "app/NewGroupDialog.h"
#include "app/NewScreenDialog.h"
#include "app/ProgramTreeView.h"
#include "app/RenameDialog.h"
#include "app/RenumberDialog.h"
#include "app/models/ProgramTreeModel.h"
#include "content/ProgramKinds.h"
#include "schedule/ScheduleTables.h"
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

namespace lumivex {

namespace {

qint64 idOf(const QModelIndex& index) { return ProgramTreeModel::idOf(index); }
int levelOf(const QModelIndex& index) { return ProgramTreeModel::levelOf(index); }

}  // namespace

void MainWindow::loadTree() {
    if (!m_tree->load()) {
        ui::information(this, messages::readFailed());
    }
}

void MainWindow::programSaved(qint64 itemId, bool firstSave) {
    std::optional<ItemRow> row;
    std::optional<Schedule> schedule;
    try {
        row = items::byId(m_store, itemId);
        schedule = schedules::forProgram(m_store, itemId);
    } catch (const StoreError& e) {
        ui::error(this, e.text());
        return;
    }
    if (!row) {
        return;
    }
    ProgramTreeModel::ProgramNode node;
    node.label = m_treeModel->programLabel(row->name, row->item, row->frame);
    node.schedule = schedule;
    node.paged = isPagedContent(row->filetype);
    node.item = row->item;
    node.frame = row->frame;
    node.pagePrefix = m_texts.PagePrefixText;
    node.pageSuffix = m_texts.PageSuffixText;
    if (firstSave) {
        const QModelIndex screen = m_treeModel->screenIndex(row->card);
        if (screen.isValid()) {
            m_treeModel->appendProgram(screen, itemId, node);
        }
    } else if (const QModelIndex program = m_treeModel->programIndex(itemId); program.isValid()) {
        m_treeModel->updateProgram(program, node);
    }
}

// ------------------------------------------------------------ screen links

void MainWindow::showScreenLinkState(qint64 screenId, const QIcon& icon, const QString& tooltip) {
    m_treeModel->setScreenLinkState(screenId, icon, tooltip);
}

void MainWindow::showScreenHealth(qint64 screenId, bool reachable) {
    m_treeModel->setScreenHealth(screenId,
                                 reachable ? ProgramTreeModel::Health::Online : ProgramTreeModel::Health::Offline);
}

// -------------------------------------------------------------- commands

void MainWindow::addScreen() {
    try {
        if (const auto newest = screens::newest(m_store)) {
            m_newScreenDialog->kw->setValue(newest->width);
            m_newScreenDialog->kh->setValue(newest->height);
            m_newScreenDialog->oeList->setCurrentIndex(newest->oe);
            m_newScreenDialog->cl->setCurrentIndex(newest->color);
            m_newScreenDialog->mirrorBox->setChecked(newest->turnover);
        }
    } catch (const StoreError&) {
        // No prefill; the dialog shows what it showed last time.
    }
    // Without a screen to copy from, a list the language left without a
    // selection shows the entry that is stored for it: the first.
    for (QComboBox* list : {m_newScreenDialog->cl, m_newScreenDialog->oeList}) {
        if (list->currentIndex() < 0 && list->count() > 0) {
            list->setCurrentIndex(0);
        }
    }
    if (ui::execDialog(m_newScreenDialog) != QDialog::Accepted) {
        return;
    }
    CardRow row;
    row.card = m_newScreenDialog->Edit1->text();
    row.width = m_newScreenDialog->kw->value();
    row.height = m_newScreenDialog->kh->value();
    row.oe = std::max(0, m_newScreenDialog->oeList->currentIndex());
    row.color = std::max(0, m_newScreenDialog->cl->currentIndex());
    row.showtime = m_newScreenDialog->invertBox->isChecked();
    row.waittime = 0;
    row.addr = m_newScreenDialog->addr->value();
    row.turnover = m_newScreenDialog->mirrorBox->isChecked();
    row.use138 = true;
    try {
        screens::insert(m_store, row);
    } catch (const StoreError&) {
        ui::information(this, messages::addFailed());
        return;
    }
    const QModelIndex node = m_treeModel->appendScreen(row.card, -1);
    try {
        m_treeModel->setScreenId(node, screens::idByName(m_store, row.card));
    } catch (const StoreError&) {
        ui::information(this, messages::addFailed());
    }
}

void MainWindow::addGroup() {
    const QModelIndex node = m_tree->current();
    if (!node.isValid() || levelOf(node) != 0) {
        showTreeHint(messages::selectScreen(), 80, 50);
        return;
    }
    m_groupDialog->cardId = idOf(node);
    if (ui::execDialog(m_groupDialog) != QDialog::Accepted) {
        return;
    }
    const QString name = m_groupDialog->Edit1->text();
    try {
        groups::insert(m_store, m_groupDialog->cardId, name);
    } catch (const StoreError&) {
        ui::information(this, messages::addFailed());
        return;
    }
    // Group nodes carry no id and are not reloaded at the next start.
    m_treeModel->appendGroup(node, name);
}

void MainWindow::renameSelected() {
    const QModelIndex node = m_tree->current();
    if (!node.isValid()) {
        return;
    }
    const int level = levelOf(node);
    if (level == 0) {
        m_renameDialog->Edit1->setText(node.data().toString());
    } else if (level == 1) {
        const auto row = items::byId(m_store, idOf(node));
        if (!row) {
            return;  // a group node, or a program removed meanwhile
        }
        m_renameDialog->Edit1->setText(row->name);
    } else {
        return;
    }
    m_renameDialog->Edit1->selectAll();
    const QPersistentModelIndex kept(node);
    const qint64 id = idOf(node);
    if (ui::execDialog(m_renameDialog) != QDialog::Accepted) {
        return;
    }
    const QString name = m_renameDialog->Edit1->text();
    try {
        if (level == 0) {
            screens::rename(m_store, id, name);
            m_treeModel->renameScreen(kept, name);
        } else {
            items::rename(m_store, id, name);
            const auto row = items::byId(m_store, id);
            if (row) {
                m_treeModel->setLabel(kept, m_treeModel->programLabel(name, row->item, row->frame));
            }
        }
    } catch (const StoreError& e) {
        ui::error(this, e.text());
    }
}

void MainWindow::renumberSelected() {
    const qint64 id = m_tree->currentProgramId();
    if (id < 0) {
        return;
    }
    // Deleting the old number on the card is served by the card's windows.
    m_renumberDialog->deleteOldButton->setVisible(m_commands.isServed(&Commands::deleteFromCardRequested));
    try {
        m_renumberDialog->openFor(id);
    } catch (const StoreError& e) {
        ui::error(this, e.text());
    }
}

void MainWindow::programDeleted(qint64 itemId) {
    m_treeModel->removeNode(m_treeModel->programIndex(itemId));
    // The program is gone from the store: its editor has nothing left to save.
    m_editorArea->closeQuietly(itemId);
}

void MainWindow::programRenumbered(qint64 itemId, const QString& name, int item, int frame, int filetype) {
    if (const QModelIndex program = m_treeModel->programIndex(itemId); program.isValid()) {
        // The renumber labels always use these texts, whatever the language.
        ProgramTreeModel::ProgramNode node;
        node.label = name + QLatin1Char('[') + QString::number(item) + QLatin1Char(']') + QString::number(frame) +
                     QStringLiteral("帧");
        node.keepMark = true;
        node.paged = isPagedContent(filetype);
        node.item = item;
        node.frame = frame;
        node.pagePrefix = QStringLiteral("第");
        node.pageSuffix = QStringLiteral("页");
        m_treeModel->updateProgram(program, node);
    }
    if (QMdiSubWindow* editor = m_editorArea->editorOf(itemId)) {
        if (auto* itno = editor->widget()->findChild<QLabel*>(QStringLiteral("itno"))) {
            itno->setText(QString::number(item));
        }
    }
}

void MainWindow::moveSelected(int direction) {
    const QModelIndex node = m_tree->current();
    if (!node.isValid() || levelOf(node) != 1) {
        return;
    }
    // Only the tree changes; the next load shows number order again.
    const QPersistentModelIndex kept(node);
    if (m_treeModel->moveProgram(node, direction)) {
        m_tree->setCurrentIndex(kept);
    }
}

void MainWindow::removeSelectedScreen() {
    const QModelIndex node = m_tree->current();
    if (!node.isValid() || levelOf(node) != 0) {
        return;
    }
    const QPersistentModelIndex kept(node);
    try {
        if (screens::count(m_store) <= 1) {
            ui::warning(this, messages::keepOneScreen());
            return;
        }
        if (ui::message(this, ui::Box::Warning, messages::confirmRemoveScreen(),
                        QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
            return;
        }
        screens::remove(m_store, idOf(kept));
    } catch (const StoreError& e) {
        ui::error(this, e.text());
        return;
    }
    m_treeModel->removeNode(kept);
}

void MainWindow::openNode(const QModelIndex& node) {
    if (!node.isValid() || levelOf(node) != 1 || idOf(node) < 0) {
        return;
    }
    const qint64 id = idOf(node);
    std::optional<int> type;
    try {
        type = items::typeOf(m_store, id);
    } catch (const StoreError& e) {
        ui::error(this, e.text());
        return;
    }
    if (!type) {
        return;
    }
    if (QMdiSubWindow* open = m_editorArea->editorOf(id)) {
        m_editorArea->setActiveSubWindow(open);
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
    request.screenId = idOf(node.parent());
    request.screenName = node.parent().data().toString();
    request.itemId = id;
    const std::optional<QString> caption =
        editorCaption(*m_editors.kind(*kind), EditorOpening::Existing, request.screenName, m_texts.EditorCaptionText,
                      int(m_editorArea->subWindowList().size()));
    if (!caption) {
        return;
    }
    request.caption = *caption;
    openEditor(request);
}

void MainWindow::newProgram(ProgramKind kind) {
    const QModelIndex screen = m_tree->currentScreen();
    if (!screen.isValid()) {
        showTreeHint(messages::selectScreen(), 120, 50);
        return;
    }
    if (!m_editors.hasEditor(kind)) {
        return;
    }
    EditorRequest request;
    request.kind = kind;
    request.screenId = idOf(screen);
    request.screenName = screen.data().toString();
    request.itemId = -1;
    request.caption = editorCaption(*m_editors.kind(kind), EditorOpening::New, request.screenName,
                                    m_texts.EditorCaptionText, int(m_editorArea->subWindowList().size()))
                          .value_or(request.screenName);
    openEditor(request);
}

void MainWindow::openEditor(const EditorRequest& request) {
    const EditorFactory factory = m_editors.factory(request.kind);
    QWidget* editor = factory ? factory(m_editorContext, request) : nullptr;
    if (!editor) {
        return;
    }
    m_editorArea->addEditor(editor, request.caption, request.itemId);
}

}  // namespace lumivex
