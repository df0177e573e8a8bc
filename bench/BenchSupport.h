// Shared pieces of the benchmarks: the scratch folder a sample job lives in.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace benchsupport {

// A new folder under the system's temporary folder, with a trailing '/';
// empty when none could be made.
inline std::string MakeScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "brantlow-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern + "/";
}

// Removes the folder and everything in it (nothing when it is empty).
inline void RemoveScratchFolder(const std::string& folder)
{
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

}  // namespace benchsupport
