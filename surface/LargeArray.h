// An allocator for the large working arrays of surface forming (the
// triangulation's triangles, the model's per-slot arrays while forming).
//
// A million points make arrays of a hundred megabytes or more that are
// written once from start to end; in 4 KiB pages the first touch of every
// page costs a page fault, which on a busy or virtual machine is a large part
// of the whole run. Blocks of 2 MiB and more are therefore taken whole and
// aligned to 2 MiB, and the kernel is asked to back them with huge pages
// where it allows that (transparent huge pages in "madvise" mode). Smaller
// blocks are ordinary allocations. The contents are the same either way.
// While a RecycleScope is open, large blocks given back are handed out again.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/LargeBuffer.h"

namespace surface::detail {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kSmallPage = 4096;

// Large blocks given back while a RecycleScope is open, kept to be handed out
// again: a block whose pages have been touched once costs no page faults the
// second time. A forming run lets go of its triangulation's room just before
// the model's arrays take about as much, so they take it over. Blocks are
// kept only until an allocation finds none large enough (they go back to the
// system then, before a new block is mapped) and at most until the scope
// closes, so the memory held never exceeds what was held before they were
// given back.
struct Recycled {
    struct Range {
        char* at;
        std::size_t bytes;
    };
    std::vector<Range> ranges;

    void ReleaseAll() noexcept
    {
        for (const Range& r : ranges) ::munmap(r.at, r.bytes);
        ranges.clear();
    }
};

inline thread_local Recycled* t_recycled = nullptr;

inline std::size_t WholeSmallPages(std::size_t bytes)
{
    return (bytes + kSmallPage - 1) / kSmallPage * kSmallPage;
}

inline void* AllocateLarge(std::size_t bytes)
{
    if (bytes < kHugePage) return ::operator new(bytes);
    const std::size_t whole = WholeSmallPages(bytes);
    if (Recycled* recycled = t_recycled) {
        // The smallest kept block that holds it; its front is taken and the
        // rest stays kept.
        std::size_t best = recycled->ranges.size();
        for (std::size_t r = 0; r < recycled->ranges.size(); ++r)
            if (recycled->ranges[r].bytes >= whole &&
                (best == recycled->ranges.size() ||
                 recycled->ranges[r].bytes < recycled->ranges[best].bytes))
                best = r;
        if (best < recycled->ranges.size()) {
            Recycled::Range& range = recycled->ranges[best];
            char* at = range.at;
            range.at += whole;
            range.bytes -= whole;
            if (range.bytes == 0)
                recycled->ranges.erase(recycled->ranges.begin() +
                                       static_cast<std::ptrdiff_t>(best));
            return at;
        }
        recycled->ReleaseAll();
    }
    return platform::MapHugeAligned(whole);
}

inline void FreeLarge(void* p, std::size_t bytes) noexcept
{
    if (bytes < kHugePage) {
        ::operator delete(p);
        return;
    }
    const std::size_t whole = WholeSmallPages(bytes);
    Recycled* recycled = t_recycled;
    if (!recycled) {
        ::munmap(p, whole);
        return;
    }
    char* at = static_cast<char*>(p);
    // Joined to a kept neighbour, so that blocks given back side by side can
    // serve one larger block.
    for (Recycled::Range& range : recycled->ranges) {
        if (range.at + range.bytes == at) {
            range.bytes += whole;
            return;
        }
        if (at + whole == range.at) {
            range.at = at;
            range.bytes += whole;
            return;
        }
    }
    try {
        recycled->ranges.push_back({at, whole});
    } catch (...) {
        ::munmap(p, whole);
    }
}

// While one is open on a thread, the large blocks given back on that thread
// are kept for the next ones (see Recycled). Scopes nest: the outermost one
// keeps the blocks and gives back what is left when it closes.
class RecycleScope {
public:
    RecycleScope()
    {
        if (!t_recycled) {
            t_recycled = &m_recycled;
            m_owner = true;
        }
    }
    ~RecycleScope()
    {
        if (!m_owner) return;
        m_recycled.ReleaseAll();
        t_recycled = nullptr;
    }
    RecycleScope(const RecycleScope&) = delete;
    RecycleScope& operator=(const RecycleScope&) = delete;
    // Gives back what is kept now (before memory from elsewhere is taken).
    void Release() noexcept
    {
        if (m_owner) m_recycled.ReleaseAll();
    }
    // Bytes kept now.
    std::size_t Kept() const
    {
        std::size_t bytes = 0;
        if (t_recycled)
            for (const auto& r : t_recycled->ranges) bytes += r.bytes;
        return bytes;
    }

private:
    Recycled m_recycled;
    bool m_owner = false;
};

// Portions of memory handed out from blocks of 2 MiB in huge pages (a larger
// portion gets a block of its own), for many small arrays that live and go
// together: the pages are touched once for all of them. A portion is never
// given back alone; Reset gives everything back at once.
class BlockMemory {
public:
    BlockMemory() = default;
    BlockMemory(const BlockMemory&) = delete;
    BlockMemory& operator=(const BlockMemory&) = delete;
    ~BlockMemory() { Reset(); }

