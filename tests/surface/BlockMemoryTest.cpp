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

// Large blocks given back inside a scope serve the next ones from the same
// pages, and go back to the system when none fits or the scope closes.
TEST(RecycleScope, LargeBlocksGivenBackServeTheNextOnes)
{
    using surface::detail::AllocateLarge;
    using surface::detail::FreeLarge;
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    {
        surface::detail::RecycleScope scope;
        char* room = static_cast<char*>(AllocateLarge(12 * kMiB));
        std::memset(room, 7, 12 * kMiB);
        FreeLarge(room, 12 * kMiB);
        EXPECT_EQ(scope.Kept(), 12 * kMiB);
        // Pieces of the room, front first, as long as they fit.
        char* a = static_cast<char*>(AllocateLarge(4 * kMiB));
        char* b = static_cast<char*>(AllocateLarge(5 * kMiB + 1));
        EXPECT_EQ(a, room);
        EXPECT_EQ(b, room + 4 * kMiB);
        EXPECT_EQ(a[0], 7);  // the same pages, not yet written again
        EXPECT_EQ(scope.Kept(), 3 * kMiB - 4096);
        // One that does not fit gives the rest back and is mapped anew.
        char* c = static_cast<char*>(AllocateLarge(8 * kMiB));
        EXPECT_EQ(scope.Kept(), 0u);
        std::memset(c, 1, 8 * kMiB);
        // Neighbours given back join into one block.
        FreeLarge(a, 4 * kMiB);
        FreeLarge(b, 5 * kMiB + 1);
        EXPECT_EQ(scope.Kept(), 9 * kMiB + 4096);
        EXPECT_EQ(static_cast<char*>(AllocateLarge(9 * kMiB)), room);
        FreeLarge(room, 9 * kMiB);
        {
            surface::detail::RecycleScope inner;  // joins the outer one
            FreeLarge(c, 8 * kMiB);
        }
        EXPECT_EQ(scope.Kept(), 17 * kMiB + 4096);
        scope.Release();
        EXPECT_EQ(scope.Kept(), 0u);
    }
    // Outside a scope nothing is kept: a block given back is unmapped.
    EXPECT_EQ(surface::detail::t_recycled, nullptr);
    char* d = static_cast<char*>(AllocateLarge(4 * kMiB));
    std::memset(d, 2, 4 * kMiB);
    FreeLarge(d, 4 * kMiB);
    EXPECT_EQ(surface::detail::t_recycled, nullptr);
}
