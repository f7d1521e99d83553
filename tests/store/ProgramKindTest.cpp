#include "content/ProgramKinds.h"

#include <gtest/gtest.h>

using namespace lumivex;

// The test programs know the built-in kinds, as every program does.

TEST(ProgramKind, StoredTypesAndThePagingRule) {
    // Only the three editors that store programs have a stored type.
    const struct {
        int type;
        std::optional<ProgramKind> kind;
    } types[] = {{0, std::nullopt}, {1, ProgramKind::Text},  {2, ProgramKind::RichText},
                 {3, ProgramKind::Image}, {4, std::nullopt}, {-1, std::nullopt}};
    for (const auto& t : types) {
        EXPECT_EQ(programKindOfType(t.type), t.kind) << t.type;
        if (t.kind) {
            EXPECT_EQ(storedType(*t.kind), t.type);
        }
    }
    // Pages are listed for content kinds 1 and 4 only.
    for (int filetype = -1; filetype <= 5; ++filetype) {
        EXPECT_EQ(isPagedContent(filetype), filetype == 1 || filetype == 4) << filetype;
    }
}

TEST(ProgramKind, EachStoredKindIsDescribedOnce) {
    // The names the tool and the service give, the content a new program is
    // stored with, how it compiles, and which kinds the preview shows.
    const struct {
        int type;
        const char* name;
        std::optional<ContentKind> content;
        ProgramCompiler compiler;
        bool previewed;
    } kinds[] = {{1, "text", ContentKind::Text, ProgramCompiler::Text, true},
                 {2, "rich", ContentKind::Bitmap, ProgramCompiler::Bitmap, true},
                 {3, "image", std::nullopt, ProgramCompiler::None, false}};
    for (const auto& k : kinds) {
        const ProgramKindDescriptor* info = programKinds().ofType(k.type);
        ASSERT_NE(info, nullptr) << k.type;
        EXPECT_EQ(storedType(info->kind), k.type);
        EXPECT_EQ(info->name, k.name);
        EXPECT_EQ(programKindName(k.type), QString::fromLatin1(k.name));
        EXPECT_EQ(info->content, k.content) << k.type;
        EXPECT_EQ(info->compiler, k.compiler) << k.type;
        EXPECT_EQ(bool(info->compile), k.compiler != ProgramCompiler::None) << k.type;
        EXPECT_EQ(isPreviewedType(k.type), k.previewed) << k.type;
    }
    // The GIF editor's kind is described but never stored.
    ASSERT_NE(programKinds().find(ProgramKind::Gif), nullptr);
    EXPECT_FALSE(programKinds().find(ProgramKind::Gif)->stored);
    for (int type : {0, 4, -1}) {
        EXPECT_EQ(programKinds().ofType(type), nullptr) << type;
        EXPECT_FALSE(isPreviewedType(type)) << type;
        EXPECT_EQ(programKindName(type), QStringLiteral("other")) << type;
    }
    // The content a kind is stored with finds the kind that compiles it.
    for (int filetype = -1; filetype <= 5; ++filetype) {
        const ProgramKindDescriptor* kind = programKinds().ofContent(filetype);
        const std::optional<ProgramKind> expected = filetype == 0   ? std::optional(ProgramKind::Text)
                                                    : filetype == 1 ? std::optional(ProgramKind::RichText)
                                                                    : std::nullopt;
        EXPECT_EQ(kind ? std::optional(kind->kind) : std::nullopt, expected) << filetype;
    }
}

TEST(ProgramKind, AKindDescribedAgainIsReplaced) {
    ProgramKindRegistry kinds;
    kinds.add({ProgramKind::Image, true, std::nullopt, "image", ProgramCompiler::None, {}, {}});
    kinds.add({ProgramKind::Image, true, std::nullopt, "picture", ProgramCompiler::None, {}, {}});
    ASSERT_EQ(kinds.all().size(), 1u);
    EXPECT_EQ(kinds.ofType(3)->name, "picture");
}
