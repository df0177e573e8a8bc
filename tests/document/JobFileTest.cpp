// Opening, creating and reading job files; a whole job through save, close
// and reopen.

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <sstream>

#include "document/BrantlowDoc.h"
#include "platform/Progress.h"
#include "tests/support/DocTestSupport.h"

using core::StringFolderList;
using core::StringTextList;
using document::DecodeStrings;
using document::EncodeModesShared;
using document::JobPart;
using document::JobPartName;
using document::kCommandFeet;
using document::kJobPartCount;
using document::RegisterJobPart;
using document::StringsContext;
using document::StringsReadResult;
using jobtest::Bytes;
using jobtest::DocTest;
using platform::Answer;
using platform::Storage;

namespace {

// Fixture for tests that work on a real job file on disk. MakeJob writes raw elements through
// Storage without a document, so a test decides which streams exist before the open. FillJob puts
// data into an open document, so a test can look at what a save and a close made of it.
class JobFileTest : public DocTest {
protected:
    // A job file as another program might leave it.
    void MakeJob(const std::string& path, const std::function<void(Storage&)>& fill)
    {
        // A failed ASSERT in a helper leaves the helper but not the test that called it. The
        // caller goes on with no usable file, and its own checks then fail as well.
        auto root = Storage::CreateFile(path);
        ASSERT_TRUE(root);
        // fill runs before the Commit, so everything it puts belongs to one commit. The storage is
        // let go on return, which the tests need: a document refuses a job that something else
        // still holds open.
        fill(*root);
        ASSERT_EQ(root->Commit(), platform::StorageError::None);
    }

