// Writing, saving, Save As and closing, with every failure of the save and
// the close shown to the user and nothing lost.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "document/BrantlowDoc.h"
#include "resources/StringTable.h"
#include "tests/support/DocTestSupport.h"

using document::EncodeModesShared;
using document::JobPart;
using document::kCommandSurveyFeet;
using document::RegisterJobPart;
using jobtest::Bytes;
using jobtest::DocTest;
using platform::CommitStage;
using platform::Storage;

namespace {

// Commits counted by their last step; the ones listed fail.
int g_commit = 0;
int g_failFrom = 0;  // first failing commit (1-based); 0: none
int g_failTo = 0;    // last failing commit

// Returning true makes the commit fail. Only the BeforeRename stage counts, so one commit adds one
// to the number however many stages it reports. The count goes up before the comparison, so the
// first commit is 1, and a range of 0 to 0 lets them all through.
bool FailCommits(CommitStage stage, std::uint64_t)
{
    if (stage != CommitStage::BeforeRename) return false;
    ++g_commit;
    return g_commit >= g_failFrom && g_commit <= g_failTo;
}

// Restarts the count, so the numbers are relative to this call and not to the start of the test.
// With 3 and 3, commits 1 and 2 pass, the third fails and the fourth passes again. The hook stays
// installed until the test sets it back to nullptr.
void FailCommitsNumbered(int from, int to)
{
    g_commit = 0;
    g_failFrom = from;
    g_failTo = to;
    platform::SetCommitFaultHookForTesting(&FailCommits);
}

std::string Text(int id)
{
    return resources::LoadString(id);
}

class JobSaveTest : public DocTest {
protected:
    // Returns null when the job cannot be opened, so callers assert on the result before using it.
    // The points exist only in the document until a save or the close. Point i gets coordinates
    // derived from its number, for example 20 and 40 for point 2.
    std::unique_ptr<CBrantlowDoc> OpenWithPoints(const std::string& path, int count)
    {
        auto doc = Open(path);
        if (!doc) return nullptr;
        // Without this, the tests that expect a prompt count of zero would count the question
        // asked while opening.
        m_prompt->Clear();  // the question that made the job
        for (int i = 1; i <= count; ++i)
            doc->AddPoint("0", i, i * 10.0, i * 20.0, 1, "", "", 0, 0, 0, 0, 0, 0, true);
        return doc;
    }

    // Counts from the file at the path and not from the document, so unsaved points do not show
    // up. A missing stream gives the largest size_t, which keeps it apart from a job with zero
    // points.
    std::size_t PointsOnDisk(const std::string& path)
    {
        bool ok = false;
        const Bytes db = jobtest::FileStream(path, "database", &ok);
        return ok ? db.size() / PointRecord::kSize : static_cast<std::size_t>(-1);
    }
};

}  // namespace

TEST_F(JobSaveTest, PlainSaveCommitsAndLeavesTheTemporaryCopy)
{
    auto doc = OpenWithPoints(m_job, 2);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->OnFileSave());
    // A plain save asks and reports nothing; on failure the text shown is printed with the result.
    EXPECT_EQ(m_prompt->Count(), 0u) << m_prompt->LastText();
    EXPECT_EQ(PointsOnDisk(m_job), 2u);
    EXPECT_EQ(PointsOnDisk(m_job + "temp"), 2u);
    EXPECT_EQ(doc->m_bWriteBeforeArchive, 1);
    // Destroying the document runs the close. The temporary copy takes the place of the job file,
    // so neither the temp nor the save file may remain.
    doc.reset();
    EXPECT_FALSE(jobtest::Exists(m_job + "temp"));
    EXPECT_FALSE(jobtest::Exists(m_job + "save"));
    EXPECT_EQ(PointsOnDisk(m_job), 2u);
}

