// The job document's construction, path parts and small services.

#include "document/BrantlowDoc.h"

#include <gtest/gtest.h>

#include "tests/support/DocTestSupport.h"

using document::kCommandFeet;
using document::kCommandMeters;
using document::kCommandSurveyFeet;
using jobtest::DocTest;

namespace {

class BrantlowDocTest : public DocTest {};

// Numbers the vertices from 1, two per string: {"a"} gets points 1 and 2, and a second string
// would get 3 and 4. Numbering restarts for each store, so stores merged into one folder refer to
// the same point numbers. The tests pass the returned pointer to AddStringsToFolder and never
// delete it themselves.
CStringStore* NewStore(const std::string& name, std::initializer_list<std::string> strings)
{
    auto* store = new CStringStore();
    store->SetName(name);
    int point = 1;
    for (const auto& s : strings) {
        // The string has to be added before its vertices, because AddVertex names no string and
        // extends the one added last.
        store->AddString(s, 0, 255, 1);
        store->AddVertex(point++, 0);
        store->AddVertex(point++, 0);
    }
    return store;
}

}  // namespace

TEST_F(BrantlowDocTest, NewDocumentTakesUnitsFromSettings)
{
    {
        // The inner scope closes this document before the setting changes, so the second half
        // checks a freshly constructed one.
        CBrantlowDoc doc;
        EXPECT_EQ(doc.m_nLengthUnit, 0);
        EXPECT_EQ(doc.m_nLengthUnit2, 0);
        EXPECT_EQ(doc.m_nLengthUnit3, 0);
        EXPECT_EQ(doc.m_nCurrentSurface, 1);
        EXPECT_EQ(doc.m_pSurfaceList, nullptr);
        EXPECT_EQ(doc.m_nAngleFormat, 0);
        EXPECT_EQ(doc.m_bWriteBeforeArchive, 1);
        EXPECT_EQ(doc.m_bDrawing, 0);
        EXPECT_TRUE(doc.m_strArchiveLabel.empty());
        // A new document counts as modified even though it has no job storage yet.
        EXPECT_TRUE(doc.IsModified());
        EXPECT_FALSE(doc.HasJobStorage());
        EXPECT_FALSE(doc.IsJobRead());
    }
    // The setting is read at construction; code 4 is also what the survey feet command stores.
    platform::CurrentSettings().SetInt("MODES", "DISTANCE", 4);
    CBrantlowDoc doc;
    EXPECT_EQ(doc.m_nLengthUnit, 4);
    EXPECT_EQ(doc.m_nLengthUnit2, 4);
    EXPECT_EQ(doc.m_nLengthUnit3, 4);
}

TEST_F(BrantlowDocTest, ClosingADocumentWithoutJobCreatesNothing)
{
    {
        // The scope ends before the folder is checked, so anything the destructor wrote would be
        // found there.
        CBrantlowDoc doc;
        EXPECT_TRUE(doc.OnNewDocument());
        EXPECT_FALSE(doc.OnFileSave());
        EXPECT_FALSE(doc.OnSaveDocument(m_job));
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_dir));
    EXPECT_EQ(m_prompt->Count(), 0u);
}

TEST_F(BrantlowDocTest, PathPartsSplitFolderAndName)
{
    struct Case {
        std::string path, folder, name;
    };
    // The folder keeps its trailing slash, and only the last extension is dropped:
    // "North.Paddock.qrvdat" gives "North.Paddock". A bare file name has an empty folder.
    const Case cases[] = {
        {"/data/Farm Jobs/North.Paddock.qrvdat", "/data/Farm Jobs/", "North.Paddock"},
        {"/job.qrvdat", "/", "job"},
        {"job.qrvdat", "", "job"},
        {"/data/noext", "/data/", "noext"},
    };
    for (const auto& c : cases) {
        CBrantlowDoc doc;
        doc.SetJobPath(c.path);
        // EXPECT_STREQ tells null from "", so GetDrive must return a real empty string.
        EXPECT_STREQ(doc.GetDrive(), "") << c.path;
        EXPECT_EQ(std::string(doc.GetDirectory()), c.folder) << c.path;
        EXPECT_EQ(std::string(doc.GetJobName()), c.name) << c.path;
        EXPECT_EQ(doc.GetPathName(), c.path);
    }
}

