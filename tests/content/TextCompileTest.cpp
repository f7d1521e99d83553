// Text programs: one block with the program header and the text in GBK.

#include "ContentSupport.h"
#include "words/ContentTexts.h"

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Every test gets a fresh store holding one 128 by 32 screen, and a reporter that collects the
// results, messages and warnings the compiler gives.
class TextCompile : public ::testing::Test {
protected:
    QByteArray compile(qint64 id) {
        QByteArray out;
        // The compiler appends to the buffer it is given, so a fresh empty buffer makes the
        // returned bytes exactly one block, or nothing when the program is refused.
        compileStoredText(out, ts.store(), id, reporter);
        return out;
    }
    QByteArray textProgram(const QString& text) {
        auto doc = Document::textProgram(text, 0, 0);
        return saveDocument(*doc);
    }

    TestStore ts;
    // This relies on ts being declared first, because members are initialised in declaration
    // order.
    qint64 card = ts.addScreen(QStringLiteral("s"), 128, 32);
    RecordingReporter reporter;
};

TEST_F(TextCompile, SingleParagraphGivesTheWholeBlock) {
    const qint64 id = addTextItem(ts, card, 9, textProgram(QStringLiteral("AB")));
    const QByteArray out = compile(id);
    ASSERT_EQ(out.size(), programframe::kBlockSize);
    const QByteArray head = QByteArray::fromHex(
        "5158 0023 0b000000 41"      // magic, length n + 33, fixed bytes, 'A'
        "01 01 09 01 01 01"          // fixed, number, page mode, count, index
        "31 32 30 31 05 06 07 33 00"  // entry, exit, font, colour, speed, stay, repeat, border, kind
        "000000000000"
        "4142");
    EXPECT_EQ(out.left(32).toHex(' '), head.toHex(' '));
    // The checksum covers the 30 header bytes plus the two text bytes, and it is stored high byte
    // first right after the text.
    const quint16 sum = sum16(out, 0, 32);
    EXPECT_EQ(at(out, 32), sum >> 8);
    EXPECT_EQ(at(out, 33), sum & 0xFF);
    EXPECT_EQ(at(out, 34), 0xAA);
    // The one 0xAA terminator ends the data, and zeros pad the rest of the fixed-size block.
    EXPECT_EQ(out.mid(35), QByteArray(programframe::kBlockSize - 35, '\0'));
    EXPECT_TRUE(reporter.results.isEmpty());
    EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(TextCompile, TextBytesFollowTheDocument) {
    struct Case {
        QString text;
        QByteArray bytes;
    };
    // A newline becomes CR LF, and 中 becomes its two GBK bytes. The emoji is a single '?', not one
    // per UTF-16 unit. Empty text gives n = 0 and a length field of 33.
    const Case cases[] = {
        {QStringLiteral("A\nB"), QByteArray("A\r\nB")},
        {QStringLiteral("A\n\nB"), QByteArray("A\r\n\r\nB")},
        {QStringLiteral("中A"), QByteArray("\xD6\xD0" "A")},
        {QStringLiteral("A\U0001F600B"), QByteArray("A?B")},
        {QString(), QByteArray()},
    };
    for (const Case& c : cases) {
        const QByteArray out = compile(addTextItem(ts, card, 1, textProgram(c.text)));
        const int n = int(c.bytes.size());
        ASSERT_EQ(out.size(), programframe::kBlockSize);
        // The length field is big-endian at bytes 2 and 3: 30 header bytes, n text bytes, 2
        // checksum bytes and the terminator, so "A\r\nB" gives 4 + 33 = 37.
        EXPECT_EQ((at(out, 2) << 8) | at(out, 3), n + 33) << c.text.toStdString();
        EXPECT_EQ(out.mid(30, n), c.bytes) << c.text.toStdString();
        // The checksum takes bytes 30 + n and 31 + n, which puts the terminator at 32 + n.
        EXPECT_EQ(at(out, 32 + n), 0xAA);
        EXPECT_EQ(at(out, 33 + n), 0x00);
    }
}

TEST_F(TextCompile, HeaderBytesComeFromTheColumns) {
    struct Case {
        int color;
        int dmode;
        int font;
        quint8 byte15;
        quint8 byte17;
        quint8 byte18;
    };
    // Byte 15 carries the dmode column's character unchanged, and byte 17 the font column's. Byte
    // 18 is the colour plus 0x31, so colour 2 gives 0x33.
    const Case cases[] = {{0, '0', '0', 0x30, 0x30, 0x31}, {1, 'a', '1', 0x61, 0x31, 0x32}, {2, 's', '0', 0x73, 0x30, 0x33}};
    for (const Case& c : cases) {
        ItemRow row;
        row.card = card;
        row.item = 3;
        row.color = c.color;
        row.dmode = c.dmode;
        row.font = c.font;
        row.content = textProgram(QStringLiteral("x"));
        insertProgram(ts.store(), ProgramKind::Text, row);
        const QByteArray out = compile(items::lastId(ts.store()));
        EXPECT_EQ(at(out, 15), c.byte15);
        EXPECT_EQ(at(out, 17), c.byte17);
        EXPECT_EQ(at(out, 18), c.byte18);
    }
}

TEST_F(TextCompile, NumberLimitIsTwoHundred) {
    struct Case {
        int number;
        bool compiled;
    };
    // 456 would be 200 in its low 8 bits; it must not take program 200's place.
    const Case cases[] = {{0, true}, {200, true}, {201, false}, {255, false}, {456, false}, {-1, false}};
    for (const Case& c : cases) {
        // The reporter is shared across iterations, so earlier refusals are cleared before each
        // case.
        reporter.results.clear();
        const QByteArray out = compile(addTextItem(ts, card, c.number, textProgram(QStringLiteral("x"))));
        EXPECT_EQ(out.size(), c.compiled ? programframe::kBlockSize : 0) << c.number;
        EXPECT_EQ(reporter.results, c.compiled ? QStringList() : QStringList{QStringLiteral("编号超限")}) << c.number;
        if (c.compiled) {
            // Byte 11 holds the program number.
            EXPECT_EQ(at(out, 11), c.number);
        }
    }
}

TEST_F(TextCompile, LongTextIsCutToFillTheBlockExactly) {
    const qint64 id = addTextItem(ts, card, 1, textProgram(QString(20000, QLatin1Char('z'))));
    const QByteArray out = compile(id);
    ASSERT_EQ(out.size(), programframe::kBlockSize);
    // A length field of 0x4000 (16384) means the text fills the block: 16384 − 33 leaves 16351
    // text bytes.
    EXPECT_EQ(at(out, 2), 0x40);
    EXPECT_EQ(at(out, 3), 0x00);
    EXPECT_EQ(out.mid(30, 16351), QByteArray(16351, 'z'));
    // The byte sum is far above 65,535: only its low 16 bits are stored.
    const quint16 sum = sum16(out, 0, 16381);
    EXPECT_EQ(at(out, 16381), sum >> 8);
    EXPECT_EQ(at(out, 16382), sum & 0xFF);
    EXPECT_EQ(at(out, 16383), 0xAA);
    // The card gets what fits, and the operator hears that the rest is gone.
    EXPECT_EQ(reporter.warnings, QStringList{compile_messages::textCut(20000)});
    EXPECT_TRUE(reporter.messages.isEmpty());
    EXPECT_TRUE(reporter.results.isEmpty());
}

TEST_F(TextCompile, CharactersWithoutGbkCodeAreSentAsQuestionMarksWithAWarning) {
    const QByteArray out = compile(addTextItem(ts, card, 1, textProgram(QStringLiteral("a☃b😀c☃中"))));
    ASSERT_EQ(out.size(), programframe::kBlockSize);
    // Only the first byte of 中 is checked, because seven bytes end partway through its two-byte
    // GBK code.
    EXPECT_EQ(out.mid(30, 7), QByteArray("a?b?c?") + QByteArray("\xD6", 1));
    // Each missing character is named once, in the order it first appears, even though ☃ occurs
    // twice.
    EXPECT_EQ(reporter.warnings, QStringList{compile_messages::notInGbk(QStringLiteral("☃😀"))});

    reporter.warnings.clear();
    compile(addTextItem(ts, card, 2, textProgram(QStringLiteral("中文 text"))));
    EXPECT_TRUE(reporter.warnings.isEmpty());
}

TEST_F(TextCompile, MissingProgramWritesNothingAndSaysSo) {
    // The store is read where a program is compiled for sending.
    QByteArray out;
    // An unknown id returns 0, appends nothing and reports a message rather than a result.
    EXPECT_EQ(compileForSending(out, ts.store(), 987654, SendMode::One, reporter), 0);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(reporter.messages, QStringList{QStringLiteral("没有此消息")});
}

TEST_F(TextCompile, UnreadableContentIsAnEmptyText) {
    // An empty blob, foreign RTF and a truncated saved document each compile as empty text: length
    // 33, with the terminator at byte 32.
    const QByteArray blobs[] = {QByteArray(), QByteArray("{\\rtf1 not ours}"), textProgram(QStringLiteral("A")).left(40)};
    for (const QByteArray& blob : blobs) {
        const QByteArray out = compile(addTextItem(ts, card, 2, blob));
        ASSERT_EQ(out.size(), programframe::kBlockSize);
        EXPECT_EQ(at(out, 3), 33);
        EXPECT_EQ(at(out, 32), 0xAA);
    }
}

TEST_F(TextCompile, ItemsAppendOneBlockEach) {
    QByteArray out("prefix");
    for (int i = 0; i < 3; ++i) {
        compileStoredText(out, ts.store(), addTextItem(ts, card, i, textProgram(QStringLiteral("x"))), reporter);
    }
    // The earlier bytes stay in place, and each item adds exactly one block after them.
    EXPECT_EQ(out.size(), 6 + 3 * programframe::kBlockSize);
    EXPECT_EQ(out.left(6), QByteArray("prefix"));
    // The third block starts at 6 + 2 × block size, and its number byte at offset 11 is 2.
    EXPECT_EQ(at(out, 6 + 2 * programframe::kBlockSize + 11), 2);
}

}  // namespace
}  // namespace lumivex::test
