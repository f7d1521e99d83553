// The rich-text editor window: numbers for its pages, single-line mode,
// formatting by derived styles from the toolbar, the modified mark, the
// close prompt, its texts, preview and send, and documents that go through
// the store, files and the command-line tool unchanged.

#include "tests/editors/EditorFixture.h"
#include "tests/support/Cli.h"
#include "tests/support/Controls.h"

#include "content/BitmapPages.h"
#include "content/Compilers.h"
#include "content/DocumentFormat.h"
#include "content/ProgramFrame.h"
#include "words/Messages.h"
#include "content/ProgramKinds.h"
#include "store/Tables.h"
#include "words/ContentTexts.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Lines of 12-point text are 16 rows high: two fill a 32-row page.
QString linesFor(int pages) {
    // Numbered lines, two per page: linesFor(3) gives the six lines "0" to "5" joined by newlines,
    // which fill three 32-row pages.
    QStringList lines;
    for (int i = 0; i < 2 * pages; ++i) {
        lines << QString::number(i);
    }
    return lines.join(u'\n');
}

// Selects and deletes the whole document, then types the new text through the view as a user
// would, so the editor's change handling runs.
void replaceText(RichTextEditor& e, const QString& text) {
    QTextCursor c(e.document().textDocument());
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    e.view()->setTextCursor(c);
    typeText(e, text);
}

// Collects every result and message the compiler reports, in order, so compiling needs no window.
struct Reporter : TextReporter {
    QStringList said;
    void result(const QString& t) override { said << t; }
    void message(const QString& t) override { said << t; }
};

// Compiles the stored program into the bytes sent to the card. The result is empty when the
// program can't be read or has no screen.
QByteArray compile(Store& store, qint64 id) {
    QByteArray out;
    Reporter r;
    const std::optional<ProgramToCompile> p = readProgramToCompile(store, id);
    if (p && p->screen) {
        compileBitmapItem(out, p->row, *p->screen, r);
    }
    return out;
}

void chooseEntry(RichTextEditor& e, QChar code) {
    // The entry effect is picked by its one-character code, which each mode2 item carries as data.
    // A code that no item has gives -1 and clears the selection. In these tests 'f' turns
    // single-line on and '2' turns it off.
    control<QComboBox>(&e, "mode2")->setCurrentIndex(control<QComboBox>(&e, "mode2")->findData(QString(code)));
}

// Program a holds number 0 and program b holds number 4. The new two-page program needs two free
// numbers in a row, and 1–2 is the first such run.
TEST(RichEditor, NewProgramTakesTheFirstRunOfFreeNumbers) {
    EditorFixture fx;
    const qint64 s = fx.ts.addScreen("S", 128, 32);
    fx.ts.addProgram(s, "a", 0, 1, 2, 1);
    fx.ts.addProgram(s, "b", 4, 1, 2, 1);
    // newEditor gives an unsaved editor for the screen; its itemId stays -1 until the first save.
    auto e = fx.newEditor(s);
    typeText(*e, linesFor(2));
    EXPECT_EQ(e->countItemPages(), 2);
    ASSERT_TRUE(e->save());
    const auto row = items::byId(fx.ts.store(), e->itemId());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->item, 1);  // 1 and 2 are free
    // frame holds the page count, here 2.
    EXPECT_EQ(row->frame, 2);
    EXPECT_EQ(row->type, 2);
    EXPECT_EQ(row->filetype, 1);
    EXPECT_EQ(control<QLabel>(e.get(), "itno")->text(), "1");
    // After a save the program id and the item id are the same.
    EXPECT_EQ(e->programId(), e->itemId());
    EXPECT_EQ(e->windowTitle(), QString("S-> RTF"));
    // The first save inserts the row and reports true to the saved callback; later saves of the
    // same program report false.
    EXPECT_EQ(fx.saved, (QList<std::pair<qint64, bool>>{{e->itemId(), true}}));

    // Saving again updates the same row.
    typeText(*e, "x");
    ASSERT_TRUE(e->save());
    // Three rows: the two others plus this one, so the second save updated its row and added none.
    EXPECT_EQ(items::forScreen(fx.ts.store(), s).size(), 3);
    EXPECT_EQ(fx.saved.last(), std::make_pair(e->itemId(), false));

    // No room: the message, and nothing stored.
    const qint64 full = fx.ts.addScreen("F", 128, 32);
    // One program of 199 pages from number 0 leaves no room for a new two-page program, so the
    // save fails with the programs-full message.
    fx.ts.addProgram(full, "all", 0, 199, 2, 1);
    auto f = fx.newEditor(full);
    typeText(*f, linesFor(2));
    EXPECT_FALSE(f->save());
    EXPECT_EQ(fx.messages, QStringList{messages::programsFull()});
    EXPECT_EQ(items::forScreen(fx.ts.store(), full).size(), 1);
    // The unsaved program keeps id -1 and stays modified.
    EXPECT_EQ(f->itemId(), -1);
    EXPECT_TRUE(f->isModified());
}

