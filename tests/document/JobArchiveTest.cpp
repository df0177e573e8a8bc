// The job archive: copy names and display lines, copies made by saves,
// restores into the job and into a job file on disk, and the refusals.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "document/JobArchive.h"
#include "platform/Prompt.h"
#include "tests/support/DocTestSupport.h"

using document::ArchiveContentsList;
using document::ArchiveCopyName;
using document::ArchiveCopyNames;
using document::ArchiveDisplayLine;
using document::ChooseArchiveCopy;
using document::JobPathOfArchive;
using document::kMaxCopyNameLength;
using document::RestoreArchive;
using document::RestoreFromArchiveFile;
using document::SetArchiveClockForTesting;
using platform::Answer;
using platform::Storage;

namespace {

std::tm At(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

class JobArchiveTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        m_archive = m_dir + "/job.qrvdat_archive";
        m_now = At(2024, 1, 2, 3, 4, 5);
        SetArchiveClockForTesting([this] { return m_now; });
    }
    void TearDown() override
    {
        SetArchiveClockForTesting(nullptr);
        DocTest::TearDown();
    }

    void Tick() { ++m_now.tm_sec; }

    static void AddPoint(CBrantlowDoc& doc, int number)
    {
        doc.AddPoint("TOPO", number, 100.0 + number, 200.0 + number, 1.5f, "C", "D", 0, 0, 0, 0, 0,
                     0, true);
    }

    // A job saved twice: one point at the first save, two at the second.
    std::unique_ptr<CBrantlowDoc> JobWithTwoSaves()
    {
        auto doc = Open(m_job);
        if (!doc) return nullptr;
        AddPoint(*doc, 1);
        Tick();
        EXPECT_TRUE(doc->OnFileSave());
        AddPoint(*doc, 2);
        Tick();
        EXPECT_TRUE(doc->OnFileSave());
        return doc;
    }

    std::vector<std::string> CopiesOnDisk()
    {
        auto archive = Storage::OpenFile(m_archive, platform::OpenMode::ReadOnly);
        if (!archive) return {};
        return ArchiveCopyNames(*archive);
    }

    // Picks the copy at a position of the dialog's sorted list.
    static ChooseArchiveCopy Pick(std::size_t position, std::vector<std::string>* shown = nullptr)
    {
        return [=](Storage& archive, const std::vector<std::string>& names) {
            ArchiveContentsList list;
            list.SetArchiveStorage(&archive);
            list.SetArchiveNames(names);
            if (shown) *shown = list.DisplayLines();
            return position < list.CopyNames().size() ? list.CopyNames()[position] : std::string();
        };
    }

    std::string m_archive;
    std::tm m_now{};
};

}  // namespace

