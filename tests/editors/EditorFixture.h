#pragma once

// A rich-text editor on a private store, without the main window: its
// context records the tree updates, sends and previews it asks for, and
// message boxes and modal dialogs are answered by the test.

#include "tests/support/TestStore.h"
#include "tests/support/UiAnswers.h"

#include "content/Document.h"
#include "editors/RichDocumentView.h"
#include "editors/RichTextEditor.h"
#include "editors/TableDialog.h"
#include "store/AppSettings.h"
#include "ui/Commands.h"
#include "ui/EditorContext.h"
#include "ui/InterfaceTexts.h"
#include "ui/Ui.h"

#include <QDialog>
#include <QTextCursor>

#include <functional>
#include <memory>

namespace lumivex::test {

inline InterfaceTexts simplifiedChinese() {
    InterfaceTexts t;
    t.LanguageSetting = 1;
    return t;
}

class EditorFixture : public UiAnswers {
public:
    EditorFixture() {
        QObject::connect(&commands, &Commands::sendProgramRequested, [this](qint64 id) { sent.append(id); });
        QObject::connect(&commands, &Commands::previewRequested,
                         [this](const PreviewPageList& pages) { previews.append(pages); });
    }

    // An editor for a new program of the screen, or for a stored program.
    std::unique_ptr<RichTextEditor> newEditor(qint64 screenId, const QString& screenName = QStringLiteral("S")) {
        return editor(screenId, -1, screenName);
    }
    std::unique_ptr<RichTextEditor> openEditor(qint64 itemId, const QString& screenName = QStringLiteral("S")) {
        return editor(-1, itemId, screenName);
    }
    std::unique_ptr<RichTextEditor> editor(qint64 screenId, qint64 itemId, const QString& screenName) {
        EditorRequest r;
        r.kind = ProgramKind::RichText;
        r.screenId = screenId;
        r.itemId = itemId;
        r.screenName = screenName;
        r.caption = screenName + QStringLiteral("->RTF");
        return std::make_unique<RichTextEditor>(context, r, &tableDialog);
    }

    TestStore ts;
    InterfaceTexts texts = simplifiedChinese();
    Commands commands;
    AppSettings settings{ts.folder()};
    QList<std::pair<qint64, bool>> saved;  // program id, first save
    QList<qint64> sent;
    QList<PreviewPageList> previews;
    EditorContext context{ts.store(), texts, commands, settings,
                          [this](qint64 id, bool first) { saved.append({id, first}); }};
    TableDialog tableDialog;
};

// Types text at the editor's caret ("\n" starts a paragraph).
inline void typeText(RichTextEditor& e, const QString& text) {
    QTextCursor c = e.view()->textCursor();
    e.document().insertText(c, text);
    e.view()->setTextCursor(c);
}

// Selects document positions from .. to in the editor's view.
inline void selectRange(RichTextEditor& e, int from, int to) {
    QTextCursor c = e.view()->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    e.view()->setTextCursor(c);
}

}  // namespace lumivex::test
