// Rich-text programs: pages drawn, packed into LED planes, one block each.

#include "ContentSupport.h"

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Plane bits are active-low in every check below: a lit LED clears its bit, so a dark byte is 0xFF
// and a fully lit one 0x00. Red feeds the red plane, green the green plane, and yellow feeds both.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kYellow = qRgb(255, 255, 0);

class BitmapCompile : public ::testing::Test {
protected:
    // Appends the blocks compiled from stored item id to out and returns how many blocks it wrote.
    // The tests check out.size() against multiples of programframe::kBlockSize.
    int compile(qint64 id, QByteArray& out) { return compileStoredBitmap(out, ts.store(), id, reporter); }

    // Rows of the red plane (16 bytes a row on a 128-wide screen) that are
    // not all dark.
    static QList<int> litRows(const QByteArray& blk, int width, int height) {
        // A row counts as lit when any of its width/8 bytes differs from 0xFF. With width 128, row
        // y is the 16 bytes starting at kPayloadOffset + 16*y. Only the first plane of blk is
        // read.
        QList<int> rows;
        const int rowBytes = width / 8;
        for (int y = 0; y < height; ++y) {
            if (blk.mid(kPayloadOffset + y * rowBytes, rowBytes) != QByteArray(rowBytes, '\xFF')) {
                rows.append(y);
            }
        }
        return rows;
    }

    TestStore ts;
    // Both screens are 128×32 and differ only in the last argument. With 0 each block carries one
    // 512-byte plane; with 1 it carries a red plane followed by a green one.
    qint64 single = ts.addScreen(QStringLiteral("single"), 128, 32, 0);
    qint64 dual = ts.addScreen(QStringLiteral("dual"), 128, 32, 1);
    RecordingReporter reporter;
};

// Pixel (0,0) is bit 0x80 of byte 0, which gives 0x7F. Pixel (9,1) is in row 1, byte 16 + 9/8 =
// 17, bit 0x80 >> 1, which gives 0xBF.
TEST_F(BitmapCompile, OnePageOnSingleColourScreen) {
    QImage pic = solid(128, 32, qRgb(0, 0, 0));
    pic.setPixel(0, 0, kRed);
    pic.setPixel(9, 1, kRed);
    const qint64 id = addRichItem(ts, single, {7, pictureDocument({{pic}})});
    QByteArray out;
    ASSERT_EQ(compile(id, out), 1);
    ASSERT_EQ(out.size(), programframe::kBlockSize);
    // The whole 30-byte header is compared. Bytes 2-3 hold 0x0221 = 545, which is 512 plane bytes
    // + 33. The plane starts at byte 30, so it ends at 542, where the checksum begins.
    const QByteArray head = QByteArray::fromHex("5158 0221 0b000000 41 0101 07 01 01 01 31 32 30 31 05 05 01 30 01 000000000000");
    EXPECT_EQ(out.left(30).toHex(' '), head.toHex(' '));
    QByteArray expected(512, '\xFF');
    expected[0] = '\x7F';
    expected[16 + 1] = '\xBF';
    EXPECT_EQ(planes(out, 512).toHex(), expected.toHex());
    // The trailer is the sum16 value of the header and plane, stored high byte first at 542-543,
    // then 0xAA at 544, then zero padding up to kBlockSize.
    const quint16 sum = sum16(out, 0, 542);
    EXPECT_EQ(at(out, 542), sum >> 8);
    EXPECT_EQ(at(out, 543), sum & 0xFF);
    EXPECT_EQ(at(out, 544), 0xAA);
    EXPECT_EQ(out.mid(545), QByteArray(programframe::kBlockSize - 545, '\0'));
}

