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
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace surface::detail {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

inline void* AllocateLarge(std::size_t bytes)
{
    if (bytes < kHugePage) return ::operator new(bytes);
    const std::size_t whole = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = ::operator new (whole, std::align_val_t{kHugePage});
#ifdef MADV_HUGEPAGE
    madvise(p, whole, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
#endif
    return p;
}

inline void FreeLarge(void* p, std::size_t bytes) noexcept
{
    if (bytes < kHugePage)
        ::operator delete(p);
    else
        ::operator delete (p, std::align_val_t{kHugePage});
}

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
