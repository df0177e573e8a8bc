/*
 * Opens files by path against a real temporary folder and checks what becomes of them. A foreign
 * file gets a job of the same name beside it: the caller's path is changed to that job and the
 * source is noted as a pending import for later. When the job already exists, a chooser decides,
 * and overwriting also asks through the prompt, which the tests script beforehand. The last tests
 * cover the path rules alone and touch no files.
 */
#include "shell/JobOpening.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Prompt.h"
#include "platform/Storage.h"

using import::ImportKind;
using shell::DefaultJobFolder;
using shell::HelpFilePath;
using shell::NameClashChoice;
using shell::NameClashChooser;
using shell::NewJobPathFromChoice;
using shell::SplitPath;

namespace fs = std::filesystem;

namespace {

// The test framework builds a new fixture for each test, so the folder, the scripted prompt and
// the pending import start fresh and nothing carries over between tests.
class JobOpening : public testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "jobopening-XXXXXX").string();
        // mkdtemp writes the real name over the X characters in the buffer, so tmpl is the
        // folder's path only after this call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl + "/";
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Touch(const std::string& name, const std::string& text = "x")
    {
        // The stream is a temporary and closes at the end of the statement, so the text is on disk
        // before the path is returned. The default text makes a file that exists but is no job.
        std::ofstream(dir + name) << text;
        return dir + name;
    }
    void MakeJob(const std::string& name)
    {
        ASSERT_TRUE(platform::Storage::CreateFile(dir + name));
    }
    static bool IsJob(const std::string& path)
    {
        // The handle is dropped on return, so the check does not keep the job open for the steps
        // that follow.
        return static_cast<bool>(platform::Storage::OpenFile(path, platform::OpenMode::ReadOnly));
    }

    std::string dir;
    platform::ScopedPrompt prompt;
    CPendingImport pending;
};

// Stands in for the question to the user: it ignores the path it is given and gives the same
// choice at each call.
NameClashChooser Always(NameClashChoice choice)
{
    return [choice](const std::string&) { return choice; };
}

struct KindCase {
    const char* file;
    ImportKind kind;
    // The file name expected in the pending import: the extension is in lower case and the base
    // name as it was, so FIELD.CSV is noted as FIELD.csv.
    const char* pendingName;
};

TEST_F(JobOpening, ForeignFileGetsJobBesideItAndPendingImport)
{
    const KindCase cases[] = {
        {"FIELD.CSV", ImportKind::Csv, "FIELD.csv"},
        {"survey.TXT", ImportKind::Txt, "survey.txt"},
        {"design.xml", ImportKind::Xml, "design.xml"},
        {"drains.shp", ImportKind::Shp, "drains.shp"},
        {"run.path", ImportKind::Path, "run.path"},
        {"m.gps", ImportKind::Gps, "m.gps"},
        {"o.agd", ImportKind::Agd, "o.agd"},
        {"a.ags", ImportKind::Ags, "a.ags"},
        {"n.nez", ImportKind::Nez, "n.nez"},
    };
    for (const KindCase& c : cases) {
        std::string path = Touch(c.file);
        // No job exists yet, so the chooser must not be asked; if it were, Cancel would make the
        // opening fail.
        ASSERT_TRUE(OpenForeignFile(path, pending, Always(NameClashChoice::Cancel))) << c.file;
        std::string folder, name, ext;
        SplitPath(dir + c.file, folder, name, ext);
        EXPECT_EQ(path, dir + name + ".qrvdat");
        EXPECT_TRUE(IsJob(path)) << path;
        EXPECT_TRUE(pending.IsRaised(c.kind)) << c.file;
        EXPECT_EQ(pending.path, dir + c.pendingName);
        // The same pending import serves all rounds, so a sum of one also shows that each opening
        // clears the flag of the round before.
        int raised = 0;
        for (auto f : pending.flags) raised += f;
        EXPECT_EQ(raised, 1);
    }
    EXPECT_EQ(prompt->Count(), 0u);
}

