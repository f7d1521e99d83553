/*
 * Editor window for a plain-text program, with a field grid, a button row and a QTextEdit showing
 * a Document that the window owns. The constructor fills the lists and applies the language texts
 * and the new-program defaults while m_loading is set, so those changes leave the program
 * unmarked. It then loads the requested item, if there is one. Each stored field, and the text
 * itself, calls setModified, which adds ※ to the caption; save writes the fields and document
 * through saveTextProgram and clears the mark. Send and preview both save first, and closing a
 * modified window asks whether to save.
 */
#include "editors/TextEditor.h"

#include "content/DocumentFormat.h"
#include "content/EffectLists.h"
#include "content/PlainText.h"
#include "editors/FieldHighlighter.h"
#include "content/TextFiles.h"
#include "media/PreviewPages.h"
#include "schedule/ui/ScheduleDialog.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "ui/BoxReporter.h"
#include "ui/DialogParts.h"
#include "ui/EditorContext.h"
#include "ui/EditorParts.h"
#include "ui/EditorRegistry.h"
#include "ui/InterfaceTexts.h"
#include "ui/Ui.h"
#include "words/StoreTexts.h"
#include "words/ContentTexts.h"
#include "words/ChoiceTexts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace lumivex {

using namespace dialog_parts;
using namespace editor_parts;

namespace {

// Appended to the caption while the program has unsaved changes.
const QString kModifiedMark = QStringLiteral("※");
// The caption after a load or save is the screen name, this joiner, then the program name.
const QString kCaptionJoin = QStringLiteral("-> ");

// Texts of the font list by language: Simplified Chinese, Traditional
// Chinese, English.
int languageIndex(int setting) { return setting == 2 ? 1 : setting == 3 ? 2 : 0; }

// Rows are picked by languageIndex: setting 2 gives row 1, setting 3 gives row 2, and any other
// setting gives row 0. Columns follow the font list's order.
const char* const kFontNames[3][2] = {
    {"宋体16点", "宋体32点"},
    {"簡體16點", "簡體32點"},
    {"Font16", "Font32"},
};

// Built-in captions, in the order of the language table's "文本" rows.
const char* const kLabelTexts[] = {"编号", "速度", "停留", "显示方式", "退出方式", "边框装饰", "颜色", "字体", "重复"};
// Parallel to kLabelTexts. applyLanguage hands out the "文本" rows by position, so the labels and
// then the buttons must keep this order.
const char* const kLabelNames[] = {"numberLabel", "speedLabel",  "stayLabel", "entryLabel", "exitLabel",
                                   "borderLabel", "colourLabel", "fontLabel", "repeatLabel"};
const char* const kButtonTexts[] = {"加载", "另存为", "保存", "发送", "预览"};
const char* const kButtonNames[] = {"loadButton", "saveAsButton", "saveButton", "sendButton", "previewButton"};

// The editor's lists keep a width of their own, whatever a language puts
// into them.
QComboBox* editorList(QWidget* parent, const char* name) {
    // A minimum contents length of 6 characters fixes how wide the list asks to be, whatever
    // length its entries have.
    QComboBox* c = dialog_parts::list(parent, name);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(6);
    return c;
}

}  // namespace

