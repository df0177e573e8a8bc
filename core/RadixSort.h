// A stable radix sort of many items by an unsigned key: 11-bit digits, least
// significant first, with every digit counted in one pass over the items and
// the digits that all keys share skipped. The point index sorts its columns
// with it, and the contour linker its segments by end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace core {

// Sorts items[0, n) upwards by keyOf(item) (an unsigned integer), equal keys
// keeping the order they came in; the items of `along`, when given, move with
// them. scratch (and alongScratch) hold n elements each. The sorted items end
// in the arrays given or, after an odd number of passes, in the scratch
// arrays: true tells the latter.
template <class Item, class KeyOf, class Along = std::int32_t>
bool RadixSortPasses(Item* items, Item* scratch, std::size_t n, KeyOf keyOf, Along* along = nullptr,
                     Along* alongScratch = nullptr)
{
    using Key = std::invoke_result_t<KeyOf, const Item&>;
    static_assert(std::is_unsigned_v<Key>, "the key must be an unsigned integer");
    constexpr int kBits = 11;
    constexpr int kDigits = static_cast<int>((sizeof(Key) * 8 + kBits - 1) / kBits);
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    constexpr Key kMask = static_cast<Key>(kBuckets - 1);
    if (n < 2) return false;
    std::vector<std::size_t> counts(kDigits * kBuckets, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const Key k = keyOf(items[i]);
        for (int d = 0; d < kDigits; ++d)
            ++counts[static_cast<std::size_t>(d) * kBuckets +
                     static_cast<std::size_t>((k >> (d * kBits)) & kMask)];
    }
    const Key firstKey = keyOf(items[0]);
    bool inScratch = false;
    for (int d = 0; d < kDigits; ++d) {
        std::size_t* count = counts.data() + static_cast<std::size_t>(d) * kBuckets;
        const int shift = d * kBits;
        if (count[static_cast<std::size_t>((firstKey >> shift) & kMask)] == n) continue;
        std::size_t sum = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) {
            const std::size_t c = count[b];
            count[b] = sum;
            sum += c;
        }
        if (along) {
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t at =
                    count[static_cast<std::size_t>((keyOf(items[i]) >> shift) & kMask)]++;
                scratch[at] = items[i];
                alongScratch[at] = along[i];
            }
            std::swap(along, alongScratch);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                scratch[count[static_cast<std::size_t>((keyOf(items[i]) >> shift) & kMask)]++] =
                    items[i];
        }
        std::swap(items, scratch);
        inScratch = !inScratch;
    }
    return inScratch;
}

// The same over arrays that swap (std::vector and its kin): the sorted items
// (and those along) end in `items` (and `along`); the scratch arrays are
// resized to the items' length.
template <class Items, class KeyOf, class AlongArray = std::vector<std::int32_t>>
void StableRadixSort(Items& items, Items& scratch, KeyOf keyOf, AlongArray* along = nullptr,
                     AlongArray* alongScratch = nullptr)
{
    const std::size_t n = items.size();
    if (n < 2) return;
    scratch.resize(n);
    if (along) alongScratch->resize(n);
    if (RadixSortPasses(items.data(), scratch.data(), n, keyOf, along ? along->data() : nullptr,
                        along ? alongScratch->data() : nullptr)) {
        items.swap(scratch);
        if (along) along->swap(*alongScratch);
    }
}

}  // namespace core
