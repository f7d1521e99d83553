/*
 * Edits one rich-text program through a format toolbar, a command row, the document view and a
 * side panel of play settings and margins. The constructor builds the widgets and menus, fills the
 * lists, and then either loads a stored row or prepares a new program for the screen. While code
 * itself sets controls or the document, it raises the counter m_quiet, so those changes neither
 * mark the program modified nor write formats back. Edits by the user mark the program and add ※
 * to the caption. Formatting runs through format() and table commands through tableCommand(), each
 * on a copy of the view's cursor. Save, preview and send each begin with a save, and closing a
 * modified editor first asks whether to save.
 */
#include "editors/RichTextEditor.h"

#include "content/Compilers.h"
#include "content/DocumentFormat.h"
#include "content/DocumentImport.h"
#include "content/EffectLists.h"
#include "content/PreviewPageList.h"
#include "content/TableCommands.h"
#include "editors/RichDocumentView.h"
#include "editors/TableDialog.h"
#include "media/PreviewPages.h"
#include "schedule/ui/ScheduleDialog.h"
#include "store/FileIo.h"
#include "store/Store.h"
#include "store/Tables.h"
#include "ui/BoxReporter.h"
#include "ui/DialogParts.h"
#include "ui/EditorParts.h"
#include "ui/EditorContext.h"
#include "ui/InterfaceTexts.h"
#include "ui/Ui.h"
#include "words/StoreTexts.h"
#include "words/ChoiceTexts.h"

#include <QAction>
#include <QBuffer>
#include <QApplication>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumivex {

namespace {

// Deepest table nesting that insertTable allows; a caret already inside this many tables gets no
// new table.
constexpr int kMaxTableDepth = 8;
// Line spacings offered, in percent; each one is stored as item data, and 100 is selected at
// start.
const int kLineSpacings[] = {50, 60, 70, 75, 80, 85, 90, 95, 100, 105, 110, 115, 120, 125, 150, 200, 300};

// Texts that depend on the interface language: Simplified, Traditional,
// English.
QString byLanguage(int setting, const char* zh, const char* tw, const char* en) {
    // Setting 2 picks the Traditional text and 3 the English; any other value, 1 included, falls
    // back to the Simplified text.
    switch (setting) {
    case 2:
        return QString::fromUtf8(tw);
    case 3:
        return QString::fromUtf8(en);
    default:
        return QString::fromUtf8(zh);
    }
}

// Four short lines, laid out as the alignment lays out a paragraph.
QIcon alignmentIcon(ParagraphAlignment a) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(QPen(Qt::black, 1));
    // Lengths of the four rows; Justify draws all four at the full 14. Worked example: Center with
    // width 9 starts at (16-9)/2 = 3 and ends at 11, and Right starts at 15-9 = 6 and ends at 14.
    // The rows sit at y = 2, 6, 10 and 14.
    const int widths[] = {14, 9, 12, 7};
    for (int i = 0; i < 4; ++i) {
        const int w = a == ParagraphAlignment::Justify ? 14 : widths[i];
        const int x = a == ParagraphAlignment::Center ? (16 - w) / 2 : a == ParagraphAlignment::Right ? 15 - w : 1;
        g.drawLine(x, 2 + i * 4, x + w - 1, 2 + i * 4);
    }
    return QIcon(p);
}

QLabel* label(QWidget* parent, const char* name, const char* text) {
    return dialog_parts::label(parent, name, QString::fromUtf8(text));
}

QSpinBox* spin(QWidget* parent, const char* name, int from, int to, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromUtf8(name));
    s->setRange(from, to);
    s->setValue(value);
    // A value counts when it is entered, not at each digit typed.
    s->setKeyboardTracking(false);
    return s;
}

// Flat, checkable tool button, used for bold, italic, underline and the four alignment buttons.
QToolButton* toggle(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setText(text);
    b->setCheckable(true);
    // Tab reaches it; a click leaves the focus in the document.
    b->setFocusPolicy(Qt::TabFocus);
    b->setAutoRaise(true);
    return b;
}

// Where the rows of the editor's text set go: position k (from 1) feeds
// every object named in row k.
const std::vector<std::vector<const char*>>& textTargets() {
    // Each entry is a list because one text can caption several objects: the delete and unmerge
    // submenus share their row and column captions. The order of the rows must match the order of
    // the texts in the language's text set.
    static const std::vector<std::vector<const char*>> targets = {
        {"lbcolor"}, {"lbsize"}, {"lbthreshold"}, {"lbfont"}, {"lbvalign"}, {"lbentry"}, {"lbexit"},
        {"lbborder"}, {"lbspeed"}, {"lbstay"}, {"lbrepeat"}, {"lblmarg"}, {"lbrmarg"}, {"lbpmarg"},
        {"lbbmarg"}, {"lbcharspace"}, {"lblinespace"}, {"lbnumber"},
        {"RzBitBtn1"}, {"RzBitBtn2"}, {"RzBitBtn3"}, {"RzBitBtn4"}, {"RzBitBtn5"},
        {"tablebtn"}, {"picbtn"}, {"RzGroupBox1"},
        {"tInsertTable"}, {"tInsertMenu"}, {"tRowAbove"}, {"tRowBelow"}, {"tColumnLeft"}, {"tColumnRight"},
        {"tDeleteMenu"}, {"tDeleteRows", "tUnmergeRows"}, {"tDeleteColumns", "tUnmergeColumns"}, {"tMerge"},
        {"tSplitMenu"}, {"tSplitRows"}, {"tSplitColumns"}, {"tUnmergeMenu"}, {"tUnmergeBoth"},
        {"tVAlignMenu"}, {"tVTop"}, {"tVMiddle"}, {"tVBottom"},
        {"tHAlignMenu"}, {"tHLeft"}, {"tHCenter"}, {"tHRight"},
        {"tColorMenu"}, {"tRed"}, {"tGreen"}, {"tYellow"}, {"tBlack"}, {"tBorderWidth"},
        {"cInsertPicture"}, {"cCopy"}, {"cPaste"}, {"cCut"}, {"cUndo"}, {"cRedo"}, {"cSeparator"},
    };
    return targets;
}

}  // namespace

