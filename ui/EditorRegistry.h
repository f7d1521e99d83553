#pragma once

// The program editors, keyed by kind. The application owns one registry;
// the editors folder registers a factory for each kind it edits, and the
// main window makes editor windows through it from the toolbar and the tree.

#include "ui/EditorKinds.h"

#include <QString>

#include <functional>
#include <map>

class QWidget;

namespace lumivex {

class EditorContext;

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
    // Replaces the kind's factory; a null factory removes it.
    void add(ProgramKind kind, EditorFactory factory);
    // The kind's factory, or null when no editor is installed for it.
    EditorFactory factory(ProgramKind kind) const;
    bool hasEditor(ProgramKind kind) const { return m_factories.count(kind) != 0; }

private:
    std::map<ProgramKind, EditorFactory> m_factories;
};

}  // namespace lumivex
