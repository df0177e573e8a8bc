// Section templates kept in the job ("DrainTemplates") and as ".section"
// files in the user's data folder: saving, listing, reading in another
// job, and the names that are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "drains/Drain.h"
#include "drains/DrainJobPart.h"
#include "drains/SectionTemplates.h"
#include "platform/Storage.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/TestNames.h"

namespace {

using drains::DrainTemplate;
namespace fs = std::filesystem;

DrainTemplate BoxTemplate()
{
    DrainTemplate t;
    t.m_DrainWidth = 6;
    t.m_DrainType = 1;
    t.m_LeftUpBatter = 25;
    t.m_RightBatterType = 1;
    t.m_RightBatterWidth = 7.5;
    t.m_LeftTableEnabled = 1;
    t.m_LeftRowCount = 2;
    // Both arrays are filled with 1e15 first, so that only the two rows counted by m_LeftRowCount
    // hold real offsets and heights.
    t.m_LeftOffsets.fill(1e15);
    t.m_LeftHeights.fill(1e15);
    t.m_LeftOffsets[0] = 2, t.m_LeftHeights[0] = -1, t.m_LeftCodes[0] = "toe";
    t.m_LeftOffsets[1] = 6, t.m_LeftHeights[1] = 0.5, t.m_LeftCodes[1] = "top";
    t.m_LeftBatterWidthMax = 12;
    return t;
}

// Each test gets its own data folder below m_dir through XDG_DATA_HOME, so the section files it
// writes and lists never mix with those of the user running the tests.
class SectionTemplatesTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        drains::RegisterDrainJobPart();
        const char* old = std::getenv("XDG_DATA_HOME");
        // The value is copied because the setenv below may invalidate the pointer from getenv. An
        // empty optional means the variable was not set, which TearDown must tell apart from a
        // variable set to an empty string.
        m_oldData = old ? std::optional<std::string>(old) : std::nullopt;
        m_data = m_dir + "/data";
        ::setenv("XDG_DATA_HOME", m_data.c_str(), 1);
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        // Drops whatever was told while opening, so that LastText speaks only of the calls a test
        // makes.
        m_prompt->Clear();
    }
    void TearDown() override
    {
        // The document is released while the environment and the base fixture's set-up it was
        // opened under still stand.
        m_doc.reset();
        if (m_oldData)
            ::setenv("XDG_DATA_HOME", m_oldData->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        DocTest::TearDown();
    }
    // Built from m_data rather than asked of the drains code, so the tests also pin down where the
    // files must lie.
    std::string Folder() const { return m_data + "/Brantlow4/"; }

    std::unique_ptr<CBrantlowDoc> m_doc;
    std::string m_data;
    std::optional<std::string> m_oldData;
};