RichTextEditor::RichTextEditor(EditorContext& context, const EditorRequest& request, TableDialog* tableDialog,
                               QWidget* parent)
    : QWidget(parent), m_context(context), m_doc(std::make_unique<Document>()), m_tableDialog(tableDialog),
      m_itemId(request.itemId), m_screenId(request.screenId), m_screenName(request.screenName) {
    setObjectName(QStringLiteral("Trtfform"));
    // If the caller passes no shared table dialog, the editor makes its own as a child, so
    // insertTable always has one to show.
    if (!m_tableDialog) {
        m_tableDialog = new TableDialog(this);
    }
    // Stays raised while the widgets are built and first filled, so the initial values set in
    // lists and spin boxes mark nothing modified.
    ++m_quiet;
    buildControls();
    buildTableMenu();
    buildContextMenu();
    fillLists();
    applyTexts();
    // Runs on each change of interface language. It reapplies the captions and renames the colour
    // and vertical-alignment entries by position, so their current choice stays.
    m_context.followLanguage(this, [this] {
        applyTexts();
        const int language = m_context.texts().LanguageSetting;
        editor_parts::renameEntries(colourList, colourCaptions(language));
        editor_parts::renameEntries(verticalAlignmentList,
                                    {byLanguage(language, "上对齐", "上對齊", "Top"),
                                     byLanguage(language, "居中", "居中", "Center"),
                                     byLanguage(language, "下对齐", "下對齊", "Bottom")});
        if (auto* schedule = findChild<QAbstractButton*>(QStringLiteral("scheduleButton"))) {
            schedule->setText(scheduleButtonText());
        }
    });
    --m_quiet;
    resize(496, 310);
    editor_parts::setCaption(this, request.caption);

    // A StoreError raised while loading or preparing is shown in a box; the editor still opens.
    try {
        if (m_itemId >= 0) {
            load(m_itemId);
        } else {
            prepareNew();
        }
    } catch (const StoreError& e) {
        ui::error(this, storeErrorText(e));
    }

    // Connected only after the program is loaded, so loading the content does not count as an
    // edit; later changes mark the program unless m_quiet is raised.
    connect(m_doc->textDocument(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_quiet) {
            markModified();
        }
    });
    // Every caret move or format change updates the toolbar to show the text under the caret.
    connect(documentView, &QTextEdit::cursorPositionChanged, this, &RichTextEditor::updateControls);
    connect(documentView, &QTextEdit::currentCharFormatChanged, this, &RichTextEditor::updateControls);
    // Ctrl+S saves from anywhere inside this editor, child widgets included, but not from other
    // windows.
    auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, [this] { save(); });
    updateControls();
    documentView->setFocus();
}

// C++ destroys members before the QWidget base deletes its children. Without this step the view
// would still exist after m_doc is gone and would hold a dangling document.
RichTextEditor::~RichTextEditor() {
    // The view goes with the widgets; the document it shows must outlive it.
    delete documentView;
    documentView = nullptr;
}

// ------------------------------------------------------------------ building

