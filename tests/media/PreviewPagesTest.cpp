// The preview's page files: rendered from the stored program into its
// working folder, and removed again when the preview is done with them.

#include "content/Document.h"
#include "content/DocumentFormat.h"
#include "content/ProgramSave.h"
#include "media/PreviewPages.h"
#include "content/ProgramKinds.h"
#include "store/Tables.h"
#include "tests/support/TestStore.h"
#include "words/ContentTexts.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Collects results and messages in one ordered list. A failed render can print them, and the
// missing-program test can compare the exact list.
struct Reporter : TextReporter {
    QStringList messages;
    void result(const QString& t) override { messages.append(t); }
    void message(const QString& t) override { messages.append(t); }
};

// Returns true at the first pixel whose red channel exceeds 127, scanning row by row. An empty
// image gives false. The tests use it to show that a page received drawn content rather than
// staying blank.
bool lit(const QImage& img) {
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (qRed(img.pixel(x, y)) > 127) {
                return true;
            }
        }
    }
    return false;
}

class PreviewPages : public ::testing::Test {
protected:
    // Saves a text program on the 64 × 16 screen with distinct values: speed 3, page stop 4 and
    // stay 9. The tests can then tell which field each list value comes from. The entry defaults
    // to the character '7', which returns as the mode code.
    qint64 addText(const QString& text, int entry = '7') {
        TextProgramFields f = newTextProgramFields(ts.store());
        f.entry = entry;
        f.speed = 3;
        f.pageStop = 4;
        f.stay = 9;
        auto doc = Document::textProgram(text, 0, 0);
        return saveNewTextProgram(ts.store(), screen, f, *doc).id;
    }
    // This is the working folder under the store's folder. Each program's pages go into a
    // subfolder of it.
    QString tmp() const { return ts.folder() + QStringLiteral("/tmp"); }

    TestStore ts;
    // This is initialised after ts because members initialise in declaration order, and addScreen
    // needs the store to exist.
    qint64 screen = ts.addScreen(QStringLiteral("s"), 64, 16);
    Reporter reporter;
};

TEST_F(PreviewPages, TextProgramPagesAreScreenSizedFilesNamedByProgramAndPage) {
    const qint64 id = addText(QStringLiteral("甲\n乙\n丙"));
    const auto list = renderPreviewPages(ts.store(), id, tmp(), reporter);
    // Printing the reporter's messages on failure shows why the render gave nothing.
    ASSERT_TRUE(list) << reporter.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(list->width, 64);
    EXPECT_EQ(list->height, 16);
    EXPECT_EQ(list->modeCode, QChar(u'7'));
    EXPECT_EQ(list->speed, 3);
    EXPECT_EQ(list->stayCount, 4);  // the page stop, not the stay
    // Three lines of text give at least two pages. Names follow tmp/<id>/<id>_<n>.BMP with n
    // counting from 1, e.g. program 5's second page is tmp/5/5_2.BMP.
    ASSERT_GE(list->pages.size(), 2);
    for (qsizetype p = 0; p < list->pages.size(); ++p) {
        const QString expected = QStringLiteral("%1/tmp/%2/%2_%3.BMP").arg(ts.folder()).arg(id).arg(p + 1);
        EXPECT_EQ(list->pages[p], expected);
        EXPECT_EQ(previewPageFile(tmp(), id, int(p + 1)), expected);
        const QImage img(list->pages[p]);
        EXPECT_EQ(img.size(), QSize(64, 16));
        EXPECT_TRUE(lit(img)) << "page " << p + 1;
    }
    // The first two pages differ, so the text really was split across pages rather than drawn once
    // and copied.
    EXPECT_NE(QImage(list->pages[0]), QImage(list->pages[1]));

    // A shorter text later leaves no page of the longer one behind.
    ItemRow row = *items::byId(ts.store(), id);
    auto shorter = Document::textProgram(QStringLiteral("甲"), 0, 0);
    row.content = saveDocument(*shorter);
    updateProgram(ts.store(), ProgramKind::Text, row);
    const auto again = renderPreviewPages(ts.store(), id, tmp(), reporter);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pages.size(), 1);
    // Only <id>_1.BMP is left, so a render clears the program's folder of pages from the earlier,
    // longer list.
    EXPECT_EQ(QDir(previewFolder(tmp(), id)).entryList(QDir::Files), QStringList{QStringLiteral("%1_1.BMP").arg(id)});
}

