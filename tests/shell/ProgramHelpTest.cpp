// The program's HTML guide is found beside a build and in an install, and
// holds the workflow, the panes and the formats it promises.
#include "shell/CommandLine.h"
#include "shell/JobOpening.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using shell::JobFilesOf;
using shell::ProgramHelpPath;
using shell::UsageText;
using shell::WantsHelp;

namespace fs = std::filesystem;

namespace {
// The source tree's root, reached by going two levels up from the test data folder.
const std::string kSource = std::string(BRANTLOW_TEST_DATA) + "/../..";
}

TEST(ProgramHelp, FoundAboveABuildFolderAndInTheDataFolder)
{
    // The guide lies in the folder above the one passed in. The result may be spelled with ".."
    // parts, so the files are compared and not the strings.
    const std::string found = ProgramHelpPath(kSource + "/build/", "/nonexistent/");
    ASSERT_FALSE(found.empty());
    EXPECT_TRUE(fs::equivalent(found, kSource + "/resources/help/index.html"));

    std::string tmpl = (fs::temp_directory_path() / "brantlow-help-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    fs::create_directories(tmpl + "/help");
    std::ofstream(tmpl + "/help/index.html") << "<html></html>";
    // Nothing is found from the program folder, so the data folder decides; it works without a
    // final slash. When neither has the guide, the result is empty.
    EXPECT_EQ(ProgramHelpPath("/nonexistent/bin", tmpl), tmpl + "/help/index.html");
    EXPECT_EQ(ProgramHelpPath("/nonexistent/bin", "/nonexistent/data"), "");
    fs::remove_all(tmpl);
}

TEST(ProgramHelp, GuideCoversTheWorkflowPanesAndFormats)
{
    // If the guide cannot be opened, the text stays empty and each search below fails.
    std::ifstream in(kSource + "/resources/help/index.html");
    std::stringstream text;
    text << in.rdbuf();
    const std::string html = text.str();
    for (const char* part : {"From survey to surface", "The window", "File formats", ".qrvdat",
                             "Points", "Ctrl+S", "-i survey-file"})
        EXPECT_NE(html.find(part), std::string::npos) << part;
}

TEST(CommandLineUse, HelpAndJobsToOpen)
{
    EXPECT_TRUE(WantsHelp({"--help"}));
    // The switch counts in any position, also after a job.
    EXPECT_TRUE(WantsHelp({"job.qrvdat", "-h"}));
    EXPECT_FALSE(WantsHelp({"-i", "field.csv"}));
    EXPECT_NE(UsageText().find("Usage: brantlow"), std::string::npos);

    CBrantlowCommandLine line;
    // The argument after -i belongs to it, so field.csv is an import and only old.qrvdat is a job.
    line.Parse({"-i", "field.csv", "old.qrvdat"});
    EXPECT_EQ(line.ImportFiles(), std::vector<std::string>{"field.csv"});
    EXPECT_EQ(JobFilesOf(line), std::vector<std::string>{"old.qrvdat"});
    CBrantlowCommandLine plain;
    // A leading slash marks a path here and not a switch.
    plain.Parse({"/data/jobs/a.qrvdat", "/data/jobs/b.qrvdat"});
    EXPECT_EQ(JobFilesOf(plain),
              (std::vector<std::string>{"/data/jobs/a.qrvdat", "/data/jobs/b.qrvdat"}));
}