void RichTextEditor::buildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    // Character and paragraph formatting.
    auto* formatBar = new QToolBar(this);
    formatBar->setObjectName(QStringLiteral("formatbar"));
    formatBar->setIconSize(QSize(16, 16));
    // Each style button shows its own letter in the style it sets.
    boldButton = toggle(this, "fbold", QStringLiteral("B"));
    QFont f = boldButton->font();
    f.setBold(true);
    boldButton->setFont(f);
    italicButton = toggle(this, "fitalic", QStringLiteral("I"));
    f = italicButton->font();
    f.setItalic(true);
    italicButton->setFont(f);
    underlineButton = toggle(this, "funderline", QStringLiteral("U"));
    f = underlineButton->font();
    f.setUnderline(true);
    underlineButton->setFont(f);
    formatBar->addWidget(boldButton);
    formatBar->addWidget(italicButton);
    formatBar->addWidget(underlineButton);
    formatBar->addSeparator();
    formatBar->addWidget(label(this, "lbfont", "字体"));
    fontList = dialog_parts::list(this, "fontsel");
    fontList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fontList->setMinimumContentsLength(8);
    {
        // "宋体" stands first whether or not it is installed: documents name
        // it, and it is drawn with an installed CJK font when absent.
        QStringList families = QFontDatabase::families();
        families.removeAll(QStringLiteral("宋体"));
        families.prepend(QStringLiteral("宋体"));
        fontList->addItems(families);
        fontList->setCurrentIndex(0);
    }
    formatBar->addWidget(fontList);
    formatBar->addWidget(label(this, "lbsize", "大小"));
    // Font size runs from 1 to 1000 and starts at 13; the letter spacing below runs from -100 to
    // 100.
    fontSizeField = spin(this, "fsize", 1, 1000, 13);
    formatBar->addWidget(fontSizeField);
    formatBar->addWidget(label(this, "lbcolor", "颜色"));
    colourList = dialog_parts::list(this, "colorsel");
    formatBar->addWidget(colourList);
    formatBar->addSeparator();
    formatBar->addWidget(label(this, "lbcharspace", "字间距"));
    letterSpacingField = spin(this, "charspace", -100, 100, 0);
    formatBar->addWidget(letterSpacingField);
    formatBar->addWidget(label(this, "lblinespace", "行间距"));
    lineSpacingList = dialog_parts::list(this, "linespace");
    for (int v : kLineSpacings) {
        lineSpacingList->addItem(QString::number(v) + QLatin1Char('%'), v);
    }
    // findData(100) picks the 100% entry by its stored number, not by its caption.
    lineSpacingList->setCurrentIndex(lineSpacingList->findData(100));
    formatBar->addWidget(lineSpacingList);
    formatBar->addSeparator();
    m_alignGroup = new QActionGroup(this);
    // ExclusiveOptional lets a click on the checked button uncheck it, which leaves no alignment
    // button down.
    m_alignGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const struct {
        const char* name;
        ParagraphAlignment alignment;
        const char* tip;
    } aligns[] = {{"aleft", ParagraphAlignment::Left, "左对齐"},
                  {"acenter", ParagraphAlignment::Center, "居中"},
                  {"aright", ParagraphAlignment::Right, "右对齐"},
                  {"ajustify", ParagraphAlignment::Justify, "两端对齐"}};
    // Each button's action carries its alignment as int data, which the group's triggered handler
    // reads back.
    for (int i = 0; i < 4; ++i) {
        auto* a = new QAction(alignmentIcon(aligns[i].alignment), QString::fromUtf8(aligns[i].tip), this);
        a->setCheckable(true);
        a->setData(int(aligns[i].alignment));
        m_alignGroup->addAction(a);
        alignButtons[i] = toggle(this, aligns[i].name, QString());
        alignButtons[i]->setDefaultAction(a);
        formatBar->addWidget(alignButtons[i]);
    }
    layout->addWidget(formatBar);

    // Commands, and the program's number and screen.
    auto* commandBar = new QToolBar(this);
    commandBar->setObjectName(QStringLiteral("commandbar"));
    // Makes a text-only command button wired to slot; the generic slot type accepts any lambda.
    auto button = [this, commandBar](const char* name, const char* text, auto slot) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromUtf8(name));
        b->setText(QString::fromUtf8(text));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Reached with Tab, as the text editor's buttons are; a click leaves
        // the focus (and the selection) in the document.
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QToolButton::clicked, this, slot);
        commandBar->addWidget(b);
        return b;
    };
    // Picks an RTF file and passes it to loadDocumentFile, which keeps the current document if the
    // file cannot be read or parsed.
    button("RzBitBtn1", "加载", [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("RTF文件"), QString(),
                                                          QStringLiteral("RTF文件(*.rtf)"));
        if (!path.isEmpty()) {
            loadDocumentFile(path);
        }
    });
    // Uses a save dialog object instead of the static helper, so the rtf suffix is added when the
    // typed name has none.
    button("RzBitBtn2", "保存RTF", [this] {
        QFileDialog dialog(this, QString(), QString(), QStringLiteral("rtf文件 (*.rtf)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("rtf"));
        if (ui::execDialog(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            saveDocumentFile(dialog.selectedFiles().first());
        }
    });
    button("RzBitBtn3", "预览", [this] { preview(); });
    button("RzBitBtn4", "保存", [this] { save(); });
    button("RzBitBtn5", "发送", [this] { send(); });
    // The schedule button takes its caption from scheduleButtonText, here and again on every
    // language change.
    button("scheduleButton", "", [this] { editProgramSchedule(this, m_context, m_itemId); })
        ->setText(scheduleButtonText());
    commandBar->addSeparator();
    // Has no click action of its own: InstantPopup opens the table menu that buildTableMenu
    // attaches.
    auto* tableButton = button("tablebtn", "表格", [] {});
    tableButton->setPopupMode(QToolButton::InstantPopup);
    button("picbtn", "图片", [this] {
        QStringList patterns;
        // The file filter lists every format the installed image plugins can read.
        for (const QByteArray& format : QImageReader::supportedImageFormats()) {
            patterns << QStringLiteral("*.") + QString::fromLatin1(format);
        }
        const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                          QStringLiteral("图片 (%1)").arg(patterns.join(u' ')));
        if (!path.isEmpty()) {
            insertPictureFile(path);
        }
    });
    commandBar->addSeparator();
    commandBar->addWidget(label(this, "lbnumber", "编号"));
    // Starts with no number; showProgram fills it in after a load or a save.
    programNumberLabel = editor_parts::numberLabel(this, -1);
    programNumberLabel->setMinimumWidth(24);
    commandBar->addWidget(programNumberLabel);
    screenNameLabel = editor_parts::screenLabel(this, m_screenId, QString());
    screenNameLabel->setContentsMargins(8, 0, 0, 0);
    commandBar->addWidget(screenNameLabel);
    layout->addWidget(commandBar);

    auto* body = new QHBoxLayout;
    body->setSpacing(4);
    // The view shares m_doc, which the destructor keeps alive until the view is deleted.
    documentView = new RichDocumentView(*m_doc, this);
    documentView->setContextMenuPolicy(Qt::CustomContextMenu);
    body->addWidget(documentView, 1);

    // Play settings and how the pages are drawn.
    auto* group = new QGroupBox(QStringLiteral("播放属性"), this);
    group->setObjectName(QStringLiteral("RzGroupBox1"));
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(2);
    // Hidden fields still feed fields() and are saved: the name, the page stop, the show mode and
    // the single-line flag.
    nameEdit = new QLineEdit(QStringLiteral("RTF"), group);
    nameEdit->setObjectName(QStringLiteral("RzEdit1"));
    nameEdit->hide();
    entryList = dialog_parts::list(group, "mode2");
    exitList = dialog_parts::list(group, "lmode2");
    borderList = dialog_parts::list(group, "sborder");
    // Speed runs from 1 to 255 and starts at 5, stay from 0 to 255 at 5, and repeat from 1 to 255
    // at 1; the margins below allow -100 to 999.
    speedField = spin(group, "sp2", 1, 255, 5);
    stayField = spin(group, "cpb1", 0, 255, 5);
    repeatField = spin(group, "rpt", 1, 255, 1);
    pageStopField = spin(group, "pstop", 1, 255, 1);
    pageStopField->hide();
    showModeList = dialog_parts::list(group, "stmode2");
    showModeList->hide();
    leftMarginField = spin(group, "lmarg", -100, 999, 0);
    rightMarginField = spin(group, "rmarg", -100, 999, 0);
    topMarginField = spin(group, "pmarg", -100, 999, 0);
    bottomMarginField = spin(group, "bmarg", -100, 999, 0);
    verticalAlignmentList = dialog_parts::list(group, "hval");
    // The threshold runs from 10 to 250 and starts at 30.
    thresholdField = spin(group, "valarea", 10, 250, 30);
    singleLineBox = new QCheckBox(QStringLiteral("单行处理"), group);
    singleLineBox->setObjectName(QStringLiteral("singleline"));
    singleLineBox->hide();
    int row = 0;
    // Puts a caption and its field on one grid row and moves to the next row.
    auto add = [&](const char* name, const char* text, QWidget* field) {
        grid->addWidget(label(group, name, text), row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    add("lbentry", "显示方式", entryList);
    add("lbexit", "清屏方式", exitList);
    add("lbborder", "边框效果", borderList);
    add("lbspeed", "速度", speedField);
    add("lbstay", "停留", stayField);
    add("lbrepeat", "重复", repeatField);
    add("lblmarg", "左边距", leftMarginField);
    add("lbrmarg", "右边距", rightMarginField);
    add("lbpmarg", "上边距", topMarginField);
    add("lbbmarg", "下边距", bottomMarginField);
    add("lbvalign", "上下", verticalAlignmentList);
    add("lbthreshold", "域值", thresholdField);
    // The stretch row after the last field keeps the fields packed at the top.
    grid->setRowStretch(row, 1);
    auto* side = new QScrollArea(this);
    side->setObjectName(QStringLiteral("settingsarea"));
    side->setWidget(group);
    side->setWidgetResizable(true);
    side->setFrameShape(QFrame::NoFrame);
    side->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed width: the group's preferred width plus 16 pixels; the area scrolls only vertically.
    side->setMinimumWidth(group->sizeHint().width() + 16);
    side->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    body->addWidget(side);
    layout->addLayout(body, 1);

    // Formatting.
    connect(boldButton, &QToolButton::clicked, this, [this](bool on) { format([this, on](QTextCursor& c) { m_doc->setBold(c, on); }); });
    connect(italicButton, &QToolButton::clicked, this,
            [this](bool on) { format([this, on](QTextCursor& c) { m_doc->setItalic(c, on); }); });
    connect(underlineButton, &QToolButton::clicked, this,
            [this](bool on) { format([this, on](QTextCursor& c) { m_doc->setUnderline(c, on); }); });
    // Ctrl+B, Ctrl+I and Ctrl+U press the three buttons.
    const struct {
        QToolButton* button;
        QKeyCombination key;
    } formatKeys[] = {{boldButton, Qt::CTRL | Qt::Key_B}, {italicButton, Qt::CTRL | Qt::Key_I}, {underlineButton, Qt::CTRL | Qt::Key_U}};
    for (const auto& k : formatKeys) {
        auto* key = new QShortcut(QKeySequence(k.key), this);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        // The keys click the button, so they toggle it exactly as the mouse does and reach the
        // same handler.
        connect(key, &QShortcut::activated, k.button, &QToolButton::click);
    }
    // A choice from a list goes back to the document, so the next key typed
    // is text, not another choice.
    connect(fontList, &QComboBox::activated, this, [this](int index) {
        const QString name = fontList->itemText(index);
        format([this, &name](QTextCursor& c) { m_doc->setFontName(c, name); });
        documentView->setFocus();
    });
    // valueChanged also fires when updateControls or a load sets the value; the m_quiet check
    // keeps those cases from reformatting the text.
    connect(fontSizeField, &QSpinBox::valueChanged, this, [this](int size) {
        if (!m_quiet) {
            format([this, size](QTextCursor& c) { m_doc->setFontSize(c, size); });
        }
    });
    // activated fires only when the user picks an entry, so it needs no quiet check; the program
    // is also marked modified directly.
    connect(colourList, &QComboBox::activated, this, [this](int index) {
        format([this, index](QTextCursor& c) { m_doc->setColor(c, Document::listColor(index)); });
        markModified();
        documentView->setFocus();
    });
    connect(letterSpacingField, &QSpinBox::valueChanged, this, [this](int px) {
        if (!m_quiet) {
            format([this, px](QTextCursor& c) { m_doc->setCharSpacing(c, px); });
        }
    });
    connect(lineSpacingList, &QComboBox::activated, this, [this](int index) {
        const int percent = lineSpacingList->itemData(index).toInt();
        format([this, percent](QTextCursor& c) { m_doc->setLineSpacing(c, percent); });
        markModified();
        documentView->setFocus();
    });
    connect(m_alignGroup, &QActionGroup::triggered, this, [this] {
        // Justify when none of the other three is down.
        ParagraphAlignment a = ParagraphAlignment::Justify;
        if (QAction* checked = m_alignGroup->checkedAction()) {
            a = ParagraphAlignment(checked->data().toInt());
        }
        format([this, a](QTextCursor& c) { m_doc->setAlignment(c, a); });
    });

    // Play settings and the threshold: each marks the program modified, the
    // speed without the mark in the caption.
    for (QComboBox* c : {entryList, exitList, borderList, showModeList}) {
        // currentIndexChanged also fires during loads; the quiet check keeps those from marking
        // the program.
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_quiet) {
                markModified();
            }
        });
    }
    // Picking the entry with code 'f' turns single-line on, and any other entry turns it off;
    // during a load the box takes the stored flag instead.
    connect(entryList, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_quiet) {
            // Continuous left scrolling shows the document as one line.
            singleLineBox->setChecked(dialog_parts::codeOf(entryList) == 'f');
        }
    });
    // Runs whether quiet or not, so the view follows the box during a load as well; only the
    // modified mark waits for m_quiet to drop.
    connect(singleLineBox, &QCheckBox::toggled, this, [this](bool on) {
        documentView->setSingleLine(on);
        if (!m_quiet) {
            markModified();
        }
    });
    for (QSpinBox* s : {stayField, repeatField, pageStopField, thresholdField}) {
        connect(s, &QSpinBox::valueChanged, this, [this] {
            if (!m_quiet) {
                markModified();
            }
        });
    }
    // markModified(false) sets the flag but adds no ※ to the caption.
    connect(speedField, &QSpinBox::valueChanged, this, [this] {
        if (!m_quiet) {
            markModified(false);
        }
    });
    for (QSpinBox* s : {leftMarginField, rightMarginField, topMarginField, bottomMarginField}) {
        // The view and the document take the new margins even while quiet, so a load shows its
        // layout at once.
        connect(s, &QSpinBox::valueChanged, this, [this] {
            applyMargins();
            if (!m_quiet) {
                markModified();
            }
        });
    }
    connect(verticalAlignmentList, &QComboBox::currentIndexChanged, this, [this] {
        applyMargins();
        if (!m_quiet) {
            markModified();
        }
    });
    // In single-line mode Enter adds nothing, and the beep tells the operator so.
    connect(documentView, &RichDocumentView::paragraphRefused, this, [] { QApplication::beep(); });
    connect(documentView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { contextMenu->popup(documentView->viewport()->mapToGlobal(pos)); });
}