// Each case sets other programs as (number, pages) ranges and puts this program at a number with
// two pages. It then types enough lines for the new page count and checks which number the save
// gives it.
TEST(RichEditor, GrownProgramKeepsOrMovesItsNumber) {
    struct Case {
        const char* name;
        int at;
        QList<NumberRange> others;
        int pages;
        int expected;  // -1: "节目已满!"
    };
    // At 5, three pages need 5–7. With the next program at 8 it keeps 5; with one at 7 it moves to
    // the first free run of three, 2–4, since 0–1 are taken. At 198, three pages would run past
    // 200, so it moves to 1 when programs lie below. The screen's only program keeps 198.
    const Case cases[] = {
        {"next program after the new pages", 5, {{0, 2}, {8, 1}}, 3, 5},
        {"next program inside the new pages", 5, {{0, 2}, {7, 1}}, 3, 2},
        {"past 200 with programs below", 198, {{0, 1}}, 3, 1},
        {"the screen's only program", 198, {}, 3, 198},
        {"shrinking", 5, {{0, 5}, {6, 1}}, 1, 5},
        {"no room anywhere", 5, {{0, 5}, {6, 194}}, 3, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EditorFixture fx;
        const qint64 s = fx.ts.addScreen("S", 128, 32);
        for (const NumberRange& r : k.others) {
            fx.ts.addProgram(s, "o", r.item, r.frame, 2, 1);
        }
        const qint64 id = fx.ts.addProgram(s, "me", k.at, 2, 2, 1);
        auto e = fx.openEditor(id);
        // Before any change, the number label shows the stored number.
        EXPECT_EQ(control<QLabel>(e.get(), "itno")->text(), QString::number(k.at));
        typeText(*e, linesFor(k.pages));
        const bool saved = e->save();
        const auto row = items::byId(fx.ts.store(), id);
        ASSERT_TRUE(row);
        // When the save fails, the row keeps its old number and page count and the message appears
        // once.
        if (k.expected < 0) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(fx.messages, QStringList{messages::programsFull()});
            EXPECT_EQ(row->item, k.at);
            EXPECT_EQ(row->frame, 2);
            continue;
        }
        ASSERT_TRUE(saved);
        EXPECT_EQ(row->item, k.expected);
        EXPECT_EQ(row->frame, k.pages);
        // The number label follows the row's new number.
        EXPECT_EQ(control<QLabel>(e.get(), "itno")->text(), QString::number(k.expected));
    }
}

// Single-line mode shows the lines the card gets: the compiler takes the
// fewest screen widths on which the text fits the screen's height, so text
// that fits two lines of a 128 × 32 screen is wrapped onto two in the editor
// as on the card, at that width.
TEST(RichEditor, SingleLineWrapsWhereTheCardDoes) {
    EditorFixture fx;
    const qint64 s = fx.ts.addScreen("S", 128, 32);
    auto e = fx.newEditor(s);
    // A single paragraph of seventy characters, so any wrapping comes only from the width the
    // editor sets.
    typeText(*e, "0123456789012345678901234567890123456789012345678901234567890123456789");
    chooseEntry(*e, 'f');
    ASSERT_TRUE(e->view()->singleLine());
    const int widths = singleLineScreenWidths(e->document(), QSize(128, 32), QMargins());
    ASSERT_GE(widths, 1);
    // The view wraps at whole screen widths: two widths give a 256-wide line, for example.
    EXPECT_EQ(e->view()->lineWrapColumnOrWidth(), widths * 128);
    // What the editor shows fits the screen's height at that width, as the
    // card's picture does.
    EXPECT_LE(e->document().textDocument()->documentLayout()->documentSize().height(), 32.0);
}

TEST(RichEditor, SingleLineFollowsContinuousLeftScrolling) {
    EditorFixture fx;
    const qint64 s = fx.ts.addScreen("S", 128, 32);
    auto e = fx.newEditor(s);
    typeText(*e, "one");
    // A new program starts with single-line off.
    ASSERT_FALSE(control<QCheckBox>(e.get(), "singleline")->isChecked());
    e->save();

    chooseEntry(*e, 'f');
    EXPECT_TRUE(control<QCheckBox>(e.get(), "singleline")->isChecked());
    EXPECT_TRUE(e->view()->singleLine());
    // Switching to single-line changes the program, so it is marked modified and its title gets ※.
    EXPECT_TRUE(e->isModified());
    EXPECT_TRUE(e->windowTitle().endsWith("※"));
    // Enter adds no paragraph while it is on.
    const int blocks = e->document().textDocument()->blockCount();
    // Return and keypad Enter are both swallowed, and typed text stays in the same paragraph.
    QTest::keyClick(e->view(), Qt::Key_Return);
    QTest::keyClick(e->view(), Qt::Key_Enter);
    EXPECT_EQ(e->document().textDocument()->blockCount(), blocks);
    QTest::keyClicks(e->view(), "abc");
    EXPECT_EQ(e->document().textDocument()->blockCount(), blocks);
    ASSERT_TRUE(e->save());
    // The single-line flag is stored in the program's row.
    EXPECT_TRUE(items::byId(fx.ts.store(), e->itemId())->singleLine);

    // Choosing '2' turns single-line off, and Return splits paragraphs again.
    chooseEntry(*e, '2');
    EXPECT_FALSE(control<QCheckBox>(e.get(), "singleline")->isChecked());
    QTest::keyClick(e->view(), Qt::Key_Return);
    EXPECT_EQ(e->document().textDocument()->blockCount(), blocks + 1);
    ASSERT_TRUE(e->save());
    EXPECT_FALSE(items::byId(fx.ts.store(), e->itemId())->singleLine);
}