// m_doc must exist before buildWindow, because the view and the modified connection both attach to
// its text document.
TextEditor::TextEditor(EditorContext& context, const EditorRequest& request)
    : m_context(context), m_screenId(request.screenId), m_screenName(request.screenName) {
    setObjectName(QStringLiteral("TMDIChild"));
    m_baseCaption = request.caption;
    resize(450, 290);
    // With m_loading set, setModified returns at once, so filling the lists and selecting the
    // defaults leaves the program unmarked.
    m_loading = true;
    m_doc = Document::textProgram(QString(), 0, 0);
    buildWindow();
    fillLists();
    applyLanguage();
    // On a language change, the labels and buttons take the new texts, and the colour and font
    // entries and the schedule button are renamed.
    m_context.followLanguage(this, [this] {
        applyLanguage();
        const int lang = m_context.texts().LanguageSetting;
        renameEntries(m_colour, colourCaptions(lang));
        const int index = languageIndex(lang);
        renameEntries(m_font, {QString::fromUtf8(kFontNames[index][0]), QString::fromUtf8(kFontNames[index][1])});
        if (auto* schedule = findChild<QPushButton*>(QStringLiteral("scheduleButton"))) {
            schedule->setText(scheduleButtonText());
        }
    });
    // If the store fails, a default-constructed TextProgramFields supplies the defaults instead of
    // the error leaving the constructor.
    const TextProgramFields defaults = [this] {
        try {
            return newTextProgramFields(m_context.store());
        } catch (const StoreError&) {
            return TextProgramFields();
        }
    }();
    // A non-empty caption text from the language table takes precedence over the store's default
    // name.
    m_name->setText(m_context.texts().EditorCaptionText.isEmpty() ? defaults.name
                                                                   : m_context.texts().EditorCaptionText);
    selectCode(m_entry, defaults.entry);
    selectCode(m_exit, defaults.exit);
    selectCode(m_border, defaults.border);
    selectCode(m_side, '0');
    m_loading = false;
    // Loading comes after m_loading is cleared, because load sets and clears the flag itself and
    // ends by marking the program clean.
    if (request.itemId >= 0) {
        load(request.itemId);
    }
    updateCaption();
}

// m_doc is destroyed with the members, before ~QWidget deletes child widgets, so without this
// delete the QTextEdit would outlive its document.
TextEditor::~TextEditor() {
    // The view shows the document that this window owns: it goes first.
    delete m_text;
}

