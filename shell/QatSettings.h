// Storing rules of the quick-access toolbar in the settings section "QAT".
#pragma once

#include "platform/Settings.h"

#include <vector>

namespace shell {

inline constexpr const char* kSection = "QAT";
inline constexpr const char* kLength = "qatLength";
inline constexpr int kMinStoredLength = 6;  // lists of five entries or fewer are not kept
inline constexpr int kMaxLength = 4096;     // most entries read back

// The value name of entry i: "qat_array%d".
std::string EntryName(int index);

// The job form's toolbar content: the stored list when "qatLength" is more than
// five (a missing entry reads 0, a separator), otherwise the default list.
std::vector<int> LoadJobQuickAccess(const platform::Settings& settings);

// Stores the toolbar when the main window closes: only while the job form is
// shown and only a list of more than five entries. Entries of an earlier, longer
// list stay where they are. Returns whether anything was written.
bool StoreQuickAccess(platform::Settings& settings, const std::vector<int>& ids,
                      bool documentRibbonShown);

}  // namespace shell