TEST_F(JobOpening, SecondForeignFileReplacesTheFirstPendingImport)
{
    std::string first = Touch("a.csv");
    std::string second = Touch("b.xml");
    // An empty chooser will do here, because neither name has a job beside it.
    ASSERT_TRUE(OpenForeignFile(first, pending, {}));
    ASSERT_TRUE(OpenForeignFile(second, pending, {}));
    EXPECT_FALSE(pending.IsRaised(ImportKind::Csv));
    EXPECT_TRUE(pending.IsRaised(ImportKind::Xml));
    EXPECT_EQ(pending.path, dir + "b.xml");
}

TEST_F(JobOpening, ExistingJobChoices)
{
    std::string csv = Touch("field.csv");
    MakeJob("field.qrvdat");

    std::string path = csv;
    // Cancel leaves both the path and the pending import as they were.
    EXPECT_FALSE(OpenForeignFile(path, pending, Always(NameClashChoice::Cancel)));
    EXPECT_EQ(path, csv);
    EXPECT_FALSE(pending.Any());

    path = csv;
    // Using the existing job switches the path to it but imports nothing.
    EXPECT_TRUE(OpenForeignFile(path, pending, Always(NameClashChoice::UseExisting)));
    EXPECT_EQ(path, dir + "field.qrvdat");
    EXPECT_FALSE(pending.Any());

    path = csv;
    // A new name takes the first free number. This call creates field_1, so the same choice below
    // moves on to field_2.
    EXPECT_TRUE(OpenForeignFile(path, pending, Always(NameClashChoice::NewName)));
    EXPECT_EQ(path, dir + "field_1.qrvdat");
    EXPECT_TRUE(IsJob(path));
    EXPECT_TRUE(pending.IsRaised(ImportKind::Csv));

    path = csv;
    EXPECT_TRUE(OpenForeignFile(path, pending, Always(NameClashChoice::NewName)));
    EXPECT_EQ(path, dir + "field_2.qrvdat");
}

TEST_F(JobOpening, NoFreeNumberedNameStopsTheOpening)
{
    std::string csv = Touch("field.csv");
    MakeJob("field.qrvdat");
    // These files hold only "x" and are no jobs, yet they use up the numbers: a name counts as
    // taken once a file has it.
    for (int n = 1; n <= 99; ++n) Touch("field_" + std::to_string(n) + ".qrvdat");
    std::string path = csv;
    EXPECT_FALSE(OpenForeignFile(path, pending, Always(NameClashChoice::NewName)));
    EXPECT_FALSE(pending.Any());
    EXPECT_TRUE(prompt->Saw("field_99"));
}

TEST_F(JobOpening, OverwriteAsksAndReplacesOnYes)
{
    std::string csv = Touch("field.csv");
    MakeJob("field.qrvdat");
    {
        // The marker stream tells the old job from a new one. The block closes the handle before
        // the overwrite, which is refused while the job is open.
        auto job = platform::Storage::OpenFile(dir + "field.qrvdat");
        ASSERT_TRUE(job);
        ASSERT_TRUE(job->CreateStream("marker"));
        ASSERT_EQ(job->Commit(), platform::StorageError::None);
    }
    // The answer has to be queued before the call, since the question is asked inside it.
    prompt->Script(platform::Answer::Yes);
    std::string path = csv;
    ASSERT_TRUE(OpenForeignFile(path, pending, Always(NameClashChoice::Overwrite)));
    EXPECT_TRUE(prompt->Saw("Are you sure you wish to overwrite the existing file?"));
    auto job = platform::Storage::OpenFile(path, platform::OpenMode::ReadOnly);
    ASSERT_TRUE(job);
    EXPECT_FALSE(job->HasElement("marker"));
    EXPECT_TRUE(pending.IsRaised(ImportKind::Csv));
}

