#include "store/ProgramKind.h"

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