TEST_F(BitmapCompile, DualColourScreenHasRedThenGreenPlane) {
    // Three columns of 8 pixels: red, green, yellow; blue lights nothing.
    QImage pic = solid(128, 32, qRgb(0, 0, 255));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 8; ++x) {
            pic.setPixel(x, y, kRed);
            pic.setPixel(8 + x, y, kGreen);
            pic.setPixel(16 + x, y, kYellow);
        }
    }
    QByteArray out;
    ASSERT_EQ(compile(addRichItem(ts, dual, {0, pictureDocument({{pic}})}), out), 1);
    // With two planes the length field becomes 0x0421 = 1057 = 1024 + 33, which follows the same
    // rule as 545 = 512 + 33 on the single screen.
    EXPECT_EQ(at(out, 2), 0x04);  // 1,024 + 33
    EXPECT_EQ(at(out, 3), 0x21);
    // The terminator moves with the payload: 30 header bytes + 1024 plane bytes + 2 checksum bytes
    // puts 0xAA at offset 1056.
    EXPECT_EQ(at(out, 30 + 1024 + 2), 0xAA);
    const QByteArray red = out.mid(30, 512);
    const QByteArray green = out.mid(542, 512);
    for (int y = 0; y < 32; ++y) {
        const QByteArray redRow = red.mid(y * 16, 16);
        const QByteArray greenRow = green.mid(y * 16, 16);
        // Bytes 0-2 of a row cover columns 0-23. Red is lit in bytes 0 and 2 (red and yellow) and
        // green in bytes 1 and 2 (green and yellow). Blue sets neither plane, so the other 13
        // bytes stay 0xFF.
        EXPECT_EQ(redRow.left(3).toHex(), QByteArray("00ff00"));
        EXPECT_EQ(greenRow.left(3).toHex(), QByteArray("ff0000"));
        EXPECT_EQ(redRow.mid(3), QByteArray(13, '\xFF'));
        EXPECT_EQ(greenRow.mid(3), QByteArray(13, '\xFF'));
    }
}

TEST_F(BitmapCompile, PagesTakeConsecutiveNumbers) {
    const QImage page = solid(128, 32, kRed);
    const qint64 id = addRichItem(ts, single, {10, pictureDocument({{page}, {page}, {page}})});
    QByteArray out;
    // Three pages give three blocks. Byte 11 counts up from the item's number (10, 11, 12), byte
    // 13 is the page count and byte 14 the 1-based page index. A solid red page clears every bit,
    // so its plane is all zeros.
    ASSERT_EQ(compile(id, out), 3);
    for (int k = 0; k < 3; ++k) {
        const QByteArray b = block(out, k);
        EXPECT_EQ(at(b, 11), 10 + k);
        EXPECT_EQ(at(b, 12), 2);
        EXPECT_EQ(at(b, 13), 3);
        EXPECT_EQ(at(b, 14), k + 1);
        EXPECT_EQ(planes(b, 512), QByteArray(512, '\0'));
    }
}

TEST_F(BitmapCompile, PagesAboveTwoHundredAreRefused) {
    const QImage page = solid(128, 32, kRed);
    const qint64 id = addRichItem(ts, single, {199, pictureDocument({{page}, {page}, {page}})});
    QByteArray out;
    // Starting at 199, the third page would be numbered 201. Compile keeps the blocks numbered 199
    // and 200, returns 2, and reports the limit once through results, not messages.
    EXPECT_EQ(compile(id, out), 2);
    ASSERT_EQ(out.size(), 2 * programframe::kBlockSize);
    EXPECT_EQ(at(block(out, 0), 11), 199);
    EXPECT_EQ(at(block(out, 1), 11), 200);
    EXPECT_EQ(reporter.results, QStringList{QStringLiteral("编号超限")});
}

TEST_F(BitmapCompile, VerticalAlignmentMovesTheContent) {
    struct Case {
        int valign;
        int firstRow;
    };
    // 20 rows of content on a 32-row screen.
    const Case cases[] = {{0, 0}, {1, 6}, {2, 12}, {7, 0}};
    for (const Case& c : cases) {
        RichItem item{0, pictureDocument({{solid(128, 20, kRed)}})};
        item.valign = c.valign;
        QByteArray out;
        ASSERT_EQ(compile(addRichItem(ts, single, item), out), 1);
        QList<int> expected;
        for (int y = c.firstRow; y < c.firstRow + 20; ++y) {
            expected.append(y);
        }
        // Streaming c.valign makes a failing case name its own alignment.
        EXPECT_EQ(litRows(out, 128, 32), expected) << c.valign;
    }
}