    // WholeJobSurvivesSaveCloseAndReopen repeats many of these values as literals, so a value
    // changed here has to be changed there too. Each section touches another part of the job:
    // points, attributes, layers, strings, units and plot settings.
    void FillJob(CBrantlowDoc& doc)
    {
        // The reopen test shows what the numbers after the description are: tag 3, chainage 1.5,
        // offset -0.5, then design height and flags (12.25 and 2 for the second point). The
        // coordinates have exact binary values, so they can be compared with EXPECT_EQ.
        doc.AddPoint("TOPO", 1, 1000.25, 2000.5, 10.5f, "TP", "first", 3, 1.5f, -0.5f, 9.75f, 0, 0,
                     true);
        // The layer goes in as "Drain" and the point gives it back as "DRAIN" after the reopen,
        // while a lookup by "Drain" must still reach the layer with the colour set below.
        doc.AddPoint("Drain", 2, 1010, 2010, 11, "DR", "second", 0, 0, 0, 12.25f, 2, 0, true);
        doc.AddPoint("TOPO", 3, 1020, 2000, 12, "TP", "third", 0, 0, 0, 0, 0, 0, true);
        const int depth = doc.m_attributes.AddColumn("depth", CAttributeTable::kDouble);
        const int crop = doc.m_attributes.AddColumn("crop", CAttributeTable::kText);
        // One row for each of the three points. Row and column numbers count from 0, so row 2
        // belongs to point 3.
        doc.m_attributes.AddRows(3);
        doc.m_attributes.SetDouble(0, depth, 0.5);
        doc.m_attributes.SetDouble(2, depth, 1.25);
        doc.m_attributes.SetCellText(1, crop, "wheat");
        doc.m_layers.GetLayer(static_cast<unsigned>(doc.m_layers.FindOrAdd("Drain")))->colour =
            0x00FF00;

        // Nothing here deletes the store. It is handed to the document by AddStringsToFolder below
        // and is found again by its name, "Boundary".
        auto* store = new CStringStore();
        store->SetName("Boundary");
        // After the reopen 0x123456, 2 and 3 are expected as the string's own colour, linetype and
        // line width, and the closing "1" as its own surfaces.
        store->AddStringEx("edge", 0, 0x123456, 2, 3, "EDGE", 1, 0, "1");
        // The four flags differ (9, 8, 7, 6), so a reader that took them in reverse order would
        // fail on flag 1 or flag 4. The -66 shows that the second value keeps its sign.
        store->AddVertexEx(1, 0, 9, 8, 7, 6, 55, -66);
        store->AddVertex(2, 0);
        store->AddVertex(3, 99);
        store->SetStringAttributes(0, {"owner"}, {"QRV"});
        doc.AddStringsToFolder(store, 0, 1);

        // The reopen test expects unit code 1 in all three length units as the result of this
        // command.
        doc.RunUnitCommand(kCommandFeet);
        doc.m_nAngleFormat = 3;
        doc.m_nModeValue = 17;
        doc.m_plot.text = "plot";
        doc.m_plot.printScale = 2500;
        doc.m_plot.marginTop = 4;
    }
};

// Takes the last word of each output line as an element name: a line ending in " version" gives
// "version", and a line without a blank is taken whole. Error output is merged in, so when gsf
// fails its message lands among the names and the caller misses the elements it looks for.
std::vector<std::string> GsfNames(const std::string& path)
{
    std::vector<std::string> names;
    std::istringstream lines(jobtest::RunCommand("gsf list '" + path + "' 2>&1"));
    std::string line;
    while (std::getline(lines, line)) {
        const auto space = line.find_last_of(' ');
        names.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    return names;
}

}  // namespace

TEST_F(JobFileTest, MissingPathAsksAndCreatesOnlyOnYes)
{
    // The answer has to be queued before the open, because the question is asked from inside
    // OnOpenDocument.
    m_prompt->Script(Answer::No);
    CBrantlowDoc refused;
    EXPECT_FALSE(refused.OnOpenDocument(m_job));
    EXPECT_TRUE(m_prompt->Saw("does not exist"));
    EXPECT_TRUE(m_prompt->Saw(m_job));
    EXPECT_FALSE(jobtest::Exists(m_job));

    m_prompt->Clear();
    m_prompt->Script(Answer::Yes);
    auto doc = Open(m_job);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsJobRead());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->m_points.GetCount(), 0);
    EXPECT_TRUE(doc->m_folders.empty());
    // Closes the job before the file itself is opened, so the checks below see the file as the
    // close leaves it.
    doc.reset();
    // On disk: the empty parts a job needs.
    auto root = Storage::OpenFile(m_job, platform::OpenMode::ReadOnly);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->HasElement("surface"));
    EXPECT_TRUE(root->HasElement("database"));
}

// A file that exists is never a case for the "create it?" question, not even when it has no bytes
// at all. Hence the check for zero questions beside the one for the refusal, and the comparison of
// the file's bytes before and after.
TEST_F(JobFileTest, DamagedOrForeignFileIsRefusedAndUnchanged)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Starts with the signature of a compound file, so a test of the first bytes alone would
    // accept it. The resize keeps these 8 bytes and fills the other 692 with 0x55, which makes no
    // valid header.
    Bytes cfbHead = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    cfbHead.resize(700, 0x55);
    const Case cases[] = {
        {"text file", {'e', 'a', 's', 't', ',', 'n', 'o', 'r', 't', 'h', '\n'}},
        {"damaged compound file", cfbHead},
        {"empty file", {}},
    };
    for (const auto& c : cases) {
        jobtest::WriteFileBytes(m_job, c.bytes);
        m_prompt->Clear();
        CBrantlowDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(m_job)) << c.what;
        EXPECT_EQ(m_prompt->QuestionCount(), 0u) << c.what;
        EXPECT_TRUE(m_prompt->Saw("cannot be opened as a job file")) << c.what;
        EXPECT_EQ(jobtest::ReadFileBytes(m_job), c.bytes) << c.what;
    }
}