// The rich-text kind takes laststop plus one as its stay count (5 gives 6). On a single line it
// numbers pages from 0.
TEST_F(PreviewPages, RichTextProgramUsesStayPlusOneAndSlicesFromZeroOnOneLine) {
    Document doc;
    QTextCursor c(doc.textDocument());
    doc.insertText(c, QStringLiteral("一二三四五六七八九十"));
    ItemRow row;
    row.name = QStringLiteral("r");
    row.card = screen;
    row.type = 2;
    row.filetype = 1;
    row.content = saveDocument(doc);
    row.dmode = 'f';
    row.speed = 2;
    row.laststop = 5;
    row.singleLine = true;
    insertProgram(ts.store(), ProgramKind::RichText, row);
    // The id is read back as the last inserted row, because insertProgram's result is not used.
    const qint64 id = items::lastId(ts.store());

    const auto list = renderPreviewPages(ts.store(), id, tmp(), reporter);
    ASSERT_TRUE(list) << reporter.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(list->stayCount, 6);
    EXPECT_EQ(list->modeCode, QChar(u'f'));
    ASSERT_GE(list->pages.size(), 2);  // ten 16-dot characters are wider than 64
    // The first page is file number 0 here, unlike the text kind, which starts at 1.
    EXPECT_EQ(list->pages[0], previewPageFile(tmp(), id, 0));
    EXPECT_TRUE(lit(QImage(list->pages[1])));
}

// Id 999 was never saved. The render returns nothing and reports exactly one message.
TEST_F(PreviewPages, MissingProgramIsReported) {
    EXPECT_FALSE(renderPreviewPages(ts.store(), 999, tmp(), reporter));
    EXPECT_EQ(reporter.messages, QStringList{QStringLiteral("没有此消息")});
}

// removePreviewPages(old, next, folder) deletes old's files that next does not also list, and only
// files inside folder.
TEST_F(PreviewPages, OnlyFilesTheNextListDoesNotUseAreRemovedAndOnlyInsideTheWorkingFolder) {
    const qint64 a = addText(QStringLiteral("甲\n乙"));
    const qint64 b = addText(QStringLiteral("丙"));
    const auto listA = renderPreviewPages(ts.store(), a, tmp(), reporter);
    const auto listB = renderPreviewPages(ts.store(), b, tmp(), reporter);
    ASSERT_TRUE(listA && listB);

    // A page list naming a file outside tmp shows that removal never reaches beyond the working
    // folder.
    QTemporaryDir elsewhere;
    const QString own = elsewhere.filePath(QStringLiteral("mine.BMP"));
    QImage(4, 4, QImage::Format_RGB32).save(own, "BMP");
    PreviewPageList foreign;
    foreign.pages = {own};

    // The same program again: its files are the new list's too.
    removePreviewPages(*listA, *listA, tmp());
    for (const QString& f : listA->pages) {
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
    }
    // With b's list as the next one, all of a's files go and a's folder is removed, while b's page
    // stays.
    removePreviewPages(*listA, *listB, tmp());
    for (const QString& f : listA->pages) {
        EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    }
    EXPECT_FALSE(QDir(previewFolder(tmp(), a)).exists());
    EXPECT_TRUE(QFile::exists(listB->pages[0]));
    // The empty next list claims nothing, yet the outside file survives because it lies outside
    // tmp.
    removePreviewPages(foreign, PreviewPageList(), tmp());
    EXPECT_TRUE(QFile::exists(own));
}

TEST_F(PreviewPages, UnreadablePageGivesTheReadersError) {
    QString error;
    const QString missing = ts.folder() + QStringLiteral("/tmp/none.BMP");
    // A missing file yields a null image and an error naming the file.
    EXPECT_TRUE(loadPreviewPage(missing, QSize(64, 16), &error).isNull());
    EXPECT_TRUE(error.contains(QStringLiteral("none.BMP"))) << error.toStdString();

    QImage small(8, 4, QImage::Format_RGB32);
    small.fill(Qt::red);
    const QString file = ts.folder() + QStringLiteral("/small.BMP");
    ASSERT_TRUE(small.save(file, "BMP"));
    const QImage stretched = loadPreviewPage(file, QSize(64, 16), &error);
    EXPECT_EQ(stretched.size(), QSize(64, 16));
    EXPECT_EQ(stretched.format(), QImage::Format_RGB32);
    // The far corner (63, 15) is still red. So the 8 × 4 picture was stretched over the whole 64 ×
    // 16 rather than drawn at the top left.
    EXPECT_EQ(stretched.pixel(63, 15), qRgb(255, 0, 0));
}

}  // namespace
}  // namespace lumivex::test