TEST_F(BitmapCompile, OffsetComesFromTheLastPage) {
    // Page 2 holds 10 rows, centred: 11 rows down. Page 1 is full: moved
    // down as well it would lose its last 11 rows, so it stays.
    RichItem item{0, pictureDocument({{solid(128, 32, kRed)}, {solid(128, 10, kRed)}})};
    item.valign = 1;
    QByteArray out;
    ASSERT_EQ(compile(addRichItem(ts, single, item), out), 2);
    QList<int> second;
    for (int y = 11; y < 21; ++y) {
        second.append(y);
    }
    QList<int> first;
    for (int y = 0; y < 32; ++y) {
        first.append(y);
    }
    // The full first page would lose rows 21-31 if moved down by 11, so only the second page shows
    // the offset.
    EXPECT_EQ(litRows(block(out, 0), 128, 32), first);
    EXPECT_EQ(litRows(block(out, 1), 128, 32), second);
}

TEST_F(BitmapCompile, MarginsPlaceTheContent) {
    QImage pic = solid(16, 4, qRgb(0, 0, 0));
    pic.setPixel(0, 0, kRed);
    struct Case {
        QMargins margins;
        int x;
        int y;
    };
    // In the third case x = 17 falls in byte 17/8 = 2 of row 2, bit 0x80 >> 1. That is byte 34,
    // expected as 0xBF.
    const Case cases[] = {{QMargins(8, 0, 0, 0), 8, 0}, {QMargins(0, 3, 0, 0), 0, 3}, {QMargins(17, 2, 0, 0), 17, 2}};
    for (const Case& c : cases) {
        RichItem item{0, pictureDocument({{pic}})};
        item.margins = c.margins;
        QByteArray out;
        ASSERT_EQ(compile(addRichItem(ts, single, item), out), 1);
        QByteArray expected(512, '\xFF');
        // Only pixel (0,0) is red, so exactly one bit is cleared: byte y*16 + x/8, bit 0x80 >> (x
        // % 8). For (8,0) that is byte 1 = 0x7F, and for (0,3) byte 48 = 0x7F.
        expected[c.y * 16 + c.x / 8] = char(~(0x80 >> (c.x % 8)));
        EXPECT_EQ(planes(out, 512).toHex(), expected.toHex()) << c.x << "," << c.y;
    }
}

TEST_F(BitmapCompile, NegativeMarginPushesContentPastTheEdge) {
    QImage pic = solid(16, 1, qRgb(0, 0, 0));
    pic.setPixel(3, 0, kRed);
    pic.setPixel(12, 0, kRed);
    RichItem item{0, pictureDocument({{pic}})};
    // A left margin of -8 shifts the picture 8 columns left. Columns 0-7 fall off the screen and
    // column 12 lands on column 4.
    item.margins = QMargins(-8, 0, 0, 0);
    QByteArray out;
    ASSERT_EQ(compile(addRichItem(ts, single, item), out), 1);
    QByteArray expected(512, '\xFF');
    expected[0] = char(~(0x80 >> 4));  // pixel 12 lands on column 4; pixel 3 is cut off
    EXPECT_EQ(planes(out, 512).toHex(), expected.toHex());
}

TEST_F(BitmapCompile, ThresholdDecidesWhichPixelsLight) {
    QImage pic = solid(16, 1, qRgb(0, 0, 0));
    pic.setPixel(0, 0, qRgb(100, 0, 0));
    pic.setPixel(1, 0, qRgb(101, 0, 0));
    RichItem item{0, pictureDocument({{pic}})};
    // With threshold 100, red 100 stays dark and red 101 lights, so a pixel needs red strictly
    // above the threshold. Byte 30 is the first plane byte, and 0xBF means only column 1 is lit.
    item.threshold = 100;
    QByteArray out;
    ASSERT_EQ(compile(addRichItem(ts, single, item), out), 1);
    EXPECT_EQ(at(out, 30), 0xBF);
}

