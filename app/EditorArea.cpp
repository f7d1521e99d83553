/*
 * Holds program editors as MDI sub-windows and finds, closes and arranges them by program id.
 * addEditor stamps each window with the id it was opened for. programIdOf prefers the id a
 * ProgramEditor reports and falls back to that stamp, and editorOf and closeQuietly find windows
 * through it.
 */
#include "app/EditorArea.h"

#include "ui/ProgramEditor.h"

#include <QMdiSubWindow>

namespace lumivex {

namespace {
// The id a window was opened with, for editors that do not tell it themselves.
constexpr char kOpenedWith[] = "openedProgramId";
}  // namespace

EditorArea::EditorArea(QWidget* parent) : QMdiArea(parent) {
    setObjectName(QStringLiteral("MDIClient"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QMdiSubWindow* EditorArea::addEditor(QWidget* editor, const QString& caption, qint64 programId) {
    QMdiSubWindow* window = addSubWindow(editor);
    window->setProperty(kOpenedWith, programId);
    // With WA_DeleteOnClose a closed window deletes itself and its editor, so it leaves the area's
    // window list.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(caption);
    window->show();
    return window;
}

ProgramEditor* EditorArea::programEditor(const QMdiSubWindow* window) {
    return window ? dynamic_cast<ProgramEditor*>(window->widget()) : nullptr;
}

qint64 EditorArea::programIdOf(const QMdiSubWindow* window) const {
    // Gives -1 for a null window or for one without a widget.
    if (!window || !window->widget()) {
        return -1;
    }
    if (const ProgramEditor* editor = programEditor(window)) {
        return editor->programId();
    }
    return window->property(kOpenedWith).toLongLong();
}

QMdiSubWindow* EditorArea::editorOf(qint64 programId) const {
    // If two windows carry the same id, the first in creation order wins.
    for (QMdiSubWindow* w : subWindowList(QMdiArea::CreationOrder)) {
        if (w->widget() && programIdOf(w) == programId) {
            return w;
        }
    }
    return nullptr;
}

void EditorArea::closeQuietly(qint64 programId) {
    QMdiSubWindow* window = editorOf(programId);
    if (!window) {
        return;
    }
    if (ProgramEditor* editor = programEditor(window)) {
        editor->closeQuietly();
    }
    // The program is gone: its window goes now, whatever its editor said.
    delete window;
}

bool EditorArea::closeAll() {
    const auto windows = subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow* w : windows) {
        // Stops at the first window that refuses to close and returns false; windows before it are
        // already closed.
        if (!w->close()) {
            return false;
        }
    }
    return true;
}

void EditorArea::tile(Qt::Orientation orientation) {
    const auto windows = subWindowList();
    int visible = 0;
    for (QMdiSubWindow* w : windows) {
        if (!w->isMinimized()) ++visible;
    }
    if (visible == 0) {
        return;
    }
    // Example: three visible windows in a viewport 300 high, horizontal, get full-width strips 100
    // high at y 0, 100 and 200. Integer division can leave a few pixels unused.
    const QRect area = viewport()->rect();
    int i = 0;
    for (QMdiSubWindow* w : windows) {
        if (w->isMinimized()) continue;
        // showNormal comes first, so a maximized window takes the new geometry.
        w->showNormal();
        if (orientation == Qt::Horizontal) {
            const int h = area.height() / visible;
            w->setGeometry(0, i * h, area.width(), h);
        } else {
            const int wd = area.width() / visible;
            w->setGeometry(i * wd, 0, wd, area.height());
        }
        ++i;
    }
}

void EditorArea::minimizeAll() {
    for (QMdiSubWindow* w : subWindowList()) {
        w->showMinimized();
    }
}

}  // namespace lumivex