void RichTextEditor::buildTableMenu() {
    tableMenu = new QMenu(this);
    tableMenu->setObjectName(QStringLiteral("tablemenu"));
    // Adds a named action to menu that calls run on each trigger; applyTexts and the aboutToShow
    // check find actions by these names.
    auto act = [this](QMenu* menu, const char* name, const char* text, std::function<void()> run) {
        auto* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromUtf8(name));
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    // Names both the submenu and its menu action; the action's name is the submenu's name with
    // Action appended.
    auto sub = [this](QMenu* menu, const char* name, const char* text) {
        QMenu* m = menu->addMenu(QString::fromUtf8(text));
        m->setObjectName(QString::fromUtf8(name));
        m->menuAction()->setObjectName(QString::fromUtf8(name) + QStringLiteral("Action"));
        return m;
    };
    // The lambdas capture the document by reference; m_doc owns it for the whole life of the
    // editor.
    Document& d = *m_doc;
    act(tableMenu, "tInsertTable", "插入表格...", [this] { insertTable(); });
    QMenu* insert = sub(tableMenu, "tInsertMenu", "插入");
    // The flag passed to insertRow picks below (true) or above (false); insertColumn uses the same
    // flag to pick right or left.
    act(insert, "tRowAbove", "上面一行", [this, &d] { tableCommand([&d](QTextCursor& c) { return tables::insertRow(d, c, false); }); });
    act(insert, "tRowBelow", "下面一行", [this, &d] { tableCommand([&d](QTextCursor& c) { return tables::insertRow(d, c, true); }); });
    act(insert, "tColumnLeft", "左边一列",
        [this, &d] { tableCommand([&d](QTextCursor& c) { return tables::insertColumn(d, c, false); }); });
    act(insert, "tColumnRight", "右边一列",
        [this, &d] { tableCommand([&d](QTextCursor& c) { return tables::insertColumn(d, c, true); }); });
    QMenu* remove = sub(tableMenu, "tDeleteMenu", "删除");
    act(remove, "tDeleteRows", "行", [this, &d] { tableCommand([&d](QTextCursor& c) { return tables::deleteRows(d, c); }); });
    act(remove, "tDeleteColumns", "列",
        [this, &d] { tableCommand([&d](QTextCursor& c) { return tables::deleteColumns(d, c); }); });
    act(tableMenu, "tMerge", "合并单元格",
        [this, &d] { tableCommand([&d](QTextCursor& c) { return tables::mergeCells(d, c); }); });
    QMenu* split = sub(tableMenu, "tSplitMenu", "拆分单元格");
    // Asks for a count only when the caret is inside a table; a cancelled or invalid answer (-1)
    // leaves the cells as they are.
    act(split, "tSplitRows", "水平拆分", [this, &d] {
        if (!documentView->textCursor().currentTable()) {
            return;
        }
        const int n = askNumber(QStringLiteral("水平拆分"), QStringLiteral("行数量:"), 1, 100);
        if (n > 0) {
            tableCommand([&d, n](QTextCursor& c) { return tables::splitCells(d, c, Qt::Vertical, n); });
        }
    });
    act(split, "tSplitColumns", "垂直拆分", [this, &d] {
        if (!documentView->textCursor().currentTable()) {
            return;
        }
        const int n = askNumber(QStringLiteral("垂直拆分"), QStringLiteral("列数量:"), 1, 100);
        if (n > 0) {
            tableCommand([&d, n](QTextCursor& c) { return tables::splitCells(d, c, Qt::Horizontal, n); });
        }
    });
    QMenu* unmerge = sub(tableMenu, "tUnmergeMenu", "取消合并");
    // The three unmerge entries say which directions to undo: rows, columns, or both.
    act(unmerge, "tUnmergeRows", "行",
        [this, &d] { tableCommand([&d](QTextCursor& c) { return tables::unmergeCells(d, c, true, false); }); });
    act(unmerge, "tUnmergeColumns", "列",
        [this, &d] { tableCommand([&d](QTextCursor& c) { return tables::unmergeCells(d, c, false, true); }); });
    act(unmerge, "tUnmergeBoth", "行和列",
        [this, &d] { tableCommand([&d](QTextCursor& c) { return tables::unmergeCells(d, c, true, true); }); });
    QMenu* valign = sub(tableMenu, "tVAlignMenu", "纵向对齐");
    const struct {
        const char* name;
        const char* text;
        CellAlignment alignment;
    } vertical[] = {{"tVTop", "上对齐", CellAlignment::Top},
                    {"tVMiddle", "居中", CellAlignment::Middle},
                    {"tVBottom", "下对齐", CellAlignment::Bottom}};
    for (const auto& v : vertical) {
        // The alignment is captured by value, so each action keeps its own.
        act(valign, v.name, v.text, [this, &d, a = v.alignment] {
            tableCommand([&d, a](QTextCursor& c) { return tables::setVerticalAlignment(d, c, a); });
        });
    }
    QMenu* halign = sub(tableMenu, "tHAlignMenu", "横向对齐");
    const struct {
        const char* name;
        const char* text;
        ParagraphAlignment alignment;
    } horizontal[] = {{"tHLeft", "左对齐", ParagraphAlignment::Left},
                      {"tHCenter", "居中", ParagraphAlignment::Center},
                      {"tHRight", "右对齐", ParagraphAlignment::Right}};
    for (const auto& h : horizontal) {
        act(halign, h.name, h.text, [this, &d, a = h.alignment] {
            tableCommand([&d, a](QTextCursor& c) { return tables::setHorizontalAlignment(d, c, a); });
        });
    }
    QMenu* colors = sub(tableMenu, "tColorMenu", "边框颜色");
    const struct {
        const char* name;
        const char* text;
        int index;
    } borderColors[] = {{"tRed", "红", 0}, {"tGreen", "绿", 1}, {"tYellow", "黄", 2}, {"tBlack", "黑", 3}};
    for (const auto& b : borderColors) {
        // tableColor runs once here, so each action carries a fixed colour.
        act(colors, b.name, b.text, [this, &d, color = tableColor(b.index)] {
            tableCommand([&d, color](QTextCursor& c) { return tables::setBorderColor(d, c, color); });
        });
    }
    // Border width runs from 0 to 100; 0 is a valid answer, so only -1 means no answer.
    act(tableMenu, "tBorderWidth", "边框大小", [this, &d] {
        if (!documentView->textCursor().currentTable()) {
            return;
        }
        const int w = askNumber(QStringLiteral("表格边框"), QStringLiteral("边框宽度:"), 0, 100);
        if (w >= 0) {
            tableCommand([&d, w](QTextCursor& c) { return tables::setBorderWidth(d, c, w); });
        }
    });
    // Attaches the menu to the toolbar's table button, found by the name buildControls gave it.
    if (auto* b = findChild<QToolButton*>(QStringLiteral("tablebtn"))) {
        b->setMenu(tableMenu);
    }
    // The commands that need a table are offered only inside one.
    connect(tableMenu, &QMenu::aboutToShow, this, [this] {
        const bool inTable = documentView->textCursor().currentTable() != nullptr;
        // actions() lists only the top-level entries, and a submenu appears there as its menu
        // action, so disabling that action greys the whole submenu.
        for (QAction* a : tableMenu->actions()) {
            if (a->objectName() != QStringLiteral("tInsertTable")) {
                a->setEnabled(inTable);
            }
        }
    });
}

