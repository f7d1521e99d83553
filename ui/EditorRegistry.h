#pragma once

// The program editors, keyed by kind. The application owns one registry;
// the folder that owns a kind registers its editor with the kind's window
// side (installEditorKind: toolbar command, menu entries, captions, factory)
// in its install function, and the main window makes editor windows through
// the registry from those commands and the tree.

#include "ui/EditorKinds.h"

#include <QString>

#include <functional>
#include <map>
#include <vector>

class QWidget;

namespace lumivex {

class EditorContext;
struct AppContext;

// What an editor window is made for.
struct EditorRequest {
    ProgramKind kind = ProgramKind::Text;
    qint64 screenId = -1;
    QString screenName;   // caption of the editor's screen-name label `ncard`
    qint64 itemId = -1;   // -1 for a new program
    QString caption;      // window caption
};

// Makes the editor window (without a parent: the main window adopts it)
// and lets it prepare an empty program or load the requested one. A null
// result opens nothing.
using EditorFactory = std::function<QWidget*(EditorContext& context, const EditorRequest& request)>;

class EditorRegistry {
public:
    // Registers a kind's window side and its editor; a kind registered
    // again is replaced.
    void add(const EditorKindInfo& kind, EditorFactory factory);
    // Replaces the editor of a registered kind; a null factory removes it.
    void add(ProgramKind kind, EditorFactory factory);
    // The kind's factory, or null when no editor is installed for it.
    EditorFactory factory(ProgramKind kind) const;
    bool hasEditor(ProgramKind kind) const { return m_factories.count(kind) != 0 && m_kinds.count(kind) != 0; }
    // The window side of a registered kind; null for one never registered.
    const EditorKindInfo* kind(ProgramKind kind) const;
    // Every registered kind, in toolbar order.
    std::vector<EditorKindInfo> kinds() const;

private:
    std::map<ProgramKind, EditorKindInfo> m_kinds;
    std::map<ProgramKind, EditorFactory> m_factories;
};

// What an install function calls for each kind its folder owns: registers
// the kind and its editor, and puts the kind's new-program command on the
// toolbar at its slot (with its shortcut, working wherever the focus is in
// the main window), in the program menu, and, for a kind the toolbar hides,
// a command of its own in the program menu and the screen's popup.
void installEditorKind(AppContext& context, const EditorKindInfo& kind, EditorFactory factory);

}  // namespace lumivex