TEST(RichEditor, SingleLineTooWideStopsTheSave) {
    EditorFixture fx;
    const qint64 s = fx.ts.addScreen("S", 128, 32);
    auto e = fx.newEditor(s);
    // Three paragraphs never fit one 32-row line, however wide.
    typeText(*e, "a\nb\nc");
    chooseEntry(*e, 'f');
    // countItemPages gives kCountTooWide instead of a page count when single-line text can't fit.
    EXPECT_EQ(e->countItemPages(), kCountTooWide);
    fx.messages.clear();
    // The save is refused with the message asking to remove line breaks.
    EXPECT_FALSE(e->save());
    EXPECT_EQ(fx.messages, QStringList{compile_messages::removeLineBreaks()});
    // For a new program nothing is stored.
    EXPECT_TRUE(items::forScreen(fx.ts.store(), s).isEmpty());

    // A stored program keeps its row as it was.
    chooseEntry(*e, '2');
    // First saved with '2' as a normal two-page program, so the failed single-line save after it
    // has a row to leave alone.
    ASSERT_TRUE(e->save());
    chooseEntry(*e, 'f');
    fx.messages.clear();
    EXPECT_FALSE(e->save());
    EXPECT_EQ(fx.messages, QStringList{compile_messages::removeLineBreaks()});
    const auto row = items::byId(fx.ts.store(), e->itemId());
    EXPECT_EQ(row->frame, 2);
    EXPECT_FALSE(row->singleLine);
}

// Text formats live in a shared table of styles. A toolbar change derives a style from the current
// one and reuses an equal style that already exists, so the table grows once for each distinct
// format.
TEST(RichEditor, BoldFromTheToolbarSharesEqualStyles) {
    EditorFixture fx;
    auto e = fx.newEditor(fx.ts.addScreen("S", 128, 32));
    typeText(*e, "one two three");
    Document& d = e->document();
    // Plain typed text uses a single style.
    ASSERT_EQ(d.styles().textStyleCount(), 1);

    // Selects "one" (0–3); later "three" (8–13) is selected.
    selectRange(*e, 0, 3);
    EXPECT_FALSE(control<QToolButton>(e.get(), "fbold")->isChecked());
    control<QToolButton>(e.get(), "fbold")->click();
    selectRange(*e, 8, 13);
    EXPECT_FALSE(control<QToolButton>(e.get(), "fbold")->isChecked());
    control<QToolButton>(e.get(), "fbold")->click();
    // Two separate words made bold share one new style.
    EXPECT_EQ(d.styles().textStyleCount(), 2);
    EXPECT_EQ(d.textStyleAt(0), d.textStyleAt(9));
    EXPECT_TRUE(d.styles().text(d.textStyleAt(9)).bold);

    // The controls follow the caret without applying anything.
    const int undoSteps = d.textDocument()->availableUndoSteps();
    selectRange(*e, 5, 5);  // in "two"
    EXPECT_FALSE(control<QToolButton>(e.get(), "fbold")->isChecked());
    selectRange(*e, 10, 10);  // in "three"
    EXPECT_TRUE(control<QToolButton>(e.get(), "fbold")->isChecked());
    EXPECT_EQ(d.textDocument()->availableUndoSteps(), undoSteps);

    // All off and all on again: bold again adds nothing.
    selectRange(*e, 0, 13);
    EXPECT_TRUE(control<QToolButton>(e.get(), "fbold")->isChecked());
    // Over the whole range the button is down, so a click clears bold everywhere. A second click
    // finds the bold style already in the table, so the count stays at two.
    control<QToolButton>(e.get(), "fbold")->click();
    EXPECT_FALSE(d.styles().text(d.textStyleAt(9)).bold);
    control<QToolButton>(e.get(), "fbold")->click();
    EXPECT_TRUE(d.styles().text(d.textStyleAt(5)).bold);
    EXPECT_EQ(d.styles().textStyleCount(), 2);
}

