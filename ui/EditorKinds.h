#pragma once

// The editor kinds in one table: for each program kind its toolbar command
// and the captions of its editor window when it is made for a new program
// and when it opens a stored one. Whether a program is paged follows its
// content (isPagedContent in store/ProgramKind.h), not its editor.

#include "domain/ProgramKind.h"

#include <QString>
#include <QStyle>

#include <optional>
#include <span>

namespace lumivex {

enum class EditorOpening { New, Existing };

// How an editor window's caption is made.
enum class CaptionForm {
    ScreenThenEditorText,  // screen name + EditorCaptionText
    EditorTextThenCount,   // EditorCaptionText + (open editor windows + 1)
    ScreenThenSuffix,      // screen name + the rule's suffix
    NotOpened,             // the kind is never opened this way
};

struct CaptionRule {
    CaptionForm form;
    const char* suffix = "";
};

struct EditorKindInfo {
    ProgramKind kind;
    // The toolbar command that makes a new program of the kind.
    const char* action;      // object name of the action (the language table finds it)
    const char* actionText;  // its built-in caption
    const char* shortcut;    // portable key text, empty for none
    QStyle::StandardPixmap icon;
    bool offered;            // shown on the toolbar
    CaptionRule newCaption;
    CaptionRule openCaption;
    int toolbarSlot;         // its place on the toolbar (ui/ActionPlaces.h)
    // The menus' command of a kind the toolbar hides (its own object name).
    const char* menuAction = "";
};

// Every kind, in toolbar order.
std::span<const EditorKindInfo> editorKinds();
const EditorKindInfo& editorKind(ProgramKind kind);

// The caption of an editor window; none for a kind that is not opened that
// way. `openEditors` counts the editor windows already open.
std::optional<QString> editorCaption(ProgramKind kind, EditorOpening opening, const QString& screenName,
                                     const QString& editorCaptionText, int openEditors);

}  // namespace lumivex