void TextEditor::buildWindow() {
    m_screenNameLabel = screenLabel(this, m_screenId, m_screenName);
    m_programNumberLabel = numberLabel(this, m_itemId);
    m_programNumberLabel->setMinimumWidth(30);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("RzEdit1"));
    m_name->hide();

    m_entry = editorList(this, "mode2");
    m_exit = editorList(this, "lmode2");
    m_border = editorList(this, "around");
    m_side = editorList(this, "s2side");
    m_side->hide();
    m_colour = editorList(this, "colorsel");
    m_font = editorList(this, "ftsel");
    m_speed = dialog_parts::number(this, "sp2", 1, 255, 5);
    m_stay = dialog_parts::number(this, "cpb1", 0, 255, 5);
    m_repeat = dialog_parts::number(this, "rpt", 1, 255, 1);
    m_pageStop = dialog_parts::number(this, "pstop", 1, 255, 1);
    m_pageStop->hide();

    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("rve"));
    m_text->setDocument(m_doc->textDocument());
    new FieldHighlighter(m_doc->textDocument());
    m_text->setAcceptRichText(false);  // a paste brings its characters, in the program's style
    // Tab moves on to the next field, as everywhere else in the window; the
    // card's text has no use for a tab character.
    m_text->setTabChangesFocus(true);
    // Typing in a new program uses text style 0, and its colour becomes the view's text colour on
    // a black background.
    m_text->setCurrentCharFormat(m_doc->charFormat(0));
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, QColor(m_doc->styles().text(0).color));
    m_text->setPalette(pal);

    for (size_t i = 0; i < std::size(kLabelTexts); ++i) {
        m_labels.append(dialog_parts::label(this, kLabelNames[i], QString::fromUtf8(kLabelTexts[i])));
    }
    for (size_t i = 0; i < std::size(kButtonTexts); ++i) {
        m_buttons.append(dialog_parts::button(this, kButtonNames[i], QString::fromUtf8(kButtonTexts[i])));
    }
    // Labels in the table's order: 编号 速度 停留 显示方式 退出方式 边框装饰 颜色 字体 重复.
    QWidget* fieldOf[] = {m_programNumberLabel, m_speed, m_stay, m_entry, m_exit, m_border, m_colour, m_font, m_repeat};
    // Starts at 1: label 0's field is the program-number label, not an input, so it gets no buddy.
    for (size_t i = 1; i < std::size(fieldOf); ++i) {
        m_labels[qsizetype(i)]->setBuddy(fieldOf[i]);
    }

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // Each pair takes two grid columns, label then field, so three pairs fill a row. For example,
    // pair(1, 2, 5) puts 边框装饰 in column 4 and its list in column 5.
    auto pair = [&](int row, int column, int label) {
        grid->addWidget(m_labels[label], row, column * 2, Qt::AlignRight);
        grid->addWidget(fieldOf[label], row, column * 2 + 1);
    };
    // The screen name fills columns 0 and 1 of row 0, beside the number pair in columns 2 and 3.
    grid->addWidget(m_screenNameLabel, 0, 0, 1, 2);
    pair(0, 1, 0);                    // 编号
    pair(1, 0, 3);                    // 显示方式
    pair(1, 1, 4);                    // 退出方式
    pair(1, 2, 5);                    // 边框装饰
    pair(2, 0, 6);                    // 颜色
    pair(2, 1, 7);                    // 字体
    pair(2, 2, 8);                    // 重复
    pair(3, 0, 1);                    // 速度
    pair(3, 1, 2);                    // 停留
    // Only the field columns stretch; the label columns keep their natural width.
    for (int c : {1, 3, 5}) {
        grid->setColumnStretch(c, 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addLayout(grid);
    auto* schedule = dialog_parts::button(this, "scheduleButton", scheduleButtonText());
    layout->addLayout(buttonRow(QList<QPushButton*>(m_buttons) << schedule));
    layout->addWidget(m_text, 1);
    // Tab goes through the fields row by row, then the buttons, then the text.
    QWidget* previous = m_entry;
    for (QWidget* w : std::initializer_list<QWidget*>{m_exit, m_border, m_colour, m_font, m_repeat, m_speed, m_stay,
                                                     m_buttons[0], m_buttons[1], m_buttons[2], m_buttons[3],
                                                     m_buttons[4], schedule, m_text}) {
        setTabOrder(previous, w);
        previous = w;
    }

    connect(m_buttons[0], &QPushButton::clicked, this, &TextEditor::loadTextFile);
    connect(m_buttons[1], &QPushButton::clicked, this, &TextEditor::saveTextFile);
    connect(m_buttons[2], &QPushButton::clicked, this, &TextEditor::save);
    connect(m_buttons[3], &QPushButton::clicked, this, &TextEditor::send);
    connect(m_buttons[4], &QPushButton::clicked, this, &TextEditor::preview);
    // The schedule dialog gets the item id at click time, which is -1 for a program never saved.
    connect(schedule, &QPushButton::clicked, this, [this] { editProgramSchedule(this, m_context, m_itemId); });
    auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // The shortcut only fires while focus is inside this window, so each open editor saves only
    // itself.
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, &TextEditor::save);

    // Every stored field marks the program modified: the lists, speed, stay,
    // repeat, page stop, colour, font and the text.
    auto mark = [this] { setModified(true); };
    for (QComboBox* c : {m_entry, m_exit, m_border, m_side}) {
        connect(c, &QComboBox::currentIndexChanged, this, mark);
    }
    for (QSpinBox* s : {m_speed, m_stay, m_repeat, m_pageStop}) {
        connect(s, &QSpinBox::valueChanged, this, mark);
    }
    connect(m_colour, &QComboBox::currentIndexChanged, this, &TextEditor::colourChosen);
    connect(m_font, &QComboBox::currentIndexChanged, this, &TextEditor::fontChosen);
    // Loading a document also emits contentsChanged, which is why load runs with m_loading set.
    connect(m_doc->textDocument(), &QTextDocument::contentsChanged, this, mark);
}

void TextEditor::fillLists() {
    // Entry, exit and border effects come from the store for text programs. Side decorations come
    // from a built-in list.
    const EditorEffectLists lists = effectListsFor(m_context.store(), EditorKind::Text);
    fillCodes(m_entry, lists.entry);
    fillCodes(m_exit, lists.exit);
    fillCodes(m_border, lists.border);
    fillCodes(m_side, builtInSideDecorations());
    fillColours(m_colour, m_context.texts().LanguageSetting);
    const int lang = languageIndex(m_context.texts().LanguageSetting);
    m_font->clear();
    for (int v = 0; v < 2; ++v) {
        // Item data "0" and "1" match the font codes that fields() stores.
        m_font->addItem(QString::fromUtf8(kFontNames[lang][v]), QString::number(v));
    }
}

