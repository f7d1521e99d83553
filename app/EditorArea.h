#pragma once

// The editor area of the main window: one sub-window per open program
// editor. Editors are found by the program they show (`ProgramEditor`); a
// window that is not a `ProgramEditor` is known by the id it was opened with.

#include <QMdiArea>

namespace lumivex {

class ProgramEditor;

class EditorArea : public QMdiArea {
    Q_OBJECT
public:
    explicit EditorArea(QWidget* parent = nullptr);

    // Shows an editor in a new sub-window with the caption; `programId` is
    // the program it opened (-1 for a new one).
    QMdiSubWindow* addEditor(QWidget* editor, const QString& caption, qint64 programId);
    // The first open editor (in creation order) of the program.
    QMdiSubWindow* editorOf(qint64 programId) const;
    // The program a sub-window's editor shows; -1 before its first save.
    qint64 programIdOf(const QMdiSubWindow* window) const;
    static ProgramEditor* programEditor(const QMdiSubWindow* window);
    // The program left the store: its editor closes without asking.
    void closeQuietly(qint64 programId);
    // Asks every editor to close, in creation order; false as soon as one
    // refuses (the operator kept an unsaved program open).
    bool closeAll();

    // "水平排列" and "垂直排列": the windows that are not minimized, one
    // after the other across the whole area.
    void tile(Qt::Orientation orientation);
    void minimizeAll();
};

}  // namespace lumivex