TEST_F(JobSaveTest, TheTemporaryHoldsTheJobFileByteForByte)
{
    // The temporary is the job's copy: the same file, save after save, and
    // the job file becomes it at the close.
    auto doc = OpenWithPoints(m_job, 40);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->OnFileSave());
    // Taken from the file after the first save, to serve as the reference for the second save,
    // which has nothing to write.
    const Bytes first = jobtest::ReadFileBytes(m_job);
    EXPECT_EQ(jobtest::ReadFileBytes(m_job + "temp"), first);
    // A save with nothing changed leaves both as they were.
    ASSERT_TRUE(doc->OnFileSave());
    EXPECT_EQ(jobtest::ReadFileBytes(m_job), first);
    EXPECT_EQ(jobtest::ReadFileBytes(m_job + "temp"), first);
    doc->AddPoint("0", 41, 1, 1, 1, "", "", 0, 0, 0, 0, 0, 0, true);
    ASSERT_TRUE(doc->OnFileSave());
    const Bytes second = jobtest::ReadFileBytes(m_job);
    // Shows that the added point did change the file, so the comparison with the temporary on the
    // next line is not between two stale copies.
    EXPECT_NE(second, first);
    EXPECT_EQ(jobtest::ReadFileBytes(m_job + "temp"), second);
    EXPECT_EQ(PointsOnDisk(m_job), 41u);
    doc.reset();
    // The close has nothing left to store here, so the exchange of files must give the same bytes
    // as the last save.
    EXPECT_EQ(jobtest::ReadFileBytes(m_job), second);
    EXPECT_FALSE(jobtest::Exists(m_job + "temp"));
}

TEST_F(JobSaveTest, TemporaryCopyHoldsOnlyWhatTheJobHas)
{
    auto doc = OpenWithPoints(m_job, 1);
    ASSERT_NE(doc, nullptr);
    // Puts a stream straight into the open job storage, under a name that is not written by the
    // test's points, to see that the copy takes whole storages and not just known streams.
    jobtest::PutStream(*doc->GetJobStorage(), "drain_old", {1, 2, 3});
    ASSERT_TRUE(doc->OnFileSave());
    bool ok = false;
    jobtest::FileStream(m_job + "temp", "drain_old", &ok);
    EXPECT_TRUE(ok);
    // The temporary still holds the stream from the first save. A copy that only added or
    // overwrote streams would leave it there, so the second save has to remove it too.
    ASSERT_EQ(doc->GetJobStorage()->DestroyElement("drain_old"), platform::StorageError::None);
    ASSERT_TRUE(doc->OnFileSave());
    jobtest::FileStream(m_job + "temp", "drain_old", &ok);
    EXPECT_FALSE(ok);
    // At the close the temporary becomes the job, so a stream left behind in it would come back
    // into the job file.
    doc.reset();
    jobtest::FileStream(m_job, "drain_old", &ok);
    EXPECT_FALSE(ok);
}

TEST_F(JobSaveTest, DeletedPointsTakeTheirAttributeRowsAlong)
{
    {
        auto doc = OpenWithPoints(m_job, 3);
        ASSERT_NE(doc, nullptr);
        const int col = doc->m_attributes.AddColumn("depth", CAttributeTable::kDouble);
        // Rows 0, 1 and 2 get 0.5, 1.5 and 2.5, in step with points 1, 2 and 3.
        for (int row = 0; row < 3; ++row) doc->m_attributes.SetDouble(row, col, row + 0.5);
        // The 2 is a point number. Taken as an index it would remove point 3, and the checks below
        // expect 1 and 3 to stay.
        doc->m_points.DeletePoint(2, true);
        ASSERT_TRUE(doc->OnFileSave());
    }
    // The first document is destroyed at the end of its block, which frees the file for this one.
    // What is checked from here on has been through the file.
    auto doc = Open(m_job);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_points.GetCount(), 2);
    EXPECT_EQ(doc->m_points.GetPointNumber(0), 1);
    EXPECT_EQ(doc->m_points.GetPointNumber(1), 3);
    ASSERT_EQ(doc->m_attributes.GetRowCount(), 2);
    EXPECT_EQ(doc->m_attributes.GetDouble(0, 0), 0.5);
    // Row 1 now holds the value of point 3. A 1.5 here would mean that the row of the deleted
    // point stayed and the values had slipped against their points.
    EXPECT_EQ(doc->m_attributes.GetDouble(1, 0), 2.5);
}