TEST_F(JobFileTest, JobOpenElsewhereIsRefused)
{
    ASSERT_TRUE(CBrantlowDoc::CreateJobFile(m_job));
    const Bytes before = jobtest::ReadFileBytes(m_job);
    // The hold on the file has to last until OnOpenDocument has returned; that hold is what makes
    // the document refuse the job.
    auto holder = Storage::OpenFile(m_job);
    ASSERT_TRUE(holder);
    CBrantlowDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(m_job));
    EXPECT_EQ(m_prompt->LastText(), document::kAlreadyOpen);
    // The holder lets go first, so the bytes are compared with the file closed.
    holder.handle.reset();
    EXPECT_EQ(jobtest::ReadFileBytes(m_job), before);
}

TEST_F(JobFileTest, ReadOnlyJobIsRefusedWithPrivilegeMessage)
{
    ASSERT_TRUE(CBrantlowDoc::CreateJobFile(m_job));
    ASSERT_EQ(::chmod(m_job.c_str(), 0444), 0);
    const Bytes before = jobtest::ReadFileBytes(m_job);
    // Mode bits do not stop a superuser, so the open runs as a user without privileges. The lambda
    // answers with a number: 1 when the job opened after all, 2 when another message was shown, 0
    // when all was as expected. A result of -1 means there is no such user, and the test is
    // skipped.
    const int code = jobtest::AsUnprivileged([&] {
        auto prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(prompt);
        CBrantlowDoc doc;
        if (doc.OnOpenDocument(m_job)) return 1;
        return prompt->LastText() == document::kNoPrivileges ? 0 : 2;
    });
    if (code == -1) GTEST_SKIP() << "no user nobody";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(jobtest::ReadFileBytes(m_job), before);
}

TEST_F(JobFileTest, WholeJobSurvivesSaveCloseAndReopen)
{
    {
        // The block ends the document's life, so whatever is read further down comes from the file
        // and not from memory.
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        FillJob(*doc);
        ASSERT_TRUE(doc->OnFileSave());
    }
    // After the close only the job is left (no archive code linked here).
    EXPECT_FALSE(jobtest::Exists(m_job + "temp"));
    EXPECT_FALSE(jobtest::Exists(m_job + "save"));

    m_prompt->Clear();
    // Moves the setting away from the job's own unit code. The check for 1 further down can then
    // pass only if the open itself wrote the setting.
    platform::CurrentSettings().SetInt("MODES", "DISTANCE", 0);
    auto doc = Open(m_job);
    ASSERT_NE(doc, nullptr);
    // A sound job opens without a word; if something was said, the last text is printed with the
    // failure.
    EXPECT_EQ(m_prompt->Count(), 0u) << m_prompt->LastText();
    CPointDatabase& p = doc->m_points;
    ASSERT_EQ(p.GetCount(), 3);
    EXPECT_EQ(p.GetPointNumber(0), 1);
    EXPECT_EQ(p.GetX(0), 1000.25);
    EXPECT_EQ(p.GetY(0), 2000.5);
    EXPECT_FLOAT_EQ(p.GetHeight(0), 10.5f);
    EXPECT_EQ(p.GetCode(0), "TP");
    EXPECT_EQ(p.GetDescription(1), "second");
    EXPECT_EQ(p.GetTag(0), 3);
    EXPECT_FLOAT_EQ(p.GetChainage(0), 1.5f);
    EXPECT_FLOAT_EQ(p.GetOffset(0), -0.5f);
    EXPECT_FLOAT_EQ(p.GetDesignHeight(1), 12.25f);
    EXPECT_EQ(p.GetFlags(1), 2);
    EXPECT_EQ(p.GetLayerName(1), "DRAIN");
    EXPECT_EQ(p.GetLayerName(2), "TOPO");
    // FindPoint takes a point number and gives an index: point 3 was added third, so it lies at
    // index 2.
    EXPECT_EQ(p.FindPoint(3), 2);
    const int drain = doc->m_layers.FindOrAdd("Drain");
    EXPECT_EQ(doc->m_layers.GetLayer(static_cast<unsigned>(drain))->colour, 0x00FF00u);

    CAttributeTable& a = doc->m_attributes;
    ASSERT_EQ(a.GetColumnCount(), 2);
    EXPECT_EQ(a.GetDouble(0, a.FindColumn("depth")), 0.5);
    EXPECT_EQ(a.GetDouble(2, a.FindColumn("depth")), 1.25);
    EXPECT_EQ(a.FormatCell(1, a.FindColumn("crop")), "wheat");

    CStringStore* s = doc->FindStringFolder("Boundary");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetStringCount(), 1);
    EXPECT_EQ(s->GetStringName(0), "edge");
    EXPECT_EQ(s->GetOwnColour(0), 0x123456);
    EXPECT_EQ(s->GetOwnLinetype(0), 2);
    EXPECT_EQ(s->GetOwnLineWidth(0), 3);
    EXPECT_EQ(s->GetOwnSurfaces(0), "1");
    ASSERT_EQ(s->GetVertexCount(0), 3);
    EXPECT_EQ(s->GetVertexType(0, 2), 99);
    EXPECT_EQ(s->GetVertexFlag1(0, 0), 9);
    EXPECT_EQ(s->GetVertexFlag4(0, 0), 6);
    EXPECT_EQ(s->GetVertexValue1(0, 0), 55);
    EXPECT_EQ(s->GetVertexValue2(0, 0), -66);
    StringTextList keys, values;
    s->GetStringAttributes(0, keys, values);
    EXPECT_EQ(keys, StringTextList{"owner"});
    EXPECT_EQ(values, StringTextList{"QRV"});
    EXPECT_EQ(doc->m_folders[0]->GetSecondFlag(), 1);

    EXPECT_EQ(doc->m_nLengthUnit, 1);
    EXPECT_EQ(doc->m_nLengthUnit2, 1);
    EXPECT_EQ(doc->m_nLengthUnit3, 1);
    EXPECT_EQ(platform::CurrentSettings().GetInt("MODES", "DISTANCE", -1), 1);
    EXPECT_EQ(doc->m_nAngleFormat, 3);
    EXPECT_EQ(doc->m_nModeValue, 17);
    EXPECT_EQ(doc->m_plot.text, "plot");
    EXPECT_EQ(doc->m_plot.printScale, 2500);
    EXPECT_EQ(doc->m_plot.marginTop, 4);
    // FillJob never sets value6. The 90 is the default that MissingPlotStreamGivesDefaults also
    // expects, here carried through a save and a reopen.
    EXPECT_EQ(doc->m_plot.value6, 90);
}

