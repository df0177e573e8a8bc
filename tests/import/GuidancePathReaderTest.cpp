// The import dialog's guidance path reader on the file tree of
// tests/data/guidance (written by make_guidance.py there): partners found
// whatever the case of their names, each file numbered from the next
// thousand, mark names as codes or descriptions, the georeference, the
// chooser's list of a folder tree newest first, and the ends of an import
// that reads nothing.
#include "import/GuidanceImport.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <filesystem>

#include "coords/GeoidSettings.h"
#include "import/ImportReader.h"
#include "tests/import/ImportTestSupport.h"

using coords::GeoidSettings;
using coords::GeoidStatus;
using coords::kGeoidUtmWgs84;
using coords::ReadGeoid;

namespace {

namespace fs = std::filesystem;

// Runs the guidance path reader as the import dialog and the command line do, on a private copy of
// the test data tree. Read builds the import context and calls the reader through its flag; the
// helpers then look at the job, which stays the same through a test, so a second Read meets the
// points of the first. Paths reach the reader directly, as further files, or through a folder
// chooser that a test installs for the whole process and TearDown removes. Numbering, partner
// lookup, name splitting and the folder scan are also tested on their own.
class GuidancePathReaderTest : public importtest::ImportTest {
protected:
    void SetUp() override
    {
        // The base makes m_dir, so it has to run before the copy. Tests change times and add
        // files, which the copy keeps away from the shared data.
        ImportTest::SetUp();
        fs::copy(std::string(BRANTLOW_TEST_DATA) + "/guidance/tree", Tree(),
                 fs::copy_options::recursive);
        // A fatal failure in SetUp keeps the test body from running, so missing data shows up here
        // and not as a string of wrong numbers.
        ASSERT_TRUE(fs::exists(Tree() + "/Farm North/JOB.Path"))
            << "run tests/data/guidance/make_guidance.py";
    }
    // The chooser outlives the test that set it, and such a lambda may refer to that test's
    // locals; it is taken out before the next test can reach it.
    void TearDown() override
    {
        import::SetFolderChooser(nullptr);
        ImportTest::TearDown();
    }
    std::string Tree() const { return m_dir + "/tree"; }
    std::string Farm(const std::string& name) const { return Tree() + "/Farm North/" + name; }