// ---- the failure table of the save -------------------------------------------------------

TEST_F(JobSaveTest, FailedCommitIsReportedAndMakesNoCopies)
{
    auto doc = OpenWithPoints(m_job, 2);
    ASSERT_NE(doc, nullptr);
    // The points are in the document but not yet in the file, so these are the bytes the failed
    // commit has to leave in place.
    const Bytes before = jobtest::ReadFileBytes(m_job);
    FailCommitsNumbered(1, 1);
    EXPECT_FALSE(doc->OnFileSave());
    // The hook has to go before the second save below, which is expected to succeed.
    platform::SetCommitFaultHookForTesting(nullptr);
    EXPECT_EQ(m_prompt->LastText(), Text(document::jobid::kJobCommit));
    EXPECT_TRUE(doc->LastCommitFailed());
    EXPECT_EQ(jobtest::ReadFileBytes(m_job), before);
    // The copy to the temporary comes after the commit of the job and is not attempted once that
    // has failed.
    EXPECT_FALSE(jobtest::Exists(m_job + "temp"));
    // Nothing is lost: the next save stores the points.
    m_prompt->Clear();
    ASSERT_TRUE(doc->OnFileSave());
    EXPECT_EQ(PointsOnDisk(m_job), 2u);
}

TEST_F(JobSaveTest, TemporaryInUseStillCommitsTheJob)
{
    auto doc = OpenWithPoints(m_job, 1);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->OnFileSave());
    const Bytes tempBefore = jobtest::ReadFileBytes(m_job + "temp");
    // Holding the temporary open makes the next save meet a sharing conflict on it, while the job
    // file itself stays writable.
    auto holder = Storage::OpenFile(m_job + "temp");
    ASSERT_TRUE(holder);
    doc->AddPoint("0", 9, 1, 1, 1, "", "", 0, 0, 0, 0, 0, 0, true);
    m_prompt->Clear();
    // A temporary in use is only a warning and the save still succeeds. A temporary that cannot be
    // created makes it return false, although the job is committed in both cases.
    EXPECT_TRUE(doc->OnFileSave());
    EXPECT_EQ(m_prompt->LastText(), document::kTempInUse);
    EXPECT_EQ(PointsOnDisk(m_job), 2u);
    holder.handle.reset();
    // The temporary is now one save behind: it has one point and the job has two.
    EXPECT_EQ(jobtest::ReadFileBytes(m_job + "temp"), tempBefore);
}

// Runs the save and the close as a user without write access to the temporary. Both must show the
// access message, and the added point must still reach the job file.
TEST_F(JobSaveTest, TemporaryAccessDeniedStillCommitsTheJob)
{
    {
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(doc->OnFileSave());
    }
    // The close above removed its own temporary, so one is made here by hand and then set to
    // read-only.
    ASSERT_TRUE(CBrantlowDoc::CreateJobFile(m_job + "temp"));
    ASSERT_EQ(::chmod((m_job + "temp").c_str(), 0444), 0);
    // The job has to be writable for the other user, so that the temporary is the only file that
    // refuses.
    ASSERT_EQ(::chmod(m_job.c_str(), 0666), 0);
    // Root passes over permission bits, so the refusal can only be seen under another user. The
    // lambda returns 0 for success and 1 to 4 for the step that went wrong; -1 is kept for a
    // system without the user.
    const int code = jobtest::AsUnprivileged([&] {
        auto prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(prompt);
        auto doc = std::make_unique<CBrantlowDoc>();
        if (!doc->OnOpenDocument(m_job)) return 1;
        doc->AddPoint("0", 4, 1, 1, 1, "", "", 0, 0, 0, 0, 0, 0, true);
        if (!doc->OnFileSave()) return 2;
        if (prompt->LastText() != document::kTempAccessDenied) return 3;
        // The save and the close show the same text, so the first one is cleared to prove that the
        // close reports it again.
        prompt->Clear();
        doc.reset();  // the close meets the same temporary file
        if (prompt->LastText() != document::kTempAccessDenied) return 4;
        return 0;
    });
    if (code == -1) GTEST_SKIP() << "no user nobody";
    EXPECT_EQ(code, 0);
    // The job started empty, so the one record is the point added by the unprivileged user.
    EXPECT_EQ(PointsOnDisk(m_job), 1u);
}