TEST(JobArchiveNames, CopyNameIsDateTimeAndLabelCutTo31)
{
    struct Case {
        std::tm when;
        std::string label;
        std::string name;
    } cases[] = {
        {At(2024, 1, 2, 3, 4, 5), "Saving", "20240102030405Saving"},
        {At(2024, 1, 2, 3, 4, 5), "", "20240102030405"},
        {At(1999, 12, 31, 23, 59, 58), "Gridding all sections", "19991231235958Gridding all sect"},
        {At(2024, 6, 7, 8, 9, 10), "before removing all link points",
         "20240607080910before removing a"},
        {At(2024, 6, 7, 8, 9, 10), "17 characters ok!", "2024060708091017 characters ok!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = ArchiveCopyName(c.when, c.label);
        EXPECT_EQ(name, c.name);
        EXPECT_LE(name.size(), kMaxCopyNameLength);
    }
}

TEST(JobArchiveNames, DisplayLines)
{
    struct Case {
        std::string name;
        std::string line;
    } cases[] = {
        {"20240102030405saving", "Date    2024:01:02  Time   03:04:05   saving"},
        {"20240102030405", "Date    2024:01:02  Time   03:04:05"},
        {"2024_0102_time030405", "Date    2024:01:02  Time   03:04:05"},
        {"20240102030405before time_x", "Date    2024:01:02  Time   03:04:05   before x"},
        {"short", "short"},
        {"2024010203040", "2024010203040"},
    };
    for (const auto& c : cases) EXPECT_EQ(ArchiveDisplayLine(c.name), c.line) << c.name;
}

TEST(JobArchiveNames, JobPathOfArchiveLooksOnlyAtTheFileName)
{
    struct Case {
        std::string archive;
        std::string job;
    } cases[] = {
        {"/data/Farm/job.qrvdat_archive", "/data/Farm/job.qrvdat"},
        {"/data/old_archive/Job.qrvdat_archive", "/data/old_archive/Job.qrvdat"},
        {"/data/old_archive/job.qrvdat", ""},
        {"job.qrvdat_archive", "job.qrvdat"},
        {"/data/_archive", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(JobPathOfArchive(c.archive), c.job) << c.archive;
}

TEST(JobArchiveNames, ListSortsLowerCasedAndDeletesHighestFirst)
{
    ArchiveContentsList list;
    list.SetArchiveNames({"20240102030407Saving", "20230102030405Mine", "20240102030405Saving"});
    EXPECT_EQ(list.CopyNames(),
              (std::vector<std::string>{"20230102030405mine", "20240102030405saving",
                                        "20240102030407saving"}));
    ASSERT_EQ(list.DisplayLines().size(), 3u);
    EXPECT_EQ(list.DisplayLines()[1], "Date    2024:01:02  Time   03:04:05   saving");

    // Without an archive every destroy fails: each is named and still leaves the list.
    platform::ScopedPrompt prompt;
    EXPECT_EQ(list.DeleteSelected({0, 2}), (std::vector<int>{2, 0}));
    EXPECT_EQ(list.CopyNames(), (std::vector<std::string>{"20240102030405saving"}));
    EXPECT_EQ(prompt->Texts(), (std::vector<std::string>{"Failed to delete 20240102030407saving",
                                                         "Failed to delete 20230102030405mine"}));
}

TEST_F(JobArchiveTest, TwoSavesGiveTwoSavingCopies)
{
    auto doc = JobWithTwoSaves();
    ASSERT_TRUE(doc);
    EXPECT_EQ(CopiesOnDisk(),
              (std::vector<std::string>{"20240102030406Saving", "20240102030407Saving"}));

    if (jobtest::HaveGsf()) {
        const std::string listing = jobtest::RunCommand("gsf list '" + m_archive + "' 2>&1");
        EXPECT_NE(listing.find("20240102030406Saving"), std::string::npos) << listing;
        EXPECT_NE(listing.find("20240102030407Saving"), std::string::npos) << listing;
        const std::string inner =
            jobtest::RunCommand("gsf list '" + m_archive + "' 20240102030406Saving 2>&1");
        EXPECT_NE(inner.find("database"), std::string::npos) << inner;
        EXPECT_NE(inner.find("surface"), std::string::npos) << inner;
    }
}

TEST_F(JobArchiveTest, ASaveOfTheJobAsItsNewestCopyAddsNone)
{
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    AddPoint(*doc, 1);
    Tick();
    ASSERT_TRUE(doc->OnFileSave());
    Tick();
    ASSERT_TRUE(doc->OnFileSave());  // nothing changed since the first
    EXPECT_EQ(CopiesOnDisk(), (std::vector<std::string>{"20240102030406Saving"}));

    // The newest copy deleted behind the job's back: the next save makes one
    // again, although the job did not change.
    {
        auto archive = Storage::OpenFile(m_archive);
        ASSERT_TRUE(archive);
        ASSERT_EQ(archive->DestroyElement("20240102030406Saving"), platform::StorageError::None);
        ASSERT_EQ(archive->Commit(), platform::StorageError::None);
    }
    Tick();
    ASSERT_TRUE(doc->OnFileSave());
    EXPECT_EQ(CopiesOnDisk(), (std::vector<std::string>{"20240102030408Saving"}));
    // And a change makes one more.
    AddPoint(*doc, 2);
    Tick();
    ASSERT_TRUE(doc->OnFileSave());
    EXPECT_EQ(CopiesOnDisk(),
              (std::vector<std::string>{"20240102030408Saving", "20240102030409Saving"}));
    doc.reset();  // the close after a save adds none
    EXPECT_EQ(CopiesOnDisk(),
              (std::vector<std::string>{"20240102030408Saving", "20240102030409Saving"}));
}

TEST_F(JobArchiveTest, CopyInTheSameSecondFailsAndTheFirstStays)
{
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    doc->ArchiveJob("Mine");
    doc->ArchiveJob("Mine");
    EXPECT_TRUE(m_prompt->Saw("Unable to open or create archive storage"));
    EXPECT_EQ(CopiesOnDisk(), (std::vector<std::string>{"20240102030405Mine"}));
    EXPECT_TRUE(doc->m_strArchiveLabel.empty());
}

TEST_F(JobArchiveTest, NoJobStorageMakesNoCopy)
{
    CBrantlowDoc doc;
    doc.ArchiveJob("Mine");
    EXPECT_FALSE(jobtest::Exists(m_archive));
    EXPECT_EQ(m_prompt->Count(), 0u);
}

TEST_F(JobArchiveTest, RestoringTheFirstCopyBringsBackItsPoints)
{
    auto doc = JobWithTwoSaves();
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->m_points.GetCount(), 2);

    // An element the first copy does not have must not survive the restore.
    jobtest::PutStream(*doc->GetJobStorage(), "added later", {1, 2, 3});

    std::vector<std::string> shown;
    m_prompt->Script(Answer::Yes);
    EXPECT_TRUE(RestoreArchive(*doc, Pick(0, &shown)));
    EXPECT_EQ(shown, (std::vector<std::string>{"Date    2024:01:02  Time   03:04:06   saving",
                                               "Date    2024:01:02  Time   03:04:07   saving"}));
    EXPECT_TRUE(m_prompt->Saw("Are you sure you wish to restore previous archive?"));
    EXPECT_EQ(doc->m_points.GetCount(), 1);
    EXPECT_DOUBLE_EQ(doc->m_points.GetX(0), 101.0);
    EXPECT_TRUE(doc->IsJobRead());
    EXPECT_FALSE(doc->GetJobStorage()->HasElement("added later"));

    // It reaches the file with the next save.
    Tick();
    ASSERT_TRUE(doc->OnFileSave());
    doc.reset();
    auto again = Open(m_job);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->m_points.GetCount(), 1);
}

TEST_F(JobArchiveTest, RestoreAnsweredNoChangesNothing)
{
    auto doc = JobWithTwoSaves();
    ASSERT_TRUE(doc);
    m_prompt->Script(Answer::No);
    EXPECT_FALSE(RestoreArchive(*doc, Pick(0)));
    EXPECT_EQ(doc->m_points.GetCount(), 2);
    EXPECT_FALSE(RestoreArchive(*doc, Pick(99)));  // nothing chosen
    EXPECT_EQ(doc->m_points.GetCount(), 2);
}

TEST_F(JobArchiveTest, MissingAndEmptyArchivesAreReported)
{
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(RestoreArchive(*doc, Pick(0)));
    EXPECT_TRUE(m_prompt->Saw("Archive " + m_archive + " not yet created."));
    EXPECT_FALSE(jobtest::Exists(m_archive));

    doc->ArchiveJob("Mine");
    auto deleteAll = [](Storage& archive, const std::vector<std::string>& names) {
        ArchiveContentsList list;
        list.SetArchiveStorage(&archive);
        list.SetArchiveNames(names);
        list.DeleteSelected({0});
        return std::string();  // Cancel after deleting
    };
    m_prompt->Clear();
    EXPECT_FALSE(RestoreArchive(*doc, deleteAll));
    EXPECT_EQ(m_prompt->Count(), 0u);
    // The deletion made before Cancel is permanent.
    EXPECT_TRUE(CopiesOnDisk().empty());
    EXPECT_FALSE(RestoreArchive(*doc, Pick(0)));
    EXPECT_EQ(m_prompt->LastText(), "Archive is empty");
}

TEST_F(JobArchiveTest, FailedRestoreLeavesTheJobAsItWas)
{
    auto doc = JobWithTwoSaves();
    ASSERT_TRUE(doc);
    const jobtest::Bytes jobBefore = jobtest::ReadFileBytes(m_job);

    // A copy that cannot be read as a job: its "database" is a storage.
    {
        auto archive = Storage::OpenFile(m_archive);
        ASSERT_TRUE(archive);
        auto bad = archive->CreateStorage("20000101000000broken");
        ASSERT_TRUE(bad);
        ASSERT_TRUE(bad->CreateStorage("surface"));
        ASSERT_TRUE(bad->CreateStorage("database"));
        ASSERT_EQ(archive->Commit(), platform::StorageError::None);
    }
    m_prompt->Script(Answer::Yes);
    EXPECT_FALSE(RestoreArchive(*doc, Pick(0)));  // the oldest: the broken one
    EXPECT_TRUE(doc->HasJobStorage());
    EXPECT_TRUE(doc->IsJobRead());
    EXPECT_EQ(doc->m_points.GetCount(), 2);
    EXPECT_TRUE(doc->GetJobStorage()->HasElement("surface"));
    EXPECT_EQ(jobtest::ReadFileBytes(m_job), jobBefore);

    // And the job still saves and reopens whole.
    Tick();
    ASSERT_TRUE(doc->OnFileSave());
    doc.reset();
    auto again = Open(m_job);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->m_points.GetCount(), 2);
}