void RichTextEditor::buildContextMenu() {
    contextMenu = new QMenu(this);
    contextMenu->setObjectName(QStringLiteral("PopupMenu1"));
    // Adds a named context-menu action; a key sequence given to it is shown beside the entry.
    auto act = [this](const char* name, const char* text, const QKeySequence& keys, std::function<void()> run) {
        auto* a = contextMenu->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromUtf8(name));
        if (!keys.isEmpty()) {
            // Shown beside the entry; the document area handles the keys.
            a->setShortcut(keys);
            // WidgetShortcut ties the key to the menu, so it does not fire while the document has
            // the focus; QTextEdit handles the standard copy, paste, cut and undo keys itself.
            a->setShortcutContext(Qt::WidgetShortcut);
        }
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    // Clicks the picture button, so both ways of inserting a picture share one file dialog.
    act("cInsertPicture", "插入图片...", {}, [this] {
        if (auto* b = findChild<QToolButton*>(QStringLiteral("picbtn"))) {
            b->click();
        }
    });
    // The table menu is there too, kept hidden.
    QAction* tables = contextMenu->addMenu(tableMenu);
    tables->setVisible(false);
    contextMenu->addSeparator();
    QAction* copy = act("cCopy", "复制", QKeySequence::Copy, [this] { documentView->copy(); });
    QAction* paste = act("cPaste", "粘贴", QKeySequence::Paste, [this] { documentView->paste(); });
    QAction* cut = act("cCut", "剪切", QKeySequence::Cut, [this] { documentView->cut(); });
    contextMenu->addSeparator();
    QAction* undo = act("cUndo", "撤消", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { documentView->undo(); });
    QAction* redo = act("cRedo", "重做", QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { documentView->redo(); });
    contextMenu->addSeparator();
    act("cSeparator", "添加分隔线", {}, [this] { insertSeparator(); });
    // Sets each entry's state just before the menu opens: copy and cut need a selection, paste
    // needs data the view can insert, and undo and redo need a non-empty stack.
    connect(contextMenu, &QMenu::aboutToShow, this, [=, this] {
        const bool selected = documentView->textCursor().hasSelection();
        copy->setEnabled(selected);
        cut->setEnabled(selected);
        paste->setEnabled(documentView->canPaste());
        undo->setEnabled(m_doc->textDocument()->isUndoAvailable());
        redo->setEnabled(m_doc->textDocument()->isRedoAvailable());
    });
    // Ctrl+Y redoes as well as the platform's own redo keys.
    auto* redoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), documentView);
    // Placed on the view with WidgetShortcut, so it fires only while the document has the focus.
    redoKey->setContext(Qt::WidgetShortcut);
    connect(redoKey, &QShortcut::activated, documentView, &QTextEdit::redo);
}

