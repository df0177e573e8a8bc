// Helpers of the report tests: a private folder, whole-file reads, the
// expected files of tests/data/reports, and LibreOffice as an outside reader
// of the RTF the writer makes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Shell.h"

namespace reporttest {

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string Fixture(const std::string& name)
{
    return ReadFile(std::string(BRANTLOW_TEST_DATA) + "/reports/" + name);
}

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brantlow-reports-XXXXXX").string();
        if (::mkdtemp(pattern.data())) m_path = pattern + "/";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + name; }
    // Names of the files in the folder, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_path))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
};

inline bool HaveProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// Runs a program to its end; its exit status.
inline int Run(const std::string& program, const std::vector<std::string>& args)
{
    platform::StartResult started = platform::StartProgram(program, args);
    if (!started) return -1;
    return platform::WaitForProgram(started.pid);
}

// The plain text LibreOffice reads from each RTF file (converted in one run,
// with a profile of its own in `scratch`). Empty texts when it is missing.
inline std::vector<std::string> LibreOfficeText(const std::vector<std::string>& rtfFiles,
                                                const std::string& scratch)
{
    std::vector<std::string> texts(rtfFiles.size());
    if (!HaveProgram("soffice")) return texts;
    std::vector<std::string> args = {"-env:UserInstallation=file://" + scratch + "lo-profile",
                                     "--headless",
                                     "--convert-to",
                                     "txt:Text (encoded):UTF8",
                                     "--outdir",
                                     scratch + "lo-out"};
    for (const std::string& f : rtfFiles) args.push_back(f);
    Run("soffice", args);
    for (std::size_t i = 0; i < rtfFiles.size(); ++i) {
        const std::string stem = std::filesystem::path(rtfFiles[i]).stem();
        texts[i] = ReadFile(scratch + "lo-out/" + stem + ".txt");
    }
    return texts;
}

}  // namespace reporttest
