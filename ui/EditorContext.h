#pragma once

// What an editor window may use of the application: the store, sending,
// the interface texts, the tree after a save, temporary files and the
// preview. Editors get this, never the main window.

#include "domain/ProgramKind.h"

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace lumivex {

class AppSettings;
class Commands;
class Store;
struct InterfaceTexts;
struct PreviewPageList;

class EditorContext {
public:
    // Called after an editor saved a program: a first save adds the
    // program's node (with its page nodes), a later one relabels it and
    // rebuilds its pages.
    using ProgramSaved = std::function<void(qint64 itemId, bool firstSave)>;

    EditorContext(Store& store, const InterfaceTexts& texts, Commands& commands, const AppSettings& settings,
                  ProgramSaved programSaved);

    Store& store() const { return m_store; }
    const InterfaceTexts& texts() const { return m_texts; }
    // An editor's own text set of table 语言 ("文本", "RTF") in the stored
    // language; empty when the built-in texts are in use or it cannot be read.
    QStringList textSet(const QString& window) const;

    // Compiles the stored program and sends it; while another transfer runs
    // the result pane shows the busy text instead.
    void sendProgram(qint64 itemId) const;
    void programSaved(qint64 itemId, bool firstSave) const;
    // Shows the preview window with these pages.
    void preview(const PreviewPageList& pages) const;
    // Runs `apply` whenever the operator switches the interface language,
    // for as long as `editor` lives: an open editor follows at once.
    void followLanguage(QObject* editor, std::function<void()> apply) const;

    // A number for a unique temporary file name; counts from 0 at each start.
    int takeTempFileSerial() { return m_tempFileSerial++; }
    int tempFileSerial() const { return m_tempFileSerial; }
    // Working folders of the data folder: "tmp" (one subfolder per program)
    // and "temp" (picture files).
    QString tmpFolder() const;
    QString tempFolder() const;

private:
    Store& m_store;
    const InterfaceTexts& m_texts;
    Commands& m_commands;
    const AppSettings& m_settings;
    ProgramSaved m_programSaved;
    int m_tempFileSerial = 0;
};

}  // namespace lumivex
