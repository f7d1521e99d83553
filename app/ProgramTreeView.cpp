/*
 * Tree view over ProgramTreeModel with three levels: screens at 0, programs at 1 and pages at 2. A
 * double click or Enter emits openRequested. A right click or the menu key shows the popup for the
 * screen or program under it. load and reload refill the model from the store, and reload keeps
 * the chosen node and the folding as they were.
 */
#include "app/ProgramTreeView.h"

#include "app/models/ProgramTreeModel.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QSet>

namespace lumivex {

ProgramTreeView::ProgramTreeView(ProgramTreeModel& model, QWidget* parent) : QTreeView(parent), m_model(model) {
    setObjectName(QStringLiteral("mtree"));
    setModel(&m_model);
    setHeaderHidden(true);
    // A double click opens the node through openRequested instead of folding it, and names cannot
    // be edited in place.
    setExpandsOnDoubleClick(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QAbstractItemView::doubleClicked, this, &ProgramTreeView::openRequested);

    m_screenPopup = new QMenu(this);
    m_screenPopup->setObjectName(QStringLiteral("PopupMenu1"));
    connect(m_screenPopup, &QMenu::aboutToShow, this, &ProgramTreeView::screenPopupAboutToShow);
    m_programPopup = new QMenu(this);
    m_programPopup->setObjectName(QStringLiteral("PopupMenu3"));
}

QModelIndex ProgramTreeView::currentScreen() const { return ProgramTreeModel::screenOf(currentIndex()); }

qint64 ProgramTreeView::currentScreenId() const { return ProgramTreeModel::idOf(currentScreen()); }

qint64 ProgramTreeView::currentProgramId() const {
    const QModelIndex node = currentIndex();
    // Screens and pages give -1; only a level-1 node is a program.
    return ProgramTreeModel::levelOf(node) == 1 ? ProgramTreeModel::idOf(node) : -1;
}

bool ProgramTreeView::load() {
    const bool ok = m_model.reload();
    // Screens open with their programs in view; pages stay folded.
    for (int i = 0; i < m_model.rowCount(); ++i) {
        // Only top-level rows are expanded, so programs stay folded and their pages hidden.
        expand(m_model.index(i, 0));
    }
    return ok;
}

void ProgramTreeView::reload() {
    // The same node stays chosen, the same screens and programs unfolded.
    const QModelIndex current = currentIndex();
    const int level = ProgramTreeModel::levelOf(current);
    // A chosen page is remembered by its program's id, so after the reload its program is chosen.
    const qint64 currentId = level == 2 ? ProgramTreeModel::idOf(current.parent()) : ProgramTreeModel::idOf(current);
    QSet<qint64> unfolded;
    QSet<qint64> folded;
    for (int i = 0; i < m_model.rowCount(); ++i) {
        const QModelIndex screen = m_model.index(i, 0);
        // Screens are recorded when folded and programs when unfolded. As a result, a screen new
        // to the store comes back unfolded and a new program comes back folded, as load shows
        // them.
        if (!isExpanded(screen)) folded.insert(ProgramTreeModel::idOf(screen));
        for (int j = 0; j < m_model.rowCount(screen); ++j) {
            const QModelIndex program = m_model.index(j, 0, screen);
            if (isExpanded(program)) unfolded.insert(ProgramTreeModel::idOf(program));
        }
    }
    m_model.reload();
    for (int i = 0; i < m_model.rowCount(); ++i) {
        const QModelIndex screen = m_model.index(i, 0);
        setExpanded(screen, !folded.contains(ProgramTreeModel::idOf(screen)));
        for (int j = 0; j < m_model.rowCount(screen); ++j) {
            const QModelIndex program = m_model.index(j, 0, screen);
            setExpanded(program, unfolded.contains(ProgramTreeModel::idOf(program)));
        }
    }
    const QModelIndex again = level == 0   ? m_model.screenIndex(currentId)
                              : level >= 1 ? m_model.programIndex(currentId)
                                           : QModelIndex();
    // If the chosen node is gone from the store, or nothing was chosen, the selection stays as the
    // reloaded model leaves it.
    if (again.isValid()) {
        setCurrentIndex(again);
    }
}

void ProgramTreeView::keyPressEvent(QKeyEvent* event) {
    // Enter opens the current program as a double click does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit openRequested(currentIndex());
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ProgramTreeView::contextMenuEvent(QContextMenuEvent* event) {
    // The menu key opens the current node's popup as a right click does.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        if (currentIndex().isValid()) {
            // A key press has no mouse position, so the popup opens at the centre of the current
            // node's rectangle.
            showPopup(visualRect(currentIndex()).center());
        }
    } else {
        showPopup(event->pos());
    }
    // Accepted in every case, so the event does not reach the parent widget.
    event->accept();
}

void ProgramTreeView::showPopup(const QPoint& pos) {
    const QModelIndex node = indexAt(pos);
    if (!node.isValid()) {
        return;
    }
    // The clicked node becomes current first, so currentScreenId and currentProgramId report it
    // while the popup is open.
    setCurrentIndex(node);
    QMenu* menu = nullptr;
    switch (ProgramTreeModel::levelOf(node)) {
    case 0:
        menu = m_screenPopup;
        break;
    case 1:
        menu = m_programPopup;
        break;
    default:
        // Pages get no popup.
        return;
    }
    menu->popup(m_placement ? m_placement(pos) : viewport()->mapToGlobal(pos));
}

}  // namespace lumivex
