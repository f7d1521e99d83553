// Which compiler a program takes when it is sent.

#include "tests/content/ContentSupport.h"

#include "content/ProgramKinds.h"
#include "domain/ProgramKind.h"

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::test;

// compileForSending chooses its compiler in one of two ways. With SendMode::One it goes by the
// row's stored type, and with SendMode::All it goes by the row's filetype. Each case in the table
// names the compiler that must be chosen, or None when nothing may be sent.
TEST(compileForSending, OneProgramGoesByEditorKindSendAllByContentKind) {
    TestStore ts;
    const qint64 card = ts.addScreen("S", 64, 16);
    const qint64 text = addTextItem(ts, card, 0, textDocument("AB"));
    const qint64 rich = addRichItem(ts, card, RichItem(1, textDocument("AB")));
    // Rows whose two kinds disagree, and a picture.
    const qint64 richAsText = addRichItem(ts, card, RichItem(2, textDocument("CD")));
    // Only the filetype changes, so the row's stored type is still RichText. That is why One still
    // gives Bitmap while All gives Text.
    ts.store().execScript(QStringLiteral("update items set filetype=0 where id=%1").arg(richAsText));
    const qint64 textPaged = addTextItem(ts, card, 3, textDocument("EF"));
    // The stored type stays Text. One mode still compiles the row as text, but All mode must send
    // nothing for this filetype.
    ts.store().execScript(QStringLiteral("update items set filetype=4 where id=%1").arg(textPaged));
    const qint64 image = ts.addProgram(card, "img", 4, 1, storedType(ProgramKind::Image),
                                       storedFiletype(ContentKind::JpegPicture));

    // None means compileForSending must write no bytes and return 0 blocks. Text and Bitmap name
    // the helper that builds the expected stream.
    enum Expect { None, Text, Bitmap };
    const struct {
        qint64 id;
        SendMode mode;
        Expect expect;
    } cases[] = {
        {text, SendMode::One, Text},          {text, SendMode::All, Text},
        {rich, SendMode::One, Bitmap},        {rich, SendMode::All, Bitmap},
        {richAsText, SendMode::One, Bitmap},  {richAsText, SendMode::All, Text},
        {textPaged, SendMode::One, Text},     {textPaged, SendMode::All, None},
        {image, SendMode::One, None},         {image, SendMode::All, None},
    };
    for (const auto& c : cases) {
        RecordingReporter reporter;
        QByteArray stream;
        // The expected stream comes from calling the chosen compiler directly on the same stored
        // row. The test therefore checks only the choice of compiler, not what the compiler
        // produces.
        const int blocks = compileForSending(stream, ts.store(), c.id, c.mode, reporter);
        QByteArray expected;
        if (c.expect == Text) {
            compileStoredText(expected, ts.store(), c.id, reporter);
        } else if (c.expect == Bitmap) {
            compileStoredBitmap(expected, ts.store(), c.id, reporter);
        }
        EXPECT_EQ(stream, expected) << "program " << c.id << " mode " << int(c.mode);
        // The returned count must match the stream length in whole blocks. For example, a stream
        // of three kBlockSize blocks must report 3.
        EXPECT_EQ(blocks, int(expected.size() / programframe::kBlockSize)) << "program " << c.id;
        // This ties zero blocks to None and nothing else. A Text or Bitmap case whose compiler
        // produced nothing would fail here.
        EXPECT_EQ(blocks == 0, c.expect == None) << "program " << c.id;
    }
}

// A kind that a folder registers is sent through its own compile entry, by
// its stored type and by its content, with nothing else edited. (The kind
// stays registered for the rest of this program; no other test uses its
// values.)
TEST(compileForSending, ARegisteredKindIsCompiledByItsOwnEntry) {
    constexpr ProgramKind kTestKind{9};
    constexpr ContentKind kTestContent{7};
    // The entry's compile function writes a marker naming the row and reports one block. A stream
    // equal to that marker proves the entry was used rather than a built-in compiler.
    programKinds().add({kTestKind, true, kTestContent, "test", ProgramCompiler::Bitmap,
                        [](QByteArray& out, const ProgramToCompile& program, CompileReporter&) {
                            out.append("kind 9: " + program.row.name.toUtf8());
                            return 1;
                        },
                        {}, {}});
    TestStore ts;
    const qint64 card = ts.addScreen("S", 64, 16);
    // Both the stored type and the filetype name the registered kind, so either send mode can
    // reach the entry.
    const qint64 id = ts.addProgram(card, "p9", 0, 1, storedType(kTestKind), storedFiletype(kTestContent));
    for (SendMode mode : {SendMode::One, SendMode::All}) {
        RecordingReporter reporter;
        QByteArray stream;
        EXPECT_EQ(compileForSending(stream, ts.store(), id, mode, reporter), 1) << int(mode);
        EXPECT_EQ(stream, QByteArray("kind 9: p9")) << int(mode);
    }
    // Lookups by type and by filetype both report the compiler the entry declared, and the name
    // comes from the entry too.
    EXPECT_EQ(compilerForKind(storedType(kTestKind)), ProgramCompiler::Bitmap);
    EXPECT_EQ(compilerForContent(storedFiletype(kTestContent)), ProgramCompiler::Bitmap);
    EXPECT_EQ(programKindName(storedType(kTestKind)), QStringLiteral("test"));
    EXPECT_FALSE(isPreviewedType(storedType(kTestKind)));
}
