/*
 * Feeds one CPointNameMap a run of names in order, where a lookup can depend on those before it:
 * digit names give their own value, other names take the next number from 100001 and keep it, and
 * blank names give 0.
 */
#include "import/PointNameMap.h"

#include <gtest/gtest.h>

TEST(PointNameMapTest, DigitNamesAreTheirOwnNumbersOthersCountFrom100001)
{
    CPointNameMap map;
    struct Step {
        const char* name;
        std::int64_t number;
        bool text;
    };
    const Step steps[] = {
        {" 12 ", 12, false},    {"012", 12, false},
        {"A", 100001, true},    {"B", 100002, true},
        {"A", 100001, true},    {"a", 100003, true},
        {"", 0, false},         {" \t\r\n", 0, false},
        {"-5", 100004, true},   {"+5", 100005, true},
        {"5a", 100006, true},   {"99999999999", 99999999999, false},
        {" B\t", 100002, true}, {"caf\xC3\xA9", 100007, true},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(map.Lookup(s.name), s.number) << s.name;
        // IsTextName takes no name and answers for the latest Lookup, so it must follow directly.
        EXPECT_EQ(map.IsTextName(), s.text) << s.name;
    }
    // A fresh map starts again.
    CPointNameMap next;
    EXPECT_EQ(next.Lookup("Z"), 100001);
}