void RichTextEditor::fillLists() {
    Store& store = m_context.store();
    const int language = m_context.texts().LanguageSetting;
    // The entry, exit and border lists come from the store for the rich editor kind; each entry
    // carries the code that selectCode and codeOf use.
    const EditorEffectLists lists = effectListsFor(store, EditorKind::Rich);
    dialog_parts::fillCodes(entryList, lists.entry);
    dialog_parts::fillCodes(exitList, lists.exit);
    dialog_parts::fillCodes(borderList, lists.border);
    entryList->setCurrentIndex(0);
    // The second exit effect is the default. With only one entry the first is used, and an empty
    // list gets -1.
    exitList->setCurrentIndex(std::min(1, exitList->count() - 1));
    borderList->setCurrentIndex(0);
    editor_parts::fillColours(colourList, language);
    // Item data 0, 1 and 2 are the vertical alignments (top, centre, bottom) that setPageLayout
    // takes.
    verticalAlignmentList->addItem(byLanguage(language, "上对齐", "上對齊", "Top"), 0);
    verticalAlignmentList->addItem(byLanguage(language, "居中", "居中", "Center"), 1);
    verticalAlignmentList->addItem(byLanguage(language, "下对齐", "下對齊", "Bottom"), 2);
    verticalAlignmentList->setCurrentIndex(1);
    // The show-mode list is hidden; its position is saved as showMode.
    showModeList->addItems({QStringLiteral("固定显示"), QStringLiteral("亮灭闪"), QStringLiteral("反白闪")});
}

void RichTextEditor::applyTexts() {
    // Captions come from the text set named RTF in the current language; extra texts or extra
    // targets are left alone.
    const QStringList texts = m_context.textSet(QStringLiteral("RTF"));
    const auto& targets = textTargets();
    for (qsizetype k = 0; k < texts.size() && k < qsizetype(targets.size()); ++k) {
        for (const char* name : targets[size_t(k)]) {
            const QString objectName = QString::fromUtf8(name);
            const QString& text = texts[k];
            // Types are tried in order: label, tool button, group box, menu, action. The first
            // type that has a child with the name takes the text.
            if (auto* l = findChild<QLabel*>(objectName)) {
                l->setText(text);
            } else if (auto* b = findChild<QToolButton*>(objectName)) {
                b->setText(text);
            } else if (auto* g = findChild<QGroupBox*>(objectName)) {
                g->setTitle(text);
            } else if (auto* m = findChild<QMenu*>(objectName)) {
                m->setTitle(text);
            } else if (auto* a = findChild<QAction*>(objectName)) {
                a->setText(text);
            }
        }
    }
}

// ----------------------------------------------------------------- programs

void RichTextEditor::prepareNew() {
    ++m_quiet;
    editor_parts::showScreen(screenNameLabel, m_screenId, m_screenName);
    // A new program has no stored id, shown by the Tag -1 on the number label.
    programNumberLabel->setProperty("Tag", qint64(-1));
    // Screen size comes from the store; when the screen has no geometry, m_width and m_height keep
    // the values they had.
    if (const auto g = screens::geometry(m_context.store(), m_screenId)) {
        m_width = g->width;
        m_height = g->height;
    }
    // Single-line follows the default entry effect, because the entryList handler was quiet while
    // the lists were filled.
    singleLineBox->setChecked(dialog_parts::codeOf(entryList) == 'f');
    applyMargins();
    // Clearing the stacks means the initial settings cannot be undone back to an empty document.
    m_doc->textDocument()->clearUndoRedoStacks();
    --m_quiet;
    // Called after the counter drops, so the caption loses any ※ and the flag reads unmodified.
    clearModified();
}

void RichTextEditor::load(qint64 itemId) {
    Store& store = m_context.store();
    const std::optional<ProgramToEdit> program = readProgramToEdit(store, itemId);
    // A row that cannot be read leaves the editor as it was built, with no number and nothing
    // loaded.
    if (!program) {
        return;
    }
    const ItemRow& row = program->row;
    ++m_quiet;
    // The row's screen replaces the one in the request; the request's screen name stays when the
    // store gives none.
    m_screenId = row.card;
    m_screenName = program->screenName.value_or(m_screenName);
    editor_parts::showScreen(screenNameLabel, m_screenId, m_screenName);
    const RichProgramFields f = richProgramFieldsOf(row);
    nameEdit->setText(f.name);
    dialog_parts::selectCode(entryList, f.entry);
    dialog_parts::selectCode(exitList, f.exit);
    dialog_parts::selectCode(borderList, f.border);
    // Stored indexes outside 0..2 are clamped to the nearest of the three entries; for example, a
    // colour index of 5 selects entry 2.
    colourList->setCurrentIndex(std::clamp(f.colorIndex, 0, 2));
    showModeList->setCurrentIndex(std::clamp(f.showMode, 0, 2));
    speedField->setValue(f.speed);
    m_pages = row.frame;
    m_number = row.item;
    editor_parts::showProgram(programNumberLabel, itemId, m_number);
    pageStopField->setValue(f.pageStop);
    stayField->setValue(f.stay);
    // The content is loaded while quiet, so the contentsChanged hook does not mark the program
    // modified.
    loadDocument(*m_doc, row.content);
    // The row's margins are set after the content, and the applyMargins call below puts them onto
    // the loaded document.
    leftMarginField->setValue(f.margins.left());
    rightMarginField->setValue(f.margins.right());
    topMarginField->setValue(f.margins.top());
    bottomMarginField->setValue(f.margins.bottom());
    verticalAlignmentList->setCurrentIndex(std::clamp(f.valign, 0, 2));
    // setChecked emits toggled only when the state changes, so the view is also set directly. The
    // entry handler does not run while quiet, so the entry effect does not override the stored
    // flag.
    singleLineBox->setChecked(f.singleLine);
    documentView->setSingleLine(f.singleLine);
    thresholdField->setValue(f.threshold);
    repeatField->setValue(f.repeat);
    // Geometry is read only after the row has supplied the screen id.
    if (const auto g = screens::geometry(store, m_screenId)) {
        m_width = g->width;
        m_height = g->height;
    }
    applyMargins();
    --m_quiet;
    clearModified();
}

