/*
 * Keeps two maps keyed by program kind, one for each kind's window-side description and one for
 * its editor factory. hasEditor requires an entry in both. installEditorKind stores both entries
 * and then wires the kind's new-program command into the toolbar, the program menu and, for hidden
 * kinds, the screen popup. kinds() copies the descriptions and orders them by toolbar slot.
 */
#include "ui/EditorRegistry.h"

#include "ui/ActionPlaces.h"
#include "ui/AppContext.h"
#include "ui/Shell.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>

#include <algorithm>

namespace lumivex {

// The description is replaced before the factory is handed to the other overload, so passing a
// null factory here leaves the kind described but without an editor.
void EditorRegistry::add(const EditorKindInfo& kind, EditorFactory factory) {
    m_kinds.insert_or_assign(kind.kind, kind);
    add(kind.kind, std::move(factory));
}

// Only the factory map is touched. A factory for a kind that was never described still leaves
// hasEditor false.
void EditorRegistry::add(ProgramKind kind, EditorFactory factory) {
    if (factory) {
        m_factories[kind] = std::move(factory);
    } else {
        m_factories.erase(kind);
    }
}

EditorFactory EditorRegistry::factory(ProgramKind kind) const {
    const auto it = m_factories.find(kind);
    return it == m_factories.end() ? EditorFactory() : it->second;
}

// The pointer goes into the map, so a later add for the same kind overwrites what it points at.
const EditorKindInfo* EditorRegistry::kind(ProgramKind kind) const {
    const auto it = m_kinds.find(kind);
    return it == m_kinds.end() ? nullptr : &it->second;
}

std::vector<EditorKindInfo> EditorRegistry::kinds() const {
    std::vector<EditorKindInfo> all;
    for (const auto& [kind, info] : m_kinds) {
        all.push_back(info);
    }
    // The sort is stable, so kinds with equal slots keep the map's key order.
    std::stable_sort(all.begin(), all.end(),
                     [](const EditorKindInfo& a, const EditorKindInfo& b) { return a.toolbarSlot < b.toolbarSlot; });
    return all;
}

void installEditorKind(AppContext& context, const EditorKindInfo& kind, EditorFactory factory) {
    context.editors.add(kind, std::move(factory));
    Shell& shell = context.shell;
    ActionPlaces& places = shell.actionPlaces();
    const QString text = QString::fromUtf8(kind.actionText);
    // The lambda holds the shell by reference, so the shell must outlive the action. The kind is
    // copied into the lambda.
    auto run = [&shell, k = kind.kind] { shell.newProgram(k); };
    QAction* action = places.add(ActionPlace::Toolbar, kind.toolbarSlot, kind.action, text, run);
    // An empty shortcut string installs no shortcut.
    if (*kind.shortcut) {
        action->setShortcut(QKeySequence(QString::fromLatin1(kind.shortcut), QKeySequence::PortableText));
        // The shortcut works wherever the focus is in the window.
        shell.mainWindow()->addAction(action);
    }
    // SP_CustomBase marks a kind without a standard icon.
    if (kind.icon != QStyle::SP_CustomBase) {
        action->setIcon(shell.mainWindow()->style()->standardIcon(kind.icon));
    }
    action->setVisible(kind.offered);
    // The menus list the kinds in toolbar order, after their own entries.
    const int menuSlot = program_menu_slots::NewProgram + kind.toolbarSlot;
    // An offered kind shares its toolbar action with the menu. A hidden kind gets a separate
    // menuAction in the menu and in the screen popup, at matching offsets.
    if (kind.offered) {
        places.container(ActionPlace::ProgramMenu).addAction(action, menuSlot);
    } else {
        QAction* own = places.add(ActionPlace::ProgramMenu, menuSlot, kind.menuAction, text, run);
        places.container(ActionPlace::ScreenPopup).addAction(own, screen_popup_slots::NewProgram + kind.toolbarSlot);
    }
}

}  // namespace lumivex