TEST_F(JobOpening, OverwriteNoKeepsTheJob)
{
    std::string csv = Touch("field.csv");
    MakeJob("field.qrvdat");
    {
        auto job = platform::Storage::OpenFile(dir + "field.qrvdat");
        ASSERT_TRUE(job->CreateStream("marker"));
        job->Commit();
    }
    prompt->Script(platform::Answer::No);
    std::string path = csv;
    // No is not a cancel: the opening still succeeds and goes on with the old job, marker
    // included.
    ASSERT_TRUE(OpenForeignFile(path, pending, Always(NameClashChoice::Overwrite)));
    auto job = platform::Storage::OpenFile(path, platform::OpenMode::ReadOnly);
    ASSERT_TRUE(job);
    EXPECT_TRUE(job->HasElement("marker"));
}

TEST_F(JobOpening, OverwriteOfAJobOpenElsewhereIsRefused)
{
    std::string csv = Touch("field.csv");
    MakeJob("field.qrvdat");
    // The handle must live until after the call, as it is what makes the job count as open. Even a
    // Yes does not get past it, and the file stays in place.
    auto held = platform::Storage::OpenFile(dir + "field.qrvdat");
    ASSERT_TRUE(held);
    prompt->Script(platform::Answer::Yes);
    std::string path = csv;
    EXPECT_FALSE(OpenForeignFile(path, pending, Always(NameClashChoice::Overwrite)));
    EXPECT_TRUE(prompt->Saw(shell::kAlreadyOpen));
    EXPECT_TRUE(fs::exists(dir + "field.qrvdat"));
}

// A path without an extension gets the job extension, while a job path or an unknown extension is
// left alone. None of them raises an import.
TEST_F(JobOpening, OtherPathsPassThrough)
{
    std::string path = dir + "farm";
    EXPECT_TRUE(OpenForeignFile(path, pending, {}));
    EXPECT_EQ(path, dir + "farm.qrvdat");
    path = dir + "farm.qrvdat";
    EXPECT_TRUE(OpenForeignFile(path, pending, {}));
    EXPECT_EQ(path, dir + "farm.qrvdat");
    path = dir + "photo.jpg";
    EXPECT_TRUE(OpenForeignFile(path, pending, {}));
    EXPECT_EQ(path, dir + "photo.jpg");
    EXPECT_FALSE(pending.Any());
    EXPECT_FALSE(fs::exists(dir + "farm.qrvdat"));  // the document decides about it
}

TEST_F(JobOpening, EmptyJobFileKeepsExistingAndRefusesDamaged)
{
    // A missing file is created.
    EXPECT_TRUE(CreateEmptyJobFile(dir + "new.qrvdat"));
    EXPECT_TRUE(IsJob(dir + "new.qrvdat"));
    // An existing job is kept.
    {
        auto job = platform::Storage::OpenFile(dir + "new.qrvdat");
        job->CreateStream("keep");
        job->Commit();
    }
    // The second call succeeds without replacing the file; the stream written above would be gone
    // otherwise.
    EXPECT_TRUE(CreateEmptyJobFile(dir + "new.qrvdat"));
    EXPECT_TRUE(platform::Storage::OpenFile(dir + "new.qrvdat", platform::OpenMode::ReadOnly)
                    ->HasElement("keep"));
    // A file that is no job is reported and left as it is.
    const std::string junk = Touch("junk.qrvdat", "not a compound file");
    EXPECT_FALSE(CreateEmptyJobFile(junk));
    EXPECT_TRUE(prompt->Saw("cannot be opened as a job file"));
    // Reading the content back shows that the refusal did not alter the file.
    std::ifstream in(junk);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "not a compound file");
}

TEST_F(JobOpening, DamagedJobBesideForeignFileStopsTheImport)
{
    std::string csv = Touch("field.csv");
    Touch("field.qrvdat", "damaged");
    prompt->Script(platform::Answer::No);  // keep the existing file
    std::string path = csv;
    // Keeping the existing file leads to opening it, which fails here because it is damaged. The
    // same answers succeed in OverwriteNoKeepsTheJob, where the job is sound.
    EXPECT_FALSE(OpenForeignFile(path, pending, Always(NameClashChoice::Overwrite)));
    EXPECT_FALSE(pending.Any());
    EXPECT_TRUE(prompt->Saw("cannot be opened as a job file"));
    // Seven bytes is the length of "damaged", so the file was not replaced.
    EXPECT_EQ(fs::file_size(dir + "field.qrvdat"), 7u);
}