RichProgramFields RichTextEditor::fields() const {
    // Collects the settings from the controls, hidden ones included. Colour and show mode are
    // saved as list positions and the effects as the codes of their entries.
    RichProgramFields f;
    f.name = nameEdit->text();
    f.colorIndex = colourList->currentIndex();
    f.showMode = showModeList->currentIndex();
    f.entry = dialog_parts::codeOf(entryList);
    f.exit = dialog_parts::codeOf(exitList);
    f.border = dialog_parts::codeOf(borderList);
    f.speed = speedField->value();
    f.stay = stayField->value();
    f.repeat = repeatField->value();
    f.pageStop = pageStopField->value();
    // QMargins takes left, top, right, bottom, which is not the order of the fields on the panel.
    f.margins = QMargins(leftMarginField->value(), topMarginField->value(), rightMarginField->value(), bottomMarginField->value());
    f.valign = verticalAlignmentList->currentIndex();
    f.threshold = thresholdField->value();
    f.singleLine = singleLineBox->isChecked();
    return f;
}

int RichTextEditor::countItemPages() {
    // Counts pages for the document as it would be saved now, using the margins, screen size and
    // single-line flag from the controls; the reporter's box shows any problems.
    BoxReporter reporter(this);
    const RichProgramFields f = fields();
    ++m_quiet;
    // While the counter is raised, content changes made during serialising do not mark the program
    // modified.
    const QByteArray content = saveDocument(*m_doc);
    --m_quiet;
    return lumivex::countItemPages(content, f.margins, m_width, m_height, f.singleLine, reporter);
}

bool RichTextEditor::save() {
    BoxReporter reporter(this);
    const RichProgramFields f = fields();
    ++m_quiet;
    // runSave returns nothing on failure; the id, number and modified state then stay as they
    // were.
    const std::optional<SaveOutcome> out = editor_parts::runSave(
        this, [&] { return saveRichProgram(m_context.store(), m_itemId, m_screenId, f, *m_doc, reporter); });
    --m_quiet;
    if (!out) {
        return false;
    }
    // The first save gives the program its id and number; pages is the page count the save
    // reports.
    m_itemId = out->id;
    m_number = out->number;
    m_pages = out->pages;
    editor_parts::showProgram(programNumberLabel, m_itemId, m_number);
    editor_parts::setCaption(this, m_screenName + QStringLiteral("-> ") + f.name);
    // Listeners are told of the save, along with the outcome's inserted flag.
    m_context.programSaved(m_itemId, out->inserted);
    clearModified();
    return true;
}

void RichTextEditor::send() {
    // Sends only after a successful save, so what goes out is what the store now holds.
    if (save()) {
        m_context.sendProgram(m_itemId);
    }
}

void RichTextEditor::preview() {
    // The preview is rendered from the store, so unsaved edits are saved first; if the save fails,
    // nothing is shown.
    if (!save()) {
        return;
    }
    BoxReporter reporter(this);
    std::optional<PreviewPageList> pages;
    try {
        pages = renderPreviewPages(m_context.store(), m_itemId, m_context.tmpFolder(), reporter);
        // Without a page list nothing is shown and the stored page count is left unchanged.
        if (!pages) {
            return;
        }
        // The pages made are the program's page count.
        if (pages->pages.size() != m_pages) {
            m_pages = int(pages->pages.size());
            items::setFrame(m_context.store(), m_itemId, m_pages);
        }
    } catch (const StoreError& e) {
        ui::error(this, storeErrorText(e));
        return;
    }
    // false, because the row already existed, having just been saved.
    m_context.programSaved(m_itemId, false);
    m_context.preview(*pages);
}

// ------------------------------------------------------------- documents

bool RichTextEditor::loadDocumentFile(const QString& path) {
    files::ReadFailure why = files::ReadFailure::None;
    // Reads at most kMaxDocumentFileSize bytes; a failed or over-long read brings a warning with
    // the reason readFailureText gives.
    const std::optional<QByteArray> read = files::readFileBounded(path, kMaxDocumentFileSize, &why);
    if (!read) {
        ui::warning(this, files::readFailureText(path, why, kMaxDocumentFileSize));
        return false;
    }
    const QByteArray& data = *read;
    // A file that is not a document leaves the document as it is.
    auto loaded = std::make_unique<Document>();
    // The file is parsed into a scratch document first and then again into m_doc, so a bad file
    // never replaces part of the current content.
    if (!loadDocument(*loaded, data)) {
        ui::warning(this, QStringLiteral("不是节目文档文件: ") + QDir::toNativeSeparators(path));
        return false;
    }
    // While quiet, neither the load nor the four margin fields mark the program; it is marked
    // once, at the end.
    ++m_quiet;
    loadDocument(*m_doc, data);
    // The file's margins come with it.
    const QMargins m = m_doc->margins();
    leftMarginField->setValue(m.left());
    rightMarginField->setValue(m.right());
    topMarginField->setValue(m.top());
    bottomMarginField->setValue(m.bottom());
    --m_quiet;
    // Runs once more after the counter drops, so the view's page layout takes all four new margins
    // together.
    applyMargins();
    updateControls();
    markModified();
    return true;
}

bool RichTextEditor::saveDocumentFile(const QString& path) {
    ++m_quiet;
    // The panel's margins are written into the document first, so the saved file carries them and
    // loadDocumentFile can bring them back.
    m_doc->setMargins(fields().margins);
    const QByteArray data = saveDocument(*m_doc);
    --m_quiet;
    files::WriteFailure failure;
    // On failure, the text that writeFileSafely fills in is shown together with the path.
    if (!files::writeFileSafely(path, data, &failure)) {
        ui::warning(this, QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(path) + QStringLiteral(": ") +
                              failure.text);
        return false;
    }
    return true;
}

bool RichTextEditor::insertPictureFile(const QString& path) {
    files::ReadFailure why = files::ReadFailure::None;
    // Pictures over kMaxHtmlPictureSize bytes are refused before any decoding.
    std::optional<QByteArray> bytes = files::readFileBounded(path, kMaxHtmlPictureSize, &why);
    if (!bytes) {
        ui::warning(this, files::readFailureText(path, why, kMaxHtmlPictureSize));
        return false;
    }
    // The picture is decoded from the bytes already read, not from the path, so the size check
    // applies to exactly what is decoded.
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file's metadata, such as EXIF rotation, so the picture
    // stands upright.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        ui::warning(this, QStringLiteral("无法读取图片 ") + QDir::toNativeSeparators(path) + QStringLiteral(": ") +
                              reader.errorString());
        return false;
    }
    QTextCursor c = documentView->textCursor();
    // Converted to RGB32, which has no alpha channel, before it is inserted.
    m_doc->insertPicture(c, picture.convertToFormat(QImage::Format_RGB32));
    documentView->setTextCursor(c);
    documentView->setFocus();
    return true;
}

