// A damaged or interrupted job is never emptied or lost: a job whose point
// stream went missing, a close interrupted between its steps, temporaries and
// shared memory of killed processes, and a save killed at random points.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "core/PointRecordBytes.h"
#include "document/BrantlowDoc.h"
#include "platform/SharedMem.h"
#include "tests/support/DocTestSupport.h"

using jobtest::Bytes;
using jobtest::DocTest;
using platform::Answer;
using platform::Storage;

namespace {

class JobReliabilityTest : public DocTest {
protected:
    // A job of `points` points and a folder of strings whose vertices are
    // those points, closed (saved).
    void MakeJob(const std::string& path, int points)
    {
        auto doc = Open(path);
        ASSERT_NE(doc, nullptr);
        for (int i = 1; i <= points; ++i)
            doc->AddPoint("0", i, i * 10.0, i * 20.0, 1, "", "", 0, 0, 0, 0, 0, 0, true);
        auto* store = new CStringStore();
        store->SetName("Roads");
        store->AddString("edge", 0, 255, 1);
        for (int i = 1; i <= std::min(points, 5); ++i) store->AddVertex(i, 0);
        doc->AddStringsToFolder(store, 0, 1);
        doc.reset();
        m_prompt->Clear();
    }

    std::size_t PointsOnDisk(const std::string& path)
    {
        bool ok = false;
        const Bytes db = jobtest::FileStream(path, "database", &ok);
        return ok ? db.size() / PointRecord::kSize : static_cast<std::size_t>(-1);
    }

    // The names in the job's folder that start with the prefix.
    std::vector<std::string> FilesStartingWith(const std::string& prefix)
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(m_dir.c_str())) {
            while (dirent* e = ::readdir(dir))
                if (std::string(e->d_name).rfind(prefix, 0) == 0) names.push_back(e->d_name);
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Changes one byte of the entry name "database" in the file's directory.
    static bool RenameDatabaseEntry(Bytes& file)
    {
        const char utf16[] = "d\0a\0t\0a\0b\0a\0s\0e\0";
        const auto at = std::search(file.begin(), file.end(), utf16, utf16 + 16);
        if (at == file.end()) return false;
        *(at + 14) = 'f';  // "databasf"
        return true;
    }
};

}  // namespace

TEST_F(JobReliabilityTest, JobWhosePointStreamIsMissingIsReportedAndKept)
{
    MakeJob(m_job, 8);
    Bytes file = jobtest::ReadFileBytes(m_job);
    ASSERT_TRUE(RenameDatabaseEntry(file));
    jobtest::WriteFileBytes(m_job, file);

    // Opened: told, shown without points; closed on the default No: nothing written.
    {
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->ArePointsDamaged());
        EXPECT_TRUE(m_prompt->Saw(document::kPointsUnreadable));
        EXPECT_EQ(doc->m_points.GetCount(), 0);
        EXPECT_FALSE(doc->OnFileSave());
        doc.reset();
        EXPECT_TRUE(m_prompt->Saw("Replace the stored job?"));
        EXPECT_EQ(jobtest::ReadFileBytes(m_job), file);
        EXPECT_FALSE(jobtest::Exists(m_job + "temp"));
    }
    // The user may agree: the job is then what it has now.
    m_prompt->Clear();
    {
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        m_prompt->Script(Answer::Yes);
        doc.reset();
    }
    EXPECT_NE(jobtest::ReadFileBytes(m_job), file);
    EXPECT_EQ(PointsOnDisk(m_job), 0u);
}

TEST_F(JobReliabilityTest, JobWithoutPointDataStillGetsAnEmptyPointStream)
{
    {
        auto root = Storage::CreateFile(m_job);
        ASSERT_TRUE(root);
        jobtest::PutStream(*root, "modes_shared", jobtest::Fixture("modes_shared_v1.bin"));
        ASSERT_EQ(root->Commit(), platform::StorageError::None);
    }
    auto doc = Open(m_job);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->ArePointsDamaged());
    EXPECT_EQ(m_prompt->Count(), 0u) << m_prompt->LastText();
    doc.reset();
    EXPECT_EQ(PointsOnDisk(m_job), 0u);
}