TEST_F(JobFileTest, GsfListsTheJobsElements)
{
    if (!jobtest::HaveGsf()) GTEST_SKIP() << "gsf is not installed";
    {
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        FillJob(*doc);
        ASSERT_TRUE(doc->OnFileSave());
    }
    const auto names = GsfNames(m_job);
    for (const char* name : {"database", "surface", "layers_new", "layers", "attributes", "strings",
                             "modes_shared", "plot_brantlow", "version"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // And gsf reads the bytes the document wrote.
    std::istringstream version(
        jobtest::RunCommand("gsf cat '" + m_job + "' version | od -An -tu2"));
    // od prints the stream as unsigned 16-bit words in the byte order of the machine. On a
    // little-endian machine {4, 0, 2, 51} therefore stands for the eight bytes 04 00 00 00 02 00
    // 33 00.
    std::vector<int> words;
    for (int w; version >> w;) words.push_back(w);
    EXPECT_EQ(words, (std::vector<int>{4, 0, 2, 51}));
}

// This test registers no part that would read these elements, so the document can only carry them
// along. The zero and the 255 inside the grid bytes would show a copy that treats them as text,
// and "Images" shows that a nested storage travels with its contents.
TEST_F(JobFileTest, UnknownElementsTravelThroughOpenAndSave)
{
    const Bytes grid = {1, 2, 3, 4, 5, 0, 255, 7};
    const Bytes pipes = {9, 0, 0, 0, 'p', 'i', 'p', 'e'};
    MakeJob(m_job, [&](Storage& root) {
        jobtest::PutStream(root, "gridinformation", grid);
        jobtest::PutStream(root, "pipes", pipes);
        auto images = root.CreateStorage("Images");
        ASSERT_TRUE(images);
        jobtest::PutStream(*images, "image_names", {3, 'a', 'b', 'c'});
    });
    {
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        FillJob(*doc);
        ASSERT_TRUE(doc->OnFileSave());
        // While the job is open, the result of the save is looked up in the file whose name ends
        // in "temp". The job file itself is checked after the close.
        EXPECT_EQ(jobtest::FileStream(m_job + "temp", "gridinformation"), grid);
    }
    EXPECT_EQ(jobtest::FileStream(m_job, "gridinformation"), grid);
    EXPECT_EQ(jobtest::FileStream(m_job, "pipes"), pipes);
    auto root = Storage::OpenFile(m_job, platform::OpenMode::ReadOnly);
    ASSERT_TRUE(root);
    auto images = root->OpenStorage("Images");
    ASSERT_TRUE(images);
    EXPECT_EQ(jobtest::StreamBytes(*images, "image_names"), (Bytes{3, 'a', 'b', 'c'}));
}

TEST_F(JobFileTest, MissingSurfaceAndDatabaseAreCreatedOnRead)
{
    // One unrelated stream makes this a valid file that lacks both parts the read needs. They have
    // to be made during the open, not by the creation of a new job.
    MakeJob(m_job, [&](Storage& root) { jobtest::PutStream(root, "gridinformation", {1}); });
    {
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->IsJobRead());
        EXPECT_NE(doc->GetSurfaceStorage(), nullptr);
        EXPECT_NE(doc->GetDatabaseStream(), nullptr);
    }
    auto root = Storage::OpenFile(m_job, platform::OpenMode::ReadOnly);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->HasElement("surface"));
    EXPECT_TRUE(root->HasElement("database"));
}

