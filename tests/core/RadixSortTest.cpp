// The stable radix sort the point index and the contour linker share, held
// against std::stable_sort: keys that differ only in some digits (so that
// passes are skipped and the result may end in either array), equal keys
// keeping their order, and the records that move along with the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "core/RadixSort.h"

namespace {

struct KeyCase {
    const char* name;
    std::uint64_t mask;   // the bits of the key that vary
    std::uint64_t fixed;  // the bits every key has
    std::size_t count;
};

class RadixSortKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(RadixSortKeys, SortLikeAStableSortWithTheirRecords)
{
    const KeyCase& c = GetParam();
    std::mt19937_64 rng(7);
    std::vector<std::uint64_t> keys(c.count);
    for (auto& k : keys) k = (rng() & c.mask) | c.fixed;
    std::vector<std::int32_t> records(c.count);
    std::iota(records.begin(), records.end(), 0);

    std::vector<std::int32_t> expected = records;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::int32_t a, std::int32_t b) { return keys[a] < keys[b]; });

    std::vector<std::uint64_t> sorted = keys, keyScratch;
    std::vector<std::int32_t> moved = records, recordScratch;
    core::StableRadixSort(
        sorted, keyScratch, [](std::uint64_t k) { return k; }, &moved, &recordScratch);
    ASSERT_EQ(moved, expected);
    for (std::size_t i = 0; i < c.count; ++i)
        EXPECT_EQ(sorted[i], keys[static_cast<std::size_t>(expected[i])]) << i;

    // The keys alone.
    std::vector<std::uint64_t> alone = keys, scratch;
    core::StableRadixSort(alone, scratch, [](std::uint64_t k) { return k; });
    EXPECT_EQ(alone, sorted);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RadixSortKeys,
    ::testing::Values(KeyCase{"Everything", ~0ull, 0, 5000},
                      KeyCase{"LowDigitOnly", 0x7FFull, 0x1234ull << 40, 3000},  // one pass
                      KeyCase{"TwoDigits", 0x3FFFFFull, 0, 4000},
                      KeyCase{"TopBitsOnly", 0xFFull << 56, 0x55, 2000},  // few, equal, keys
                      KeyCase{"AllEqual", 0, 42, 1000}, KeyCase{"One", ~0ull, 0, 1},
                      KeyCase{"None", ~0ull, 0, 0},
                      // Enough items to be dealt into runs by their top bits first.
                      KeyCase{"ManyEverything", ~0ull, 0, 200000},
                      KeyCase{"ManyFewEqualKeys", 0x3FFull << 20, 0x7ull << 50, 150000},
                      KeyCase{"ManySpanInOneDigit", 0x7FFull, 0x99ull << 32, 100000},
                      KeyCase{"ManyShortRuns", 0xFFFull, 0, 70000},
                      KeyCase{"ManyAllEqual", 0, 5, 70000}),
    [](const auto& info) { return std::string(info.param.name); });

// Items sorted by a 32-bit key taken from them (the linker's segments by their
// end's X, signed values made to order as unsigned ones).
TEST(RadixSort, ItemsByAKeyOfTheirs)
{
    struct Item {
        std::int32_t x;
        std::int32_t order;
    };
    for (const std::size_t count : {std::size_t{6000}, std::size_t{100000}}) {
        std::mt19937 rng(3);
        std::uniform_int_distribution<std::int32_t> x(-3000000, 3000000);
        std::vector<Item> items(count);
        for (std::size_t i = 0; i < items.size(); ++i)
            items[i] = {i % 7 == 0 ? 0 : x(rng), static_cast<std::int32_t>(i)};
        std::vector<Item> expected = items;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Item& a, const Item& b) { return a.x < b.x; });
        std::vector<Item> scratch;
        core::StableRadixSort(items, scratch, [](const Item& s) {
            return static_cast<std::uint32_t>(s.x) ^ 0x80000000u;
        });
        ASSERT_EQ(items.size(), expected.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            ASSERT_EQ(items[i].x, expected[i].x) << count << " " << i;
            ASSERT_EQ(items[i].order, expected[i].order) << count << " " << i;
        }
    }
}

}  // namespace
