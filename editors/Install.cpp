#include "editors/Install.h"

#include "editors/TextEditor.h"
#include "ui/AppContext.h"
#include "ui/EditorRegistry.h"

namespace lumivex {

void installEditors(AppContext& context) {
    context.editors.add(ProgramKind::Text, [](EditorContext& c, const EditorRequest& r) -> QWidget* {
        return new TextEditor(c, r);
    });
}

}  // namespace lumivex
