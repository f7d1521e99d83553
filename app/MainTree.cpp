// The main window's side of the tree: what the shell shows in it for other
// folders, and the editors that a program node or a new-program command
// opens. The tree's own commands are `TreeCommands`.

#include "app/MainWindow.h"

#include "app/EditorArea.h"
#include "app/ProgramTreeView.h"
#include "app/TreeCommands.h"
#include "app/models/ProgramTreeModel.h"
#include "content/ProgramKinds.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "ui/EditorRegistry.h"
#include "ui/InterfaceTexts.h"
#include "ui/Ui.h"
#include "words/StoreTexts.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace lumivex {

namespace {

// Thin wrappers over the model's static accessors for a node's id and level.
qint64 idOf(const QModelIndex& index) { return ProgramTreeModel::idOf(index); }
int levelOf(const QModelIndex& index) { return ProgramTreeModel::levelOf(index); }

}  // namespace

// Forwarded unchanged to the tree commands.
void MainWindow::programSaved(qint64 itemId, bool firstSave) { m_treeCommands->programSaved(itemId, firstSave); }

// ------------------------------------------------------------ screen links

void MainWindow::showScreenLinkState(qint64 screenId, const QIcon& icon, const QString& tooltip) {
    m_treeModel->setScreenLinkState(screenId, icon, tooltip);
}

void MainWindow::showScreenHealth(qint64 screenId, bool reachable) {
    // Reachability maps to one of two health states.
    m_treeModel->setScreenHealth(screenId,
                                 reachable ? ProgramTreeModel::Health::Online : ProgramTreeModel::Health::Offline);
}

// ------------------------------------------------------- program nodes

void MainWindow::programDeleted(qint64 itemId) {
    // The node is removed before the editor closes. closeQuietly closes it without asking about
    // unsaved changes.
    m_treeModel->removeNode(m_treeModel->programIndex(itemId));
    // The program is gone from the store: its editor has nothing left to save.
    m_editorArea->closeQuietly(itemId);
}

void MainWindow::openNode(const QModelIndex& node) {
    // Only level-1 nodes with a non-negative id open an editor; every other node does nothing.
    if (!node.isValid() || levelOf(node) != 1 || idOf(node) < 0) {
        return;
    }
    const qint64 id = idOf(node);
    std::optional<int> type;
    try {
        // An empty result means the store has no type for the id, and nothing opens.
        type = items::typeOf(m_store, id);
    } catch (const StoreError& e) {
        ui::error(this, storeErrorText(e));
        return;
    }
    if (!type) {
        return;
    }
    // An editor already open for the program is brought forward rather than opened a second time.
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
    // A program node's parent is its screen, which gives the request its screen id and name.
    request.screenId = idOf(node.parent());
    request.screenName = node.parent().data().toString();
    request.itemId = id;
    // The caption is built from the current number of sub-windows. If no caption comes back, the
    // editor is not opened.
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
        // Without a current screen, a hint shows at (120, 50) of the client area instead.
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
    // −1 marks a program not yet in the store; the editor area reports −1 for it until its first
    // save.
    request.itemId = -1;
    // For a new program a missing caption falls back to the screen name, unlike openNode, which
    // opens nothing.
    request.caption = editorCaption(*m_editors.kind(kind), EditorOpening::New, request.screenName,
                                    m_texts.EditorCaptionText, int(m_editorArea->subWindowList().size()))
                          .value_or(request.screenName);
    openEditor(request);
}

void MainWindow::openEditor(const EditorRequest& request) {
    const EditorFactory factory = m_editors.factory(request.kind);
    // A kind without a factory, or a factory that returns null, opens nothing.
    QWidget* editor = factory ? factory(m_editorContext, request) : nullptr;
    if (!editor) {
        return;
    }
    m_editorArea->addEditor(editor, request.caption, request.itemId);
}

}  // namespace lumivex
