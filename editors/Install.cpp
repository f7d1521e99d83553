#include "editors/Install.h"

#include "editors/RichTextEditor.h"
#include "editors/TableDialog.h"
#include "editors/TextEditor.h"
#include "ui/ActionPlaces.h"
#include "ui/AppContext.h"
#include "ui/EditorRegistry.h"
#include "ui/Shell.h"

#include <QMainWindow>

namespace lumivex {

namespace {

// The window side of the kinds this folder edits: the toolbar command
// (object name, caption, shortcut, icon, shown), the captions of a new and of
// an opened program's editor, and the toolbar slot.
const EditorKindInfo kTextKind{ProgramKind::Text, "BtnNew", "文本", "Ctrl+N", QStyle::SP_FileIcon, true,
                               {CaptionForm::ScreenThenEditorText}, {CaptionForm::EditorTextThenCount},
                               toolbar_slots::TextProgram};
const EditorKindInfo kRichTextKind{ProgramKind::RichText, "BtnViewIcons", "超文本", "",
                                   QStyle::SP_FileDialogDetailedView, true, {CaptionForm::ScreenThenSuffix, "->RTF"},
                                   {CaptionForm::ScreenThenSuffix, "->RTF"}, toolbar_slots::RichTextProgram};

}  // namespace

void installEditors(AppContext& context) {
    installEditorKind(context, kTextKind, [](EditorContext& c, const EditorRequest& r) -> QWidget* {
        return new TextEditor(c, r);
    });
    // One table dialog for every rich-text editor; it keeps its last entries.
    auto* tableDialog = new TableDialog(context.shell.mainWindow());
    installEditorKind(context, kRichTextKind, [tableDialog](EditorContext& c, const EditorRequest& r) -> QWidget* {
        return new RichTextEditor(c, r, tableDialog);
    });
}

}  // namespace lumivex
