/*
 * Keeps the quick-access toolbar as a length plus numbered entries; the length alone decides how
 * many entries count when it is read back.
 */
#include "shell/QatSettings.h"

#include "shell/RibbonTable.h"

#include <string>

namespace shell {

std::string EntryName(int index)
{
    return "qat_array" + std::to_string(index);
}

std::vector<int> LoadJobQuickAccess(const platform::Settings& settings)
{
    const int n = settings.GetInt(kSection, kLength, 0);
    // A negative length takes this way out too, so the cast to size_t below never sees a number
    // under zero.
    if (n < kMinStoredLength) return shell::DefaultQuickAccess();
    // A damaged length never makes the toolbar read without end.
    const int count = n > kMaxLength ? kMaxLength : n;
    std::vector<int> ids;
    ids.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) ids.push_back(settings.GetInt(kSection, EntryName(i), 0));
    return ids;
}

bool StoreQuickAccess(platform::Settings& settings, const std::vector<int>& ids,
                      bool documentRibbonShown)
{
    if (!documentRibbonShown || ids.size() < static_cast<size_t>(kMinStoredLength)) return false;
    // Entries past the new length may remain from a longer list, but the load stops before them.
    settings.SetInt(kSection, kLength, static_cast<int>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        settings.SetInt(kSection, EntryName(static_cast<int>(i)), ids[i]);
    return true;
}

}  // namespace shell