void RichTextEditor::insertTable() {
    // The dialog gets the width left between the margins; for example, a 128-wide screen with
    // margins of 4 and 4 leaves 120.
    m_tableDialog->fitWidth(m_width - leftMarginField->value() - rightMarginField->value());
    if (ui::execDialog(m_tableDialog) != QDialog::Accepted) {
        return;
    }
    QTextCursor c = documentView->textCursor();
    int depth = 0;
    // Counts the tables around the caret by walking up its frames: a table inside a table gives 2,
    // and plain frames count 0.
    for (QTextFrame* f = c.currentFrame(); f; f = f->parentFrame()) {
        depth += qobject_cast<QTextTable*>(f) ? 1 : 0;
    }
    // At kMaxTableDepth or deeper nothing is inserted; a null returned by insertTable also leads
    // to the failure message.
    QTextTable* table = depth < kMaxTableDepth ? m_doc->insertTable(c, m_tableDialog->spec()) : nullptr;
    if (!table) {
        ui::information(this, QStringLiteral("插入表格失败!"));
        return;
    }
    documentView->setTextCursor(c);
    documentView->setFocus();
}

void RichTextEditor::insertSeparator() {
    QTextCursor c = documentView->textCursor();
    m_doc->insertSeparator(c);
    documentView->setTextCursor(c);
    documentView->setFocus();
}

// ---------------------------------------------------------------- editing

void RichTextEditor::format(const std::function<void(QTextCursor&)>& change) {
    // Works on a copy of the caret; setting it back makes the view show the changed selection.
    QTextCursor c = documentView->textCursor();
    change(c);
    documentView->setTextCursor(c);
    if (!c.hasSelection()) {
        // The typing format of the caret; the view takes it as its own.
        documentView->setCurrentCharFormat(c.charFormat());
    }
    // Refreshes the toolbar at once, so it shows the format just applied.
    updateControls();
}

void RichTextEditor::tableCommand(const std::function<bool(QTextCursor&)>& command) {
    // A read-only view takes no table changes.
    if (documentView->isReadOnly()) {
        return;
    }
    QTextCursor c = documentView->textCursor();
    // The cursor is set back only when the command reports success; focus returns to the document
    // either way.
    if (command(c)) {
        documentView->setTextCursor(c);
    }
    documentView->setFocus();
}

int RichTextEditor::askNumber(const QString& title, const QString& label, int from, int to) {
    QInputDialog dialog(this);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::TextInput);
    // The border-width prompt starts at 1 and the split prompts at 2; the title is what tells them
    // apart.
    dialog.setTextValue(title == QStringLiteral("表格边框") ? QStringLiteral("1") : QStringLiteral("2"));
    if (ui::execDialog(&dialog) != QDialog::Accepted) {
        return -1;
    }
    bool ok = false;
    const int n = dialog.textValue().trimmed().toInt(&ok);
    // Cancel, text that is not a whole number, or a value outside from..to all give -1. For a
    // split, '0' or 'abc' gives -1 and '3' gives 3.
    return ok && n >= from && n <= to ? n : -1;
}

void RichTextEditor::applyMargins() {
    // Margins are read straight from the four fields, in QMargins order: left, top, right, bottom.
    const QMargins m(leftMarginField->value(), topMarginField->value(), rightMarginField->value(), bottomMarginField->value());
    m_doc->setMargins(m);
    // The view's page is the screen size; valign is the list position 0, 1 or 2.
    documentView->setPageLayout(QSize(m_width, m_height), m, verticalAlignmentList->currentIndex());
}

void RichTextEditor::updateControls() {
    // Shows the caret's formats without applying them again.
    ++m_quiet;
    const QTextCursor c = documentView->textCursor();
    // A selection shows the style it starts with, the caret the style that
    // typing would give.
    int styleNumber = Document::textStyleOf(documentView->currentCharFormat());
    // A negative number from the typing format means it names no style, and the style is then
    // looked up at the position instead.
    if (c.hasSelection() || styleNumber < 0) {
        styleNumber = m_doc->textStyleAt(c.hasSelection() ? c.selectionStart() : c.position());
    }
    const TextStyle& s = m_doc->styles().text(m_doc->styles().validText(styleNumber));
    // Blocking signals keeps setChecked, setValue and setCurrentIndex from running the formatting
    // handlers.
    const QSignalBlocker b1(boldButton), b2(italicButton), b3(underlineButton), b4(fontList), b5(fontSizeField), b6(colourList), b7(letterSpacingField),
        b8(lineSpacingList);
    boldButton->setChecked(s.bold);
    italicButton->setChecked(s.italic);
    underlineButton->setChecked(s.underline);
    int font = fontList->findText(s.fontName);
    // A font the system lacks is added to the end of the list, so it can still show as the current
    // font.
    if (font < 0) {
        fontList->addItem(s.fontName);
        font = fontList->count() - 1;
    }
    fontList->setCurrentIndex(font);
    fontSizeField->setValue(s.size);
    // A colour other than the list's three shows as red.
    int color = 0;
    for (int i = 1; i < 3; ++i) {
        // The top byte of the stored colour is forced to 0xFF before comparing, so a value stored
        // without it still matches its list entry.
        if (Document::listColor(i) == (s.color | 0xFF000000u)) {
            color = i;
        }
    }
    colourList->setCurrentIndex(color);
    letterSpacingField->setValue(s.charSpacing);
    // Line spacing and alignment come from the paragraph at the caret, not from the start of the
    // selection.
    const ParagraphStyle& p = m_doc->styles().paragraph(m_doc->paragraphStyleAt(c.position()));
    const int spacing = lineSpacingList->findData(p.lineSpacing);
    if (spacing >= 0) {
        lineSpacingList->setCurrentIndex(spacing);
    } else {
        // A spacing that is not in the list, such as 65%, leaves the list with no current entry.
        lineSpacingList->setCurrentIndex(-1);
    }
    for (int i = 0; i < 4; ++i) {
        // Button i is checked when the alignment's integer value equals i; this relies on the row
        // order Left, Center, Right, Justify matching the enum's values.
        alignButtons[i]->defaultAction()->setChecked(int(p.alignment) == i);
    }
    --m_quiet;
}

// ------------------------------------------------------------------ state

void RichTextEditor::markModified(bool star) {
    // The flag is always set; the ※ is added only when star is true and the caption does not
    // already end with it.
    m_modified = true;
    if (star && !windowTitle().endsWith(QStringLiteral("※"))) {
        editor_parts::setCaption(this, windowTitle() + QStringLiteral("※"));
    }
}

void RichTextEditor::clearModified() {
    m_modified = false;
    QString caption = windowTitle();
    if (caption.endsWith(QStringLiteral("※"))) {
        // chop(1) removes the single ※ character.
        caption.chop(1);
        editor_parts::setCaption(this, caption);
    }
}

void RichTextEditor::closeEvent(QCloseEvent* event) {
    const QString prompt = editor_parts::saveQuestion(m_context.texts().LanguageSetting);
    // An unmodified editor closes without asking. Otherwise closeAfterAsking decides, with save()
    // as the saving step, and a false answer keeps the window open.
    if (!m_modified || ui::closeAfterAsking(this, prompt, [this] { return save(); })) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace lumivex
