/*
 * Keeps a process-wide table from command number to handler, enabler and job requirement. Run goes
 * through IsEnabled first, so a disabled command cannot be run by calling it directly. The table
 * has no lock, so calls must not overlap between threads.
 */
#include "kit/ui/CommandRegistry.h"

#include <map>
#include <mutex>

namespace kit {

namespace {

struct Entry {
    Handler handler;
    Enabler enabler;
    Needs needs = Needs::Job;
};

std::map<int, Entry>& Table()
{
    static std::map<int, Entry> table;
    return table;
}

const Entry* Find(int id)
{
    // The pointer returned stays good while other entries come and go, but not after this id is
    // erased.
    auto& table = Table();
    auto it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace

void Register(int id, Handler handler, Enabler enabler, Needs needs)
{
    Table()[id] = Entry{std::move(handler), std::move(enabler), needs};
}

void Unregister(int id)
{
    Table().erase(id);
}

bool IsRegistered(int id)
{
    return Find(id) != nullptr;
}

bool IsEnabled(int id, const Context& context)
{
    const Entry* e = Find(id);
    if (!e || !e->handler) return false;
    if (e->needs == Needs::Job && !context.document) return false;
    return !e->enabler || e->enabler(context, id);
}

bool Run(int id, const Context& context)
{
    if (!IsEnabled(id, context)) return false;
    // Copy: a handler may re-register commands while it runs.
    Handler handler = Find(id)->handler;
    handler(context, id);
    return true;
}

}  // namespace kit