TEST_F(JobArchiveTest, RestoreFromTheArchiveFileMakesTheJobFile)
{
    {
        auto doc = JobWithTwoSaves();
        ASSERT_TRUE(doc);
    }
    ASSERT_EQ(::unlink(m_job.c_str()), 0);
    ::unlink((m_job + "temp").c_str());

    m_prompt->Script(Answer::Yes);
    EXPECT_TRUE(RestoreFromArchiveFile(m_archive, Pick(0)));
    ASSERT_TRUE(jobtest::Exists(m_job));
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->m_points.GetCount(), 1);
}

TEST_F(JobArchiveTest, RestoreFromTheArchiveFileReplacesTheWholeJobFile)
{
    {
        auto doc = JobWithTwoSaves();
        ASSERT_TRUE(doc);
        jobtest::PutStream(*doc->GetJobStorage(), "added later", {1});
        Tick();
        ASSERT_TRUE(doc->OnFileSave());
    }
    m_prompt->Script(Answer::Yes);
    EXPECT_TRUE(RestoreFromArchiveFile(m_archive, Pick(1)));
    {
        auto job = Storage::OpenFile(m_job, platform::OpenMode::ReadOnly);
        ASSERT_TRUE(job);
        EXPECT_FALSE(job->HasElement("added later"));
    }
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->m_points.GetCount(), 2);
}