void TextEditor::applyLanguage() {
    const QStringList texts = m_context.textSet(QStringLiteral("文本"));
    const qsizetype labels = m_labels.size();
    // The first m_labels.size() texts (nine) go to the labels and the next ones to the buttons, so
    // text 10 renames 另存为. Empty texts keep the current caption, and texts beyond the buttons are
    // ignored.
    for (qsizetype i = 0; i < texts.size() && i < labels + m_buttons.size(); ++i) {
        if (texts[i].isEmpty()) {
            continue;
        }
        if (i < labels) {
            m_labels[i]->setText(texts[i]);
        } else {
            m_buttons[i - labels]->setText(texts[i]);
        }
    }
}

void TextEditor::load(qint64 itemId) {
    const std::optional<ProgramToEdit> program = readProgram(this, m_context.store(), itemId);
    // When the program cannot be read, the window keeps its current state and id.
    if (!program) {
        return;
    }
    const ItemRow& row = program->row;
    m_loading = true;
    m_itemId = itemId;
    m_screenId = row.card;
    // The current screen name is kept when the program gives none.
    m_screenName = program->screenName.value_or(m_screenName);
    showScreen(m_screenNameLabel, m_screenId, m_screenName);
    showProgram(m_programNumberLabel, itemId, row.item);
    const TextProgramFields f = textProgramFieldsOf(row);
    // Stored colour indexes are limited to the list's first three entries.
    m_colour->setCurrentIndex(std::clamp(f.colorIndex, 0, 2));
    selectCode(m_entry, f.entry);
    selectCode(m_exit, f.exit);
    selectCode(m_border, f.border);
    selectCode(m_side, f.side);
    m_speed->setValue(f.speed);
    m_pageStop->setValue(f.pageStop);
    // Font code '1' selects the second font, and any other code selects the first.
    m_font->setCurrentIndex(f.fontCode == '1' ? 1 : 0);
    m_stay->setValue(f.stay);
    m_name->setText(f.name);
    loadDocument(*m_doc, row.content);  // an unreadable blob is an empty text
    m_repeat->setValue(f.repeat);
    // The style of the first character becomes the typing format and the view's text colour.
    const int style = m_doc->styles().validText(m_doc->textStyleAt(0));
    m_text->setCurrentCharFormat(m_doc->charFormat(style));
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::Text, QColor(m_doc->styles().text(style).color));
    m_text->setPalette(pal);
    m_baseCaption = m_screenName + kCaptionJoin + f.name;
    m_loading = false;
    // Called after m_loading is cleared so that it takes effect: the flag becomes false and the
    // caption is redrawn.
    setModified(false);
}

TextProgramFields TextEditor::fields() const {
    TextProgramFields f;
    f.name = m_name->text();
    // When the colour list has no selection (-1), colour index 0 is stored.
    f.colorIndex = std::max(0, m_colour->currentIndex());
    f.fontCode = m_font->currentIndex() == 1 ? '1' : '0';
    f.entry = codeOf(m_entry);
    f.exit = codeOf(m_exit);
    f.border = codeOf(m_border);
    f.side = codeOf(m_side);
    f.speed = m_speed->value();
    f.stay = m_stay->value();
    f.repeat = m_repeat->value();
    f.pageStop = m_pageStop->value();
    return f;
}

bool TextEditor::save() {
    const TextProgramFields f = fields();
    // When runSave yields nothing, the id, the caption and the modified mark are left as they
    // were.
    const std::optional<SaveOutcome> saved = runSave(
        this, [&] { return saveTextProgram(m_context.store(), m_itemId, m_screenId, f, *m_doc); });
    if (!saved) {
        return false;
    }
    m_itemId = saved->id;
    m_screenName = saved->screenName;
    showProgram(m_programNumberLabel, m_itemId, saved->number);
    showScreen(m_screenNameLabel, m_screenId, m_screenName);
    m_baseCaption = m_screenName + kCaptionJoin + f.name;
    // The context is told the stored id and whether the save created a new row.
    m_context.programSaved(m_itemId, saved->inserted);
    setModified(false);
    return true;
}

void TextEditor::send() {
    if (save()) {
        m_context.sendProgram(m_itemId);
    }
}