TEST_F(BitmapCompile, TextInColoursWithoutRedLightsNothing) {
    // Each colour has no red or little red: pure blue, black, and a mostly blue tone whose red is
    // 20. The rendered text must leave the red plane all 0xFF.
    for (QRgb color : {qRgb(0, 0, 255), qRgb(0, 0, 0), qRgb(20, 20, 250)}) {
        QByteArray out;
        ASSERT_EQ(compile(addRichItem(ts, single, {0, textDocument(QStringLiteral("显示 AB"), color)}), out), 1);
        EXPECT_EQ(planes(out, 512), QByteArray(512, '\xFF'));
    }
    QByteArray red;
    // A text document made without a colour argument lights at least one red LED, which shows the
    // empty planes above come from the colour and not from the text.
    ASSERT_EQ(compile(addRichItem(ts, single, {0, textDocument(QStringLiteral("显示 AB"))}), red), 1);
    EXPECT_NE(planes(red, 512), QByteArray(512, '\xFF'));
}

TEST_F(BitmapCompile, SingleLineSlicesTheWidePicture) {
    // Three 100-wide pictures need three screen widths on one line.
    const QImage a = solid(100, 32, kRed);
    const QImage b = solid(100, 32, kGreen);
    const QImage c = solid(100, 32, kYellow);
    RichItem item{20, pictureDocument({{a, b, c}})};
    item.singleLine = true;
    QByteArray out;
    ASSERT_EQ(compileStoredBitmap(out, ts.store(), addRichItem(ts, dual, item), reporter), 3);
    // Columns (red lit, green lit) of each slice, sampled on row 5.
    auto pixel = [&](int slice, int x) {
        const QByteArray blk = block(out, slice);
        const int i = 5 * 16 + x / 8;
        const quint8 bit = quint8(0x80 >> (x % 8));
        return std::pair<bool, bool>{!(at(blk, 30 + i) & bit), !(at(blk, 30 + 512 + i) & bit)};
    };
    using P = std::pair<bool, bool>;
    // The 300-column line is cut every 128 columns. Slice 1 column 71 is 199, the last green
    // column. Slice 1 column 72 is 200, the first yellow one. Slice 2 column 43 is 299, and slice
    // 2 column 44 is 300, past the pictures, so it is dark.
    EXPECT_EQ(pixel(0, 0), P(true, false));
    EXPECT_EQ(pixel(0, 99), P(true, false));
    EXPECT_EQ(pixel(0, 100), P(false, true));
    EXPECT_EQ(pixel(1, 71), P(false, true));   // column 199
    EXPECT_EQ(pixel(1, 72), P(true, true));    // column 200
    EXPECT_EQ(pixel(2, 43), P(true, true));    // column 299
    EXPECT_EQ(pixel(2, 44), P(false, false));  // column 300: past the pictures
    for (int s = 0; s < 3; ++s) {
        const QByteArray blk = block(out, s);
        // Each slice is numbered and counted the same way as the pages of a multi-page item.
        EXPECT_EQ(at(blk, 11), 20 + s);
        EXPECT_EQ(at(blk, 12), 2);
        EXPECT_EQ(at(blk, 13), 3);
        EXPECT_EQ(at(blk, 14), s + 1);
    }
}

TEST_F(BitmapCompile, SingleLineThatFitsOneScreenIsOneSlice) {
    // A 100-column line fits on one 128-wide screen. It gives one block with bytes 12-14 all 1,
    // and valign 1 still centres the 20 rows at (32 - 20)/2 = 6.
    RichItem item{4, pictureDocument({{solid(100, 20, kRed)}})};
    item.singleLine = true;
    item.valign = 1;
    QByteArray out;
    ASSERT_EQ(compile(addRichItem(ts, single, item), out), 1);
    EXPECT_EQ(at(out, 11), 4);
    EXPECT_EQ(at(out, 12), 1);
    EXPECT_EQ(at(out, 13), 1);
    EXPECT_EQ(at(out, 14), 1);
    EXPECT_EQ(litRows(out, 128, 32).first(), 6);
}

