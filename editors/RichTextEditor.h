#pragma once

// The editor window of a rich-text program: a formatted document (fonts,
// sizes, colours, spacing, alignment, tables, pictures, separator lines)
// that the card shows as pictures of its screen, with the program's play
// settings and the margins, vertical alignment and threshold the pictures
// are drawn with. Saving finds the program the numbers its pages need;
// sending and previewing save first.

#include "ui/ProgramEditor.h"
#include "content/Document.h"
#include "content/ProgramSave.h"
#include "ui/EditorRegistry.h"

#include <QWidget>

#include <memory>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QToolButton;

namespace lumivex {

class EditorContext;
class RichDocumentView;
class TableDialog;

class RichTextEditor : public QWidget, public ProgramEditor {
    Q_OBJECT
public:
    // `tableDialog` is the application's one table dialog; without one the
    // editor makes its own.
    RichTextEditor(EditorContext& context, const EditorRequest& request, TableDialog* tableDialog = nullptr,
                   QWidget* parent = nullptr);
    ~RichTextEditor() override;

    // ProgramEditor
    qint64 programId() const override { return m_itemId; }
    void closeQuietly() override { m_modified = false; }

    qint64 itemId() const { return m_itemId; }
    bool isModified() const { return m_modified; }
    Document& document() { return *m_doc; }
    RichDocumentView* view() const { return documentView; }
    TableDialog* tableDialog() const { return m_tableDialog; }

    // The program's settings as the fields show them.
    RichProgramFields fields() const;

    // The pages the document takes on the screen now; -3 (after the
    // message) when a single line needs more than 255 screen widths.
    int countItemPages();

    // 保存: stores the program; false when nothing was stored.
    bool save() override;
    // 发送 and 预览: both save first.
    void send();
    void preview();

    // Document files (加载, 保存RTF) and pictures (图片), by path.
    bool loadDocumentFile(const QString& path);
    bool saveDocumentFile(const QString& path);
    bool insertPictureFile(const QString& path);
    // 插入表格...: asks the table dialog.
    void insertTable();
    void insertSeparator();

    // The alignment buttons (the other controls are found by the object
    // names the language table and the operators know them by).
    QToolButton* alignButtons[4] = {};  // left, centre, right, justify

    QMenu* tableMenu = nullptr;
    QMenu* contextMenu = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* nameEdit = nullptr;  // program name (hidden)
    QLabel* screenNameLabel = nullptr;  // screen name
    QLabel* programNumberLabel = nullptr;  // program number
    QComboBox* entryList = nullptr;  // entry effect
    QComboBox* exitList = nullptr;  // exit effect
    QComboBox* borderList = nullptr;  // border effect
    QComboBox* colourList = nullptr;  // colour at the caret
    QSpinBox* speedField = nullptr;  // speed
    QSpinBox* stayField = nullptr;  // stay
    QSpinBox* repeatField = nullptr;  // repeat
    QSpinBox* pageStopField = nullptr;  // page stop (hidden)
    QComboBox* showModeList = nullptr;  // show mode (hidden)
    QSpinBox* leftMarginField = nullptr;
    QSpinBox* rightMarginField = nullptr;
    QSpinBox* topMarginField = nullptr;
    QSpinBox* bottomMarginField = nullptr;
    QComboBox* verticalAlignmentList = nullptr;  // vertical alignment
    QSpinBox* thresholdField = nullptr;  // threshold
    QCheckBox* singleLineBox = nullptr;  // single-line mode (hidden)
    RichDocumentView* documentView = nullptr;
    QToolButton* boldButton = nullptr;
    QToolButton* italicButton = nullptr;
    QToolButton* underlineButton = nullptr;
    QComboBox* fontList = nullptr;
    QSpinBox* fontSizeField = nullptr;
    QSpinBox* letterSpacingField = nullptr;
    QComboBox* lineSpacingList = nullptr;

    void buildControls();
    void buildTableMenu();
    void buildContextMenu();
    void applyTexts();
    void prepareNew();
    void load(qint64 itemId);
    void fillLists();

    // The modified mark: `star` adds "※" to the caption.
    void markModified(bool star = true);
    void clearModified();

    void applyMargins();
    void updateControls();
    // Runs a formatting change on the caret or selection.
    void format(const std::function<void(QTextCursor&)>& change);
    void tableCommand(const std::function<bool(QTextCursor&)>& command);
    int askNumber(const QString& title, const QString& label, int from, int to);

    EditorContext& m_context;
    std::unique_ptr<Document> m_doc;
    TableDialog* m_tableDialog = nullptr;
    qint64 m_itemId = -1;
    qint64 m_screenId = -1;
    QString m_screenName;
    int m_number = -1;
    int m_pages = 0;
    int m_width = 128;
    int m_height = 32;
    bool m_modified = false;
    // Set while the editor itself changes controls or the document.
    int m_quiet = 0;
    QActionGroup* m_alignGroup = nullptr;
};

}  // namespace lumivex
