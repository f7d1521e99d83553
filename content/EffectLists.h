#pragma once

// The effect, border and side-decoration lists of the program editors:
// code character and text of each entry. The store's table `方式` replaces
// the built-in entries when it holds rows for a list.

#include "store/Store.h"
#include "store/Tables.h"

#include <QList>
#include <QStringList>

namespace lumivex {

enum class EditorKind { Text, Rich };

// Built-in lists (Simplified Chinese).
QList<EffectEntry> builtInEntryEffects(EditorKind kind);
QList<EffectEntry> builtInExitEffects();
QList<EffectEntry> builtInBorders(EditorKind kind);
QList<EffectEntry> builtInSideDecorations();

// The lists as an editor of this kind fills them: rows of `方式` in the
// interface language when there are any (with the entries each editor
// leaves out), else the built-in entries.
QList<EffectEntry> entryEffects(Store& store, EditorKind kind);
QList<EffectEntry> exitEffects(Store& store, EditorKind kind);
QList<EffectEntry> borderEffects(Store& store, EditorKind kind);

// The three lists an editor of this kind fills when it opens; the
// built-in entries when the store cannot be read.
struct EditorEffectLists {
    QList<EffectEntry> entry;
    QList<EffectEntry> exit;
    QList<EffectEntry> border;
};
EditorEffectLists effectListsFor(Store& store, EditorKind kind);

// Entry selected in a new editor: entry and border the first, exit the
// second (the first when the list has only one).
int defaultCode(const QList<EffectEntry>& list, int index);
// True when the code character is one of the list's.
bool hasCode(const QList<EffectEntry>& list, QChar code);
// The code a one-character value names when the list offers it (what the
// command line and the service take for an effect); -1 otherwise.
int codeOfValue(const QList<EffectEntry>& list, const QString& value);
// The list's codes, blank-separated, for a refusal.
QString listCodes(const QList<EffectEntry>& list);

}  // namespace lumivex
