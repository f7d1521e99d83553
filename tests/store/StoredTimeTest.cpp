// Times of day kept as text: one form written, every form read.

#include "store/StoredTime.h"

#include <gtest/gtest.h>

using namespace lumivex;

TEST(StoredTime, WrittenInOneFormAndReadBackFromEveryFormItWasWrittenIn) {
    // Hours are written without a leading zero; minutes and seconds always have two digits.
    EXPECT_EQ(storedTimeText(QTime(8, 0)), QString("8:00:00"));
    EXPECT_EQ(storedTimeText(QTime(22, 5, 7)), QString("22:05:07"));
    const struct {
        const char* text;
        QTime time;  // invalid: unreadable
    } cases[] = {{"8:00:00", QTime(8, 0)},         {"08:00:00", QTime(8, 0)}, {"22:05", QTime(22, 5)},
                 {" 7:30:15 ", QTime(7, 30, 15)}, {"", QTime()},            {"8 Uhr", QTime()},
                 {"25:00:00", QTime()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // An unreadable text gives an empty optional, mapped here to an invalid QTime for
        // comparison. Padding spaces, a leading zero and missing seconds are all read.
        EXPECT_EQ(parseStoredTime(QString::fromUtf8(c.text)).value_or(QTime()), c.time);
    }
}
