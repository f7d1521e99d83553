#include "store/AllocateItemNumber.h"

#include <gtest/gtest.h>

using namespace lumivex;

TEST(allocateItemNumber, FirstFitAndFailureCodes) {
    struct Case {
        QList<NumberRange> programs;
        int need;
        int expected;
    } cases[] = {
        {{}, 1, 0},
        {{}, 200, 0},
        {{}, 201, kAllocateNoRoomEmpty},
        {{{0, 1}, {3, 2}}, 2, 1},   // the gap 1..2
        {{{0, 1}, {3, 2}}, 3, 5},   // after the last program
        {{{0, 1}, {3, 2}}, 1, 1},
        {{{2, 1}}, 2, 0},           // room before the first program
        {{{2, 1}}, 3, 3},           // not enough before it
        {{{0, 199}}, 1, 199},       // 199 + 1 = 200 is still allowed
        {{{0, 199}}, 2, kAllocateNoRoom},
        {{{0, 200}}, 1, kAllocateNoRoom},
        {{{0, 1}, {1, 1}, {5, 1}}, 3, 2},
        {{{0, 1}, {1, 1}, {5, 1}}, 4, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(allocateItemNumber(c.programs, c.need), c.expected) << "need " << c.need;
    }
}
