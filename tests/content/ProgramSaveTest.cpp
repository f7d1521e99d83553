// First saves of new programs: numbers, refusals, and two savers at once.

#include "ContentSupport.h"
#include "content/DocumentImport.h"
#include "content/ProgramSave.h"
#include "store/AllocateItemNumber.h"
#include "store/Messages.h"
#include "tests/support/Files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace lumivex::test {
namespace {

// Each test gets a fresh store holding one 32 × 16 screen. saveRich loads the given bytes as a
// document and saves it on that screen as a new rich program, with default fields and the given
// margins.
class ProgramSave : public ::testing::Test {
protected:
    SaveOutcome saveRich(const QByteArray& content, const QMargins& margins = {}) {
        auto doc = loadDocument(content);
        RichProgramFields f = newRichProgramFields(ts.store());
        f.margins = margins;
        return saveNewRichProgram(ts.store(), screen, f, *doc, reporter);
    }

    TestStore ts;
    qint64 screen = ts.addScreen(QStringLiteral("s"), 32, 16);
    RecordingReporter reporter;
};

TEST_F(ProgramSave, MorePagesThanNumbersAreRefusedOnAnEmptyScreenToo) {
    // 202 screen-high pictures: 202 pages, one more than the numbers 0..200.
    const std::vector<std::vector<QImage>> pages(202, {solid(32, 16, qRgb(255, 0, 0))});
    const SaveOutcome tooMany = saveRich(pictureDocument(pages));
    EXPECT_FALSE(tooMany.ok());
    EXPECT_EQ(tooMany.message, messages::programsFull());
    // The refusal must leave the screen with no items at all, not even the pages that would have
    // fitted.
    EXPECT_TRUE(items::forScreen(ts.store(), screen).isEmpty());

    // What allocateItemNumber allows on an empty screen is still taken.
    const std::vector<std::vector<QImage>> most(kHighestProgramNumber, {solid(32, 16, qRgb(255, 0, 0))});
    const SaveOutcome fits = saveRich(pictureDocument(most));
    ASSERT_TRUE(fits.ok()) << fits.message.toStdString();
    // On an empty screen the first program takes number 0, and all of its pages are kept.
    EXPECT_EQ(fits.number, 0);
    EXPECT_EQ(fits.pages, kHighestProgramNumber);
}

TEST_F(ProgramSave, MarginsThatLeaveNoRoomAreRefused) {
    const QByteArray doc = pictureDocument({{solid(8, 8, qRgb(255, 0, 0))}});
    // QMargins run left, top, right, bottom. Here 16 + 16 leaves none of the 32 columns, 10 + 6
    // leaves none of the 16 rows, and 40 − 4 = 36 is still wider than the screen despite the
    // negative right margin.
    const QMargins cases[] = {{16, 0, 16, 0}, {0, 10, 0, 6}, {40, 0, -4, 0}};
    for (const QMargins& m : cases) {
        const SaveOutcome r = saveRich(doc, m);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.message, marginsLeaveNoRoom(32, 16));
    }
    EXPECT_TRUE(items::forScreen(ts.store(), screen).isEmpty());
    // Margins of 15 + 16 across and 0 + 15 down leave a single 1 × 1 area, which is enough to be
    // accepted.
    EXPECT_TRUE(saveRich(doc, {15, 0, 16, 15}).ok());
}

TEST_F(ProgramSave, TwoConnectionsSavingAtOnceGetTheirOwnNumbersAndIds) {
    // The fixture's connection is closed so that the two threads each open their own Store on the
    // same file and race only each other. reopen then lets the fixture read the rows both threads
    // wrote.
    ts.close();
    constexpr int kEach = 15;
    QList<SaveOutcome> results[2];
    auto saver = [&](int k) {
        auto store = Store::open(ts.path(), deliveredPassword());
        for (int i = 0; i < kEach; ++i) {
            auto doc = Document::textProgram(QStringLiteral("x"), 0, 0);
            TextProgramFields f;
            f.name = QStringLiteral("p%1-%2").arg(k).arg(i);
            results[k].append(saveNewTextProgram(*store, screen, f, *doc));
        }
    };
    std::thread a(saver, 0);
    std::thread b(saver, 1);
    a.join();
    b.join();
    ts.reopen();
    const QList<ItemRow> rows = items::forScreen(ts.store(), screen);
    ASSERT_EQ(rows.size(), 2 * kEach);
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < kEach; ++i) {
            const SaveOutcome& r = results[k][i];
            ASSERT_TRUE(r.ok());
            const auto row = items::byId(ts.store(), r.id);
            ASSERT_TRUE(row);
            // Matching names show that each saver got back the id of its own row, not that of a
            // row the other thread inserted at the same moment.
            EXPECT_EQ(row->name, QStringLiteral("p%1-%2").arg(k).arg(i));  // the id read back is its own
            EXPECT_EQ(row->item, r.number);
        }
    }
    for (int i = 0; i < rows.size(); ++i) {
        // The listed rows must carry 0 to 29 in turn, so no number was given twice or skipped.
        EXPECT_EQ(rows[i].item, i);  // every number once
    }
}

TEST(DocumentImport, RefusesWhatIsNotATextOfReasonableSize) {
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& bytes) { return writeFile(dir, name, bytes); };
    QByteArray random(4096, '\0');
    for (int i = 0; i < random.size(); ++i) {
        // Multiplying by a large odd constant spreads the bytes over all 256 values, most of which
        // are not text.
        random[i] = char((i * 2654435761u) >> 13);
    }
    // This is little-endian UTF-16 with its byte-order mark, followed by 10 bytes, which is five
    // code units.
    QByteArray utf16("\xFF\xFE", 2);
    utf16 += QByteArray(reinterpret_cast<const char*>(u"你好\nok"), 10);
    // The size limit is inclusive: kMaxImportFileSize bytes pass and one byte more fails.
    // Non-UTF-8 bytes with tab, CR LF and form feed pass, while an embedded NUL or ESC is refused.
    struct Case {
        QString path;
        bool accepted;
    } cases[] = {
        {write("random.txt", random), false},
        {write("nul.html", QByteArray("<p>a\0b</p>", 10)), false},
        {write("escape.txt", "colour \x1b[31m red"), false},
        {write("big.txt", QByteArray(kMaxImportFileSize + 1, 'a')), false},
        {QStringLiteral("/dev/zero"), false},
        {write("limit.txt", QByteArray(kMaxImportFileSize, 'a')), true},
        {write("gbk.txt", "\xC4\xE3\xBA\xC3\tGBK\r\n\f"), true},
        {write("utf16.txt", utf16), true},
    };
    for (const Case& c : cases) {
        Document doc;
        QString error;
        EXPECT_EQ(importDocumentFile(doc, c.path, &error), c.accepted) << c.path.toStdString();
        // The error text must be filled exactly when the file is refused, and must stay empty when
        // it is accepted.
        EXPECT_EQ(error.isEmpty(), c.accepted) << error.toStdString();
    }
}

}  // namespace
}  // namespace lumivex::test