namespace {
std::string g_interruptAt;
int DieBeforeRenaming(const char* from, const char* to)
{
    if (g_interruptAt == from) ::_exit(55);  // the program dies between the steps
    return std::rename(from, to);
}
}  // namespace

TEST_F(JobReliabilityTest, CloseInterruptedBetweenItsStepsLeavesTheJobInPlace)
{
    MakeJob(m_job, 2);
    g_interruptAt = m_job + "temp";
    const int code = jobtest::InChild([&] {
        auto doc = Open(m_job);
        if (!doc) return 1;
        doc->AddPoint("0", 3, 1, 1, 1, "", "", 0, 0, 0, 0, 0, 0, true);
        CBrantlowDoc::SetRenameFunctionForTesting(&DieBeforeRenaming);
        doc.reset();
        return 2;
    });
    ASSERT_EQ(code, 55);
    // The job is complete at its path with its new content; no question of a new job.
    ASSERT_TRUE(jobtest::Exists(m_job));
    EXPECT_EQ(PointsOnDisk(m_job), 3u);
    auto doc = Open(m_job);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_points.GetCount(), 3);
    EXPECT_FALSE(m_prompt->Saw("Do you wish to create a new job?"));
}

TEST_F(JobReliabilityTest, MissingJobIsRestoredFromTheCopyBesideIt)
{
    // An older program's close died after moving the job to its save file.
    MakeJob(m_job, 4);
    ASSERT_EQ(std::rename(m_job.c_str(), (m_job + "save").c_str()), 0);
    const Bytes save = jobtest::ReadFileBytes(m_job + "save");

    // Declined: nothing is created and the copy stays.
    m_prompt->Script(Answer::No);
    EXPECT_EQ(Open(m_job), nullptr);
    EXPECT_TRUE(m_prompt->Saw("restore the job from this copy"));
    EXPECT_FALSE(m_prompt->Saw("Do you wish to create a new job?"));
    EXPECT_FALSE(jobtest::Exists(m_job));
    EXPECT_EQ(jobtest::ReadFileBytes(m_job + "save"), save);

    // Accepted (the default): the job is back with its points.
    m_prompt->Clear();
    auto doc = Open(m_job);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_points.GetCount(), 4);
    doc.reset();
    EXPECT_EQ(PointsOnDisk(m_job), 4u);
    EXPECT_TRUE(FilesStartingWith(".job.qrvdat.").empty());
}

TEST_F(JobReliabilityTest, StaleTemporariesGoWhenTheJobIsOpenedForWriting)
{
    MakeJob(m_job, 2);
    const Bytes junk(4096, 0x5a);
    for (const char* name : {".job.qrvdat.Ab3dE9", ".job.qrvdat.zzzzzz", ".job.qrvdat.toolong1",
                             ".job.qrvdat.ab-def", ".other.qrvdat.Ab3dE9", ".job.qrvdattemp.Ab3dE9",
                             ".job.qrvdat_archive.xY12z3", ".job2.qrvdat.Ab3dE9"})
        jobtest::WriteFileBytes(m_dir + "/" + name, junk);
    // One held by a live writer (its lock) stays.
    const std::string live = m_dir + "/.job.qrvdat.LiVe01";
    jobtest::WriteFileBytes(live, junk);
    const int fd = ::open(live.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);

    // A read-only open removes nothing.
    ASSERT_TRUE(Storage::OpenFile(m_job, platform::OpenMode::ReadOnly));
    EXPECT_EQ(FilesStartingWith(".job.qrvdat.").size(), 5u);

    auto doc = Open(m_job);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(FilesStartingWith(".job.qrvdat."),
              (std::vector<std::string>{".job.qrvdat.LiVe01", ".job.qrvdat.ab-def",
                                        ".job.qrvdat.toolong1"}));
    EXPECT_TRUE(jobtest::Exists(m_dir + "/.other.qrvdat.Ab3dE9"));
    EXPECT_TRUE(jobtest::Exists(m_dir + "/.job2.qrvdat.Ab3dE9"));
    // Those of the files that belong with the job go too.
    EXPECT_FALSE(jobtest::Exists(m_dir + "/.job.qrvdattemp.Ab3dE9"));
    EXPECT_FALSE(jobtest::Exists(m_dir + "/.job.qrvdat_archive.xY12z3"));
    ::close(fd);
}

