// The portions of memory the point search's parts lie in.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "surface/LargeArray.h"

using surface::detail::BlockMemory;

TEST(BlockMemory, PortionsAreAlignedApartAndCounted)
{
    BlockMemory memory;
    char* a = static_cast<char*>(memory.Take(100));
    char* b = static_cast<char*>(memory.Take(1));
    char* big = static_cast<char*>(memory.Take(std::size_t{3} << 20));  // a block of its own
    for (char* p : {a, b, big}) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    EXPECT_GE(b, a + 128);  // 100 bytes take two lines
    std::memset(a, 1, 100);
    std::memset(b, 2, 1);
    std::memset(big, 3, std::size_t{3} << 20);
    EXPECT_EQ(a[99], 1);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(memory.Live(), 128u + 64u + (std::size_t{4} << 20));
    memory.Drop(100);
    EXPECT_EQ(memory.Dead(), 128u);
    EXPECT_EQ(memory.Live(), 64u + (std::size_t{4} << 20));
    memory.Reset();
    EXPECT_EQ(memory.Live(), 0u);
    EXPECT_EQ(memory.Dead(), 0u);
    // Many portions fill block after block.
    for (int k = 0; k < 2000; ++k) std::memset(memory.Take(4000), k & 0xff, 4000);
    EXPECT_EQ(memory.Live(), 2000u * 4032u);
}