TEST_F(JobArchiveTest, RestoreToAJobOpenHereIsRefused)
{
    auto doc = JobWithTwoSaves();
    ASSERT_TRUE(doc);
    const jobtest::Bytes before = jobtest::ReadFileBytes(m_job);
    m_prompt->Script(Answer::Yes);
    EXPECT_FALSE(RestoreFromArchiveFile(m_archive, Pick(0)));
    EXPECT_TRUE(m_prompt->Saw(
        "Backup temp file is already open in another application such as QRV, Brantlow etc"));
    EXPECT_EQ(jobtest::ReadFileBytes(m_job), before);
    EXPECT_EQ(doc->m_points.GetCount(), 2);
}

TEST_F(JobArchiveTest, DamagedFilesAreRefusedAndLeftAsTheyAre)
{
    const jobtest::Bytes garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r',
                                    'c', 'h', 'i', 'v', 'e', 0,   1,   2,   3};
    jobtest::WriteFileBytes(m_archive, garbage);

    // The archive-contents command neither empties nor replaces it.
    EXPECT_FALSE(RestoreFromArchiveFile(m_archive, Pick(0)));
    EXPECT_TRUE(m_prompt->Saw("cannot be opened"));
    EXPECT_EQ(jobtest::ReadFileBytes(m_archive), garbage);
    EXPECT_FALSE(jobtest::Exists(m_job));

    // Nor does a save's archive copy, nor the Restore command.
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    AddPoint(*doc, 1);
    m_prompt->Clear();
    EXPECT_TRUE(doc->OnFileSave());
    EXPECT_TRUE(m_prompt->Saw("It has been left as it is."));
    EXPECT_FALSE(RestoreArchive(*doc, Pick(0)));
    EXPECT_EQ(jobtest::ReadFileBytes(m_archive), garbage);
    EXPECT_EQ(doc->m_points.GetCount(), 1);

    // A job file that is no compound file is not replaced by a restore either.
    ::unlink(m_archive.c_str());
    doc->ArchiveJob("Mine");
    doc.reset();
    const std::string other = m_dir + "/other.qrvdat";
    jobtest::WriteFileBytes(other, garbage);
    ASSERT_EQ(::rename(m_archive.c_str(), (other + "_archive").c_str()), 0);
    m_prompt->Script(Answer::Yes);
    EXPECT_FALSE(RestoreFromArchiveFile(other + "_archive", Pick(0)));
    EXPECT_EQ(jobtest::ReadFileBytes(other), garbage);
}