TEST_F(JobSaveTest, TemporaryThatCannotBeCreatedFailsTheSave)
{
    auto doc = OpenWithPoints(m_job, 3);
    ASSERT_NE(doc, nullptr);
    // A folder at the temporary's path can be neither opened nor replaced as a file, so creating
    // the temporary fails even for root.
    ASSERT_EQ(::mkdir((m_job + "temp").c_str(), 0755), 0);
    EXPECT_FALSE(doc->OnFileSave());
    // The message is formatted with the path of the job, not with that of the temporary.
    EXPECT_EQ(m_prompt->LastText(), core::Format(document::kCannotCreateTemp, m_job));
    EXPECT_EQ(PointsOnDisk(m_job), 3u);  // the job was committed
}

TEST_F(JobSaveTest, FailedTemporaryCopyIsReported)
{
    auto doc = OpenWithPoints(m_job, 2);
    ASSERT_NE(doc, nullptr);
    FailCommitsNumbered(3, 3);  // the job commits, the temporary is made, its copy fails
    EXPECT_FALSE(doc->OnFileSave());
    platform::SetCommitFaultHookForTesting(nullptr);
    // The text is the one for the copy and not the one for the job commit, so the user can tell
    // which of the two went wrong.
    EXPECT_EQ(m_prompt->LastText(), Text(document::jobid::kCopyToTemp));
    EXPECT_EQ(PointsOnDisk(m_job), 2u);
}

// ---- Save As -----------------------------------------------------------------------------

TEST_F(JobSaveTest, SaveAsContinuesOnTheNewFile)
{
    // Save As commits the job, copies it and moves the document to the copy. The last saves show
    // that later changes go only to the new file.
    auto doc = OpenWithPoints(m_job, 2);
    ASSERT_NE(doc, nullptr);
    const std::string other = m_dir + "/copy.mrw";
    ASSERT_TRUE(doc->SaveAs(other));
    // The name lacks the job extension, so it is appended and "copy.mrw" is kept whole, giving
    // "copy.mrw.qrvdat". The job name then drops only the added part.
    const std::string target = other + ".qrvdat";
    EXPECT_EQ(doc->GetPathName(), target);
    EXPECT_STREQ(doc->GetJobName(), "copy.mrw");
    EXPECT_TRUE(doc->IsJobRead());
    EXPECT_EQ(doc->m_points.GetCount(), 2);
    EXPECT_EQ(PointsOnDisk(target), 2u);
    EXPECT_EQ(PointsOnDisk(m_job), 2u);  // committed before the copy
    // The old file is free again; the new one is the document's.
    EXPECT_TRUE(Storage::OpenFile(m_job));
    // A second opener is refused with a share violation, which shows that the document holds the
    // new file open.
    EXPECT_EQ(Storage::OpenFile(target).error, platform::StorageError::ShareViolation);
    doc->AddPoint("0", 3, 1, 1, 1, "", "", 0, 0, 0, 0, 0, 0, true);
    ASSERT_TRUE(doc->OnFileSave());
    EXPECT_EQ(PointsOnDisk(target), 3u);
    EXPECT_EQ(PointsOnDisk(m_job), 2u);
}

