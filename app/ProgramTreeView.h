#pragma once

// The tree of screens and programs on the left of the main window: a view
// over `ProgramTreeModel` that owns its two popups (a screen's and a
// program's), opens a program on a double click or Enter, and shows a
// popup on a right click or the menu key.

#include <QTreeView>

#include <functional>

class QMenu;

namespace lumivex {

class ProgramTreeModel;

class ProgramTreeView : public QTreeView {
    Q_OBJECT
public:
    ProgramTreeView(ProgramTreeModel& model, QWidget* parent = nullptr);

    ProgramTreeModel& treeModel() const { return m_model; }
    QMenu* screenPopup() const { return m_screenPopup; }    // PopupMenu1
    QMenu* programPopup() const { return m_programPopup; }  // PopupMenu3
    // Where a popup opens for a point of the view (in its viewport's
    // coordinates); by default at that point on the screen.
    void setPopupPlacement(std::function<QPoint(const QPoint&)> placement) { m_placement = std::move(placement); }

    // The chosen node, and the screen of it (the node, its parent or grandparent).
    QModelIndex current() const { return currentIndex(); }
    QModelIndex currentScreen() const;
    qint64 currentScreenId() const;
    // The chosen program's id, or -1 when the chosen node is not a stored program.
    qint64 currentProgramId() const;
    void choose(const QModelIndex& index) { setCurrentIndex(index); }

    // Loads the tree from the store: screens unfolded, pages folded.
    bool load();
    // Loads it again, keeping the chosen node and what was unfolded.
    void reload();

signals:
    // A double click or Enter on a node.
    void openRequested(const QModelIndex& index);
    // Shown just before the screen's popup opens.
    void screenPopupAboutToShow();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showPopup(const QPoint& pos);

    ProgramTreeModel& m_model;
    QMenu* m_screenPopup = nullptr;
    QMenu* m_programPopup = nullptr;
    std::function<QPoint(const QPoint&)> m_placement;
};

}  // namespace lumivex