TEST_F(JobArchiveTest, UnknownElementsTravelIntoTheCopy)
{
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    jobtest::PutStream(*doc->GetJobStorage(), "gridinformation", {4, 5, 6, 7});
    doc->ArchiveJob("");
    auto archive = Storage::OpenFile(m_archive, platform::OpenMode::ReadOnly);
    ASSERT_TRUE(archive);
    auto copy = archive->OpenStorage("20240102030405");
    ASSERT_TRUE(copy);
    EXPECT_EQ(jobtest::StreamBytes(*copy, "gridinformation"), (jobtest::Bytes{4, 5, 6, 7}));
}

namespace {

std::string g_archiveWatched;
std::uint64_t g_archiveRead = 0, g_archiveWritten = 0;
void CountArchiveAccess(const std::string& path, platform::FileAccess access, std::uint64_t,
                        std::uint64_t bytes)
{
    if (path != g_archiveWatched) return;
    (access == platform::FileAccess::Read ? g_archiveRead : g_archiveWritten) += bytes;
}

// The points of the archive's copies, oldest first.
std::vector<std::size_t> PointsOfCopies(const std::string& archivePath)
{
    std::vector<std::size_t> counts;
    const std::string look = archivePath + ".look";
    jobtest::WriteFileBytes(look, jobtest::ReadFileBytes(archivePath));
    auto archive = Storage::OpenFile(look, platform::OpenMode::ReadOnly);
    ::unlink(look.c_str());
    if (!archive) return counts;
    std::vector<std::string> names = ArchiveCopyNames(*archive);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        auto copy = archive->OpenStorage(name);
        counts.push_back(copy ? jobtest::StreamBytes(*copy, "database").size() / PointRecord::kSize
                              : 0);
    }
    return counts;
}

}  // namespace

// A save adds its copy without reading the copies the archive keeps: with
// five copies of a 10,000-point job there, the save of a changed job reads
// the archive's bookkeeping only, and writes one copy and the bookkeeping.
// The oldest go once the archive holds the setting's number.
TEST_F(JobArchiveTest, ASaveReadsNoneOfTheArchivesKeptCopies)
{
    platform::CurrentSettings().SetInt(document::kArchiveCopiesSection,
                                       document::kArchiveCopiesValue, 6);
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    constexpr std::size_t kPoints = 10000;
    for (std::size_t i = 1; i <= kPoints; ++i) AddPoint(*doc, static_cast<int>(i));
    for (int k = 0; k < 5; ++k) {
        AddPoint(*doc, 20000 + k);
        Tick();
        ASSERT_TRUE(doc->OnFileSave());
    }
    const std::uint64_t copyBytes = jobtest::ReadFileBytes(m_job).size();
    g_archiveWatched = m_archive;
    g_archiveRead = g_archiveWritten = 0;
    platform::SetFileAccessHookForTesting(CountArchiveAccess);
    AddPoint(*doc, 30000);
    Tick();
    const bool saved = doc->OnFileSave();
    platform::SetFileAccessHookForTesting(nullptr);
    ASSERT_TRUE(saved);
    EXPECT_LT(g_archiveRead, copyBytes / 10) << "of a copy of " << copyBytes;
    EXPECT_GT(g_archiveWritten, copyBytes / 2);
    EXPECT_LT(g_archiveWritten, copyBytes + copyBytes / 10);
    EXPECT_EQ(PointsOfCopies(m_archive),
              (std::vector<std::size_t>{kPoints + 1, kPoints + 2, kPoints + 3, kPoints + 4,
                                        kPoints + 5, kPoints + 6}));

    // Past the limit the oldest copy goes, and its room serves the next: the
    // file holds the copies kept and the room of one more, no more.
    AddPoint(*doc, 40000);
    Tick();
    ASSERT_TRUE(doc->OnFileSave());
    const auto size = jobtest::ReadFileBytes(m_archive).size();
    for (int k = 1; k < 4; ++k) {
        AddPoint(*doc, 40000 + k);
        Tick();
        ASSERT_TRUE(doc->OnFileSave());
    }
    EXPECT_EQ(PointsOfCopies(m_archive),
              (std::vector<std::size_t>{kPoints + 5, kPoints + 6, kPoints + 7, kPoints + 8,
                                        kPoints + 9, kPoints + 10}));
    EXPECT_LT(jobtest::ReadFileBytes(m_archive).size(), size + copyBytes / 2);
    if (jobtest::HaveGsf()) {
        const std::string listing = jobtest::RunCommand("gsf list '" + m_archive + "' 2>&1");
        EXPECT_NE(listing.find("20240102030414Saving/database"), std::string::npos) << listing;
    }
}

