/*
 * Carries out the tree's commands against the store and then mirrors each change in the tree
 * model. The constructor creates the four dialogs once and wires the renumber dialog's signals.
 * placeCommands binds each action to one of the member commands. Each command starts from the
 * current tree node, changes the store inside a try block that reports StoreError, and touches the
 * model only after the store accepted the change. programSaved and programRenumbered rebuild a
 * program's node from its stored values.
 */
#include "app/TreeCommands.h"

#include "app/EditorArea.h"
#include "app/NewGroupDialog.h"
#include "app/NewScreenDialog.h"
#include "app/ProgramTreeView.h"
#include "app/RenameDialog.h"
#include "app/RenumberDialog.h"
#include "app/models/ProgramTreeModel.h"
#include "domain/ProgramKind.h"
#include "schedule/ScheduleTables.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "ui/ActionPlaces.h"
#include "ui/Commands.h"
#include "ui/InterfaceTexts.h"
#include "ui/LanguageRegistry.h"
#include "ui/Shell.h"
#include "ui/Ui.h"
#include "words/StoreTexts.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QStyle>

namespace lumivex {

namespace {

qint64 idOf(const QModelIndex& index) { return ProgramTreeModel::idOf(index); }
int levelOf(const QModelIndex& index) { return ProgramTreeModel::levelOf(index); }

}  // namespace

TreeCommands::TreeCommands(const Services& services, QObject* parent)
    : QObject(parent),
      m_shell(services.shell),
      m_store(services.store),
      m_texts(services.texts),
      m_commands(services.commands),
      m_tree(services.tree),
      m_treeModel(services.tree.treeModel()),
      m_editorArea(services.editorArea) {
    // Created once, in this order, and reused for the life of the program.
    m_newScreenDialog = new NewScreenDialog(window(), &m_store);
    m_groupDialog = new NewGroupDialog(window(), &m_store);
    m_renameDialog = new RenameDialog(window(), &m_store);
    m_renumberDialog = new RenumberDialog(window(), &m_store);
    connect(m_renumberDialog, &RenumberDialog::renumbered, this, &TreeCommands::programRenumbered);
    connect(m_renumberDialog, &RenumberDialog::deleteFromCardRequested, this,
            [this](qint64 programId) { emit m_commands.deleteFromCardRequested(programId, m_renumberDialog); });
    for (QWidget* dialog :
         std::initializer_list<QWidget*>{m_newScreenDialog, m_groupDialog, m_renameDialog, m_renumberDialog}) {
        services.language.registerWindow(dialog);
    }
}

QMainWindow* TreeCommands::window() const { return m_shell.mainWindow(); }

void TreeCommands::placeCommands(ActionPlaces& places) {
    using P = ActionPlace;
    QAction* addScreenAction =
        places.add(P::Toolbar, toolbar_slots::AddScreen, "BtnFinish", QStringLiteral("添加屏"), [this] { addScreen(); });
    addScreenAction->setIcon(window()->style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    // Adding a screen from the keyboard.
    addScreenAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    // Adding the action to the main window keeps its shortcut active even while the toolbar
    // holding it is hidden.
    window()->addAction(addScreenAction);
    places.container(P::ProgramMenu).addAction(addScreenAction, program_menu_slots::AddScreen);
    // The separator takes the menu slot right after the add-screen entry.
    places.container(P::ProgramMenu).addSeparator(program_menu_slots::AddScreen + 1);
    // The group action is placed but hidden, so the toolbar never reaches addGroup.
    places.add(P::Toolbar, toolbar_slots::ProgramGroup, "BtnClose", QStringLiteral("节目组"), [this] { addGroup(); })
        ->setVisible(false);

    namespace sp = screen_popup_slots;
    namespace pp = program_popup_slots;
    places.add(P::ScreenPopup, sp::Rename, "N17", QStringLiteral("重命名"), [this] { renameSelected(); });
    places.add(P::ScreenPopup, sp::Remove, "N18", QStringLiteral("移除本卡"), [this] { removeSelectedScreen(); });
    places.add(P::ProgramPopup, pp::Rename, "N27", QStringLiteral("重命名"), [this] { renameSelected(); });
    places.add(P::ProgramPopup, pp::Renumber, "N28", QStringLiteral("设置编号"), [this] { renumberSelected(); });
    places.add(P::ProgramPopup, pp::MoveUp, "N7", QStringLiteral("上移"), [this] { moveSelected(-1); });
    places.add(P::ProgramPopup, pp::MoveDown, "N8", QStringLiteral("下移"), [this] { moveSelected(+1); });
}

void TreeCommands::loadTree() {
    if (!m_tree.load()) {
        ui::information(window(), messages::readFailed());
    }
}

void TreeCommands::programSaved(qint64 itemId, bool firstSave) {
    std::optional<ItemRow> row;
    std::optional<Schedule> schedule;
    try {
        // Both reads come before any tree change, so a store error leaves the tree untouched.
        row = items::byId(m_store, itemId);
        schedule = schedules::forProgram(m_store, itemId);
    } catch (const StoreError& e) {
        ui::error(window(), storeErrorText(e));
        return;
    }
    if (!row) {
        return;
    }
    ProgramTreeModel::ProgramNode node;
    node.label = m_treeModel.programLabel(row->name, row->item, row->frame);
    node.schedule = schedule;
    node.paged = isPagedContent(row->filetype);
    node.item = row->item;
    node.frame = row->frame;
    node.pagePrefix = m_texts.PagePrefixText;
    node.pageSuffix = m_texts.PageSuffixText;
    // If a first save's screen has no node, nothing is added. A later save of a program without a
    // node is ignored too.
    if (firstSave) {
        const QModelIndex screen = m_treeModel.screenIndex(row->card);
        if (screen.isValid()) {
            m_treeModel.appendProgram(screen, itemId, node);
        }
    } else if (const QModelIndex program = m_treeModel.programIndex(itemId); program.isValid()) {
        m_treeModel.updateProgram(program, node);
    }
}

void TreeCommands::addScreen() {
    std::optional<CardRow> newest;
    try {
        newest = screens::newest(m_store);
    } catch (const StoreError&) {
        // No prefill; the dialog shows what it showed last time.
    }
    m_newScreenDialog->prepare(newest);
    if (ui::execDialog(m_newScreenDialog) != QDialog::Accepted) {
        return;
    }
    const CardRow row = m_newScreenDialog->screen();
    try {
        screens::insert(m_store, row);
    } catch (const StoreError&) {
        ui::information(window(), messages::addFailed());
        return;
    }
    // The node is appended with id -1 and then given the id the store holds for the screen's name.
    // If that lookup fails, the node keeps -1.
    const QModelIndex node = m_treeModel.appendScreen(row.card, -1);
    try {
        m_treeModel.setScreenId(node, screens::idByName(m_store, row.card));
    } catch (const StoreError&) {
        ui::information(window(), messages::addFailed());
    }
}

void TreeCommands::addGroup() {
    const QModelIndex node = m_tree.current();
    // Only a level-0 node, a screen, can take a group. Any other selection shows the hint beside
    // the tree instead.
    if (!node.isValid() || levelOf(node) != 0) {
        m_shell.showTreeHint(messages::selectScreen(), 80, 50);
        return;
    }
    m_groupDialog->setScreenId(idOf(node));
    if (ui::execDialog(m_groupDialog) != QDialog::Accepted) {
        return;
    }
    const QString name = m_groupDialog->name();
    try {
        groups::insert(m_store, m_groupDialog->screenId(), name);
    } catch (const StoreError&) {
        ui::information(window(), messages::addFailed());
        return;
    }
    // Group nodes carry no id and are not reloaded at the next start.
    m_treeModel.appendGroup(node, name);
}

void TreeCommands::renameSelected() {
    const QModelIndex node = m_tree.current();
    if (!node.isValid()) {
        return;
    }
    const int level = levelOf(node);
    // A screen's name is taken from its label. A program's is read from the store, because its
    // label also carries the number and frames.
    if (level == 0) {
        m_renameDialog->setName(node.data().toString());
    } else if (level == 1) {
        std::optional<ItemRow> row;
        try {
            row = items::byId(m_store, idOf(node));
        } catch (const StoreError& e) {
            ui::error(window(), storeErrorText(e));
            return;
        }
        if (!row) {
            return;  // a group node, or a program removed meanwhile
        }
        m_renameDialog->setName(row->name);
    } else {
        return;
    }
    // The id and a persistent index are taken before the dialog runs, so the index still tracks
    // the node if the model changes meanwhile.
    const QPersistentModelIndex kept(node);
    const qint64 id = idOf(node);
    if (ui::execDialog(m_renameDialog) != QDialog::Accepted) {
        return;
    }
    const QString name = m_renameDialog->name();
    try {
        if (level == 0) {
            screens::rename(m_store, id, name);
            m_treeModel.renameScreen(kept, name);
        } else {
            items::rename(m_store, id, name);
            // The row is read again so the new label combines the new name with the stored number
            // and frames.
            const auto row = items::byId(m_store, id);
            if (row) {
                m_treeModel.setLabel(kept, m_treeModel.programLabel(name, row->item, row->frame));
            }
        }
    } catch (const StoreError& e) {
        ui::error(window(), storeErrorText(e));
    }
}

void TreeCommands::renumberSelected() {
    const qint64 id = m_tree.currentProgramId();
    if (id < 0) {
        return;
    }
    // Deleting the old number on the card is served by the card's windows.
    m_renumberDialog->offerDeleteFromCard(m_commands.isServed(&Commands::deleteFromCardRequested));
    try {
        m_renumberDialog->openFor(id);
    } catch (const StoreError& e) {
        ui::error(window(), storeErrorText(e));
    }
}

void TreeCommands::programRenumbered(qint64 itemId, const QString& name, int item, int frame, int filetype) {
    if (const QModelIndex program = m_treeModel.programIndex(itemId); program.isValid()) {
        // The renumber labels always use these texts, whatever the language.
        ProgramTreeModel::ProgramNode node;
        // For example, a program named News at number 3 with 2 frames is labelled News[3]2帧.
        node.label = name + QLatin1Char('[') + QString::number(item) + QLatin1Char(']') + QString::number(frame) +
                     QStringLiteral("帧");
        node.keepMark = true;
        node.paged = isPagedContent(filetype);
        node.item = item;
        node.frame = frame;
        node.pagePrefix = QStringLiteral("第");
        node.pageSuffix = QStringLiteral("页");
        m_treeModel.updateProgram(program, node);
    }
    if (QMdiSubWindow* editor = m_editorArea.editorOf(itemId)) {
        // The label is found by object name in the program's open editor. An editor without an
        // itno label is left as it is.
        if (auto* itno = editor->widget()->findChild<QLabel*>(QStringLiteral("itno"))) {
            itno->setText(QString::number(item));
        }
    }
}

void TreeCommands::moveSelected(int direction) {
    const QModelIndex node = m_tree.current();
    if (!node.isValid() || levelOf(node) != 1) {
        return;
    }
    // Only the tree changes; the next load shows number order again.
    const QPersistentModelIndex kept(node);
    // The selection is restored through the persistent index only when the model reports the move
    // happened.
    if (m_treeModel.moveProgram(node, direction)) {
        m_tree.setCurrentIndex(kept);
    }
}

void TreeCommands::removeSelectedScreen() {
    const QModelIndex node = m_tree.current();
    if (!node.isValid() || levelOf(node) != 0) {
        return;
    }
    const QPersistentModelIndex kept(node);
    try {
        // Refuses while the store holds one screen or none, and does so before asking for
        // confirmation.
        if (screens::count(m_store) <= 1) {
            ui::warning(window(), messages::keepOneScreen());
            return;
        }
        if (ui::message(window(), ui::Box::Warning, messages::confirmRemoveScreen(),
                        QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
            return;
        }
        screens::remove(m_store, idOf(kept));
    } catch (const StoreError& e) {
        ui::error(window(), storeErrorText(e));
        return;
    }
    // The node leaves the tree only after the store has removed the screen.
    m_treeModel.removeNode(kept);
}

}  // namespace lumivex