// A storage stands where the database stream should be. It cannot be opened as a stream, but it is
// not missing either, so the read must fail instead of creating a new database over it.
TEST_F(JobFileTest, DatabaseOfTheWrongKindIsNotReplaced)
{
    MakeJob(m_job, [&](Storage& root) {
        auto database = root.CreateStorage("database");
        ASSERT_TRUE(database);
        jobtest::PutStream(*database, "x", {1, 2});
    });
    const Bytes before = jobtest::ReadFileBytes(m_job);
    {
        // The document lives in a block of its own, so its destructor has also run before the
        // bytes are compared.
        CBrantlowDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(m_job));
        EXPECT_TRUE(m_prompt->Saw("Problem opening database stream"));
        EXPECT_FALSE(doc.IsJobRead());
    }
    // A job that was not read is never written back.
    EXPECT_EQ(jobtest::ReadFileBytes(m_job), before);
}

TEST_F(JobFileTest, UnitCodeOfTheJobIsApplied)
{
    // Codes 0, 1 and 4 are taken as they are, while 2 and 7 end up as 1. The result goes to all
    // three length units and to the DISTANCE setting.
    struct Case {
        std::int32_t unit3, expected;
    };
    for (const Case c : {Case{4, 4}, Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{7, 1}}) {
        // Each case gets its own file, such as units4.qrvdat, so no case reads a job that an
        // earlier one has saved.
        const std::string path = m_dir + "/units" + std::to_string(c.unit3) + ".qrvdat";
        MakeJob(path, [&](Storage& root) {
            jobtest::PutStream(root, "modes_shared", EncodeModesShared({0, 0, 0, 0, c.unit3}));
        });
        auto doc = Open(path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_nLengthUnit, c.expected) << c.unit3;
        EXPECT_EQ(doc->m_nLengthUnit2, c.expected) << c.unit3;
        EXPECT_EQ(doc->m_nLengthUnit3, c.expected) << c.unit3;
        EXPECT_EQ(platform::CurrentSettings().GetInt("MODES", "DISTANCE", -1), c.expected);
    }
}