    import::ImportSummary Read(const std::string& path, std::vector<std::string> further = {}) {
        // An empty path leaves the context unflagged, and the reader then asks the folder chooser
        // for its files.
        CImportWork work(&Job());
    import::ImportContext context{Job(),     path,       !path.empty(), work,
                                  *m_prompt, m_progress, nullptr,       further};
    return import::RunReader(import::ReaderFlag::CroplanePath, context);
} std::int32_t Record(std::int32_t number)
{
    return Job().m_points.FindPoint(number, false);
}
// Numbers in record order, so one comparison covers how many points there are, their order and
// their numbering.
std::vector<std::int32_t> Numbers()
{
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i < Job().m_points.GetCount(); ++i)
        out.push_back(Job().m_points.GetPointNumber(i));
    return out;
}
GeoidSettings Georeference()
{
    GeoidSettings g;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(ReadGeoid(Job().GetJobStorage(), g), GeoidStatus::Ok);
    return g;
}
static void Touch(const std::string& path, std::int64_t seconds)
{
    struct utimbuf times {
        static_cast<time_t>(seconds), static_cast<time_t>(seconds)
    };
    // A failure here leaves Touch but not the calling test, which goes on with the file's old
    // time.
    ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

// Hides the recording progress of the base class, so Read passes this one to the reader.
platform::NullProgress m_progress;
};  // namespace

TEST_F(GuidancePathReaderTest, AJobFileBringsItsMarksEachFileFromTheNextThousand)
{
    const auto s = Read(Farm("JOB.Path"));
    EXPECT_EQ(s.status, import::ReadStatus::Imported);
    // JOB.Path from 1001 (its header line uses up 1001), Mark.PATH from 2001.
    EXPECT_EQ(Numbers(), (std::vector<std::int32_t>{1002, 1003, 2001, 2002}));
    CPointDatabase& p = Job().m_points;
    // Nothing is scaled here, unlike in a job set to feet: the file's metres arrive as they are.
    EXPECT_DOUBLE_EQ(p.GetX(Record(1002)), 500100.5);
    EXPECT_DOUBLE_EQ(p.GetY(Record(1002)), 6100200.25);
    EXPECT_FLOAT_EQ(static_cast<float>(p.GetHeight(Record(1002))), 12.5f);
    EXPECT_DOUBLE_EQ(p.GetY(Record(1003)), 6100210);  // written with 10,000,000 added
    EXPECT_EQ(p.GetCode(Record(1002)), "");
    EXPECT_EQ(p.GetDescription(Record(1002)), "");
    // The mark "mb1" is taken as a code and "Gate" as a description; the other field stays empty
    // in both cases.
    EXPECT_EQ(p.GetCode(Record(2001)), "mb1");
    EXPECT_EQ(p.GetDescription(Record(2001)), "");
    EXPECT_EQ(p.GetCode(Record(2002)), "");
    EXPECT_EQ(p.GetDescription(Record(2002)), "Gate");
    EXPECT_EQ(p.GetLayerName(Record(2002)), "0");
    // A northern northing was met: zone 15, northern.
    const GeoidSettings g = Georeference();
    EXPECT_EQ(g.type, kGeoidUtmWgs84);
    EXPECT_EQ(g.utmZone, 15);
    EXPECT_EQ(g.utmNorthern, 1);

    // The same file again: new points at the next thousands, none replaced.
    EXPECT_TRUE(Read(Farm("JOB.Path")).Succeeded());
    // The highest number is now 2002, so the second run counts from 3000: the header uses up 3001,
    // the lines become 3002 and 3003, and the marks follow from 4001.
    EXPECT_EQ(Numbers(),
              (std::vector<std::int32_t>{1002, 1003, 2001, 2002, 3002, 3003, 4001, 4002}));
}

TEST_F(GuidancePathReaderTest, ASurveyBringsItsSurveyMarksAndAJobHoldingOnlyPointOneGoesOnFromTwo)
{
    // A job whose highest number is 1 is the special case of NextThousand, which returns 1 and not
    // 1000.
    Job().m_points.AddPoint("0", 1, 1, 1, 1, "", "", 0, 1e15f, 1e15f, 1e15f, 0, true);
    EXPECT_TRUE(Read(Farm("Survey.path")).Succeeded());
    // 1 stays 1: the survey's lines are 2 and 3; its marks then start at 1001.
    EXPECT_EQ(Numbers(), (std::vector<std::int32_t>{1, 2, 3, 1001}));
    EXPECT_EQ(Job().m_points.GetCode(Record(1001)), "BM7");
    const GeoidSettings g = Georeference();
    // No northing carried the added 10,000,000, so the zone is 55 south and not 15 north.
    EXPECT_EQ(g.utmZone, 55);
    EXPECT_EQ(g.utmNorthern, 0);
}

TEST_F(GuidancePathReaderTest, PartnersAreFoundWhateverTheCaseOfTheirNames)
{
    // Partners are looked up in both directions: a job pairs with its marks and a survey with its
    // survey marks. A name ending in .path.bak has no partner.
    EXPECT_EQ(import::FindPartnerPath(Farm("JOB.Path")), Farm("Mark.PATH"));
    EXPECT_EQ(import::FindPartnerPath(Farm("Mark.PATH")), Farm("JOB.Path"));
    EXPECT_EQ(import::FindPartnerPath(Farm("Survey.path")), Farm("SURVEY_MARK.path"));
    EXPECT_EQ(import::FindPartnerPath(Farm("SURVEY_MARK.path")), Farm("Survey.path"));
    EXPECT_EQ(import::FindPartnerPath(Tree() + "/Old/a.path.bak"), "");
}

TEST_F(GuidancePathReaderTest, NumberingAndNames)
{
    // The result is the number before the file's first line. An exact thousand moves on, so 1000
    // gives 2000 and the first line becomes 2001.
    for (auto [highest, start] : std::vector<std::pair<int, int>>{
             {0, 1000}, {1, 1}, {2, 1000}, {999, 1000}, {1000, 2000}, {2345, 3000}})
        EXPECT_EQ(import::NextThousand(highest), start) << highest;
    struct Case {
        const char* name;
        const char* code;
        const char* description;
    };
    // Outer spaces and quotes go first. A name that then begins with MB or BM, in either case, is
    // a code; "gate MB" has the letters at its end and is a description.
    for (const Case& c :
         {Case{"mb1", "mb1", ""}, Case{" \"Gate\" ", "", "Gate"}, Case{"\"BM 4\"", "BM 4", ""},
          Case{"Bmx", "Bmx", ""}, Case{"", "", ""}, Case{"gate MB", "", "gate MB"}}) {
        // The question marks show that both outputs are written, even for an empty name.
        std::string code = "?", description = "?";
        import::SplitGuidanceName(c.name, code, description);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(description, c.description) << c.name;
    }
}

TEST_F(GuidancePathReaderTest, TheChooserListsTheTreeNewestFirst)
{
    const std::int64_t day = 86400, base = 1773576000;  // 15 March 2026, 12:00 UTC
    // Times a whole day apart leave no doubt about the order, which the moments of copying could
    // not promise.
    Touch(Farm("JOB.Path"), base + 4 * day);
    Touch(Farm("Mark.PATH"), base + 3 * day);
    Touch(Farm("Survey.path"), base + 2 * day);
    Touch(Farm("SURVEY_MARK.path"), base + 5 * day);
    Touch(Tree() + "/Old/a.path.bak", base);
    Touch(Tree() + "/Old/drains.shp", base + day);
    File("tree/Old/notes.txt", "not listed");
    // The link leads back to the top of the tree; following it would list the same files again,
    // and the count of six below would not hold.
    fs::create_directory_symlink(Tree(), Tree() + "/Old/loop");  // not followed
    const auto found = import::ScanGuidanceFolder(Tree() + "/");
    std::vector<std::string> names;
    for (const auto& f : found) names.push_back(import::FoundFileName(Tree() + "/", f.path));
    EXPECT_EQ(names, (std::vector<std::string>{"Farm North/SURVEY_MARK.path", "Farm North/JOB.Path",
                                               "Farm North/Mark.PATH", "Farm North/Survey.path",
                                               "Old/drains.shp", "Old/a.path.bak"}));
    ASSERT_EQ(found.size(), 6u);
    // The oldest file comes last, so this is the size of a.path.bak.
    EXPECT_EQ(found.back().size, 28u);
    EXPECT_EQ(import::FoundFileDate(base), "2026:03:15");
    // A path that does not lie under the given root comes back whole.
    EXPECT_EQ(import::FoundFileName("/elsewhere/", found[0].path), found[0].path);
    EXPECT_TRUE(import::ScanGuidanceFolder(m_dir + "/missing").empty());
}

TEST_F(GuidancePathReaderTest, ChosenFilesAreReadInRowOrderWithoutPartners)
{
    std::vector<std::string> offered = {Tree() + "/Old/a.path.bak", Farm("Survey.path"),
                                        Tree() + "/Old/drains.shp", Tree() + "/Old/drains.shx"};
    import::SetFolderChooser([&](std::vector<std::string>& chosen) {
        // The order is the chooser's own, not by date or name: a.path.bak takes 1001 and
        // Survey.path 2001 and 2002.
        chosen = offered;
    return true;
});
EXPECT_TRUE(Read("").Succeeded());
// Survey.path has a mark file beside it, but its points are absent: what the user picked is the
// full list.
EXPECT_EQ(Numbers(), (std::vector<std::int32_t>{1001, 2001, 2002}));
// The shapefile is sent to its own import; its index file is passed over.
EXPECT_TRUE(m_prompt->Saw("Please import ESRI shape files separately"));
EXPECT_EQ(m_prompt->MessageCount(), 1u);
}

TEST_F(GuidancePathReaderTest, FurtherFilesOfTheCommandLineFollowTheFirst)
{
    // Read alone, Survey.path would bring its marks too; as the second of two files it adds just
    // its own two points.
    EXPECT_TRUE(Read(Tree() + "/Old/a.path.bak", {Farm("Survey.path")}).Succeeded());
    // Two files: no partner is looked for.
    EXPECT_EQ(Numbers(), (std::vector<std::int32_t>{1001, 2001, 2002}));
}

TEST_F(GuidancePathReaderTest, AnImportThatReadsNothingKeepsTheJobsGeoreference)
{
    // Zone 33 is neither of the zones the import writes, 15 and 55, so any rewriting would show at
    // the end.
    ASSERT_TRUE(
        WriteGeoidSettings(Job().GetJobStorage(), kGeoidUtmWgs84, 33, 1, "", 33, 1, 0, 0, 0));
    // A cancelled chooser.
    import::SetFolderChooser([](std::vector<std::string>&) { return false;
});
EXPECT_EQ(Read("").status, import::ReadStatus::Cancelled);
// Only a shapefile.
EXPECT_EQ(Read(Tree() + "/Old/drains.shp").status, import::ReadStatus::NothingImported);
// A file that cannot be opened after one that was read: its points stay, the rest is not read.
    import::SetFolderChooser([&](std::vector<std::string>& chosen) {
        chosen = {Tree() + "/Old/a.path.bak", m_dir + "/gone.path", Farm("Survey.path")};
    return true;
    });
    EXPECT_EQ(Read("").status, import::ReadStatus::Failed);
    // All three reads share the job, so this also proves that the cancelled chooser and the lone
    // shapefile added nothing.
    EXPECT_EQ(Numbers(), (std::vector<std::int32_t>{1001}));
    EXPECT_TRUE(m_prompt->Saw("gone.path could not be opened"));
    // Points were added before the failure, yet the georeference is left alone: a run that fails
    // does not write it.
    EXPECT_EQ(Georeference().utmZone, 33);
    EXPECT_TRUE(Job().m_points.IsNumberIndexValid());
    }

    }  // namespace