TEST_F(JobSaveTest, SaveAsToTheOpenJobUnderAnotherSpellingDeletesNothing)
{
    auto doc = OpenWithPoints(m_job, 2);
    ASSERT_NE(doc, nullptr);
    // Differs from the job's path as text but leads to the same file, so comparing the two strings
    // would miss it. Treating it as a new target would put the open job itself at risk.
    const std::string sameFile = m_dir + "/./job.qrvdat";
    EXPECT_FALSE(doc->SaveAs(sameFile));
    EXPECT_EQ(m_prompt->LastText(), document::kAlreadyOpen);
    EXPECT_EQ(doc->GetPathName(), m_job);
    ASSERT_TRUE(jobtest::Exists(m_job));
    m_prompt->Clear();
    ASSERT_TRUE(doc->OnFileSave());
    EXPECT_EQ(PointsOnDisk(m_job), 2u);
}

TEST_F(JobSaveTest, SaveAsFailuresLeaveTheDocumentOnItsFile)
{
    const std::string locked = m_dir + "/locked.qrvdat";
    ASSERT_TRUE(CBrantlowDoc::CreateJobFile(locked));
    const Bytes lockedBytes = jobtest::ReadFileBytes(locked);
    const std::string foreign = m_dir + "/notes.qrvdat";
    const Bytes foreignBytes = {'h', 'e', 'l', 'l', 'o'};
    jobtest::WriteFileBytes(foreign, foreignBytes);
    // Kept open until after the loop, so that the first case finds its target in use.
    auto holder = Storage::OpenFile(locked);
    ASSERT_TRUE(holder);

    struct Case {
        const char* what;
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"locked", locked, document::kAlreadyOpen},
        {"not creatable", m_dir + "/missing/new.qrvdat",
         core::Format(document::kCannotCreate, m_dir + "/missing/new.qrvdat")},
        {"foreign", foreign, "cannot be opened as a job file"},
    };
    auto doc = OpenWithPoints(m_job, 2);
    ASSERT_NE(doc, nullptr);
    // One document goes through all the cases, so each failure must leave it fit for the next
    // attempt, with its old path and its storage still open.
    for (const auto& c : cases) {
        m_prompt->Clear();
        EXPECT_FALSE(doc->SaveAs(c.path)) << c.what;
        EXPECT_TRUE(m_prompt->Saw(c.message)) << c.what << ": " << m_prompt->LastText();
        EXPECT_EQ(doc->GetPathName(), m_job) << c.what;
        EXPECT_TRUE(doc->HasJobStorage()) << c.what;
    }
    holder.handle.reset();
    EXPECT_EQ(jobtest::ReadFileBytes(locked), lockedBytes);
    EXPECT_EQ(jobtest::ReadFileBytes(foreign), foreignBytes);
    m_prompt->Clear();
    // The two points have to reach the old file even after three refused attempts.
    ASSERT_TRUE(doc->OnFileSave());
    EXPECT_EQ(PointsOnDisk(m_job), 2u);
}

TEST_F(JobSaveTest, SaveAsRefusedByPermissions)
{
    {
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
    }
    const std::string readOnly = m_dir + "/readonly.qrvdat";
    ASSERT_TRUE(CBrantlowDoc::CreateJobFile(readOnly));
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    // Leaves the target as the only file without write access, so code 2 or 3 cannot come from the
    // job.
    ASSERT_EQ(::chmod(m_job.c_str(), 0666), 0);
    const Bytes before = jobtest::ReadFileBytes(readOnly);
    // Returns 0 for success and otherwise the number of the failed step, as in the test of the
    // temporary's access rights.
    const int code = jobtest::AsUnprivileged([&] {
        auto prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(prompt);
        CBrantlowDoc doc;
        if (!doc.OnOpenDocument(m_job)) return 1;
        if (doc.SaveAs(readOnly)) return 2;
        if (prompt->LastText() != document::kNoPrivileges) return 3;
        if (doc.GetPathName() != m_job) return 4;
        return 0;
    });
    if (code == -1) GTEST_SKIP() << "no user nobody";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(jobtest::ReadFileBytes(readOnly), before);
}