TEST_F(SectionTemplatesTest, LocalTemplatesAreSavedListedAndReadByTheirStoredNames)
{
    // The entry already in the list shows that a listing which finds nothing leaves the caller's
    // names alone.
    std::vector<std::string> names{"kept"};
    EXPECT_FALSE(drains::ListDrainTemplates(*m_doc, names));
    EXPECT_EQ(m_prompt->LastText(), "We have no saved Drain Templates");
    EXPECT_EQ(names, std::vector<std::string>{"kept"});

    EXPECT_FALSE(m_doc->IsModified());
    ASSERT_TRUE(drains::SaveDrainTemplate(*m_doc, "box", BoxTemplate()));
    EXPECT_TRUE(m_doc->IsModified());
    ASSERT_TRUE(drains::SaveDrainTemplate(*m_doc, " wide ", DrainTemplate()));
    // A waterway table in the same storage is no template.
    ASSERT_TRUE(drains::SaveDrainTemplate(*m_doc, "drain1_tp", DrainTemplate()));
    names.clear();
    ASSERT_TRUE(drains::ListDrainTemplates(*m_doc, names));
    // The test does not depend on the order of listing. After sorting, " wide " comes first
    // because a blank sorts before "b".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{" wide ", "box"}));

    // Every listed name reads back, blanks and all.
    for (const std::string& n : names) {
        DrainTemplate t;
        EXPECT_TRUE(drains::ReadDrainTemplate(*m_doc, n, t)) << n;
    }
    DrainTemplate back;
    ASSERT_TRUE(drains::ReadDrainTemplate(*m_doc, "box", back));
    // Comparing the written bytes covers every field the template stores, not just a chosen few.
    EXPECT_EQ(back.WriteBytes(), BoxTemplate().WriteBytes());

    // Saving under a name again replaces it, and the template survives the
    // job's save and reopening.
    DrainTemplate narrow = BoxTemplate();
    narrow.m_DrainWidth = 2;
    ASSERT_TRUE(drains::SaveDrainTemplate(*m_doc, "box", narrow));
    ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
    // Released before the next line, because Open would otherwise run while the old document still
    // exists: the right side of the assignment is evaluated first.
    m_doc.reset();
    m_doc = Open(m_job);
    ASSERT_TRUE(m_doc);
    ASSERT_TRUE(drains::ReadDrainTemplate(*m_doc, "box", back));
    // The width is 2 and not the 6 saved first, so it is the replacement that went through the
    // file.
    EXPECT_EQ(back.m_DrainWidth, 2);
}

TEST_F(SectionTemplatesTest, LocalNamesTheJobCannotHoldAreRefusedWithAMessage)
{
    // The 32 letters are one more than the 31 a name in the job may have; the others are an empty
    // name and two with a separator in them.
    for (const std::string& name :
         {std::string(), std::string(32, 'x'), std::string("a/b"), std::string("a:b")}) {
        // Cleared for each name, or the message for the previous one would satisfy the check.
        m_prompt->Clear();
        EXPECT_FALSE(drains::SaveDrainTemplate(*m_doc, name, BoxTemplate())) << name;
        EXPECT_EQ(m_prompt->LastText(), "Unable to create template file") << name;
    }
}

// The case: saved in one job, listed and applied in another.
TEST_F(SectionTemplatesTest, ASectionFileSavedFromOneJobIsReadInAnother)
{
    ASSERT_TRUE(drains::SaveDrainTemplate(*m_doc, "box", BoxTemplate()));
    ASSERT_TRUE(drains::WriteSectionFile("box", BoxTemplate()));
    ASSERT_TRUE(fs::is_regular_file(Folder() + "box.section"));
    // Both places hold the same bytes.
    auto storage = m_doc->GetJobStorage()->OpenStorage("DrainTemplates");
    auto stream = storage->OpenStream("box");
    EXPECT_EQ(drains::ReadStreamBytes(*stream), jobtest::ReadFileBytes(Folder() + "box.section"));
    m_doc.reset();

    auto other = Open(m_dir + "/other.qrvdat");
    ASSERT_TRUE(other);
    std::vector<std::string> files;
    drains::ListSectionFiles(files);
    // The listing gives file names with their extension, while the writer was given "box"; the
    // loop below reads the file by either form.
    EXPECT_EQ(files, std::vector<std::string>{"box.section"});
    DrainTemplate t;
    for (const std::string& listed : {std::string("box.section"), std::string("box")}) {
        // Starts empty on each pass, so the second name cannot pass on the values read through the
        // first.
        t = DrainTemplate();
        ASSERT_TRUE(drains::ReadSectionFileNamed(listed, t)) << listed;
        EXPECT_EQ(t.WriteBytes(), BoxTemplate().WriteBytes());
    }
}

TEST_F(SectionTemplatesTest, ANameAlreadyEndingInSectionGetsItTwiceAndStillReads)
{
    // The extension is added without looking at the name, so "v.section" becomes
    // "v.section.section", and the listed name must lead back to that same file.
    ASSERT_TRUE(drains::WriteSectionFile("v.section", BoxTemplate()));
    std::vector<std::string> files;
    drains::ListSectionFiles(files);
    ASSERT_EQ(files, std::vector<std::string>{"v.section.section"});
    DrainTemplate t;
    EXPECT_TRUE(drains::ReadSectionFileNamed(files[0], t));
    EXPECT_EQ(t.m_DrainWidth, 6);
}