TEST_F(JobFileTest, MissingPlotStreamGivesDefaults)
{
    // No file is prepared, so the new job has no plot stream and the values must come from the
    // defaults.
    auto doc = Open(m_job);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_plot.value1, 210);
    EXPECT_EQ(doc->m_plot.value2, 297);
    EXPECT_EQ(doc->m_plot.printScale, 1000);
    EXPECT_EQ(doc->m_plot.value6, 90);
    EXPECT_EQ(doc->m_plot.marginLeft, 0);
}

TEST_F(JobFileTest, ReadReportsItsSteps)
{
    auto progress = std::make_shared<platform::RecordingProgress>();
    platform::SetCurrentProgress(progress);
    auto doc = Open(m_job);
    // The recorder is taken out before the first ASSERT. A failed open would otherwise leave it
    // installed for the tests that follow.
    platform::SetCurrentProgress(nullptr);
    ASSERT_NE(doc, nullptr);
    const std::vector<std::string> expected = {
        "Opening and reading document",  "Reading in points from database",
        "Reading in modes shared file",  "Reading in print parameters",
        "Reading in existing triangles", "Reading in existing contours"};
    EXPECT_EQ(progress->Texts(), expected);
}

// Each side file becomes a stream of the new job: .des gives jobdescription, .MDE gives modes
// despite its case, symbols.job gives symbols. No side file exists for "templates", so that
// element must not appear.
TEST_F(JobFileTest, OlderSideFilesAreMigratedOnceIntoANewJob)
{
    const Bytes des(450, 'd');
    jobtest::WriteFileBytes(m_dir + "/job.des", des);
    jobtest::WriteFileBytes(m_dir + "/JOB.MDE", {1, 2, 3});  // from Windows, other case
    jobtest::WriteFileBytes(m_dir + "/symbols.job", {4});
    jobtest::WriteFileBytes(m_dir + "/job.pcp3", {5, 5});
    // The numbered files go into the surface storage, and the number loses its leading zero: .m01
    // becomes model1 and .c09 becomes contour9.
    jobtest::WriteFileBytes(m_dir + "/job.m01", {6, 6, 6});
    jobtest::WriteFileBytes(m_dir + "/job.c09", {7});
    {
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
    }
    EXPECT_EQ(jobtest::FileStream(m_job, "jobdescription"), des);
    EXPECT_EQ(jobtest::FileStream(m_job, "modes"), (Bytes{1, 2, 3}));
    EXPECT_EQ(jobtest::FileStream(m_job, "symbols"), (Bytes{4}));
    EXPECT_EQ(jobtest::FileStream(m_job, "plotcontrolparameters3"), (Bytes{5, 5}));
    bool ok = true;
    jobtest::FileStream(m_job, "strings", &ok);
    EXPECT_TRUE(ok);  // written by the save at close, not migrated
    auto root = Storage::OpenFile(m_job, platform::OpenMode::ReadOnly);
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->HasElement("templates"));
    auto surface = root->OpenStorage("surface");
    ASSERT_TRUE(surface);
    EXPECT_EQ(jobtest::StreamBytes(*surface, "model1"), (Bytes{6, 6, 6}));
    EXPECT_EQ(jobtest::StreamBytes(*surface, "contour9"), (Bytes{7}));
    // The side files stay where they were.
    EXPECT_TRUE(jobtest::Exists(m_dir + "/job.des"));
    // Lets go of the file, which the next Open needs.
    root.handle.reset();

    // An existing job is not migrated again.
    jobtest::WriteFileBytes(m_dir + "/job.des", Bytes(3, 'n'));
    {
        // The side file now holds three other bytes, so a second migration would show as a changed
        // jobdescription.
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
    }
    EXPECT_EQ(jobtest::FileStream(m_job, "jobdescription"), des);
}

