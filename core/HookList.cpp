/*
 * Keeps one list of hooks for the whole program, guarded by a mutex. A ListedHook adds its entry
 * when constructed and removes it, found by its own address, when destroyed. ListHooks copies the
 * list, asks each hook whether it is installed and returns the answers sorted by name.
 */
#include "core/HookList.h"

#include <algorithm>
#include <mutex>

namespace core {

namespace {

struct Entry {
    const ListedHook* owner;
    const char* name;
    bool (*installed)();
};

// Made on the first listing, so it outlives every hook listed at namespace
// scope (those are destroyed first).
std::vector<Entry>& Entries()
{
    static std::vector<Entry> entries;
    return entries;
}

std::mutex& EntriesMutex()
{
    static std::mutex m;
    return m;
}

}  // namespace

ListedHook::ListedHook(const char* name, bool (*installed)())
{
    std::lock_guard<std::mutex> lock(EntriesMutex());
    Entries().push_back({this, name, installed});
}

ListedHook::~ListedHook()
{
    std::lock_guard<std::mutex> lock(EntriesMutex());
    auto& entries = Entries();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [this](const Entry& e) { return e.owner == this; }),
                  entries.end());
}

std::vector<HookState> ListHooks()
{
    // Copied so that the callbacks run with the mutex released; one that made or destroyed a
    // ListedHook would otherwise lock it twice.
    std::vector<Entry> entries;
    {
        std::lock_guard<std::mutex> lock(EntriesMutex());
        entries = Entries();
    }
    std::vector<HookState> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) out.push_back({e.name, e.installed && e.installed()});
    std::sort(out.begin(), out.end(),
              [](const HookState& a, const HookState& b) { return a.name < b.name; });
    return out;
}

}  // namespace core