    // What a portion of these bytes takes: whole lines, or whole blocks for
    // one of its own. Take, Live and Drop count in these.
    static std::size_t Taken(std::size_t bytes)
    {
        bytes = (bytes + 63) / 64 * 64;
        return bytes > kHugePage / 4 ? (bytes + kHugePage - 1) / kHugePage * kHugePage : bytes;
    }
    // bytes, aligned to 64; never null (bad_alloc when there is no memory).
    void* Take(std::size_t bytes)
    {
        bytes = Taken(bytes);
        if (bytes > kHugePage / 4) {
            Block block{AllocateLarge(bytes), bytes};
            m_large.push_back(block);
            m_live += bytes;
            return block.at;
        }
        if (m_blocks.empty() || m_used + bytes > kHugePage) {
            m_blocks.push_back(Block{AllocateLarge(kHugePage), kHugePage});
            m_used = 0;
        }
        void* at = static_cast<char*>(m_blocks.back().at) + m_used;
        m_used += bytes;
        m_live += bytes;
        return at;
    }
    // A portion of these bytes is no more in use.
    void Drop(std::size_t bytes) noexcept
    {
        bytes = Taken(bytes);
        m_live -= std::min(bytes, m_live);
        m_dead += bytes;
    }
    void Reset() noexcept
    {
        for (const Block& b : m_blocks) FreeLarge(b.at, b.bytes);
        for (const Block& b : m_large) FreeLarge(b.at, b.bytes);
        m_blocks.clear();
        m_large.clear();
        m_used = m_live = m_dead = 0;
    }
    std::size_t Live() const { return m_live; }
    std::size_t Dead() const { return m_dead; }

private:
    struct Block {
        void* at;
        std::size_t bytes;
    };
    std::vector<Block> m_blocks;
    std::vector<Block> m_large;
    std::size_t m_used = 0;
    std::size_t m_live = 0;
    std::size_t m_dead = 0;
};

}  // namespace surface::detail

// The same advice for an ordinary vector about to be filled up to its
// capacity (whole pages inside its block only).
template <class Vector>
void AdviseLargeArray(Vector& v)
{
#ifdef MADV_HUGEPAGE
    const std::size_t bytes = v.capacity() * sizeof(typename Vector::value_type);
    if (bytes < surface::detail::kHugePage) return;
    constexpr std::uintptr_t kPage = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(v.data()) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(v.data()) + bytes) & ~(kPage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)v;
#endif
}

template <class T>
struct LargeArrayAllocator;
// A per-slot or per-point array in large blocks.
template <class T>
using LargeVector = std::vector<T, LargeArrayAllocator<T>>;

template <class T>
struct LargeArrayAllocator {
    using value_type = T;
    LargeArrayAllocator() = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(surface::detail::AllocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { surface::detail::FreeLarge(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeArrayAllocator<U>&) const noexcept
    {
        return true;
    }
};