struct BadName {
    const char* label;
    // A std::string and not a char pointer, because the Nul case carries a zero character in its
    // middle.
    std::string name;
};

class SectionNameRefused : public SectionTemplatesTest,
                           public ::testing::WithParamInterface<BadName> {};

TEST_P(SectionNameRefused, NeitherWrittenNorReadOutsideTheFolder)
{
    const std::string name = GetParam().name;
    EXPECT_FALSE(drains::IsSafeSectionName(name));
    EXPECT_FALSE(drains::WriteSectionFile(name, BoxTemplate()));
    EXPECT_NE(m_prompt->LastText().find("cannot name a section file"), std::string::npos);
    // Nothing was written anywhere below the test's folder.
    std::error_code ec;
    // The walk starts at m_dir and not at Folder(), so it also finds a file that went astray:
    // "../outside" would land in m_data as outside.section.
    for (auto it = fs::recursive_directory_iterator(m_dir, ec);
         it != fs::recursive_directory_iterator(); ++it)
        EXPECT_EQ(it->path().string().find(".section"), std::string::npos) << it->path();
    // A file outside the folder is not read through such a name either.
    jobtest::WriteFileBytes(m_data + "/outside.section", BoxTemplate().WriteBytes());
    m_prompt->Clear();
    DrainTemplate t;
    EXPECT_FALSE(drains::ReadSectionFileNamed(name, t));
    EXPECT_NE(m_prompt->LastText().find("cannot name a section file"), std::string::npos);
    // The planted file holds a width of 6, so the default of 0 shows that nothing of it was read.
    EXPECT_EQ(t.m_DrainWidth, 0);
}

// The Nul name is given its length of 5, since the literal alone would end at the zero after
// "box".
INSTANTIATE_TEST_SUITE_P(
    Names, SectionNameRefused,
    ::testing::Values(BadName{"Empty", ""}, BadName{"ParentFolder", "../outside"},
                      BadName{"DotDot", ".."}, BadName{"Slash", "sub/box"},
                      BadName{"Absolute", "/tmp/box"}, BadName{"Backslash", "..\\box"},
                      BadName{"ControlCharacter", "box\n"},
                      BadName{"Nul", std::string("box\0x", 5)}),
    [](const auto& info) { return testnames::CaseName(info.index, info.param.label); });

TEST_F(SectionTemplatesTest, AMissingOrDamagedFileIsToldAndChangesNothing)
{
    DrainTemplate t;
    // A width of 9 is neither the default 0 nor the 6 in the file, so both a reset and a partial
    // read would show.
    t.m_DrainWidth = 9;
    EXPECT_FALSE(drains::ReadSectionFileNamed("absent", t));
    EXPECT_EQ(m_prompt->LastText(), "Drain Template Doesn't Exist");
    fs::create_directories(Folder());
    auto bytes = BoxTemplate().WriteBytes();
    // Cut to 100 bytes, so the file is found but ends before the template is complete.
    bytes.resize(100);
    jobtest::WriteFileBytes(Folder() + "short.section", bytes);
    EXPECT_FALSE(drains::ReadSectionFileNamed("short.section", t));
    EXPECT_NE(m_prompt->LastText().find("could not be read completely"), std::string::npos);
    EXPECT_EQ(t.m_DrainWidth, 9);
    // A folder named like a section file is no template, and is not listed.
    fs::create_directories(Folder() + "dir.section");
    std::vector<std::string> files;
    drains::ListSectionFiles(files);
    // The damaged file is still listed, because listing does not judge the contents.
    EXPECT_EQ(files, std::vector<std::string>{"short.section"});
}

}  // namespace
