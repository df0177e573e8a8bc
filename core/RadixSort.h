// A stable radix sort of many items by an unsigned key. Many items are first
// dealt by the top 8 bits of their key's span (the key less the least key)
// into runs that fit the processor's caches, and each run is then sorted by
// the bits below, least significant digit first: two passes over the whole
// array in memory instead of one for every digit. Fewer items go by 11-bit
// digits, least significant first. Digits that all keys share are skipped. The point index sorts
// its columns with it, and the contour linker its segments by end.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace core {

namespace radixdetail {

// The counts the digits of kBits bits of a Key take.
template <int kBits, class Key>
constexpr std::size_t CountsFor()
{
    return ((sizeof(Key) * 8 + kBits - 1) / kBits) << kBits;
}

// Least significant digit first, kBits bits a digit, over the bits of
// keyOf(item) that `span` (the key's span, keys taken less `least`) can set;
// counts holds CountsFor<kBits, Key>() elements. True when the sorted items
// end in the scratch arrays.
template <int kBits, class Item, class KeyOf, class Key, class Along>
bool LsdPasses(Item* items, Item* scratch, std::size_t n, KeyOf& keyOf, Key least, Key span,
               Along* along, Along* alongScratch, std::size_t* counts)
{
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    constexpr Key kMask = static_cast<Key>(kBuckets - 1);
    const int digits = (std::bit_width(span) + kBits - 1) / kBits;
    if (n < 2 || digits == 0) return false;
    std::fill(counts, counts + static_cast<std::size_t>(digits) * kBuckets, std::size_t{0});
    for (std::size_t i = 0; i < n; ++i) {
        const Key k = static_cast<Key>(keyOf(items[i]) - least);
        for (int d = 0; d < digits; ++d)
            ++counts[static_cast<std::size_t>(d) * kBuckets +
                     static_cast<std::size_t>((k >> (d * kBits)) & kMask)];
    }
    const Key firstKey = static_cast<Key>(keyOf(items[0]) - least);
    bool inScratch = false;
    for (int d = 0; d < digits; ++d) {
        std::size_t* count = counts + static_cast<std::size_t>(d) * kBuckets;
        const int shift = d * kBits;
        if (count[static_cast<std::size_t>((firstKey >> shift) & kMask)] == n) continue;
        std::size_t sum = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) {
            const std::size_t c = count[b];
            count[b] = sum;
            sum += c;
        }
        auto digit = [&](const Item& item) {
            return static_cast<std::size_t>((static_cast<Key>(keyOf(item) - least) >> shift) &
                                            kMask);
        };
        if (along) {
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t at = count[digit(items[i])]++;
                scratch[at] = items[i];
                alongScratch[at] = along[i];
            }
            std::swap(along, alongScratch);
        } else {
            for (std::size_t i = 0; i < n; ++i) scratch[count[digit(items[i])]++] = items[i];
        }
        std::swap(items, scratch);
        inScratch = !inScratch;
    }
    return inScratch;
}

// A short run by insertion, in place; equal keys keep their order.
template <class Item, class KeyOf, class Along>
void InsertionSort(Item* items, std::size_t n, KeyOf& keyOf, Along* along)
{
    for (std::size_t i = 1; i < n; ++i) {
        const Item item = items[i];
        const auto key = keyOf(item);
        std::size_t j = i;
        if (along) {
            const Along a = along[i];
            for (; j > 0 && key < keyOf(items[j - 1]); --j) {
                items[j] = items[j - 1];
                along[j] = along[j - 1];
            }
            along[j] = a;
        } else {
            for (; j > 0 && key < keyOf(items[j - 1]); --j) items[j] = items[j - 1];
        }
        items[j] = item;
    }
}

}  // namespace radixdetail

// Sorts items[0, n) upwards by keyOf(item) (an unsigned integer), equal keys
// keeping the order they came in; the items of `along`, when given, move with
// them. scratch (and alongScratch) hold n elements each. The sorted items end
// in the arrays given or in the scratch arrays: true tells the latter.
template <class Item, class KeyOf, class Along = std::int32_t>
bool RadixSortPasses(Item* items, Item* scratch, std::size_t n, KeyOf keyOf, Along* along = nullptr,
                     Along* alongScratch = nullptr)
{
    using Key = std::invoke_result_t<KeyOf, const Item&>;
    static_assert(std::is_unsigned_v<Key>, "the key must be an unsigned integer");
    if (n < 2) return false;
    // Below this many items every digit's pass stays in the caches anyway.
    constexpr std::size_t kDealtItems = std::size_t{1} << 16;
    std::vector<std::size_t> counts(radixdetail::CountsFor<11, Key>());
    if (n < kDealtItems)
        return radixdetail::LsdPasses<11>(items, scratch, n, keyOf, Key{0},
                                          static_cast<Key>(~Key{0}), along, alongScratch,
                                          counts.data());

    Key least = keyOf(items[0]), most = least;
    for (std::size_t i = 1; i < n; ++i) {
        const Key k = keyOf(items[i]);
        least = k < least ? k : least;
        most = k > most ? k : most;
    }
    const Key span = static_cast<Key>(most - least);
    if (span == 0) return false;
    const int width = std::bit_width(span);
    if (width <= 11)
        return radixdetail::LsdPasses<11>(items, scratch, n, keyOf, least, span, along,
                                          alongScratch, counts.data());

    // Deal the items into scratch by the top bits of their span: few enough
    // runs for the dealing's writes to stay in the caches.
    constexpr int kTopBits = 8;
    const int shift = width - kTopBits;
    constexpr std::size_t kRuns = std::size_t{1} << kTopBits;
    std::vector<std::size_t> begin(kRuns + 1, 0);
    auto run = [&](const Item& item) {
        return static_cast<std::size_t>(static_cast<Key>(keyOf(item) - least) >> shift);
    };
    for (std::size_t i = 0; i < n; ++i) ++begin[run(items[i]) + 1];
    for (std::size_t r = 1; r <= kRuns; ++r) begin[r] += begin[r - 1];
    {
        std::vector<std::size_t> at(begin.begin(), begin.end() - 1);
        if (along) {
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t to = at[run(items[i])]++;
                scratch[to] = items[i];
                alongScratch[to] = along[i];
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) scratch[at[run(items[i])]++] = items[i];
        }
    }

    // Sort each run by the bits below the top ones and bring it back into items.
    const Key lowSpan = static_cast<Key>((Key{1} << shift) - 1);
    auto lowKey = [&](const Item& item) { return static_cast<Key>(keyOf(item) - least) & lowSpan; };
    for (std::size_t r = 0; r < kRuns; ++r) {
        const std::size_t first = begin[r], m = begin[r + 1] - first;
        if (m == 0) continue;
        Item* runItems = scratch + first;
        Along* runAlong = along ? alongScratch + first : nullptr;
        bool inItems = false;
        if (m <= 32) {
            radixdetail::InsertionSort(runItems, m, lowKey, runAlong);
        } else if (m < 4096) {
            inItems =
                radixdetail::LsdPasses<8>(runItems, items + first, m, lowKey, Key{0}, lowSpan,
                                          runAlong, along ? along + first : nullptr, counts.data());
        } else {
            inItems = radixdetail::LsdPasses<11>(runItems, items + first, m, lowKey, Key{0},
                                                 lowSpan, runAlong, along ? along + first : nullptr,
                                                 counts.data());
        }
        if (!inItems) {
            std::copy(runItems, runItems + m, items + first);
            if (along) std::copy(runAlong, runAlong + m, along + first);
        }
    }
    return false;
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