TEST_F(BitmapCompile, SingleLineThatNeverFitsIsRefused) {
    // Two paragraphs can never be one line. Compile returns 0 and leaves out empty, and the
    // refusal goes to reporter.messages.
    RichItem item{0, pictureDocument({{solid(10, 32, kRed)}, {solid(10, 32, kRed)}})};
    item.singleLine = true;
    QByteArray out;
    EXPECT_EQ(compile(addRichItem(ts, single, item), out), 0);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(reporter.messages, QStringList{QStringLiteral("请选择连续左移时先去除回车符")});
}

TEST_F(BitmapCompile, ScreensWhosePageOverflowsABlockAreRefusedFirst) {
    struct Case {
        int width;
        int height;
        int color;
        bool refused;
    };
    // A refused screen's page holds 16384 plane bytes: 1024×128/8, or 2 × 512×128/8. The accepted
    // cases hold 16256 and 2 × 8064 = 16128 bytes.
    const Case cases[] = {{1024, 128, 0, true}, {512, 128, 1, true}, {1016, 128, 0, false}, {504, 128, 1, false}};
    for (const Case& c : cases) {
        const qint64 screen = ts.addScreen(QStringLiteral("big%1x%2c%3").arg(c.width).arg(c.height).arg(c.color),
                                           c.width, c.height, c.color);
        reporter.messages.clear();
        // out starts with "x" so the test can show that a refusal leaves existing bytes alone and
        // that a success appends after them.
        QByteArray out("x");
        const int n = compile(addRichItem(ts, screen, {0, pictureDocument({{solid(8, 8, kRed)}})}), out);
        if (c.refused) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(out, QByteArray("x"));
            ASSERT_EQ(reporter.messages.size(), 1);
            EXPECT_TRUE(reporter.messages[0].contains(QStringLiteral("%1×%2").arg(c.width).arg(c.height)));
        } else {
            EXPECT_EQ(n, 1) << c.width;
            const int d = packedPageSize(c.width, c.height, c.color == 1);
            // The block starts after the leading "x" at offset 1. The 0xAA follows 30 header
            // bytes, d page bytes and 2 checksum bytes, which is why the offset is 1 + 32 + d.
            EXPECT_EQ(at(out, 1 + 32 + d), 0xAA);
        }
    }
}

TEST_F(BitmapCompile, MissingRowWritesNothingSilently) {
    QByteArray out;
    // An id with no stored row returns 0 without writing to out or reporting anything.
    EXPECT_EQ(compile(424242, out), 0);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(reporter.messages.isEmpty());
    EXPECT_TRUE(reporter.results.isEmpty());
}

TEST_F(BitmapCompile, PageCountMatchesTheCompiledBlocks) {
    const QByteArray content = pictureDocument({{solid(128, 20, kRed)}, {solid(128, 20, kRed)}, {solid(64, 8, kRed)}});
    // The pages hold 20, 20 and 8 rows. At height 20 each part needs its own page. At 32, 20 + 20
    // overflows but 20 + 8 fits, giving 2 pages. At 48 all 48 rows fit on one page. A bottom
    // margin of 8 leaves 40 rows, giving 2 pages. Three paragraphs on a single line give
    // kCountTooWide.
    EXPECT_EQ(countItemPages(content, QMargins(), 128, 20, false, reporter), 3);
    EXPECT_EQ(countItemPages(content, QMargins(), 128, 32, false, reporter), 2);
    EXPECT_EQ(countItemPages(content, QMargins(), 128, 48, false, reporter), 1);
    EXPECT_EQ(countItemPages(content, QMargins(0, 0, 0, 8), 128, 48, false, reporter), 2);
    EXPECT_EQ(countItemPages(content, QMargins(), 128, 32, true, reporter), kCountTooWide);
}

}  // namespace
}  // namespace lumivex::test