TEST_F(BrantlowDocTest, AddStringsToFolderMergesByNameWithoutCase)
{
    CBrantlowDoc doc;
    doc.AddStringsToFolder(NewStore("Roads", {"a"}), 0, 1);
    doc.AddStringsToFolder(NewStore("Drains", {"d"}), 0, 1);
    ASSERT_EQ(doc.m_folders.size(), 2u);
    // Only the newest folder has its second flag.
    EXPECT_EQ(doc.m_folders[0]->GetSecondFlag(), 0);
    EXPECT_EQ(doc.m_folders[1]->GetSecondFlag(), 1);
    EXPECT_EQ(doc.m_folders[1]->GetFirstFlag(), 1);

    // "ROADS" joins the existing "Roads" folder, so the folder count stays at 2 and the strings
    // add up to 1 + 1 = 2.
    doc.AddStringsToFolder(NewStore("ROADS", {"b"}), 0, 1);
    ASSERT_EQ(doc.m_folders.size(), 2u);
    // Lookup is case sensitive, so finding "Roads" also shows that the merge kept the folder's
    // first spelling.
    CStringStore* roads = doc.FindStringFolder("Roads");
    ASSERT_NE(roads, nullptr);
    EXPECT_EQ(roads->GetStringCount(), 2);
    EXPECT_EQ(roads->m_bSkipIdentical, 1);
    EXPECT_EQ(roads->m_bReplaceSameName, 0);
    EXPECT_FALSE(roads->AreBatchesBuilt());
    // A merge leaves the flags as they were.
    EXPECT_EQ(doc.m_folders[0]->GetSecondFlag(), 0);
    EXPECT_EQ(doc.m_folders[1]->GetSecondFlag(), 1);
    EXPECT_EQ(roads->GetPointDatabase(), &doc.m_points);

    // A name that merely begins with an existing one makes its own folder, and the second flag
    // moves to it.
    doc.AddStringsToFolder(NewStore("Roads2", {"c"}), 0, 1);
    ASSERT_EQ(doc.m_folders.size(), 3u);
    EXPECT_EQ(doc.m_folders[2]->GetName(), "Roads2");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(doc.m_folders[i]->GetSecondFlag(), 0);
    EXPECT_EQ(doc.m_folders[2]->GetSecondFlag(), 1);
    EXPECT_EQ(doc.FindStringFolder("Roads2")->GetPointDatabase(), &doc.m_points);
}

TEST_F(BrantlowDocTest, FindStringFolderComparesCaseSensitively)
{
    // Adding merges "ROADS" into "Roads", but looking up "ROADS" returns null, so callers need the
    // stored spelling.
    CBrantlowDoc doc;
    doc.AddStringsToFolder(NewStore("Roads", {"a"}), 0, 1);
    EXPECT_NE(doc.FindStringFolder("Roads"), nullptr);
    EXPECT_EQ(doc.FindStringFolder("roads"), nullptr);
    EXPECT_EQ(doc.FindStringFolder("ROADS"), nullptr);
    EXPECT_EQ(doc.FindStringFolder(""), nullptr);
}

TEST_F(BrantlowDocTest, AddPointForwardsAndReportsRefusal)
{
    auto doc = Open(m_job);
    ASSERT_NE(doc, nullptr);
    // An accepted point returns its zero-based index, here 0 and then 1.
    EXPECT_EQ(doc->AddPoint("TOPO", 5, 100, 200, 1.5f, "C", "D", 0, 0, 0, 0, 0, 0, true), 0);
    EXPECT_EQ(doc->AddPoint("TOPO", 6, 101, 201, 2.5f, "C", "D", 0, 0, 0, 0, 0, 0, true), 1);
    const auto shown = m_prompt->Count();
    // Point number 0 is refused: the caller gets kPointRefused and the count stays at 2.
    EXPECT_EQ(doc->AddPoint("TOPO", 0, 1, 1, 1, "", "", 0, 0, 0, 0, 0, 0, true),
              CBrantlowDoc::kPointRefused);
    EXPECT_GT(m_prompt->Count(), shown);  // the database told the user
    EXPECT_EQ(doc->m_points.GetCount(), 2);
    // FindPoint takes a point number and returns an index, so number 6 is found at 1.
    EXPECT_EQ(doc->m_points.FindPoint(6), 1);
    EXPECT_EQ(doc->m_points.GetLayerName(0), "TOPO");
}

