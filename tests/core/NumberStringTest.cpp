/*
 * Checks how CNumberString steps a label in place: digits at the end count up as a number, and a
 * single letter moves on by character code.
 */
#include "core/NumberString.h"

#include <gtest/gtest.h>

#include "tests/support/TestNames.h"

namespace {

struct IncrementCase {
    const char* text;
    int n;
    const char* expected;
};

class NumberStringIncrement : public ::testing::TestWithParam<IncrementCase> {};

TEST_P(NumberStringIncrement, GivesTheExpectedText)
{
    const IncrementCase& c = GetParam();
    CNumberString s;
    s = std::string(c.text);
    s.Increment(c.n);
    EXPECT_EQ(std::string(s), c.expected) << c.text << " + " << c.n;
}

// "A09" gives "A10" and "A9" also gives "A10", so the digits may grow in length. "Z" plus 1 runs
// past the alphabet to "[", "7X" loses its letter and becomes "8", and an empty text stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberStringIncrement,
    ::testing::Values(IncrementCase{"A", 1, "B"}, IncrementCase{"A", 0, "A"},
                      IncrementCase{"Z", 1, "["}, IncrementCase{"1", 4, "5"},
                      IncrementCase{"12", 1, "13"}, IncrementCase{"A9", 1, "A10"},
                      IncrementCase{"A09", 1, "A10"}, IncrementCase{"AB12", 1, "AB13"},
                      IncrementCase{"P-5", 1, "P-6"}, IncrementCase{"7X", 1, "8"},
                      IncrementCase{"A", 25, "Z"}, IncrementCase{"", 3, ""}),
    [](const auto& info) {
        return testnames::CaseName(
            info.index, std::string(info.param.text) + " plus " + std::to_string(info.param.n));
    });

TEST(NumberString, LettersColumnsAndNumbersRows)
{
    CNumberString column("A");
    // Increment changes the object itself, so "A" plus 2 is read back from the same variable as
    // "C".
    column.Increment(2);
    EXPECT_EQ(column, "C");
    CNumberString row("1");
    row.Increment(9);
    EXPECT_EQ(row, "10");
}

}  // namespace
