#pragma once

// The window side of a program kind, registered with its editor by the
// install function of the folder that owns the kind (ui/EditorRegistry.h):
// its toolbar command and the captions of its editor window when it is
// made for a new program and when it opens a stored one. Whether a program
// is paged follows its content (isPagedContent in domain/ProgramKind.h),
// not its editor; what else the kind is, content/ProgramKinds.h describes.

#include "domain/ProgramKind.h"

#include <QString>
#include <QStyle>

#include <optional>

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
    // Its place on the toolbar (ui/ActionPlaces.h); the program menu and
    // the screen's popup list the kinds in the same order.
    int toolbarSlot;
    // The menus' command of a kind the toolbar hides (its own object name).
    const char* menuAction = "";
};

// The caption of an editor window; none for a kind that is not opened that
// way. `openEditors` counts the editor windows already open.
std::optional<QString> editorCaption(const EditorKindInfo& kind, EditorOpening opening, const QString& screenName,
                                     const QString& editorCaptionText, int openEditors);

}  // namespace lumivex