void TextEditor::preview() {
    // A program that has never been stored is not saved here; the operator gets a message instead.
    if (m_itemId < 0) {
        ui::information(this, messages::saveFirst());
        return;
    }
    if (!save()) {
        return;
    }
    BoxReporter reporter(this);
    std::optional<PreviewPageList> pages;
    try {
        // A StoreError from rendering is shown as an error message. When no page list comes back,
        // nothing is previewed.
        pages = renderPreviewPages(m_context.store(), m_itemId, m_context.tmpFolder(), reporter);
    } catch (const StoreError& e) {
        ui::error(this, storeErrorText(e));
        return;
    }
    if (pages) {
        m_context.preview(*pages);
    }
}

void TextEditor::loadTextFile() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("txt文件(*.txt)"));
    if (ui::execDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    QString text;
    ContentMessage error;
    if (!readTextFile(dialog.selectedFiles().constFirst(), &text, &error)) {
        ui::error(this, contentMessageText(error));
        return;
    }
    // The file's paragraphs in the style at the caret.
    QTextCursor cursor = m_text->textCursor();
    // The styles at the caret are read before clear() discards them, and the file's text replaces
    // the whole document in those styles.
    const int textStyle = m_doc->styles().validText(m_doc->textStyleAt(cursor.position()));
    const int paragraphStyle = m_doc->styles().validParagraph(m_doc->paragraphStyleAt(cursor.position()));
    m_doc->clear();
    // After clear(), a fresh cursor at the start of the document receives the paragraph format and
    // the text.
    cursor = QTextCursor(m_doc->textDocument());
    cursor.setBlockFormat(m_doc->blockFormat(paragraphStyle));
    m_doc->insertText(cursor, text, textStyle);
    m_text->setTextCursor(cursor);
    setModified(true);
}

void TextEditor::saveTextFile() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("TXT文件(*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (ui::execDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    ContentMessage error;
    // Only the characters are written; the styles are not.
    if (!writeTextFile(dialog.selectedFiles().constFirst(), plainText(*m_doc), &error)) {
        ui::error(this, contentMessageText(error));
    }
}

void TextEditor::colourChosen(int index) {
    // Skips programmatic changes during loading and the -1 that a cleared list reports.
    if (m_loading || index < 0) {
        return;
    }
    const QRgb colour = Document::listColor(index);
    // changeStyle rewrites the text style at the caret through replaceTextStyle, rather than
    // formatting a selection.
    changeStyle([colour](TextStyle& s) { s.color = colour; });
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::Text, QColor(colour));
    m_text->setPalette(pal);
    setModified(true);
}

void TextEditor::fontChosen(int index) {
    if (m_loading || index < 0) {
        return;
    }
    // Index 0 gives size 10 and index 1 gives size 20.
    changeStyle([index](TextStyle& s) { s.size = index * 10 + 10; });
    setModified(true);
}

void TextEditor::changeStyle(const std::function<void(TextStyle&)>& change) {
    // validText turns the style number at the caret into a valid one before it is read and
    // replaced.
    const int number = m_doc->styles().validText(m_doc->textStyleAt(m_text->textCursor().position()));
    TextStyle style = m_doc->styles().text(number);
    change(style);
    m_doc->replaceTextStyle(number, style);
    // Resetting the current format makes the next typed characters use the updated style.
    m_text->setCurrentCharFormat(m_doc->charFormat(number));
}

void TextEditor::setModified(bool modified) {
    // While loading, both the flag and the caption stay as they were.
    if (m_loading) {
        return;
    }
    m_modified = modified;
    updateCaption();
}

void TextEditor::updateCaption() {
    setCaption(this, m_modified ? m_baseCaption + kModifiedMark : m_baseCaption);
}

void TextEditor::closeEvent(QCloseEvent* event) {
    // A program that could not be saved stays open with its text.
    if (!m_modified ||
        ui::closeAfterAsking(this, saveQuestion(m_context.texts().LanguageSetting), [this] { return save(); })) {
        event->accept();
    } else {
        event->ignore();
    }
}

// The caption is redrawn on each show, and focus goes to the text.
void TextEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateCaption();
    m_text->setFocus();
}

}  // namespace lumivex