TEST_F(JobFileTest, UnreadableStringsAreReportedAndKeptUnlessReplaced)
{
    Bytes damaged = jobtest::Fixture("strings_v3.bin");
    // The fixture must be longer than 70 bytes: resize cuts a longer one, but would pad a shorter
    // one with zeros.
    damaged.resize(70);
    MakeJob(m_job, [&](Storage& root) { jobtest::PutStream(root, "strings", damaged); });
    {
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->AreStringsDamaged());
        EXPECT_TRUE(m_prompt->Saw("could not be read completely"));
        ASSERT_EQ(doc->m_folders.size(), 1u);  // what could be read is there
        // The answer is queued after the open, since it is meant for the question the save asks.
        // After a No the damaged bytes must reach the working file and, past the close, the job.
        m_prompt->Script(Answer::No);
        ASSERT_TRUE(doc->OnFileSave());
        EXPECT_EQ(jobtest::FileStream(m_job + "temp", "strings"), damaged);
    }
    EXPECT_EQ(jobtest::FileStream(m_job, "strings"), damaged);

    // Agreeing replaces them with the job's strings.
    m_prompt->Clear();
    auto doc = Open(m_job);
    ASSERT_NE(doc, nullptr);
    m_prompt->Script(Answer::Yes);
    ASSERT_TRUE(doc->OnFileSave());
    EXPECT_FALSE(doc->AreStringsDamaged());
    doc.reset();
    const Bytes now = jobtest::FileStream(m_job, "strings");
    EXPECT_NE(now, damaged);
    StringFolderList folders;
    EXPECT_EQ(DecodeStrings(now, StringsContext{}, folders), StringsReadResult::Complete);
    // The folder that could still be read from the damaged stream is what the agreed save writes,
    // now as a complete stream.
    EXPECT_EQ(folders.size(), 1u);
}