// Each toolbar control writes into the selection: colour, size and spacing into its text style,
// line spacing and alignment into its paragraph style.
TEST(RichEditor, ToolbarFormatsAndShowsTheCaretsFormat) {
    EditorFixture fx;
    auto e = fx.newEditor(fx.ts.addScreen("S", 128, 32));
    typeText(*e, "abc\ndef");
    Document& d = e->document();
    selectRange(*e, 0, 3);
    control<QComboBox>(e.get(), "colorsel")->setCurrentIndex(2);
    // Emitting activated stands in for a user picking from the list, not just a change of index.
    emit control<QComboBox>(e.get(), "colorsel")->activated(2);
    control<QSpinBox>(e.get(), "fsize")->setValue(20);
    control<QSpinBox>(e.get(), "charspace")->setValue(2);
    // Line-spacing items carry the percentage as data, so 150 is found by its data and not by
    // position.
    const int lineIndex = control<QComboBox>(e.get(), "linespace")->findData(150);
    control<QComboBox>(e.get(), "linespace")->setCurrentIndex(lineIndex);
    emit control<QComboBox>(e.get(), "linespace")->activated(lineIndex);
    // alignButtons[1] is centre; the checks below show [0] is left.
    e->alignButtons[1]->click();  // centre
    const TextStyle& t = d.styles().text(d.textStyleAt(1));
    EXPECT_EQ(t.color, Document::listColor(2));
    EXPECT_EQ(t.size, 20);
    EXPECT_EQ(t.charSpacing, 2);
    EXPECT_EQ(d.styles().paragraph(d.paragraphStyleAt(1)).lineSpacing, 150);
    EXPECT_EQ(d.styles().paragraph(d.paragraphStyleAt(1)).alignment, ParagraphAlignment::Center);

    // In the second paragraph the controls show its own formats again.
    selectRange(*e, 6, 6);
    // Untouched text shows the defaults: size 12, the first colour, 100% line spacing and the left
    // button.
    EXPECT_EQ(control<QSpinBox>(e.get(), "fsize")->value(), 12);
    EXPECT_EQ(control<QComboBox>(e.get(), "colorsel")->currentIndex(), 0);
    EXPECT_EQ(control<QComboBox>(e.get(), "linespace")->currentData().toInt(), 100);
    EXPECT_TRUE(e->alignButtons[0]->isChecked());
    selectRange(*e, 2, 2);
    EXPECT_EQ(control<QSpinBox>(e.get(), "fsize")->value(), 20);
    EXPECT_EQ(control<QComboBox>(e.get(), "colorsel")->currentIndex(), 2);
    EXPECT_EQ(control<QSpinBox>(e.get(), "charspace")->value(), 2);
    EXPECT_TRUE(e->alignButtons[1]->isChecked());

    // No toggle down: justify.
    e->alignButtons[1]->click();
    EXPECT_EQ(d.styles().paragraph(d.paragraphStyleAt(1)).alignment, ParagraphAlignment::Justify);

    // The font list offers 宋体 first, chosen.
    EXPECT_EQ(control<QComboBox>(e.get(), "fontsel")->itemText(0), QString("宋体"));
    EXPECT_EQ(control<QComboBox>(e.get(), "fontsel")->currentText(), QString("宋体"));
}

TEST(RichEditor, DocumentAreaBreaksPagesWhereTheCardDoes) {
    EditorFixture fx;
    auto e = fx.newEditor(fx.ts.addScreen("S", 128, 32));
    // A heading, a table whose first row would cross the first page's
    // bottom, and a picture that would cross the third page's.
    typeText(*e, "head\n");
    // Accepts a two-by-two table; the cell width keeps the dialog's value.
    fx.onDialog = [](QDialog* d) {
        auto* t = qobject_cast<TableDialog*>(d);
        t->rowsEdit->setValue(2);
        t->columnsEdit->setValue(2);
        d->setResult(QDialog::Accepted);
    };
    e->insertTable();
    QTextCursor c(e->document().textDocument());
    c.movePosition(QTextCursor::End);
    e->view()->setTextCursor(c);
    QImage picture(30, 26, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 0));
    picture.save(fx.ts.folder() + "/p.png");
    ASSERT_TRUE(e->insertPictureFile(fx.ts.folder() + "/p.png"));
    // Tried with no margins and with left 3, top 2, right 1, bottom 4. A page is the screen less
    // the margins: 128−3−1 = 124 by 32−2−4 = 26.
    for (const QMargins& m : {QMargins(), QMargins(3, 2, 1, 4)}) {
        SCOPED_TRACE(m.top());
        control<QSpinBox>(e.get(), "lmarg")->setValue(m.left());
        control<QSpinBox>(e.get(), "pmarg")->setValue(m.top());
        control<QSpinBox>(e.get(), "rmarg")->setValue(m.right());
        control<QSpinBox>(e.get(), "bmarg")->setValue(m.bottom());
        const int pages = e->countItemPages();
        EXPECT_GE(pages, 3);
        // The view's page count and page size match the pages the save counts, so its breaks are
        // the card's breaks.
        EXPECT_EQ(e->document().textDocument()->pageCount(), pages);
        EXPECT_EQ(e->document().textDocument()->pageSize(), QSizeF(128 - m.left() - m.right(), 32 - m.top() - m.bottom()));
    }

    // The document starts at the top of its area, however tall the area:
    // pages that are full leave the alignment no room.
    e->view()->resize(300, 600);
    // Full pages give an alignment offset of 0 for each of the three vertical-alignment items.
    for (int v : {0, 1, 2}) {
        control<QComboBox>(e.get(), "hval")->setCurrentIndex(v);
        EXPECT_EQ(e->view()->alignmentOffset(), 0);
    }
    // Content shorter than a page sits in its page as the screen shows it.
    auto shortOne = fx.newEditor(fx.ts.addScreen("T", 128, 32));
    typeText(*shortOne, "x");
    shortOne->view()->resize(300, 600);
    control<QComboBox>(shortOne.get(), "hval")->setCurrentIndex(0);
    EXPECT_EQ(shortOne->view()->alignmentOffset(), 0);
    // Item 0 puts short content at the top of its 32-row page, item 2 at the bottom and item 1
    // halfway: a bottom offset of 16 gives a centre of 8 ± 1.
    control<QComboBox>(shortOne.get(), "hval")->setCurrentIndex(2);
    const int bottom = shortOne->view()->alignmentOffset();
    EXPECT_GT(bottom, 0);
    EXPECT_LT(bottom, 32);
    control<QComboBox>(shortOne.get(), "hval")->setCurrentIndex(1);
    EXPECT_NEAR(shortOne->view()->alignmentOffset(), bottom / 2, 1);
}

