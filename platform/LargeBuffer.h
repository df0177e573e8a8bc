// Scratch arrays of many elements (a column of every point of a job) whose
// memory is mapped directly and asked for in huge pages, so that filling
// tens of megabytes does not fault page by page; elements of trivial types
// are left uninitialised by resize, since every user writes them before it
// reads them. Small arrays come from the ordinary allocator.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// Gives the system's huge pages to a mapped range (a hint; nothing happens
// where it has none).
inline void AdviseHugePages(void* begin, std::size_t bytes)
{
    constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + kHuge - 1) & ~(kHuge - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(kHuge - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), static_cast<std::size_t>(last - first),
                  MADV_HUGEPAGE);
}

// A fresh mapping of `bytes` (whole small pages) that begins on a huge page
// and is asked for in huge pages; given back with munmap.
inline void* MapHugeAligned(std::size_t bytes)
{
    constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
    void* p =
        ::mmap(nullptr, bytes + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    // Keep the huge-page-aligned part; give back what lies before and after it.
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const auto aligned = (start + kHuge - 1) & ~(kHuge - 1);
    if (aligned > start) ::munmap(p, aligned - start);
    const std::size_t after = start + bytes + kHuge - (aligned + bytes);
    if (after > 0) ::munmap(reinterpret_cast<void*>(aligned + bytes), after);
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);  // advice only
    return reinterpret_cast<void*>(aligned);
}

template <class T>
class LargeAllocator {
public:
    using value_type = T;
    // Arrays from this size on are mapped directly.
    static constexpr std::size_t kMappedBytes = std::size_t{2} << 20;

    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) noexcept
    {
    }

    // A mapped array begins on a huge page and takes whole huge pages, so
    // that no part of it faults page by page (every fault is dear).
    static constexpr std::size_t kHugeBytes = std::size_t{1} << 21;
    static std::size_t MappedSize(std::size_t bytes)
    {
        return (bytes + kHugeBytes - 1) & ~(kHugeBytes - 1);
    }

    T* allocate(std::size_t n)
    {
        if (n > (static_cast<std::size_t>(-1) - 2 * kHugeBytes) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kMappedBytes) return static_cast<T*>(::operator new(bytes));
        return static_cast<T*>(MapHugeAligned(MappedSize(bytes)));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kMappedBytes)
            ::operator delete(p);
        else
            ::munmap(p, MappedSize(bytes));
    }

    // resize() leaves trivial elements as the memory holds them.
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const LargeAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace platform
