#pragma once

// The editor of a text program: the text that the card draws with its own
// 16- or 32-dot font, with its entry, exit and border effects, colour,
// speed, stay time and repeat count. A child window of the main window's
// editor area, one per program; it saves into `items`, sends through the
// application and previews through the preview window.

#include "ui/ProgramEditor.h"
#include "content/Document.h"
#include "content/ProgramSave.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextEdit;

namespace lumivex {

class EditorContext;
struct EditorRequest;

class TextEditor : public QWidget, public ProgramEditor {
    Q_OBJECT
public:
    // Prepares an empty program of the request's screen, or loads the
    // requested program (a missing row leaves the window empty).
    TextEditor(EditorContext& context, const EditorRequest& request);
    ~TextEditor() override;

    // ProgramEditor
    qint64 programId() const override { return m_itemId; }
    void closeQuietly() override { m_modified = false; }

    qint64 itemId() const { return m_itemId; }
    qint64 screenId() const { return m_screenId; }
    bool isModified() const { return m_modified; }
    Document& document() { return *m_doc; }
    // The settings as the window shows them.
    TextProgramFields fields() const;

public slots:
    // "保存": a new program takes the first free number of its screen
    // ("节目已满!" when there is none, and nothing is stored); a stored one
    // keeps its number. False when nothing was saved.
    bool save() override;
    // "发送": saves, then the application compiles and sends the program.
    void send();
    // "预览": saves, renders the pages and shows them in the preview window;
    // refused with "请先保存数据!" before the first save.
    void preview();
    // "加载": a text file replaces the text.
    void loadTextFile();
    // "另存为": the text is written to a text file.
    void saveTextFile();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void fillLists();
    void applyLanguage();
    void load(qint64 itemId);
    void setModified(bool modified);
    void updateCaption();
    void colourChosen(int index);
    void fontChosen(int index);
    void changeStyle(const std::function<void(TextStyle&)>& change);

    EditorContext& m_context;
    qint64 m_itemId = -1;
    qint64 m_screenId = -1;
    QString m_screenName;
    std::unique_ptr<Document> m_doc;
    bool m_modified = false;
    bool m_loading = false;  // changes made by the window itself mark nothing
    QString m_baseCaption;

    QLabel* m_screenNameLabel = nullptr;     // ncard
    QLabel* m_programNumberLabel = nullptr;  // itno
    QLineEdit* m_name = nullptr;
    QComboBox* m_entry = nullptr;
    QComboBox* m_exit = nullptr;
    QComboBox* m_border = nullptr;
    QComboBox* m_side = nullptr;
    QComboBox* m_colour = nullptr;
    QComboBox* m_font = nullptr;
    QSpinBox* m_speed = nullptr;
    QSpinBox* m_stay = nullptr;
    QSpinBox* m_repeat = nullptr;
    QSpinBox* m_pageStop = nullptr;
    QTextEdit* m_text = nullptr;
    QList<QLabel*> m_labels;          // captions from the language table, in its order
    QList<QPushButton*> m_buttons;
};

}  // namespace lumivex