// Each change must mark a saved program modified, and all but the speed also add ※ to the title. A
// second save clears both, and an editor reopened from the store shows the same fields.
TEST(RichEditor, WhatMarksTheProgramModified) {
    struct Case {
        const char* name;
        std::function<void(RichTextEditor&)> change;
        bool modified;
        bool star;
    };
    const Case cases[] = {
        {"speed", [](RichTextEditor& e) { control<QSpinBox>(&e, "sp2")->setValue(9); }, true, false},
        {"threshold", [](RichTextEditor& e) { control<QSpinBox>(&e, "valarea")->setValue(99); }, true, true},
        {"stay", [](RichTextEditor& e) { control<QSpinBox>(&e, "cpb1")->setValue(9); }, true, true},
        {"repeat", [](RichTextEditor& e) { control<QSpinBox>(&e, "rpt")->setValue(9); }, true, true},
        {"margin", [](RichTextEditor& e) { control<QSpinBox>(&e, "lmarg")->setValue(-3); }, true, true},
        {"vertical alignment", [](RichTextEditor& e) { control<QComboBox>(&e, "hval")->setCurrentIndex(2); }, true, true},
        {"exit effect", [](RichTextEditor& e) { control<QComboBox>(&e, "lmode2")->setCurrentIndex(4); }, true, true},
        {"text", [](RichTextEditor& e) { typeText(e, "z"); }, true, true},
        {"formatting", [](RichTextEditor& e) { selectRange(e, 0, 1); control<QToolButton>(&e, "fitalic")->click(); }, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EditorFixture fx;
        auto e = fx.newEditor(fx.ts.addScreen("S", 128, 32));
        typeText(*e, "abc");
        ASSERT_TRUE(e->save());
        ASSERT_FALSE(e->isModified());
        const QString caption = e->windowTitle();
        k.change(*e);
        EXPECT_EQ(e->isModified(), k.modified);
        EXPECT_EQ(e->windowTitle(), k.star ? caption + "※" : caption);
        // Saving stores the change and clears the mark.
        ASSERT_TRUE(e->save());
        EXPECT_FALSE(e->isModified());
        EXPECT_EQ(e->windowTitle(), caption);
        auto again = fx.openEditor(e->itemId());
        // fields() is compared as a whole, so every change must survive the trip through the
        // store.
        EXPECT_EQ(again->fields(), e->fields());
        EXPECT_FALSE(again->isModified());
    }
}

TEST(RichEditor, ClosingAModifiedProgramAsks) {
    EditorFixture fx;
    const qint64 s = fx.ts.addScreen("S", 128, 32);
    auto e = fx.newEditor(s);
    typeText(*e, "x");

    // fx.answer is the button the fixture gives for the save question; fx.messages records the
    // question's text.
    fx.answer = QMessageBox::Cancel;
    // Cancel keeps the window open and the program modified.
    EXPECT_FALSE(e->close());
    EXPECT_EQ(fx.messages, QStringList{"是否保存节目?"});
    EXPECT_TRUE(e->isModified());

    fx.answer = QMessageBox::Yes;
    // Yes saves before closing, which adds the row.
    EXPECT_TRUE(e->close());
    EXPECT_EQ(items::forScreen(fx.ts.store(), s).size(), 1);

    auto other = fx.openEditor(e->itemId());
    typeText(*other, "y");
    fx.answer = QMessageBox::No;
    // No closes the editor without saving.
    EXPECT_TRUE(other->close());
    auto reopened = fx.openEditor(e->itemId());
    // The "y" typed before No was not stored.
    EXPECT_EQ(reopened->document().textDocument()->toPlainText(), QString("x"));

    // Unmodified: no question.
    fx.messages.clear();
    EXPECT_TRUE(reopened->close());
    EXPECT_TRUE(fx.messages.isEmpty());
}

// A document with bold text, a picture, a table, a separator, a left margin and bottom alignment
// is checked in two ways. Reopened and saved again, it compiles to the same bytes. Passed through
// a document file into a new program, it gives the same page pixels.
TEST(RichEditor, SavedReopenedAndCompiledGivesTheSameBlocks) {
    EditorFixture fx;
    const qint64 s = fx.ts.addScreen("S", 128, 32, 1);
    auto e = fx.newEditor(s);
    typeText(*e, "Lumivex 文字");
    selectRange(*e, 0, 3);
    control<QToolButton>(e.get(), "fbold")->click();
    selectRange(*e, 10, 10);
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(qRgb(0, 255, 0));
    const QString png = fx.ts.folder() + "/p.png";
    ASSERT_TRUE(picture.save(png));
    ASSERT_TRUE(e->insertPictureFile(png));
    // The dialog's fields are set on the editor's own dialog, and the hook only accepts it, so
    // insertTable uses these values.
    e->tableDialog()->rowsEdit->setValue(2);
    e->tableDialog()->columnsEdit->setValue(2);
    e->tableDialog()->borderEdit->setValue(2);
    e->tableDialog()->cellWidthEdit->setValue(30);
    fx.onDialog = [](QDialog* d) { d->setResult(QDialog::Accepted); };
    e->insertTable();
    typeText(*e, "T");
    e->insertSeparator();
    typeText(*e, "end");
    control<QSpinBox>(e.get(), "lmarg")->setValue(3);
    control<QComboBox>(e.get(), "hval")->setCurrentIndex(2);
    ASSERT_TRUE(e->save());
    const QByteArray before = compile(fx.ts.store(), e->itemId());
    // At least one block of the frame's fixed size.
    ASSERT_GE(before.size(), programframe::kBlockSize);

    // Reopened and saved again.
    const qint64 id = e->itemId();
    // reset destroys the editor, so the reopened one reads only the store.
    e.reset();
    auto again = fx.openEditor(id);
    EXPECT_EQ(control<QSpinBox>(again.get(), "lmarg")->value(), 3);
    EXPECT_EQ(control<QComboBox>(again.get(), "hval")->currentIndex(), 2);
    // Two speed changes mark the program modified so the save really writes; the compiled bytes
    // must still equal the first ones.
    control<QSpinBox>(again.get(), "sp2")->setValue(6);
    control<QSpinBox>(again.get(), "sp2")->setValue(5);
    ASSERT_TRUE(again->save());
    EXPECT_EQ(compile(fx.ts.store(), id), before);

    // Through a document file into a new program: the same pages.
    const QString file = fx.ts.folder() + "/doc.rtf";
    ASSERT_TRUE(again->saveDocumentFile(file));
    auto copy = fx.newEditor(s);
    ASSERT_TRUE(copy->loadDocumentFile(file));
    // Loading a file marks the new program modified.
    EXPECT_TRUE(copy->isModified());
    EXPECT_EQ(control<QSpinBox>(copy.get(), "lmarg")->value(), 3);  // the file's margins come with it
    control<QComboBox>(copy.get(), "hval")->setCurrentIndex(2);
    ASSERT_TRUE(copy->save());
    const QByteArray other = compile(fx.ts.store(), copy->itemId());
    // Same size means the same number of pages.
    ASSERT_EQ(other.size(), before.size());
    // In each block only the packed bitmap planes at kPayloadOffset are compared; the rest of a
    // block is not checked.
    const int planes = packedPageSize(128, 32, true);
    for (qsizetype b = 0; b < before.size(); b += programframe::kBlockSize) {
        EXPECT_EQ(other.mid(b + kPayloadOffset, planes), before.mid(b + kPayloadOffset, planes));
    }

    // A file that is not a document leaves the document alone.
    QFile junk(fx.ts.folder() + "/junk.rtf");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("{\\rtf1 hello}");
    junk.close();
    fx.messages.clear();
    EXPECT_FALSE(copy->loadDocumentFile(junk.fileName()));
    EXPECT_EQ(fx.messages.size(), 1);
    EXPECT_TRUE(copy->document().textDocument()->toPlainText().contains("Lumivex"));
}

// Effect codes that no list item has are shown as they are, and saving another field writes them
// back unchanged.
TEST(RichEditor, EffectCodesTheListsNoLongerOfferAreKept) {
    EditorFixture fx;
    const qint64 s = fx.ts.addScreen("S", 64, 16);
    auto e = fx.newEditor(s);
    typeText(*e, "x");
    ASSERT_TRUE(e->save());
    const qint64 id = e->itemId();
    e.reset();
    // Codes whose rows of 方式 were removed since the program was stored.
    ItemRow row = *items::byId(fx.ts.store(), id);
    row.dmode = '~';
    row.fmode = '^';
    row.border = '`';
    // updateProgram writes the row straight to the store, without the editor.
    updateProgram(fx.ts.store(), ProgramKind::RichText, row);

    auto again = fx.openEditor(id);
    // The mode list shows the stored code as its current data even though none of its items
    // carries that code.
    EXPECT_EQ(control<QComboBox>(again.get(), "mode2")->currentData().toString(), QStringLiteral("~"));
    control<QSpinBox>(again.get(), "sp2")->setValue(7);
    ASSERT_TRUE(again->save());
    const ItemRow saved = *items::byId(fx.ts.store(), id);
    EXPECT_EQ(saved.dmode, '~');
    EXPECT_EQ(saved.fmode, '^');
    EXPECT_EQ(saved.border, '`');
    EXPECT_EQ(saved.speed, 7);
}

// A program the command-line tool adds from HTML opens unmodified and saves back the same bytes.
// The editor's document file imports back through the tool to the same content and margin.
TEST(RichEditor, CommandLineDocumentsOpenUnchangedAndTheReverse) {
    EditorFixture fx;
    const qint64 s = fx.ts.addScreen("S", 128, 32);
    const QString html = fx.ts.folder() + "/in.html";
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body><p><b>Hi</b> <span style='color:#00ff00'>there</span></p>"
            "<table border=1><tr><td>a</td><td>b</td></tr></table><p>after</p></body></html>");
    f.close();
    // The first value in --margins is the left margin, 2, which the editor shows in lmarg.
    const CliResult added = runCli(fx.ts.folder(), {"add-rich", QString::number(s), html, "--margins", "2,0,1,0"});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    // The tool prints the new program's id on standard output.
    const qint64 id = added.out.toLongLong();
    const QByteArray stored = items::byId(fx.ts.store(), id)->content;
    const QByteArray blocks = compile(fx.ts.store(), id);

    auto e = fx.openEditor(id);
    EXPECT_EQ(control<QSpinBox>(e.get(), "lmarg")->value(), 2);
    EXPECT_FALSE(e->isModified());
    ASSERT_TRUE(e->save());
    // Saving without changes rewrites the same content bytes and compiles to the same blocks.
    EXPECT_EQ(items::byId(fx.ts.store(), id)->content, stored);
    EXPECT_EQ(compile(fx.ts.store(), id), blocks);

    // The editor's document file imports as it is.
    const QString file = fx.ts.folder() + "/out.rtf";
    ASSERT_TRUE(e->saveDocumentFile(file));
    const CliResult back = runCli(fx.ts.folder(), {"add-rich", QString::number(s), file});
    ASSERT_EQ(back.code, 0) << back.err.toStdString();
    const auto imported = items::byId(fx.ts.store(), back.out.toLongLong());
    EXPECT_EQ(imported->content, stored);
    EXPECT_EQ(imported->marginLeft, 2);

    // A damaged document file is refused, not read as text.
    QFile cut(fx.ts.folder() + "/cut.rtf");
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The first half of the stored content makes a damaged file. The tool exits with 1 and names
    // the file in its error.
    cut.write(stored.left(stored.size() / 2));
    cut.close();
    const CliResult damaged = runCli(fx.ts.folder(), {"add-rich", QString::number(s), cut.fileName()});
    EXPECT_EQ(damaged.code, 1);
    EXPECT_TRUE(damaged.err.contains("cut.rtf")) << damaged.err.toStdString();
}