TEST_F(JobSaveTest, FailedCopyIntoTheSaveAsTargetRemovesOnlyWhatItMade)
{
    auto doc = OpenWithPoints(m_job, 2);
    ASSERT_NE(doc, nullptr);
    const std::string target = m_dir + "/new.qrvdat";
    FailCommitsNumbered(3, 3);  // the job commits, the new file is made, its copy fails
    EXPECT_FALSE(doc->SaveAs(target));
    platform::SetCommitFaultHookForTesting(nullptr);
    EXPECT_EQ(m_prompt->LastText(), Text(document::jobid::kCopyToNew));
    EXPECT_FALSE(jobtest::Exists(target));
    EXPECT_EQ(doc->GetPathName(), m_job);
    // The failed Save As had already committed both points to the job. That is why the next one
    // has no job commit and no new file to count, and its copy is commit 1 instead of 3.
    EXPECT_EQ(PointsOnDisk(m_job), 2u);

    // A job that was there before is left in place.
    const std::string existing = m_dir + "/existing.qrvdat";
    ASSERT_TRUE(CBrantlowDoc::CreateJobFile(existing));
    FailCommitsNumbered(1, 1);  // the job holds what its file does: the copy is the first
    EXPECT_FALSE(doc->SaveAs(existing));
    platform::SetCommitFaultHookForTesting(nullptr);
    EXPECT_TRUE(jobtest::Exists(existing));
    EXPECT_EQ(doc->GetPathName(), m_job);
}

// ---- the close -------------------------------------------------------------------------------

TEST_F(JobSaveTest, CloseWhileTheTemporaryIsInUseKeepsTheSavedJob)
{
    auto doc = OpenWithPoints(m_job, 2);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->OnFileSave());
    auto holder = Storage::OpenFile(m_job + "temp");
    ASSERT_TRUE(holder);
    // The third point exists only in the document when the close begins, so the close has to save
    // it first.
    doc->AddPoint("0", 3, 1, 1, 1, "", "", 0, 0, 0, 0, 0, 0, true);
    m_prompt->Clear();
    doc.reset();
    EXPECT_EQ(m_prompt->LastText(), document::kTempInUse);
    holder.handle.reset();
    EXPECT_EQ(PointsOnDisk(m_job), 3u);  // committed by the close-time save
    // The temporary is out of date by one point. Had the close put it in the job's place, the
    // third point would have been lost.
    EXPECT_EQ(PointsOnDisk(m_job + "temp"), 2u);
}

TEST_F(JobSaveTest, CloseWhenTheJobCannotBecomeTheSaveFile)
{
    auto doc = OpenWithPoints(m_job, 2);
    ASSERT_NE(doc, nullptr);
    // A folder that is not empty sits where the save file goes.
    ASSERT_EQ(::mkdir((m_job + "save").c_str(), 0755), 0);
    // One file inside is enough to keep the folder from being replaced by a rename.
    jobtest::WriteFileBytes(m_job + "save/x", {1});
    doc.reset();
    EXPECT_EQ(m_prompt->Count(), 0u) << m_prompt->LastText();
    EXPECT_EQ(PointsOnDisk(m_job), 2u);
    // When the exchange cannot be done, both files stay, each with all the points, and the user is
    // not told of an error.
    EXPECT_EQ(PointsOnDisk(m_job + "temp"), 2u);
}

