#include "editors/Install.h"

#include "ui/AppContext.h"

namespace lumivex {

void installEditors(AppContext& context) {
    // Each editor registers its factory here:
    //     context.editors.add(ProgramKind::Text, [](EditorContext& c, const EditorRequest& r) { ... });
    // The main window's toolbar and tree then open it. None is built yet.
    Q_UNUSED(context);
}

}  // namespace lumivex
