#include "domain/ProgramKind.h"

#include <gtest/gtest.h>

using namespace lumivex;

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
    // stored with, and which kinds the preview shows.
    const struct {
        int type;
        const char* name;
        std::optional<ContentKind> content;
        bool previewed;
    } kinds[] = {{1, "text", ContentKind::Text, true},
                 {2, "rich", ContentKind::Bitmap, true},
                 {3, "image", std::nullopt, false}};
    for (const auto& k : kinds) {
        const ProgramKindInfo* info = programKindInfo(k.type);
        ASSERT_NE(info, nullptr) << k.type;
        EXPECT_EQ(storedType(info->kind), k.type);
        EXPECT_EQ(info->name, k.name);
        EXPECT_EQ(info->content, k.content) << k.type;
        EXPECT_EQ(isPreviewedType(k.type), k.previewed) << k.type;
    }
    for (int type : {0, 4, -1}) {
        EXPECT_EQ(programKindInfo(type), nullptr) << type;
        EXPECT_FALSE(isPreviewedType(type)) << type;
    }
}
