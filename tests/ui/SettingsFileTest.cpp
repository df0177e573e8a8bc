// The program's settings file is shared with other programs and with the
// user's editor: a change made there while the program runs is seen by the
// program, and the program's own writes keep it.
#include "platform/ui/WxSettings.h"
#include "platform/SettingsRevision.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/ui/TempJobFolder.h"

namespace {

std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(SettingsFile, ChangesMadeMeanwhileAreReadAndKeptByTheProgramsWrites)
{
    uitest::TempJobFolder folder;
    ASSERT_TRUE(folder.Make("settings"));
    const std::string path = folder.Path("settings.ini");
    platform::WxSettings program(path);
    program.SetString("AerialImagery", "ServiceAddress", "https://old.example");
    program.SetInt("Options", "Display", 1);

    // Another program (or the user) changes the file while this one runs.
    // The file times of a fast machine may not tell the two writes apart
    // within a tick; a moment between them makes the test fair.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        platform::WxSettings other(path);
        other.SetString("AerialImagery", "ServiceAddress", "https://new.example");
        other.SetString("AerialImagery", "AccessKey", "typed-by-hand");
    }
    // Reading the changed file moves the revision, so that what a reader
    // worked out from the old values (the state plane zone) is worked out again.
    const std::uint64_t revision = platform::SettingsRevision();
    EXPECT_EQ(program.GetString("AerialImagery", "ServiceAddress"), "https://new.example");
    EXPECT_NE(platform::SettingsRevision(), revision);
    EXPECT_EQ(program.GetString("AerialImagery", "AccessKey"), "typed-by-hand");

    // The program's next write (and its close) drops nothing of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    program.SetInt("Options", "Keyboard", 1);
    program.Flush();
    const std::string text = FileText(path);
    EXPECT_NE(text.find("AccessKey=typed-by-hand"), std::string::npos) << text;
    EXPECT_NE(text.find("ServiceAddress=https://new.example"), std::string::npos) << text;
    EXPECT_NE(text.find("Keyboard=1"), std::string::npos) << text;
    EXPECT_NE(text.find("Display=1"), std::string::npos) << text;

    // A value deleted by hand stays deleted.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        platform::WxSettings other(path);
        EXPECT_TRUE(other.DeleteValue("Options", "Display"));
    }
    EXPECT_FALSE(program.HasValue("Options", "Display"));
    program.SetInt("Options", "Keyboard", 0);
    EXPECT_EQ(FileText(path).find("Display=1"), std::string::npos);
}
