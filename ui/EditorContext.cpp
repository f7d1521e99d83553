/*
 * Hands editor windows the store, texts and settings while keeping the main window out of reach.
 * `sendProgram` and `preview` only emit `Commands` signals, so whichever window serves them acts,
 * and nothing happens if none does. `programSaved` forwards to the callback given at construction.
 * `followLanguage` ties an editor's refresh to the language signal.
 */
#include "ui/EditorContext.h"

#include "store/AppSettings.h"
#include "store/Tables.h"
#include "ui/Commands.h"
#include "ui/InterfaceTexts.h"

namespace lumivex {

EditorContext::EditorContext(Store& store, const InterfaceTexts& texts, Commands& commands,
                             const AppSettings& settings, ProgramSaved programSaved)
    : m_store(store), m_texts(texts), m_commands(commands), m_settings(settings),
      m_programSaved(std::move(programSaved)) {}

QStringList EditorContext::textSet(const QString& window) const {
    // Any store failure while reading the language or its rows yields an empty list, the same
    // answer as built-in texts.
    try {
        // Editors take the stored language, which the menu writes at once.
        const QString column = languageColumn(settings::language(m_store));
        // An empty column stands for the built-in texts, so no rows are read.
        if (column.isEmpty()) {
            return {};
        }
        // Unlike the main set, the editors' rows are read as stored.
        return language::texts(m_store, column, window, false);
    } catch (const StoreError&) {
        return {};
    }
}

void EditorContext::sendProgram(qint64 itemId) const { emit m_commands.sendProgramRequested(itemId); }

void EditorContext::programSaved(qint64 itemId, bool firstSave) const {
    // The callback may be empty; a save then updates nothing.
    if (m_programSaved) {
        m_programSaved(itemId, firstSave);
    }
}

void EditorContext::preview(const PreviewPageList& pages) const { emit m_commands.previewRequested(pages); }

QString EditorContext::tmpFolder() const { return m_settings.tmpFolder(); }

QString EditorContext::tempFolder() const { return m_settings.tempFolder(); }

void EditorContext::followLanguage(QObject* editor, std::function<void()> apply) const {
    // With `editor` as context, the connection ends when the editor is destroyed; the language
    // number itself is ignored.
    QObject::connect(&m_commands, &Commands::languageChanged, editor, [apply = std::move(apply)](int) { apply(); });
}

}  // namespace lumivex