TEST_F(BrantlowDocTest, CleanStringsTidiesEveryFolder)
{
    auto doc = Open(m_job);
    ASSERT_NE(doc, nullptr);
    // Points 1 and 2 must exist before the cleaning, which drops vertices whose point is not in
    // the database.
    doc->AddPoint("0", 1, 0, 0, 0, "", "", 0, 0, 0, 0, 0, 0, true);
    doc->AddPoint("0", 2, 1, 0, 0, "", "", 0, 0, 0, 0, 0, 0, true);
    for (const char* name : {"A", "B"}) {
        auto* store = new CStringStore();
        store->SetName(name);
        store->AddString("s", 0, 255, 1);
        store->AddVertex(1, 0);
        store->AddVertex(1, 0);  // repeated
        store->AddVertex(2, 0);
        store->AddVertex(99, 0);  // no such point
        doc->AddStringsToFolder(store, 0, 1);
    }
    // Each folder goes from 1, 1, 2, 99 to 1, 2: the repeat and the unknown point go, leaving two
    // vertices. Two folders show that the cleaning does not stop at the first.
    doc->CleanStrings();
    for (const char* name : {"A", "B"})
        EXPECT_EQ(doc->FindStringFolder(name)->GetVertexCount(0), 2);
}

TEST_F(BrantlowDocTest, UnitCommandsSetAllThreeAndTheSettings)
{
    CBrantlowDoc doc;
    struct Case {
        int command, code;
    };
    // Meters comes last because a new document already starts at code 0; here it has to change
    // back from 4.
    for (const Case c :
         {Case{kCommandFeet, 1}, Case{kCommandSurveyFeet, 4}, Case{kCommandMeters, 0}}) {
        doc.RunUnitCommand(c.command);
        EXPECT_EQ(doc.m_nLengthUnit, c.code);
        EXPECT_EQ(doc.m_nLengthUnit2, c.code);
        EXPECT_EQ(doc.m_nLengthUnit3, c.code);
        // The default of -1 keeps a missing setting from passing as code 0.
        EXPECT_EQ(platform::CurrentSettings().GetInt("MODES", "DISTANCE", -1), c.code);
    }
}

TEST_F(BrantlowDocTest, NewJobPathLowerCasesOnlyTheName)
{
    struct Case {
        std::string chosen, path;
    };
    // Outer blanks are trimmed, and an extension in capitals is replaced rather than doubled.
    // Folder names keep their case, and a blank choice gives an empty path.
    const Case cases[] = {
        {"  /Data/Farm/NewJob  ", "/Data/Farm/newjob.qrvdat"},
        {"/Data/Farm/Old.QRVDAT", "/Data/Farm/old.qrvdat"},
        {"/Data/X.qrvdat", "/Data/x.qrvdat"},
        {"   ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CBrantlowDoc::NewJobPath(c.chosen), c.path) << c.chosen;
}

TEST_F(BrantlowDocTest, CreateJobFileRefusesReservedNamesAndKeepsExistingJobs)
{
    for (const char* name : {"CON", "aux", "Prn", "nul"}) {
        // Clearing first ties the message checked below to this name alone.
        m_prompt->Clear();
        EXPECT_FALSE(CBrantlowDoc::CreateJobFile(m_dir + "/" + name + ".qrvdat")) << name;
        EXPECT_TRUE(m_prompt->Saw("reserved word")) << name;
        EXPECT_FALSE(jobtest::Exists(m_dir + "/" + name + ".qrvdat"));
    }
    ASSERT_TRUE(CBrantlowDoc::CreateJobFile(m_job));
    {
        // No save is called here: closing the document at the end of the scope is what puts the
        // point into the file.
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        doc->AddPoint("0", 7, 1, 2, 3, "", "", 0, 0, 0, 0, 0, 0, true);
    }
    const auto before = jobtest::FileStream(m_job, "database");
    // Exactly one record shows that the point was stored, so the comparison below is not between
    // two empty streams.
    ASSERT_EQ(before.size(), PointRecord::kSize);
    // Creating over an existing job succeeds and leaves its database stream unchanged.
    ASSERT_TRUE(CBrantlowDoc::CreateJobFile(m_job));
    EXPECT_EQ(jobtest::FileStream(m_job, "database"), before);

    // Not a compound file: refused and left alone.
    const std::string foreign = m_dir + "/foreign.qrvdat";
    jobtest::WriteFileBytes(foreign, {'n', 'o', 't', ' ', 'a', ' ', 'j', 'o', 'b'});
    EXPECT_FALSE(CBrantlowDoc::CreateJobFile(foreign));
    EXPECT_EQ(jobtest::ReadFileBytes(foreign).size(), 9u);
}