TEST_F(JobOpening, JobInUseIsReportedAsShareViolation)
{
    MakeJob("busy.qrvdat");
    auto held = platform::Storage::OpenFile(dir + "busy.qrvdat");
    ASSERT_TRUE(held);
    EXPECT_FALSE(CreateEmptyJobFile(dir + "busy.qrvdat"));
    EXPECT_EQ(prompt->LastText(), shell::kAlreadyOpen);
}

TEST(JobOpeningRules, DefaultFolder)
{
    // A path with the job extension is kept whole and one without it gives the bare pattern. With
    // no path, the program folder's last part gives way to Tutor.
    EXPECT_EQ(DefaultJobFolder("/home/u/Jobs/Farm.qrvdat", "/opt/brantlow/bin/"),
              "/home/u/Jobs/Farm.qrvdat");
    EXPECT_EQ(DefaultJobFolder("/home/u/Jobs/farm", "/opt/brantlow/bin/"), "*.qrvdat");
    EXPECT_EQ(DefaultJobFolder("", "/opt/quillmar/brantlow4/program/"),
              "/opt/quillmar/brantlow4/Tutor/*.qrvdat");
}

TEST(JobOpeningRules, NewJobStartsInAFolderWithoutAName)
{
    struct Case {
        const char* open;
        const char* defaultFolder;
        const char* expected;
    };
    // The open job's folder goes before the default one. In both cases the file name is swapped
    // for the pattern, and a default that is a pattern already stays as it is.
    for (const Case& c : {
             Case{"/home/u/Jobs/Farm.qrvdat", "/home/u/Old/other.qrvdat", "/home/u/Jobs/*.qrvdat"},
             Case{"", "/home/u/Jobs/Farm.qrvdat", "/home/u/Jobs/*.qrvdat"},
             Case{"", "/opt/quillmar/brantlow4/Tutor/*.qrvdat",
                  "/opt/quillmar/brantlow4/Tutor/*.qrvdat"},
             Case{"", "*.qrvdat", "*.qrvdat"},
         })
        EXPECT_EQ(shell::NewJobStartingName(c.open, c.defaultFolder), c.expected) << c.open;
}

TEST(JobOpeningRules, NewJobPath)
{
    // Outer blanks are trimmed and only the file name is put in lower case: the folder keeps its
    // capital U, and the blank inside the name stays.
    EXPECT_EQ(NewJobPathFromChoice("  /home/U/Jobs/My Field "), "/home/U/Jobs/my field.qrvdat");
    EXPECT_EQ(NewJobPathFromChoice("/a/B.QRVDAT"), "/a/b.qrvdat");
    EXPECT_EQ(NewJobPathFromChoice("/a/b.qrvdat"), "/a/b.qrvdat");
    // A blank choice gives an empty path, not a file named by its extension alone.
    EXPECT_EQ(NewJobPathFromChoice("   "), "");
}

TEST(JobOpeningRules, HelpPath)
{
    // Only the extension changes; the base name keeps its case, which matters where file names are
    // case-sensitive.
    EXPECT_EQ(HelpFilePath("/opt/b/BRANTLOW.HLP"), "/opt/b/BRANTLOW.chm");
    EXPECT_EQ(HelpFilePath("/opt/b/brantlow.hlp"), "/opt/b/brantlow.chm");
    EXPECT_EQ(HelpFilePath("/opt/b/brantlow.chm"), "/opt/b/brantlow.chm");
}

TEST(JobOpeningRules, SplitPath)
{
    std::string folder, name, ext;
    SplitPath("/data/FIELD.CSV", folder, name, ext);
    EXPECT_EQ(folder, "/data/");
    EXPECT_EQ(name, "FIELD");
    EXPECT_EQ(ext, ".CSV");
    // The variables still hold the parts of the first path, so the empty results show that missing
    // parts are cleared and not left over.
    SplitPath("farm", folder, name, ext);
    EXPECT_EQ(folder, "");
    EXPECT_EQ(name, "farm");
    EXPECT_EQ(ext, "");
}

}  // namespace