namespace {
std::string g_temp;
// Stands in for std::rename and keeps its contract of -1 with errno set. It is a plain function
// pointer, so the path to refuse comes through g_temp, which must end in "temp": the last four
// characters are swapped for "save", turning "b.qrvdattemp" into "b.qrvdatsave". Other renames go
// through.
int RefuseTemporary(const char* from, const char* to)
{
    if (g_temp == from) {
        errno = EACCES;
        return -1;
    }
    if (g_temp.substr(0, g_temp.size() - 4) + "save" == from) {
        errno = EACCES;  // and the job cannot be put back either
        return -1;
    }
    return std::rename(from, to);
}
int RefuseTemporaryOnly(const char* from, const char* to)
{
    if (g_temp == from) {
        errno = EACCES;
        return -1;
    }
    return std::rename(from, to);
}
}  // namespace

TEST_F(JobSaveTest, CloseWhenTheTemporaryCannotBecomeTheJob)
{
    // The job never leaves its path during the exchange, so a temporary that
    // cannot take its place leaves the job as the close committed it.
    struct Case {
        const char* what;
        CBrantlowDoc::RenameFunction rename;
        bool b;
    };
    const Case cases[] = {
        {"temporary refused", &RefuseTemporaryOnly, false},
        {"temporary and save file refused", &RefuseTemporary, true},
    };
    for (const auto& c : cases) {
        // Each case has its own job, because the refused temporary of the first is still on disk
        // when the second starts.
        const std::string job = m_dir + "/" + (c.b ? "b" : "a") + ".qrvdat";
        g_temp = job + "temp";
        auto doc = OpenWithPoints(job, 2);
        ASSERT_NE(doc, nullptr);
        m_prompt->Clear();
        // Set only for the close and taken back right after it, since the function is shared by
        // all documents and would otherwise reach the next case.
        CBrantlowDoc::SetRenameFunctionForTesting(c.rename);
        doc.reset();
        CBrantlowDoc::SetRenameFunctionForTesting(nullptr);
        EXPECT_FALSE(m_prompt->Saw("There has been an error saving the qrvdat file.")) << c.what;
        EXPECT_EQ(PointsOnDisk(g_temp), 2u) << c.what;
        EXPECT_EQ(PointsOnDisk(job), 2u) << c.what;
        EXPECT_FALSE(jobtest::Exists(job + "save")) << c.what;
    }
}

TEST_F(JobSaveTest, CloseAfterAFailedCommitLeavesTheFileAlone)
{
    auto doc = OpenWithPoints(m_job, 2);
    ASSERT_NE(doc, nullptr);
    const Bytes before = jobtest::ReadFileBytes(m_job);
    // The range is far wider than the close needs, so a repeated attempt within it fails as well.
    FailCommitsNumbered(1, 1000);
    doc.reset();
    platform::SetCommitFaultHookForTesting(nullptr);
    EXPECT_TRUE(m_prompt->Saw(Text(document::jobid::kJobCommit)));
    EXPECT_EQ(jobtest::ReadFileBytes(m_job), before);
    // A close whose commit failed must not make a temporary, as there would be no committed job to
    // copy.
    EXPECT_FALSE(jobtest::Exists(m_job + "temp"));
}

TEST_F(JobSaveTest, CloseStoresTheWorkingUnit)
{
    auto doc = Open(m_job);
    ASSERT_NE(doc, nullptr);
    doc->RunUnitCommand(kCommandSurveyFeet);
    // Set to 0 after the unit command, so the 4 read back below can only have been written by the
    // close.
    platform::CurrentSettings().SetInt("MODES", "DISTANCE", 0);
    doc->m_nLengthUnit2 = 4;
    doc->OnCloseDocument();
    EXPECT_TRUE(doc->IsClosed());
    EXPECT_FALSE(doc->HasJobStorage());
    // The default of -1 tells a missing entry from a stored 0.
    EXPECT_EQ(platform::CurrentSettings().GetInt("MODES", "DISTANCE", -1), 4);
    // The document was closed by the explicit call, and its destructor must not close it a second
    // time.
    doc.reset();  // runs nothing more
    EXPECT_EQ(jobtest::FileStream(m_job, "modes_shared"), EncodeModesShared({0, 0, 4, 4, 4}));
}