// Preview saves the program first. It then hands the preview a page list: BMP paths under
// tmpFolder/id/, the size, the effect code, the speed and the stay count.
TEST(RichEditor, PreviewSavesAndHandsOverItsPages) {
    EditorFixture fx;
    const qint64 s = fx.ts.addScreen("S", 128, 32);
    auto e = fx.newEditor(s);
    typeText(*e, linesFor(3));
    chooseEntry(*e, '3');
    control<QSpinBox>(e.get(), "sp2")->setValue(7);
    control<QSpinBox>(e.get(), "cpb1")->setValue(4);
    e->preview();
    ASSERT_EQ(fx.previews.size(), 1);
    const PreviewPageList& p = fx.previews.first();
    const qint64 id = e->itemId();
    ASSERT_GE(id, 0);
    // Pages are tmpFolder/id/id_n.BMP; for id 7, page 1 is <tmp>/7/7_1.BMP.
    const QString folder = fx.settings.tmpFolder() + "/" + QString::number(id) + "/";
    EXPECT_EQ(p.pages, (QStringList{folder + QString("%1_1.BMP").arg(id), folder + QString("%1_2.BMP").arg(id),
                                    folder + QString("%1_3.BMP").arg(id)}));
    EXPECT_EQ(p.width, 128);
    EXPECT_EQ(p.height, 32);
    EXPECT_EQ(p.modeCode, QChar('3'));
    EXPECT_EQ(p.speed, 7);
    // A stay of 4 in cpb1 arrives as a stayCount of 5.
    EXPECT_EQ(p.stayCount, 5);
    // The pictures are the compiled pages.
    const QByteArray blocks = compile(fx.ts.store(), id);
    for (int i = 0; i < 3; ++i) {
        QImage page(p.pages[i]);
        ASSERT_EQ(page.size(), QSize(128, 32));
        QByteArray packed(packedPageSize(128, 32, false), '\0');
        // Each BMP, packed the way the compiler packs its payload, must equal that page's bytes at
        // kPayloadOffset in its block; page 2 starts at kBlockSize + kPayloadOffset.
        packBitmapPlanes(page, reinterpret_cast<uchar*>(packed.data()), 128, 32, 30, false);
        EXPECT_EQ(packed, blocks.mid(qsizetype(i) * programframe::kBlockSize + kPayloadOffset, packed.size()));
    }
    // The save done before the preview also stored the page count, 3.
    EXPECT_EQ(items::byId(fx.ts.store(), id)->frame, 3);

    // Single-line slices count from 0, and fewer pages leave no old files.
    replaceText(*e, "wide enough for two screens of text");
    chooseEntry(*e, 'f');
    e->preview();
    ASSERT_EQ(fx.previews.size(), 2);
    const QStringList slices = fx.previews.last().pages;
    ASSERT_GE(slices.size(), 2);
    // Single-line slices are numbered from 0, so the first is id_0.BMP.
    EXPECT_TRUE(slices.first().endsWith(QString("%1_0.BMP").arg(id)));
    // The folder holds exactly the new slices; the earlier page files do not stay behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), slices.size());
    EXPECT_EQ(items::byId(fx.ts.store(), id)->frame, slices.size());
}

