#pragma once

// What the editor area asks of a program editor: which stored program it
// shows, to close without asking (the program left the store), and to save.
// Every editor window of the registry implements it beside QWidget.

#include <QtGlobal>

namespace lumivex {

class ProgramEditor {
public:
    virtual ~ProgramEditor() = default;
    // The stored program's id; -1 until its first save (and for kinds that
    // are never stored).
    virtual qint64 programId() const = 0;
    // Forgets unsaved changes, so that closing asks nothing; the editor area
    // then closes its window.
    virtual void closeQuietly() = 0;
    // Stores the program as the editor's "保存" does; false when nothing was stored.
    virtual bool save() = 0;
};

}  // namespace lumivex
