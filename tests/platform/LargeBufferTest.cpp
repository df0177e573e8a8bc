// Scratch arrays of many elements: mapped ones begin on a huge page and hold
// every element they were sized for, whatever their size; small ones come
// from the ordinary allocator.
#include "platform/LargeBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

namespace {

TEST(LargeBufferTest, MappedArraysBeginOnAHugePageAndHoldEveryElement)
{
    using Allocator = platform::LargeAllocator<std::uint32_t>;
    constexpr std::size_t kHuge = std::size_t{1} << 21;
    const std::size_t counts[] = {
        1000,                             // small: the ordinary allocator
        Allocator::kMappedBytes / 4 - 1,  // just below the mapped size
        Allocator::kMappedBytes / 4,      // exactly one huge page
        Allocator::kMappedBytes / 4 + 1,  // a huge page and a little
        (std::size_t{3} << 21) / 4 - 7,   // short of three huge pages
        1000001,                          // a column of a million points
    };
    for (const std::size_t n : counts) {
        SCOPED_TRACE(n);
        for (int round = 0; round < 3; ++round) {
            platform::LargeVector<std::uint32_t> column;
            column.resize(n);
            if (n * sizeof(std::uint32_t) >= Allocator::kMappedBytes)
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(column.data()) % kHuge, 0u);
            std::iota(column.begin(), column.end(), 0u);
            EXPECT_EQ(column.front(), 0u);
            EXPECT_EQ(column.back(), static_cast<std::uint32_t>(n - 1));
            // Growing moves it into a mapping of its own and keeps what it held.
            column.push_back(7);
            EXPECT_EQ(column[n - 1], static_cast<std::uint32_t>(n - 1));
            EXPECT_EQ(column.back(), 7u);
        }
    }
}

}  // namespace
