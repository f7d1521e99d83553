/*
 * Builds an editor window's caption from the kind's rule for a new or an existing program.
 */
#include "ui/EditorKinds.h"

namespace lumivex {

std::optional<QString> editorCaption(const EditorKindInfo& kind, EditorOpening opening, const QString& screenName,
                                     const QString& editorCaptionText, int openEditors) {
    // A new program uses `newCaption`, a stored one `openCaption`.
    const CaptionRule& rule = opening == EditorOpening::New ? kind.newCaption : kind.openCaption;
    switch (rule.form) {
    case CaptionForm::ScreenThenEditorText:
        return screenName + editorCaptionText;
    case CaptionForm::EditorTextThenCount:
        // With two editors already open, the caption text gets "3" appended.
        return editorCaptionText + QString::number(openEditors + 1);
    case CaptionForm::ScreenThenSuffix:
        return screenName + QString::fromUtf8(rule.suffix);
    // Falls out of the switch so that a kind not opened this way gets no caption.
    case CaptionForm::NotOpened:
        break;
    }
    return std::nullopt;
}

}  // namespace lumivex