// Copies deleted in the Restore dialog leave the archive's file in place:
// neither the copies kept nor the one restored are written again, the
// copies kept read back whole, and the next save's copy takes the room.
TEST_F(JobArchiveTest, CopiesDeletedInTheRestoreDialogLeaveInPlace)
{
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    constexpr std::size_t kPoints = 10000;
    for (std::size_t i = 1; i <= kPoints; ++i) AddPoint(*doc, static_cast<int>(i));
    for (int k = 0; k < 4; ++k) {
        AddPoint(*doc, 20000 + k);
        Tick();
        ASSERT_TRUE(doc->OnFileSave());
    }
    const std::uint64_t copyBytes = jobtest::ReadFileBytes(m_job).size();
    const auto size = jobtest::ReadFileBytes(m_archive).size();
    struct stat st {};
    ASSERT_EQ(::stat(m_archive.c_str(), &st), 0);
    const ino_t inode = st.st_ino;

    // Copies deleted at the second and third places of the list, then
    // Cancel; then the same with the oldest restored.
    for (const bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restored" : "cancelled");
        auto deleteMiddle = [&](Storage& archive, const std::vector<std::string>& names) {
            ArchiveContentsList list;
            list.SetArchiveStorage(&archive);
            list.SetArchiveNames(names);
            list.DeleteSelected({1, 2});
            return restore ? list.CopyNames().front() : std::string();
        };
        g_archiveWatched = m_archive;
        g_archiveRead = g_archiveWritten = 0;
        platform::SetFileAccessHookForTesting(CountArchiveAccess);
        m_prompt->Clear();
        if (restore) m_prompt->Script(Answer::Yes);
        const bool restored = RestoreArchive(*doc, deleteMiddle);
        platform::SetFileAccessHookForTesting(nullptr);
        EXPECT_EQ(restored, restore);
        EXPECT_LT(g_archiveWritten, copyBytes / 10) << "of a copy of " << copyBytes;
        EXPECT_FALSE(m_prompt->Saw("Failed to delete"));
        // The same file: not written anew beside it.
        ASSERT_EQ(::stat(m_archive.c_str(), &st), 0);
        EXPECT_EQ(st.st_ino, inode);
    }
    // Cancelled: the second and third went; restored: the newest of the two left.
    EXPECT_EQ(PointsOfCopies(m_archive), (std::vector<std::size_t>{kPoints + 1}));
    EXPECT_EQ(doc->m_points.GetCount(), static_cast<int>(kPoints + 1));
    EXPECT_LE(jobtest::ReadFileBytes(m_archive).size(), size);

    AddPoint(*doc, 30000);
    Tick();
    ASSERT_TRUE(doc->OnFileSave());
    EXPECT_EQ(PointsOfCopies(m_archive), (std::vector<std::size_t>{kPoints + 1, kPoints + 2}));
    EXPECT_LE(jobtest::ReadFileBytes(m_archive).size(), size);
}

namespace {

// A job kept to the end of the program, as a static: it is closed after
// every static made since the program started has gone.
std::unique_ptr<CBrantlowDoc> g_lateJob;

}  // namespace

// A job closed at the program's end, after the statics made while it was
// open are gone, still saves and archives what it holds.
TEST_F(JobArchiveTest, AJobClosedAtTheProgramsEndStillSavesAndArchives)
{
    {
        auto doc = Open(m_job);
        ASSERT_TRUE(doc);
        AddPoint(*doc, 1);
        ASSERT_TRUE(doc->OnFileSave());
    }
    const int code = jobtest::InChild([&] {
        g_lateJob = Open(m_job);
        if (!g_lateJob) return 1;
        AddPoint(*g_lateJob, 2);
        Tick();
        std::exit(0);  // the statics go, then the job is closed
    });
    ASSERT_EQ(code, 0);
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->m_points.GetCount(), 2);
    EXPECT_EQ(PointsOfCopies(m_archive), (std::vector<std::size_t>{1, 2}));
}
