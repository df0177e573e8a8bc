/*
 * Exercises the reading of numbers typed as text, in two layers. ParseNumber and ParseInteger give
 * an empty optional for a text they refuse, while CheckNumber and CheckInteger also hold the value
 * to a range and, on refusal, put a sentence for the user in their last argument. The tables run
 * from accepted spellings, through the wording of each kind of range, to the values on either side
 * of the limits.
 */
#include "core/NumberEntry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using core::Between;
using core::CheckInteger;
using core::CheckNumber;
using core::kAnyNumber;
using core::NotNegative;
using core::NumberRange;
using core::ParseInteger;
using core::ParseNumber;
using core::Positive;

TEST(NumberEntryTest, OnlyAWholeTextThatIsANumberReads)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // An empty value marks a text that must be refused as a whole: "12x" does not read as 12, and
    // "1e400" is refused because it overflows a double.
    const Case cases[] = {
        {"12.5", 12.5},  {"  -3 ", -3.0}, {"+4", 4.0}, {".5", 0.5}, {"-.25", -0.25},
        {"1e3", 1000.0}, {"\t7\t", 7.0},  {"", {}},    {"   ", {}}, {"12x", {}},
        {"1oo", {}},     {"5 m", {}},     {"inf", {}}, {"nan", {}}, {"-inf", {}},
        {"1e400", {}},   {"++1", {}},     {"+-1", {}}, {"1,5", {}}, {"0x10", {}},
        {"1 2", {}},     {"-", {}},       {".", {}},   {"e5", {}},
    };
    for (const Case& c : cases) {
        const std::optional<double> v = ParseNumber(c.text);
        // This must be an ASSERT: once both sides agree on having a value, the lines below can
        // dereference both optionals.
        ASSERT_EQ(v.has_value(), c.value.has_value()) << '"' << c.text << '"';
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
        }
    }
}

TEST(NumberEntryTest, WholeNumbersFitAnIntOrAreRefused)
{
    EXPECT_EQ(ParseInteger(" 42 "), 42);
    EXPECT_EQ(ParseInteger("+7"), 7);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int before
    // the minus sign is applied to it.
    EXPECT_EQ(ParseInteger("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(ParseInteger("2147483648"), std::nullopt);
    EXPECT_EQ(ParseInteger("2.5"), std::nullopt);
    EXPECT_EQ(ParseInteger("two"), std::nullopt);
    EXPECT_EQ(ParseInteger(""), std::nullopt);
    EXPECT_EQ(ParseInteger("1e3"), std::nullopt);
}

TEST(NumberEntryTest, TheMessageNamesTheFieldAndItsRange)
{
    struct Case {
        NumberRange range;
        const char* message;
    };
    // A limit that stands for "none" is left out of the wording. The last case has -1e10 as its
    // lower limit, so only the 5 is named.
    const Case cases[] = {
        {kAnyNumber, "The grid size must be a number."},
        {Positive(), "The grid size must be a number greater than 0."},
        {Positive(10000), "The grid size must be a number greater than 0 and at most 10000."},
        {NotNegative(), "The grid size must be a number of 0 or more."},
        {Between(0.01, 1000), "The grid size must be a number from 0.01 to 1000."},
        {Between(-90, 90), "The grid size must be a number from -90 to 90."},
        {{-1e10, 5, false}, "The grid size must be a number of 5 or less."},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(CheckNumber("abc", "grid size", c.range, why));
        EXPECT_EQ(why, c.message);
    }
    std::string why;
    EXPECT_FALSE(CheckInteger("61", "UTM zone", 1, 60, why));
    EXPECT_EQ(why, "The UTM zone must be a whole number from 1 to 60.");
    // An upper limit of 2147483647, the largest int, counts as no limit, so the message says "0 or
    // more" and not "from 0 to 2147483647".
    EXPECT_FALSE(CheckInteger("x", "new size", 0, 2147483647, why));
    EXPECT_EQ(why, "The new size must be a whole number of 0 or more.");
}

TEST(NumberEntryTest, RangesHoldTheirLimitsAsTheySay)
{
    std::string why;
    // Positive() leaves out its limit and NotNegative() takes it in: 0 is refused as an interval
    // but accepted as a width.
    EXPECT_EQ(CheckNumber("0", "interval", Positive(), why), std::nullopt);
    EXPECT_EQ(CheckNumber("-5", "interval", Positive(), why), std::nullopt);
    EXPECT_EQ(CheckNumber("0.001", "interval", Positive(), why), 0.001);
    EXPECT_EQ(CheckNumber("0", "width", NotNegative(), why), 0.0);
    EXPECT_EQ(CheckNumber("-0.1", "width", NotNegative(), why), std::nullopt);
    EXPECT_EQ(CheckNumber("1000", "scale", Between(1, 1000), why), 1000.0);
    EXPECT_EQ(CheckNumber("1000.5", "scale", Between(1, 1000), why), std::nullopt);
    // Beyond 1e10 is "no value" territory: no box takes it as a number.
    EXPECT_EQ(CheckNumber("2e10", "easting", kAnyNumber, why), std::nullopt);
    EXPECT_EQ(CheckInteger("0", "zone", 1, 60, why), std::nullopt);
    EXPECT_EQ(CheckInteger("60", "zone", 1, 60, why), 60);
}