TEST_F(JobReliabilityTest, SharedHeaderOfAKilledProcessIsClearedByTheNextOpen)
{
    MakeJob(m_job, 2);
    std::string mapping;
    {
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        mapping = doc->m_points.GetMappingName();
    }
    ASSERT_FALSE(platform::SharedMemoryExists(mapping));
    const int code = jobtest::InChild([&] {
        auto doc = Open(m_job);
        if (!doc) return 1;
        if (!platform::SharedMemoryExists(mapping)) return 3;
        ::raise(SIGKILL);
        return 2;
    });
    ASSERT_EQ(code, 200 + SIGKILL);
    // The child saw its header before it died. Whether it is still there now
    // is not asked: tests of other processes opening jobs at the same time
    // clear dead headers too, which is the behaviour under test.

    // Another job opened (this one is never opened again) clears it away; the
    // header of a job open in this process stays.
    const std::string other = m_dir + "/other.qrvdat";
    auto doc = Open(other);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(platform::SharedMemoryExists(mapping));
    auto again = Open(m_dir + "/third.qrvdat");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(platform::SharedMemoryExists(doc->m_points.GetMappingName()));
}

// Children save a growing job and are killed at random points of the save;
// after each kill the job opens with its old or its new content, and the
// open leaves no temporaries behind. Bounded in rounds and in time.
TEST_F(JobReliabilityTest, SavesKilledAtRandomPointsLoseNothing)
{
    constexpr int kRounds = 30;
    constexpr int kStartPoints = 5000;
    constexpr int kAdded = 500;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    MakeJob(m_job, kStartPoints);

    // How long one open, change and close takes here, to spread the kills over it.
    auto saveOnce = [&](int from) {
        auto doc = Open(m_job);
        if (!doc) return 1;
        for (int i = 0; i < kAdded; ++i)
            doc->AddPoint("0", from + i, i, i, 1, "", "", 0, 0, 0, 0, 0, 0, false);
        doc.reset();
        return 0;
    };
    auto t0 = std::chrono::steady_clock::now();
    std::size_t count = PointsOnDisk(m_job);
    ASSERT_EQ(jobtest::InChild([&] { return saveOnce(static_cast<int>(count) + 1); }), 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - t0);
    count = PointsOnDisk(m_job);
    ASSERT_EQ(count, static_cast<std::size_t>(kStartPoints + kAdded));

    std::mt19937 random(24);
    int rounds = 0, killed = 0, completed = 0;
    for (; rounds < kRounds && std::chrono::steady_clock::now() < deadline; ++rounds) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) ::_exit(saveOnce(static_cast<int>(count) + 1));
        std::uniform_int_distribution<long> delay(0, span.count() * 11 / 10);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status))
            ++killed;
        else if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            ++completed;

        // Whoever opens it next finds a whole job, old or new.
        const std::size_t now = PointsOnDisk(m_job);
        ASSERT_TRUE(now == count || now == count + kAdded) << "round " << rounds << ": " << now;
        {
            auto doc = Open(m_job);
            ASSERT_NE(doc, nullptr) << m_prompt->LastText();
            EXPECT_TRUE(doc->IsJobRead());
            EXPECT_FALSE(doc->ArePointsDamaged());
            EXPECT_EQ(static_cast<std::size_t>(doc->m_points.GetCount()), now);
            EXPECT_EQ(FilesStartingWith(".job."), std::vector<std::string>{}) << "round " << rounds;
            EXPECT_FALSE(m_prompt->Saw("Do you wish to create a new job?"));
        }
        m_prompt->Clear();
        count = now;
    }
    EXPECT_GE(rounds, 10);
    EXPECT_GT(killed, 0);
    RecordProperty("rounds", rounds);
    RecordProperty("killed", killed);
    std::printf("kill loop: %d rounds, %d killed during the save, %d finished\n", rounds, killed,
                completed);
}