namespace {
// A part whose reader refuses the file "bad.qrvdat".
class RefusingPart : public CJobPartObject {
public:
    // Decides by the document's path, so the document must already carry the new path while the
    // new file is read. The slash keeps names that merely end in "bad.qrvdat" from matching.
    bool Load(CBrantlowDoc& doc, platform::Storage&) override
    {
        return !doc.GetPathName().ends_with("/bad.qrvdat");
    }
};
}  // namespace

TEST_F(JobSaveTest, SaveAsWhoseNewFileCannotBeReadGoesBackToTheOldFile)
{
    // Registered before the document is opened. The part accepts the job's own path, so the first
    // reading passes and only the one after the Save As fails.
    RegisterJobPart(JobPart::Drains,
                    [](CBrantlowDoc&) { return std::make_unique<RefusingPart>(); });
    auto doc = OpenWithPoints(m_job, 2);
    ASSERT_NE(doc, nullptr);
    const std::string bad = m_dir + "/bad.qrvdat";
    EXPECT_FALSE(doc->SaveAs(bad));
    EXPECT_FALSE(jobtest::Exists(bad));  // made by this Save As, so removed
    EXPECT_EQ(doc->GetPathName(), m_job);
    // Going back means that the old file is open and read again, with the two points that were
    // committed to it before the copy.
    EXPECT_TRUE(doc->IsJobRead());
    EXPECT_EQ(doc->m_points.GetCount(), 2);
    doc->AddPoint("0", 3, 1, 1, 1, "", "", 0, 0, 0, 0, 0, 0, true);
    ASSERT_TRUE(doc->OnFileSave());
    EXPECT_EQ(PointsOnDisk(m_job), 3u);
}

// A Save As of a job that has not changed since it was saved leaves its file
// exactly as it was (same file, same bytes, same time); one with changes not
// yet saved commits them to it first, as the save before the copy always did.
TEST_F(JobSaveTest, SaveAsLeavesTheSavedJobFileAsItIs)
{
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "with unsaved changes" : "saved");
        const std::string job = m_dir + (changed ? "/changed.qrvdat" : "/saved.qrvdat");
        {
            // Writes the three points and closes, so the document opened after this block starts
            // with nothing unsaved.
            auto doc = OpenWithPoints(job, 3);
            ASSERT_NE(doc, nullptr);
        }
        auto doc = Open(job);
        ASSERT_NE(doc, nullptr);
        if (changed) doc->AddPoint("0", 9, 1, 1, 1, "", "", 0, 0, 0, 0, 0, 0, true);
        // Taken while the document is open and after the change, so the comparison covers the Save
        // As alone.
        struct stat before {};
        ASSERT_EQ(::stat(job.c_str(), &before), 0);
        const Bytes bytes = jobtest::ReadFileBytes(job);
        const std::string target = m_dir + (changed ? "/changed-as" : "/saved-as");
        ASSERT_TRUE(doc->SaveAs(target));
        // The copy has the unsaved point in it as well: three from the file and one added.
        EXPECT_EQ(PointsOnDisk(target + ".qrvdat"), changed ? 4u : 3u);
        struct stat after {};
        ASSERT_EQ(::stat(job.c_str(), &after), 0);
        if (changed) {
            EXPECT_EQ(PointsOnDisk(job), 4u);
        } else {
            // A commit that replaces the file by a rename gives it a new inode even when the bytes
            // are equal, so comparing the contents alone would not notice it.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            EXPECT_EQ(jobtest::ReadFileBytes(job), bytes);
        }
    }
}