TEST_F(JobFileTest, DamagedSettingsAreToldAndKeptUnlessReplaced)
{
    struct Case {
        const char* stream;
        Bytes damaged;
        const char* told;
    };
    Bytes newerModes = jobtest::Fixture("modes_shared_v1.bin");
    newerModes[8] = 2;  // a version this program does not know
    // Cut by three bytes below, which gives a stream that is damaged rather than of an unknown
    // version.
    const Bytes plot = jobtest::Fixture("plot_brantlow_v2.bin");
    const Case cases[] = {
        {"modes_shared", newerModes, "angle and length unit settings"},
        {"plot_brantlow", Bytes(plot.begin(), plot.end() - 3), "print settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        // Each case starts without a job file; otherwise the second would meet the one the first
        // has left.
        std::filesystem::remove(m_job);
        MakeJob(m_job, [&](Storage& root) { jobtest::PutStream(root, c.stream, c.damaged); });
        m_prompt->Clear();
        {
            auto doc = Open(m_job);
            ASSERT_NE(doc, nullptr);
            EXPECT_TRUE(m_prompt->Saw(c.told));
            m_prompt->Script(Answer::No);
            ASSERT_TRUE(doc->OnFileSave());
            EXPECT_EQ(m_prompt->QuestionCount(), 1u);
        }
        // Asked once; the close keeps them too.
        EXPECT_EQ(m_prompt->QuestionCount(), 1u);
        EXPECT_EQ(jobtest::FileStream(m_job, c.stream), c.damaged);

        // Agreeing writes the settings in use, which then read whole.
        m_prompt->Clear();
        {
            auto doc = Open(m_job);
            ASSERT_NE(doc, nullptr);
            m_prompt->Script(Answer::Yes);
            ASSERT_TRUE(doc->OnFileSave());
        }
        EXPECT_NE(jobtest::FileStream(m_job, c.stream), c.damaged);
        m_prompt->Clear();
        // Opens and closes the job just to see what is told on the way.
        Open(m_job).reset();
        EXPECT_FALSE(m_prompt->Saw(c.told)) << m_prompt->LastText();
    }
}

// ---- parts of other subsystems --------------------------------------------------------------

namespace {

// Points to a vector local to the test. The parts write through it without a check, so it has to
// be set before the open and stay valid until the document is gone.
std::vector<std::string>* g_calls = nullptr;

// Stands in for a real part and notes each load and save, so that the order the document keeps can
// be compared as a list of texts.
class RecordingPart : public CJobPartObject {
public:
    RecordingPart(JobPart part, std::vector<int> numbers = {})
        : m_part(part), m_numbers(std::move(numbers))
    {
    }
    bool Load(CBrantlowDoc& doc, platform::Storage&) override
    {
        // The current surface is noted too, which shows when it changes: 1 up to and including the
        // surface list, 3 for the model and the contours.
        g_calls->push_back(std::string("load ") + JobPartName(m_part) + " " +
                           std::to_string(doc.m_nCurrentSurface));
        return true;
    }
    void Save(CBrantlowDoc&, platform::Storage& job) override
    {
        g_calls->push_back(std::string("save ") + JobPartName(m_part));
        // One part writes a byte, to prove that the storage handed to Save is the one that ends up
        // in the job file.
        if (m_part == JobPart::Pipes) jobtest::PutStream(job, "pipes", {42});
    }
    std::vector<int> SurfaceNumbers() const override { return m_numbers; }

private:
    JobPart m_part;
    std::vector<int> m_numbers;
};

}  // namespace

TEST_F(JobFileTest, PartsLoadAndSaveInTheJobsOrder)
{
    std::vector<std::string> calls;
    g_calls = &calls;
    // Runs over the enum by number, so it relies on the parts being numbered from 0 without gaps.
    // The surface list alone reports surfaces, 3 and 5.
    for (int k = 0; k < kJobPartCount; ++k) {
        const auto part = static_cast<JobPart>(k);
        RegisterJobPart(part, [part](CBrantlowDoc&) {
            return std::make_unique<RecordingPart>(
                part, part == JobPart::SurfaceList ? std::vector<int>{3, 5} : std::vector<int>{});
        });
    }
    auto doc = Open(m_job);
    ASSERT_NE(doc, nullptr);
    // The current surface (1) is not in the list: the first surface becomes current.
    const std::vector<std::string> loads = {"load gradingfieldssmooth 1",
                                            "load drains 1",
                                            "load pipes 1",
                                            "load banks 1",
                                            "load allwaystops 1",
                                            "load allwayoutlets 1",
                                            "load Images 1",
                                            "load SurfaceParametersList 1",
                                            "load surface model 3",
                                            "load contours 3"};
    EXPECT_EQ(calls, loads);
    EXPECT_EQ(doc->m_nCurrentSurface, 3);
    ASSERT_NE(doc->GetJobPart(JobPart::CatchmentAreas), nullptr);

    calls.clear();
    ASSERT_TRUE(doc->OnFileSave());
    // The order of saving is not the order of loading: the surface list comes first here. Contours
    // are loaded but do not appear among the saves, and CatchmentAreas has a part but appears in
    // neither list.
    const std::vector<std::string> saves = {
        "save SurfaceParametersList", "save drains", "save pipes",
        "save gradingfieldssmooth",   "save banks",  "save allwaystops",
        "save allwayoutlets",         "save Images", "save surface model"};
    EXPECT_EQ(calls, saves);
    // The close comes before g_calls is cleared, as parts may still be called while the document
    // goes away.
    doc.reset();
    EXPECT_EQ(jobtest::FileStream(m_job, "pipes"), Bytes{42});
    g_calls = nullptr;
}

TEST_F(JobFileTest, PathsTooLongForTheJobsPartsAreRefused)
{
    // The name has 256 letters and an extension of 7 characters, 263 in all. It must be refused
    // before the question whether to create the job.
    const std::string longName = m_dir + "/" + std::string(256, 'n') + ".qrvdat";
    CBrantlowDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(longName));
    EXPECT_TRUE(m_prompt->Saw("too long"));
    EXPECT_EQ(m_prompt->QuestionCount(), 0u);
    EXPECT_FALSE(jobtest::Exists(longName));
}
