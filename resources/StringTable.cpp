#include "resources/StringTable.h"

#include <algorithm>
#include <iterator>

namespace resources {

namespace {

struct Entry {
    int id;
    const char* text;
};

// Sorted by id. Add new texts in order.
constexpr Entry kStrings[] = {
    {0, ""},
};

constexpr bool IsSorted() {
    for (size_t i = 1; i < std::size(kStrings); ++i)
        if (kStrings[i - 1].id >= kStrings[i].id) return false;
    return true;
}
static_assert(IsSorted(), "string table ids must be unique and ascending");

const Entry* Find(int id) {
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const Entry& e, int key) { return e.id < key; });
    if (it == std::end(kStrings) || it->id != id) return nullptr;
    return it;
}

}  // namespace

const char* LoadString(int id) {
    const Entry* e = Find(id);
    return e ? e->text : "";
}

bool HasString(int id) {
    return Find(id) != nullptr;
}

}  // namespace resources