TEST(RichEditor, SendSavesFirst) {
    EditorFixture fx;
    const qint64 s = fx.ts.addScreen("S", 128, 32);
    auto e = fx.newEditor(s);
    typeText(*e, "go");
    e->send();
    ASSERT_EQ(fx.sent.size(), 1);
    // The sent list gets the id of the item just saved, and the save clears the modified mark.
    EXPECT_EQ(fx.sent.first(), e->itemId());
    EXPECT_FALSE(e->isModified());

    // A save that fails sends nothing.
    typeText(*e, "\nx\ny");
    chooseEntry(*e, 'f');
    e->send();
    EXPECT_EQ(fx.sent.size(), 1);
}

TEST(RichEditor, TextsComeFromTheStoreInItsLanguage) {
    EditorFixture fx;
    // The store setting and the fixture's text table are both set to language 3 before the editor
    // is built, so it reads every text in that language.
    settings::setLanguage(fx.ts.store(), 3);
    fx.texts.LanguageSetting = 3;
    auto e = fx.newEditor(fx.ts.addScreen("S", 128, 32));
    // Looks for the named child among labels, tool buttons, group boxes, menus and actions and
    // returns its caption. It returns "(missing)" when none matches, so a wrong name fails the
    // comparison.
    auto text = [&](const char* name) -> QString {
        const QString n = QString::fromUtf8(name);
        if (auto* l = e->findChild<QLabel*>(n)) return l->text();
        if (auto* b = e->findChild<QToolButton*>(n)) return b->text();
        if (auto* g = e->findChild<QGroupBox*>(n)) return g->title();
        if (auto* m = e->findChild<QMenu*>(n)) return m->title();
        if (auto* a = e->findChild<QAction*>(n)) return a->text();
        return "(missing)";
    };
    EXPECT_EQ(text("lbcolor"), "Color");
    EXPECT_EQ(text("lbnumber"), "Number");
    EXPECT_EQ(text("RzBitBtn1"), "Load");
    EXPECT_EQ(text("RzBitBtn5"), "Send");
    EXPECT_EQ(text("RzGroupBox1"), "Playback");
    EXPECT_EQ(text("tInsertTable"), "Insert Table...");
    EXPECT_EQ(text("tDeleteRows"), "Rows");
    EXPECT_EQ(text("tUnmergeRows"), "Rows");
    EXPECT_EQ(text("tUnmergeColumns"), "Columns");
    EXPECT_EQ(text("tUnmergeBoth"), "Rows and Columns");
    EXPECT_EQ(text("tHRight"), "Right");
    EXPECT_EQ(text("tBorderWidth"), "Border Width");
    EXPECT_EQ(text("cSeparator"), "Add Separator Line");
    // The window's own lists in the interface language.
    EXPECT_EQ(control<QComboBox>(e.get(), "hval")->itemText(1), "Center");
    EXPECT_EQ(control<QComboBox>(e.get(), "colorsel")->itemText(2), "Yellow");
    typeText(*e, "x");
    fx.answer = QMessageBox::Cancel;
    // Closing with unsaved text asks the save question in the same language.
    e->close();
    EXPECT_EQ(fx.messages.last(), "Save File?");
}

}  // namespace
}  // namespace lumivex::test
