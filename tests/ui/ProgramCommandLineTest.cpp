// The program run as a user runs it from a terminal.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

// Runs the program with `arguments` and no X display; its output and exit code.
std::string RunWithoutDisplay(const std::string& arguments, int& status)
{
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY '" BRANTLOW_PROGRAM "' " + arguments + " 2>&1";
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    status = ::pclose(pipe);
    return out;
}

}  // namespace

TEST(ProgramCommandLine, HelpAnswersWithoutADisplayAndNamesEveryFormat)
{
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        int status = -1;
        const std::string out = RunWithoutDisplay(flag, status);
        ASSERT_TRUE(WIFEXITED(status)) << out;
        EXPECT_EQ(WEXITSTATUS(status), 0) << out;
        EXPECT_EQ(out.rfind("Usage: brantlow", 0), 0u) << out;
        for (const char* format : {".csv", ".gps", ".xml", ".shp", ".kml", ".las", ".pt3", ".tn3",
                                   ".gc3", ".ln3", ".ag3", ".ttm", ".svd", ".svl"})
            EXPECT_NE(out.find(format), std::string::npos) << format;
    }
}
