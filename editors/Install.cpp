#include "editors/Install.h"

#include "editors/RichTextEditor.h"
#include "editors/TableDialog.h"
#include "editors/TextEditor.h"
#include "ui/AppContext.h"
#include "ui/EditorRegistry.h"
#include "ui/Shell.h"

#include <QMainWindow>

namespace lumivex {

void installEditors(AppContext& context) {
    context.editors.add(ProgramKind::Text, [](EditorContext& c, const EditorRequest& r) -> QWidget* {
        return new TextEditor(c, r);
    });
    // One table dialog for every rich-text editor; it keeps its last entries.
    auto* tableDialog = new TableDialog(context.shell.mainWindow());
    context.editors.add(ProgramKind::RichText, [tableDialog](EditorContext& c, const EditorRequest& r) -> QWidget* {
        return new RichTextEditor(c, r, tableDialog);
    });
}

}  // namespace lumivex
