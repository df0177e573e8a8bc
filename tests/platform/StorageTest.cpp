/*
 * Checks a storage library that keeps a tree of named streams and nested storages in one compound
 * file, mostly by building a tree, committing it, releasing the root and reading the file again.
 * The fixture gives a test its own temporary folder, and the helpers turn a whole tree into a map
 * from path to bytes so that two trees can be compared with one equality. Handles matter for
 * order: an open root locks its file, so blocks and explicit resets end one root before the next
 * is opened. Failures during a commit are provoked through a global hook, and locks and sudden
 * process death are tried with forked children.
 */
#include "platform/Storage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace storage_test {

namespace fs = std::filesystem;
using namespace platform;

namespace {

using Bytes = std::vector<uint8_t>;

// The generator's output depends on the seed alone, so a test can call this again with the same
// arguments instead of keeping the bytes. A shorter result is a prefix of a longer one with the
// same seed: Pattern(4097, 3) is Pattern(4096, 3) plus one byte.
Bytes Pattern(size_t n, unsigned seed)
{
    Bytes b(n);
    std::mt19937 rng(seed);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// Gives an empty vector when the file cannot be opened, so comparing the result with a non-empty
// snapshot also catches a file that has vanished.
Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Goes around the storage library, so a test can put arbitrary or damaged content at a path. The
// stream closes on return, before the next call opens the path.
void WriteFileBytes(const std::string& path, const Bytes& b)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Works for new and existing names alike, because CreateStream in its default mode empties a
// stream that is already there. A failed ASSERT here ends this helper but not the calling test,
// which runs on with the failure recorded.
void PutStream(Storage& s, const std::string& name, const Bytes& b)
{
    auto st = s.CreateStream(name);
    ASSERT_TRUE(st) << StorageErrorText(st.error);
    ASSERT_EQ(st->Write(b.data(), b.size()), StorageError::None);
}

// A missing stream gives the same empty result as a stream of length zero. Where that difference
// matters, check HasElement or the error of OpenStream as well. The fresh handle starts at
// position 0, so one read covers the whole stream.
Bytes GetStream(Storage& s, const std::string& name)
{
    auto st = s.OpenStream(name);
    if (!st) return {};
    Bytes b(st->Size());
    EXPECT_EQ(st->Read(b.data(), b.size()), b.size());
    return b;
}

// Every element below s as "path" -> bytes (storages as "path/" -> empty).
void Flatten(Storage& s, const std::string& prefix, std::map<std::string, Bytes>& out)
{
    for (const auto& e : s.Enumerate()) {
        std::string path = prefix + e.name;
        if (e.kind == ElementKind::Storage) {
            // Indexing alone inserts the key with an empty value. The trailing slash keeps a
            // storage apart from a stream in the map, and it cannot clash with a stream's name
            // because names containing a slash are refused.
            out[path + "/"];
            auto child = s.OpenStorage(e.name);
            ASSERT_TRUE(child);
            Flatten(*child, path + "/", out);
        } else {
            out[path] = GetStream(s, e.name);
        }
    }
}

// The recursive overload has to return void because it uses ASSERT_TRUE, so it fills a map passed
// by reference. This one hands that map back as a value for use in comparisons.
std::map<std::string, Bytes> Flatten(Storage& s)
{
    std::map<std::string, Bytes> out;
    Flatten(s, "", out);
    return out;
}

// A job-like tree: streams of several sizes (the compound file keeps those
// below 4096 bytes in a separate small-block area), an empty stream, nested
// storages and an empty storage.
void BuildSampleTree(Storage& root)
{
    // That is 61500 bytes, well above the small-block limit. Several tests repeat this size and
    // seed to check for the original content or to restore it, so change them together.
    PutStream(root, "database", Pattern(123 * 500, 1));
    PutStream(root, "version", {4, 0, 0, 0, 2, 0, 51, 0});
    PutStream(root, "empty", {});
    // One byte below the 4096 limit, while the next stream sits exactly on it, so both sides of
    // the boundary are covered.
    PutStream(root, "strings", Pattern(4095, 2));
    PutStream(root, "Attributes", Pattern(4096, 3));
    auto surface = root.CreateStorage("surface");
    ASSERT_TRUE(surface);
    PutStream(*surface, "model1", Pattern(10000, 4));
    PutStream(*surface, "contour1", Pattern(64, 5));
    auto deeper = surface->CreateStorage("Images");
    ASSERT_TRUE(deeper);
    PutStream(*deeper, "image_names", Pattern(100, 6));
    auto empty = root.CreateStorage("EmptyStorage");
    ASSERT_TRUE(empty);
}

// Builds a new temporary folder before a test and removes it afterwards, so tests share no files.
// The job path is only a name after SetUp: a test creates the file itself or through
// MakeSampleJob.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "storagetest.XXXXXX").string();
        // mkdtemp replaces the X characters inside the string it is given, so tmpl holds the real
        // folder name afterwards and has to be copied after this call, not before.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        m_job = m_dir + "/job.qrvdat";
    }
    void TearDown() override
    {
        // The hook is global and outlives the test. A failed ASSERT can leave a test while its
        // hook is still set, and without this line the commits of later tests would fail too.
        SetCommitFaultHookForTesting(nullptr);
        chmod(m_dir.c_str(), 0700);
        // With the error_code overload a filesystem error during removal is reported through ec
        // instead of being thrown out of TearDown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // A committed sample job on disk, nothing left open.
    void MakeSampleJob()
    {
        auto root = Storage::CreateFile(m_job);
        ASSERT_TRUE(root) << StorageErrorText(root.error);
        BuildSampleTree(*root);
        // Without the commit the file would stay the empty compound file that CreateFile leaves
        // behind. The root goes out of scope right after, which releases the lock and lets the
        // test open the job.
        ASSERT_EQ(root->Commit(), StorageError::None);
    }

    // Directory iteration has no defined order, so the names are sorted to make the result
    // comparable with a literal list. Tests use it to notice temporary files left next to the job.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_dir;
    std::string m_job;
};

// Runs fn in a child process and returns its exit code.
int InChild(const std::function<int()>& fn)
{
    // Text still buffered at the fork would exist in both processes and could be printed twice, so
    // it is flushed first.
    fflush(nullptr);
    pid_t pid = fork();
    // _exit ends the child right here without running destructors or exit handlers. If the child
    // returned instead, it would carry on with the rest of the test and remove the folder the
    // parent is still using.
    if (pid == 0) _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    // A normal exit gives the child's own code. Death by a signal gives 100 plus its number, so
    // signal 9 becomes 109 and is not mistaken for the 0 of a child that ended as planned.
    return WIFEXITED(status) ? WEXITSTATUS(status)
                             : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Reduces an error to its failure class as a plain integer, small enough for a child process to
// hand back as its exit code.
int ClassCode(StorageError e)
{
    return static_cast<int>(FailureClassOf(e));
}

}  // namespace

// ---- round trip ---------------------------------------------------------------

TEST_F(StorageTest, NestedTreeCommittedAndReopenedReadsBackEqual)
{
    // Taken from the tree in memory before the commit, then compared with the tree read back from
    // disk. The block around the first root ends its lock, otherwise opening the file again would
    // be refused.
    std::map<std::string, Bytes> expected;
    {
        auto root = Storage::CreateFile(m_job);
        ASSERT_TRUE(root);
        BuildSampleTree(*root);
        expected = Flatten(*root);
        ASSERT_EQ(root->Commit(), StorageError::None);
    }
    auto again = Storage::OpenFile(m_job);
    ASSERT_TRUE(again) << StorageErrorText(again.error);
    EXPECT_EQ(Flatten(*again), expected);
    // Guards against two equally incomplete trees comparing equal. The root holds five streams,
    // \"surface/\" adds itself, two streams, \"Images/\" and its one stream, and \"EmptyStorage/\"
    // is the last: 5 + 5 + 1 = 11.
    EXPECT_EQ(expected.size(), 11u);

    // Only the job remains in the folder: no temporary file is left behind.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"job.qrvdat"});
}

// Creating the file already puts a valid, empty compound file on disk. The stream written
// afterwards exists in memory alone and is lost when the root is released without a commit, so
// reopening succeeds but finds no elements.
TEST_F(StorageTest, CreateFileLeavesAnEmptyCompoundFileOnDisk)
{
    {
        auto root = Storage::CreateFile(m_job);
        ASSERT_TRUE(root);
        PutStream(*root, "never committed", {1, 2, 3});
    }
    auto again = Storage::OpenFile(m_job);
    ASSERT_TRUE(again) << StorageErrorText(again.error);
    EXPECT_TRUE(again->Enumerate().empty());
}

// The old content is gone as soon as CreateFile returns, with no commit needed: the root is
// released uncommitted and the file still reads back empty.
TEST_F(StorageTest, CreateFileReplacesAnExistingFile)
{
    MakeSampleJob();
    auto root = Storage::CreateFile(m_job);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->Enumerate().empty());
    // Gives up the lock. While this root lives, the OpenFile below would get a share violation.
    root.handle.reset();
    auto again = Storage::OpenFile(m_job);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->Enumerate().empty());
}

// A commit puts a new file in the place of the old one, so the permission bits must be carried
// over to it. The root commits twice to show that the second commit, which starts from the
// replaced file, works as well and keeps the first one's changes.
TEST_F(StorageTest, CommitKeepsFileModeAndLaterCommitsReplaceContents)
{
    MakeSampleJob();
    ASSERT_EQ(chmod(m_job.c_str(), 0640), 0);
    {
        auto root = Storage::OpenFile(m_job);
        ASSERT_TRUE(root);
        ASSERT_EQ(root->DestroyElement("database"), StorageError::None);
        PutStream(*root, "database", {9, 9});
        ASSERT_EQ(root->Commit(), StorageError::None);
        PutStream(*root, "second", {7});
        ASSERT_EQ(root->Commit(), StorageError::None);
    }
    struct stat st;
    ASSERT_EQ(stat(m_job.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions together with the
    // setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    auto again = Storage::OpenFile(m_job);
    ASSERT_TRUE(again);
    EXPECT_EQ(GetStream(*again, "database"), (Bytes{9, 9}));
    EXPECT_EQ(GetStream(*again, "second"), (Bytes{7}));
}

// Replacing the file at the path as given would turn the link into a regular file and leave the
// real job stale. So the link itself is examined with lstat, and the new stream is looked for
// through the target's own path.
TEST_F(StorageTest, CommitThroughSymlinkReplacesTheTarget)
{
    MakeSampleJob();
    std::string link = m_dir + "/link.qrvdat";
    ASSERT_EQ(symlink(m_job.c_str(), link.c_str()), 0);
    {
        auto root = Storage::OpenFile(link);
        ASSERT_TRUE(root);
        PutStream(*root, "added", {1});
        ASSERT_EQ(root->Commit(), StorageError::None);
    }
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    auto again = Storage::OpenFile(m_job);
    ASSERT_TRUE(again);
    EXPECT_EQ(GetStream(*again, "added"), (Bytes{1}));
}

// ---- an outside reader: libgsf's gsf tool ---------------------------------------

namespace {
// Runs a shell command and collects what it prints on standard output. Appending by length keeps
// zero bytes, which stream contents may hold. The result is true only when the command also exits
// with 0; on a non-zero exit the output gathered so far stays in out for the failure message.
bool RunCapture(const std::string& cmd, std::string& out)
{
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    out.clear();
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    return pclose(p) == 0;
}
// The shell's own lookup answers through its exit status, 0 when the tool is on the path.
bool HaveGsf()
{
    return system("command -v gsf >/dev/null 2>&1") == 0;
}
}  // namespace

// Writing and reading with the same library could hide an error made the same way on both sides.
// Here an independent reader lists the elements and dumps the streams, and both are compared with
// what the library itself reads.
TEST_F(StorageTest, GsfToolListsAndDumpsWhatWeWrite)
{
    if (!HaveGsf()) GTEST_SKIP() << "gsf (libgsf-bin) not installed";
    MakeSampleJob();
    std::map<std::string, Bytes> expected;
    {
        auto root = Storage::OpenFile(m_job);
        ASSERT_TRUE(root);
        expected = Flatten(*root);
    }
    // "gsf list" prints one line per element: kind (d/f), size, full path.
    std::string listing;
    ASSERT_TRUE(RunCapture("gsf list '" + m_job + "'", listing)) << listing;
    std::map<std::string, uint64_t> listed;
    std::istringstream lines(listing);
    std::string line;
    std::getline(lines, line);  // the file name
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind, path;
        uint64_t size = 0;
        // Extraction stops at white space, so this relies on the sample tree having no names with
        // spaces.
        fields >> kind >> size >> path;
        if (path == "*root*") continue;
        // gsf lists a storage without elements as "f" (it tells them apart by
        // their children); the file itself marks it as a storage.
        bool dir = kind == "d" || (size == 0 && expected.count(path + "/"));
        // Brings the listing into the key form Flatten uses. \"EmptyStorage\" arrives as \"f\"
        // with size 0, but the expected map has \"EmptyStorage/\", so it gets the slash. The
        // stream \"empty\" also has size 0 but no such key, so it stays a stream.
        listed[dir ? path + "/" : path] = size;
    }
    std::map<std::string, uint64_t> want;
    // Storages map to empty byte vectors, so the tool has to report size 0 for them.
    for (const auto& [path, bytes] : expected) want[path] = bytes.size();
    EXPECT_EQ(listed, want) << listing;

    for (const auto& [path, bytes] : expected) {
        if (path.back() == '/') continue;
        std::string dumped;
        ASSERT_TRUE(RunCapture("gsf cat '" + m_job + "' '" + path + "'", dumped)) << path;
        EXPECT_EQ(Bytes(dumped.begin(), dumped.end()), bytes) << path;
    }
}

// ---- interrupted commits ------------------------------------------------------------

namespace {
// The hook is a plain function that receives just the stage and a byte count, so what it should do
// is passed through these globals. Set them before installing it.
uint64_t g_failAt = 0;
CommitStage g_failStage = CommitStage::Writing;
// Returning true makes the commit fail at that point. The byte count matters in the Writing stage
// alone: with a limit of 512, a call reporting 512 bytes passes and the first one reporting more
// fails. In the other stages the commit fails as soon as the stage is reached.
bool FailHook(CommitStage stage, uint64_t written)
{
    return stage == g_failStage && (stage != CommitStage::Writing || written > g_failAt);
}
// Ends the process in the middle of writing, so no destructor or error path of the commit gets to
// tidy up. Use it in a child process, as it would end the whole test run otherwise.
bool ExitHook(CommitStage stage, uint64_t written)
{
    if (stage == CommitStage::Writing && written > g_failAt) _exit(0);  // as if the power went
    return false;
}
}  // namespace

TEST_F(StorageTest, InterruptedCommitLeavesOldFileUnchanged)
{
    // The byte counts span the first write up to two million bytes. The stream written below has
    // three million, so the highest limit is still passed before writing ends.
    struct Case {
        CommitStage stage;
        uint64_t afterBytes;
    } cases[] = {
        {CommitStage::Writing, 0},     {CommitStage::Writing, 512},
        {CommitStage::Writing, 40000}, {CommitStage::Writing, 2000000},
        {CommitStage::BeforeSync, 0},  {CommitStage::BeforeRename, 0},
    };
    MakeSampleJob();
    const Bytes before = ReadFileBytes(m_job);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "stage " << static_cast<int>(c.stage) << " after " << c.afterBytes);
        // A new root per case, because the previous one is released at the end of its round and
        // takes its uncommitted stream and its lock with it.
        auto root = Storage::OpenFile(m_job);
        ASSERT_TRUE(root);
        PutStream(*root, "database", Pattern(3000000, 7));
        g_failStage = c.stage;
        g_failAt = c.afterBytes;
        SetCommitFaultHookForTesting(FailHook);
        // A commit that succeeded would give FailureClass::None, so this also proves that the hook
        // was reached.
        EXPECT_EQ(FailureClassOf(root->Commit()), FailureClass::Other);
        SetCommitFaultHookForTesting(nullptr);
        EXPECT_EQ(ReadFileBytes(m_job), before);
        // Besides the job's bytes, the folder must be as it was: a failed commit has to remove its
        // partly written file.
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"job.qrvdat"});
        // The changes are still in memory; they are dropped here by releasing.
        EXPECT_EQ(root->OpenStream("database")->Size(), 3000000u);
    }
    // A copy of a committed job, committed from the job's file, fails the
    // same way and leaves the file it would replace as it was.
    {
        const std::string temp = m_job + "temp";
        auto job = Storage::OpenFile(m_job);
        ASSERT_TRUE(job);
        PutStream(*job, "database", Pattern(3000000, 8));
        // The job must be committed with the large stream first, so that its file holds the same
        // tree the copy will have.
        ASSERT_EQ(job->Commit(), StorageError::None);
        auto copy = Storage::CreateFile(temp);
        ASSERT_TRUE(copy);
        // CreateFile has already written an empty compound file at this path. That is the file the
        // failed commit must leave alone, so its bytes are the reference.
        const Bytes empty = ReadFileBytes(temp);
        ASSERT_EQ(job->CopyTo(*copy), StorageError::None);
        g_failStage = CommitStage::Writing;
        g_failAt = 40000;
        SetCommitFaultHookForTesting(FailHook);
        EXPECT_EQ(FailureClassOf(copy->Commit()), FailureClass::Other);
        SetCommitFaultHookForTesting(nullptr);
        EXPECT_EQ(ReadFileBytes(temp), empty);
        // The same root commits again once the hook is gone, which shows that a failed commit
        // loses neither the copied content nor the ability to retry.
        ASSERT_EQ(copy->Commit(), StorageError::None);
        EXPECT_EQ(ReadFileBytes(temp), ReadFileBytes(m_job));
        // Back to the sample job for what follows.
        PutStream(*job, "database", Pattern(123 * 500, 1));
        ASSERT_EQ(job->Commit(), StorageError::None);
        copy.handle.reset();
        fs::remove(temp);
    }
    auto again = Storage::OpenFile(m_job);
    ASSERT_TRUE(again);
    EXPECT_EQ(GetStream(*again, "database"), Pattern(123 * 500, 1));
    // A later commit of the same root succeeds.
    PutStream(*again, "database", {1});
    EXPECT_EQ(again->Commit(), StorageError::None);
}

TEST_F(StorageTest, ProcessDyingMidCommitLeavesOldFileReadable)
{
    MakeSampleJob();
    const Bytes before = ReadFileBytes(m_job);
    // Exit code 0 can come only from the hook's _exit. A failed open gives 3, and a commit that
    // returns gives 4, so checking for 0 proves the process died while writing. The limit and hook
    // are set in the child's memory and do not affect the parent.
    int code = InChild([&] {
        auto root = Storage::OpenFile(m_job);
        if (!root) return 3;
        PutStream(*root, "database", Pattern(3000000, 7));
        g_failAt = 1000000;
        SetCommitFaultHookForTesting(ExitHook);
        root->Commit();
        return 4;  // not reached
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(ReadFileBytes(m_job), before);
    auto again = Storage::OpenFile(m_job);  // and the dead process's lock is gone
    ASSERT_TRUE(again) << StorageErrorText(again.error);
    EXPECT_EQ(GetStream(*again, "database"), Pattern(123 * 500, 1));
}

// ---- locking --------------------------------------------------------------------------

TEST_F(StorageTest, SecondOpenerInThisProcessGetsShareViolation)
{
    MakeSampleJob();
    auto first = Storage::OpenFile(m_job);
    ASSERT_TRUE(first);
    // The first opener holds the file for reading and writing, so even a reader must be refused.
    for (OpenMode mode : {OpenMode::ReadWrite, OpenMode::ReadOnly}) {
        auto second = Storage::OpenFile(m_job, mode);
        EXPECT_FALSE(second);
        EXPECT_EQ(FailureClassOf(second.error), FailureClass::ShareViolation);
    }
    // Creating would replace a job that somebody has open, so it has to respect the lock as well.
    EXPECT_EQ(FailureClassOf(Storage::CreateFile(m_job).error), FailureClass::ShareViolation);

    // The lock holds across commits (the file on disk is a new one after each).
    PutStream(*first, "x", {1});
    ASSERT_EQ(first->Commit(), StorageError::None);
    EXPECT_EQ(FailureClassOf(Storage::OpenFile(m_job).error), FailureClass::ShareViolation);

    first.handle.reset();
    // The temporary result is released at the end of the statement, so this check leaves no lock
    // behind.
    EXPECT_TRUE(Storage::OpenFile(m_job));
}

// Read-only roots may coexist, but while one is open nobody may open the file for writing. Changes
// through such a root are refused at three levels: adding an element, writing to an opened stream
// and committing.
TEST_F(StorageTest, ReadersShareButKeepWritersOut)
{
    MakeSampleJob();
    auto r1 = Storage::OpenFile(m_job, OpenMode::ReadOnly);
    auto r2 = Storage::OpenFile(m_job, OpenMode::ReadOnly);
    ASSERT_TRUE(r1);
    ASSERT_TRUE(r2);
    EXPECT_EQ(FailureClassOf(Storage::OpenFile(m_job).error), FailureClass::ShareViolation);
    // A read-only root refuses changes.
    EXPECT_EQ(r1->CreateStream("x").error, StorageError::AccessDenied);
    EXPECT_EQ(r1->OpenStream("database")->Write("a", 1), StorageError::AccessDenied);
    EXPECT_EQ(r1->Commit(), StorageError::AccessDenied);
}

TEST_F(StorageTest, OtherProcessGetsShareViolation)
{
    MakeSampleJob();
    {
        auto held = Storage::OpenFile(m_job);
        ASSERT_TRUE(held);
        // The child can return just a number, so it reports the failure class of its attempt and
        // the parent compares that.
        int code = InChild([&] { return ClassCode(Storage::OpenFile(m_job).error); });
        EXPECT_EQ(code, static_cast<int>(FailureClass::ShareViolation));
    }

    // And the other way round: a child holds the job while we try.
    int toParent[2], toChild[2];
    // Two pipes fix the order without sleeping. The child reports on the first one that it has the
    // job open, then waits on the second until the parent has made its attempt.
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        auto held = Storage::OpenFile(m_job);
        char c = held ? 'y' : 'n';
        if (write(toParent[1], &c, 1) != 1) _exit(2);
        // Blocks while held stays open. The _exit that follows skips its destructor, so the lock
        // goes away with the process itself.
        if (read(toChild[0], &c, 1) != 1) _exit(2);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    auto mine = Storage::OpenFile(m_job);
    EXPECT_EQ(FailureClassOf(mine.error), FailureClass::ShareViolation);
    EXPECT_EQ(write(toChild[1], "x", 1), 1);
    int status = 0;
    // The job may be opened again only after the child is gone. Without this wait the next line
    // could run while the child still has the lock.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(Storage::OpenFile(m_job));
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

// ---- refused files ------------------------------------------------------------------------

TEST_F(StorageTest, MissingFileIsNotFound)
{
    auto r = Storage::OpenFile(m_dir + "/nothing.qrvdat");
    EXPECT_EQ(r.error, StorageError::NotFound);
    EXPECT_EQ(Storage::OpenFile(m_dir + "/no/such/folder/job.qrvdat").error,
              StorageError::NotFound);
    // Creating a job does not create missing folders on the way, so this is reported as NotFound
    // too.
    EXPECT_EQ(Storage::CreateFile(m_dir + "/no/such/folder/job.qrvdat").error,
              StorageError::NotFound);
    // None of the refused calls may leave anything behind, such as a file created merely by trying
    // to open it.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{});
}

// Content that is not a complete compound file must be refused in both open modes, with a class
// that differs from access and sharing problems. Comparing the bytes afterwards shows that a
// refused read-write open does not alter or repair the file.
TEST_F(StorageTest, DamagedOrForeignFilesAreOtherAndStayUnchanged)
{
    MakeSampleJob();
    const Bytes good = ReadFileBytes(m_job);
    Bytes text(300, 'a');
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty file", {}},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"header only", Bytes(good.begin(), good.begin() + 512)},
        {"half of a job", Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"all but the last sector", Bytes(good.begin(), good.end() - 512)},
        {"random bytes", Pattern(20000, 99)},
        {"text", text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = m_dir + "/bad.qrvdat";
        WriteFileBytes(path, c.bytes);
        for (OpenMode mode : {OpenMode::ReadWrite, OpenMode::ReadOnly}) {
            auto r = Storage::OpenFile(path, mode);
            EXPECT_FALSE(r);
            EXPECT_EQ(FailureClassOf(r.error), FailureClass::Other) << StorageErrorText(r.error);
            EXPECT_TRUE(r.error == StorageError::NotCompoundFile ||
                        r.error == StorageError::Damaged);
        }
        EXPECT_EQ(ReadFileBytes(path), c.bytes);
    }
}

// Separates two reasons for a refusal: a read-only file, and a writable file in a folder that
// takes no new entries. Creating a file in that folder must fail as well, while opening the
// read-only file for reading must work.
TEST_F(StorageTest, ReadOnlyFileOrFolderIsAccessDenied)
{
    MakeSampleJob();
    const Bytes before = ReadFileBytes(m_job);
    std::string other = m_dir + "/sub";
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    std::string inReadOnlyFolder = other + "/job.qrvdat";
    WriteFileBytes(inReadOnlyFolder, before);
    ASSERT_EQ(chmod(m_job.c_str(), 0444), 0);
    // The file itself is made writable for everyone, so a refusal can come only from its folder.
    ASSERT_EQ(chmod(inReadOnlyFolder.c_str(), 0666), 0);
    ASSERT_EQ(chmod(other.c_str(), 0555), 0);
    // mkdtemp makes the folder accessible to its owner alone. The unprivileged user tried below
    // must be able to enter it, otherwise the attempts would fail for the wrong reason.
    ASSERT_EQ(chmod(m_dir.c_str(), 0755), 0);

    // Packs four results into one number that fits an exit code: two bits for each of the three
    // failure classes, then bit 6 for the read-only open. This needs the class values used here to
    // stay below 4.
    auto attempt = [&] {
        int a = ClassCode(Storage::OpenFile(m_job).error);
        int b = ClassCode(Storage::OpenFile(inReadOnlyFolder).error);
        int c = ClassCode(Storage::CreateFile(other + "/new.qrvdat").error);
        int ro = Storage::OpenFile(m_job, OpenMode::ReadOnly) ? 1 : 0;
        return a | b << 2 | c << 4 | ro << 6;
    };
    // Multiplying by 1 | 4 | 16 = 21 repeats the class in the three two-bit slots, and 64 is the
    // bit for the successful read-only open. If AccessDenied were 1, the result would be 21 | 64 =
    // 85.
    const int expected = static_cast<int>(FailureClass::AccessDenied) * (1 | 4 | 16) | 64;
    if (geteuid() == 0) {
        // Permission bits do not stop root: try as an unprivileged user.
        struct passwd* nobody = getpwnam("nobody");
        if (!nobody) GTEST_SKIP() << "running as root and no user 'nobody'";
        uid_t uid = nobody->pw_uid;
        gid_t gid = nobody->pw_gid;
        int code = InChild([&] {
            // The group must change first, since after giving up the root user the process may no
            // longer set it. The code 99 has different values in its three slots, so it cannot
            // equal the expected number.
            if (setgid(gid) != 0 || setuid(uid) != 0) return 99;
            return attempt();
        });
        EXPECT_EQ(code, expected);
    } else {
        EXPECT_EQ(attempt(), expected);
    }
    EXPECT_EQ(ReadFileBytes(m_job), before);
}

// ---- transactions ---------------------------------------------------------------------------

TEST_F(StorageTest, RevertDropsUncommittedChanges)
{
    MakeSampleJob();
    auto root = Storage::OpenFile(m_job);
    ASSERT_TRUE(root);
    const auto committed = Flatten(*root);
    // These two handles are opened before the revert on purpose, to check afterwards that they no
    // longer work.
    auto surface = root->OpenStorage("surface");
    auto db = root->OpenStream("database");
    ASSERT_TRUE(surface);
    ASSERT_TRUE(db);
    ASSERT_EQ(db->Write("changed", 7), StorageError::None);
    PutStream(*surface, "model2", {1, 2});
    ASSERT_EQ(root->DestroyElement("strings"), StorageError::None);
    ASSERT_EQ(root->RenameElement("version", "Version2"), StorageError::None);
    // A child's commit and revert belong to the root's transaction.
    EXPECT_EQ(surface->Commit(), StorageError::None);
    EXPECT_EQ(surface->Revert(), StorageError::None);
    // The child's Revert above returned success but left the stream in place, because only the
    // root can undo changes.
    EXPECT_TRUE(surface->HasElement("model2"));

    ASSERT_EQ(root->Revert(), StorageError::None);
    EXPECT_EQ(Flatten(*root), committed);
    // Handles opened before the revert are dead.
    EXPECT_FALSE(db->IsValid());
    EXPECT_EQ(db->Write("x", 1), StorageError::Reverted);
    EXPECT_EQ(surface->OpenStream("model1").error, StorageError::Reverted);
    // The root itself goes on.
    PutStream(*root, "after", {5});
    ASSERT_EQ(root->Commit(), StorageError::None);
    // Goes back to the latest commit, not to the state in which the file was opened, so the stream
    // committed one line earlier survives.
    ASSERT_EQ(root->Revert(), StorageError::None);
    EXPECT_EQ(GetStream(*root, "after"), (Bytes{5}));
}

// Child handles do not keep the root alive. Once it is released they stay usable as objects but
// answer as dead ones: not valid, size 0, and Reverted from a commit.
TEST_F(StorageTest, ReleasingTheRootInvalidatesItsChildren)
{
    MakeSampleJob();
    auto root = Storage::OpenFile(m_job);
    auto surface = root->OpenStorage("surface");
    auto db = root->OpenStream("database");
    root.handle.reset();
    EXPECT_FALSE(surface->IsValid());
    EXPECT_EQ(db->Size(), 0u);
    EXPECT_EQ(surface->Commit(), StorageError::Reverted);
    // The lock went with the root.
    EXPECT_TRUE(Storage::OpenFile(m_job));
}

// ---- names ----------------------------------------------------------------------------------

TEST_F(StorageTest, NamesDifferingInCaseAreOneElement)
{
    auto root = Storage::CreateFile(m_job);
    ASSERT_TRUE(root);
    PutStream(*root, "Database", {1, 2, 3});
    // Lookup ignores case, so this finds the stream created with another spelling.
    EXPECT_EQ(GetStream(*root, "DATABASE"), (Bytes{1, 2, 3}));
    EXPECT_EQ(root->CreateStream("database", CreateMode::FailIfExists).error,
              StorageError::FileExists);
    PutStream(*root, "dataBASE", {4});
    // Writing under a third spelling replaced the content of the existing element instead of
    // adding a second one.
    ASSERT_EQ(root->Enumerate().size(), 1u);
    EXPECT_EQ(root->Enumerate()[0].name, "Database");  // the first spelling stays
    EXPECT_EQ(GetStream(*root, "database"), (Bytes{4}));
    // Letters beyond ASCII too.
    ASSERT_TRUE(root->CreateStorage("Überfläche"));
    EXPECT_TRUE(root->OpenStorage("üBERFLÄCHE"));
    ASSERT_EQ(root->Commit(), StorageError::None);
    root.handle.reset();
    auto again = Storage::OpenFile(m_job);
    ASSERT_TRUE(again);
    // Repeated after a reopen, since the lookup must also work on names read from the file and not
    // just on those created in memory.
    EXPECT_EQ(GetStream(*again, "dAtAbAsE"), (Bytes{4}));
    EXPECT_TRUE(again->OpenStorage("ÜBERFLÄCHE"));
}

// Names may have up to 31 characters, counted as characters and not as bytes, and must be valid
// UTF-8 without separators or zero bytes. A leading control character is accepted. Lookup and
// removal report a forbidden name as InvalidName, not as NotFound.
TEST_F(StorageTest, NameRules)
{
    auto root = Storage::CreateFile(m_job);
    ASSERT_TRUE(root);
    const std::string n31(31, 'a'), n32(32, 'a');
    struct Case {
        std::string name;
        bool ok;
    } cases[] = {
        {n31, true},
        {n32, false},
        {"", false},
        {"a/b", false},
        {"a\\b", false},
        {"a:b", false},
        {"a!b", false},
        {"\005SummaryInformation", true},
        {std::string(30, 'a') + "\xC3\xA9", true},   // 31 characters, 32 bytes
        {std::string(31, 'a') + "\xC3\xA9", false},  // 32 characters
        {"bad\xFF", false},
        {std::string("nul\0inside", 10), false},
    };
    // A valid name is used twice, first for a stream and then for a storage. The second call still
    // succeeds because creating replaces an element of the other kind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StorageError want = c.ok ? StorageError::None : StorageError::InvalidName;
        EXPECT_EQ(root->CreateStream(c.name).error, want);
        EXPECT_EQ(root->CreateStorage(c.name).error, want);
        if (!c.ok) {
            EXPECT_EQ(root->OpenStream(c.name).error, StorageError::InvalidName);
            EXPECT_EQ(root->DestroyElement(c.name), StorageError::InvalidName);
        }
    }
    ASSERT_TRUE(root->CreateStorage(n31));
    ASSERT_EQ(root->Commit(), StorageError::None);
    root.handle.reset();
    auto again = Storage::OpenFile(m_job);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->OpenStorage(n31));
}

// ---- element operations --------------------------------------------------------------------

TEST_F(StorageTest, DestroyAndRenameElements)
{
    MakeSampleJob();
    auto root = Storage::OpenFile(m_job);
    ASSERT_TRUE(root);
    auto surface = root->OpenStorage("surface");
    // Opened two levels below the root, so that destroying the storage can be seen to invalidate
    // handles to its content as well as to itself.
    auto model = surface->OpenStream("model1");
    ASSERT_TRUE(model);

    EXPECT_EQ(root->DestroyElement("nothing"), StorageError::NotFound);
    ASSERT_EQ(root->DestroyElement("SURFACE"), StorageError::None);
    EXPECT_FALSE(surface->IsValid());
    EXPECT_FALSE(model->IsValid());
    EXPECT_EQ(root->OpenStorage("surface").error, StorageError::NotFound);

    EXPECT_EQ(root->RenameElement("nothing", "x"), StorageError::NotFound);
    // The target name is compared without regard to case, so it collides with the existing
    // \"strings\".
    EXPECT_EQ(root->RenameElement("version", "STRINGS"), StorageError::FileExists);
    EXPECT_EQ(root->RenameElement("version", std::string(32, 'v')), StorageError::InvalidName);
    // Opened before the renames to show that a handle follows its element: it stays valid and
    // reports the new name.
    auto version = root->OpenStream("version");
    // The new name matches the element being renamed. That must not count as a collision, or
    // changing just the case would be impossible.
    ASSERT_EQ(root->RenameElement("version", "VERSION"), StorageError::None);  // case only
    ASSERT_EQ(root->RenameElement("Version", "program_version"), StorageError::None);
    EXPECT_TRUE(version->IsValid());
    EXPECT_EQ(version->Stat().name, "program_version");
    EXPECT_EQ(root->OpenStream("version").error, StorageError::NotFound);

    ASSERT_EQ(root->Commit(), StorageError::None);
    root.handle.reset();
    auto again = Storage::OpenFile(m_job);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->HasElement("surface"));
    EXPECT_EQ(GetStream(*again, "program_version"), (Bytes{4, 0, 0, 0, 2, 0, 51, 0}));
}

TEST_F(StorageTest, CreateReplacesExistingContents)
{
    auto root = Storage::CreateFile(m_job);
    PutStream(*root, "s", {1, 2, 3});
    auto older = root->OpenStream("s");
    // Creating under an existing name empties the stream that is there instead of making a second
    // one, so the older handle stays attached and sees size 0.
    auto fresh = root->CreateStream("S");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(older->Size(), 0u);  // the same stream, now empty

    auto st = root->CreateStorage("dir");
    PutStream(*st, "inner", {1});
    auto inner = st->OpenStream("inner");
    // The storage itself is kept, so st still works and lists nothing, but the handle to the
    // stream that was inside is dead.
    ASSERT_TRUE(root->CreateStorage("DIR"));
    EXPECT_TRUE(st->Enumerate().empty());
    EXPECT_FALSE(inner->IsValid());

    // An element of the other kind is replaced.
    auto asStream = root->CreateStream("dir");
    ASSERT_TRUE(asStream);
    EXPECT_FALSE(st->IsValid());
    EXPECT_EQ(root->OpenStorage("dir").error, StorageError::NotFound);
    // FailIfExists looks at the name alone: the existing element is now a stream, and asking for a
    // storage is refused all the same.
    EXPECT_EQ(root->CreateStorage("dir", CreateMode::FailIfExists).error, StorageError::FileExists);
}

TEST_F(StorageTest, CopyToCopiesWholeTreeIntoAnotherFile)
{
    MakeSampleJob();
    auto job = Storage::OpenFile(m_job);
    ASSERT_TRUE(job);
    const auto expected = Flatten(*job);
    const std::string archivePath = m_dir + "/job.qrvdat_archive";
    {
        auto archive = Storage::CreateFile(archivePath);
        ASSERT_TRUE(archive);
        // With FailIfExists an earlier copy under the same name cannot be overwritten by accident.
        // The later attempt with other capitals shows that this check ignores case too.
        auto copy = archive->CreateStorage("20240102030405Saving", CreateMode::FailIfExists);
        ASSERT_TRUE(copy);
        ASSERT_EQ(job->CopyTo(*copy), StorageError::None);
        EXPECT_EQ(archive->CreateStorage("20240102030405SAVING", CreateMode::FailIfExists).error,
                  StorageError::FileExists);
        ASSERT_EQ(archive->Commit(), StorageError::None);
    }
    // The copy is independent of the job.
    PutStream(*job, "database", {0});
    // The job was changed after the copy was committed, so a match with the earlier snapshot
    // proves that the archive holds its own content.
    auto archive = Storage::OpenFile(archivePath);
    ASSERT_TRUE(archive);
    auto copy = archive->OpenStorage("20240102030405saving");
    ASSERT_TRUE(copy);
    EXPECT_EQ(Flatten(*copy), expected);

    // Restoring over the job: streams replaced, storages merged, others stay.
    PutStream(*job, "only in job", {1});
    auto surface = job->OpenStorage("surface");
    PutStream(*surface, "model9", {9});
    // Opened while the stream has a single byte. The restore replaces the content of that same
    // stream, so this handle must then report 123 * 500 = 61500 bytes.
    auto db = job->OpenStream("database");
    ASSERT_EQ(copy->CopyTo(*job), StorageError::None);
    EXPECT_EQ(GetStream(*job, "only in job"), (Bytes{1}));
    EXPECT_EQ(GetStream(*surface, "model9"), (Bytes{9}));
    EXPECT_EQ(GetStream(*surface, "model1"), Pattern(10000, 4));
    EXPECT_EQ(db->Size(), 123u * 500);  // open handles see the restored bytes
}

// Runs one change per case on either the job or its copy, through a handle opened after the copy
// was made. The changed side must hold the expected bytes and the other side the original ones.
TEST_F(StorageTest, CopiesStayIndependentWhicheverSideChanges)
{
    // A copy shares the bytes of what it copied until one side changes: each
    // change reaches that side alone.
    const Bytes original = Pattern(123 * 500, 1);
    Bytes overwritten = original;
    // Mirrors the change made in the cases below, which seek to 5 and write three bytes, so bytes
    // 5 to 7 differ and the length stays the same.
    std::copy_n("xyz", 3, overwritten.begin() + 5);
    Bytes appended = original;
    appended.push_back('!');
    struct Case {
        const char* name;
        bool changeTheCopy;
        std::function<void(Stream&)> change;
        Bytes expected;
    };
    const Case cases[] = {
        {"OverwriteInTheJob", false, [](Stream& s) { s.Seek(5), s.Write("xyz", 3); }, overwritten},
        {"OverwriteInTheCopy", true, [](Stream& s) { s.Seek(5), s.Write("xyz", 3); }, overwritten},
        {"AppendInTheCopy", true, [](Stream& s) { s.Seek(0, SeekOrigin::End), s.Write("!", 1); },
         appended},
        {"CutInTheJob", false, [](Stream& s) { s.SetSize(10); },
         Bytes(original.begin(), original.begin() + 10)},
        {"AssignInTheCopy", true,
         [](Stream& s) {
             s.Assign({1, 2, 3});
         },
         Bytes{1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = Storage::CreateFile(m_job);
        ASSERT_TRUE(job);
        PutStream(*job, "database", original);
        auto archive = Storage::CreateFile(m_dir + "/job.qrvdat_archive");
        ASSERT_TRUE(archive);
        auto copy = archive->CreateStorage("20240102030405Saving");
        ASSERT_TRUE(copy);
        ASSERT_EQ(job->CopyTo(*copy), StorageError::None);
        // The names follow the role in the case, so one set of checks serves both directions.
        Storage& changed = c.changeTheCopy ? *copy : *job;
        Storage& other = c.changeTheCopy ? *job : *copy;
        auto stream = changed.OpenStream("database");
        ASSERT_TRUE(stream);
        c.change(*stream);
        EXPECT_EQ(GetStream(changed, "database"), c.expected);
        EXPECT_EQ(GetStream(other, "database"), original);
    }
}

// The revision tells whether a stream's content changed, not whether it was written to. Writing
// equal bytes moves the position to 5000 and setting the same size succeeds, yet neither may alter
// the revision.
TEST_F(StorageTest, WritingBackTheBytesAStreamHoldsChangesNothing)
{
    auto root = Storage::CreateFile(m_job);
    ASSERT_TRUE(root);
    const Bytes bytes = Pattern(5000, 2);
    PutStream(*root, "database", bytes);
    auto stream = root->OpenStream("database");
    const auto revision = stream->Revision();
    ASSERT_EQ(stream->Write(bytes.data(), bytes.size()), StorageError::None);
    EXPECT_EQ(stream->Revision(), revision);
    EXPECT_EQ(stream->Tell(), bytes.size());
    ASSERT_EQ(stream->SetSize(bytes.size()), StorageError::None);
    EXPECT_EQ(stream->Revision(), revision);
    // One byte different is a change.
    ASSERT_EQ(stream->Seek(100), StorageError::None);
    // Adding one always gives a different value; the cast wraps 255 to 0.
    const uint8_t other = static_cast<uint8_t>(bytes[100] + 1);
    ASSERT_EQ(stream->Write(&other, 1), StorageError::None);
    EXPECT_NE(stream->Revision(), revision);
    EXPECT_EQ(GetStream(*root, "database")[100], other);
}

// Each case starts from a freshly committed job, applies one change and states whether it should
// count as one. That answer is checked against the uncommitted flag and again against the file
// after a commit.
TEST_F(StorageTest, ReplacingAStreamWithTheBytesItHeldLeavesNothingToCommit)
{
    // A save writes every stream anew; a tree rewritten to what its file
    // holds must read as unchanged, so that nothing needs writing.
    struct Case {
        const char* what;
        std::function<void(Storage&)> change;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"nothing", [](Storage&) {}, false},
        {"same bytes, top level",
         [](Storage& r) { PutStream(r, "database", Pattern(123 * 500, 1)); }, false},
        {"same bytes, nested, then read",
         [](Storage& r) {
             auto s = r.OpenStorage("surface");
             ASSERT_TRUE(s);
             PutStream(*s, "model1", Pattern(10000, 4));
             EXPECT_EQ(GetStream(*s, "model1"), Pattern(10000, 4));
         },
         false},
        {"same bytes, empty stream", [](Storage& r) { PutStream(r, "empty", {}); }, false},
        {"written twice, same at the end",
         [](Storage& r) {
             PutStream(r, "version", {9});
             PutStream(r, "version", {4, 0, 0, 0, 2, 0, 51, 0});
         },
         false},
        {"one byte different",
         [](Storage& r) {
             Bytes b = Pattern(4095, 2);
             // Flipping the lowest bit is certain to change the byte, and position 4000 lies near
             // the end of the 4095 bytes, so comparing just the start would miss it.
             b[4000] ^= 1;
             PutStream(r, "strings", b);
         },
         true},
        {"one byte longer", [](Storage& r) { PutStream(r, "Attributes", Pattern(4097, 3)); }, true},
        {"emptied", [](Storage& r) { PutStream(r, "database", {}); }, true},
        {"new stream", [](Storage& r) { PutStream(r, "extra", {1}); }, true},
        {"destroyed", [](Storage& r) { ASSERT_EQ(r.DestroyElement("empty"), StorageError::None); },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilt for every case, because the commit of a changing case alters the file.
        MakeSampleJob();
        std::map<std::string, Bytes> before;
        {
            auto root = Storage::OpenFile(m_job, OpenMode::ReadOnly);
            ASSERT_TRUE(root);
            before = Flatten(*root);
        }
        {
            auto root = Storage::OpenFile(m_job);
            ASSERT_TRUE(root);
            EXPECT_FALSE(root->HasUncommittedChanges());
            const auto revision = root->OpenStream("database")->Revision();
            c.change(*root);
            EXPECT_EQ(root->HasUncommittedChanges(), c.changed);
            if (!c.changed) {
                // In the cases that rewrite other streams this one is untouched. In the case that
                // replaces \"database\" itself the new stream must get back the revision of the
                // equal content it replaced.
                EXPECT_EQ(root->OpenStream("database")->Revision(), revision);
            }
            // Committing must succeed even when there is nothing to write.
            ASSERT_EQ(root->Commit(), StorageError::None);
            EXPECT_FALSE(root->HasUncommittedChanges());
        }
        auto reopened = Storage::OpenFile(m_job, OpenMode::ReadOnly);
        ASSERT_TRUE(reopened);
        // Both sides are booleans: the reopened tree must equal the old one exactly in the cases
        // marked as unchanged.
        EXPECT_EQ(Flatten(*reopened) == before, !c.changed);
    }
}

// Commits one tree in three ways: from the job, from a copy of it and from a tree built anew. The
// three files must be byte for byte equal, so the encoding may depend on nothing but the tree's
// content, such as the time or the path.
TEST_F(StorageTest, ACopyOfACommittedJobIsCommittedAsTheSameBytes)
{
    // The temporary copy of a job is committed from the job's file; it must
    // be the file the tree itself encodes to, and later changes to either
    // side must reach that side's file.
    const std::string temp = m_job + "temp";
    const std::string rebuilt = m_dir + "/rebuilt.qrvdat";
    auto job = Storage::CreateFile(m_job);
    ASSERT_TRUE(job);
    BuildSampleTree(*job);
    ASSERT_EQ(job->Commit(), StorageError::None);
    {
        auto copy = Storage::CreateFile(temp);
        ASSERT_TRUE(copy);
        ASSERT_EQ(job->CopyTo(*copy), StorageError::None);
        ASSERT_EQ(copy->Commit(), StorageError::None);
        // The same tree built from fresh bytes is encoded, not copied.
        auto fresh = Storage::CreateFile(rebuilt);
        ASSERT_TRUE(fresh);
        BuildSampleTree(*fresh);
        ASSERT_EQ(fresh->Commit(), StorageError::None);
    }
    // The job is still open and locked here. Its bytes are read directly from disk, without
    // opening it through the library.
    const Bytes jobBytes = ReadFileBytes(m_job);
    EXPECT_EQ(ReadFileBytes(temp), jobBytes);
    EXPECT_EQ(ReadFileBytes(rebuilt), jobBytes);

    // A change after the copy: the copy's file holds it, the job's does not.
    {
        auto copy = Storage::OpenFile(temp);
        ASSERT_TRUE(copy);
        // Copies onto a file that already holds the same tree, then changes one stream, so the
        // commit must not take over the job's file as it stands.
        ASSERT_EQ(job->CopyTo(*copy), StorageError::None);
        PutStream(*copy, "version", {5, 0, 0, 0});
        ASSERT_EQ(copy->Commit(), StorageError::None);
    }
    EXPECT_EQ(ReadFileBytes(m_job), jobBytes);
    auto again = Storage::OpenFile(temp);
    ASSERT_TRUE(again);
    EXPECT_EQ(GetStream(*again, "version"), (Bytes{5, 0, 0, 0}));
    EXPECT_EQ(GetStream(*again, "database"), Pattern(123 * 500, 1));

    // A change in the job after its commit reaches its file at the next one.
    PutStream(*job, "database", {3});
    ASSERT_EQ(job->Commit(), StorageError::None);
    job.handle.reset();
    auto reopened = Storage::OpenFile(m_job);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(GetStream(*reopened, "database"), (Bytes{3}));
}

// The target lies inside the source, so copying elements as they appear would descend forever. The
// result must reflect the source as it was at the start: \"a\" and an empty \"sub\" are copied
// into \"sub\", and \"sub/sub\" stays empty.
TEST_F(StorageTest, CopyToInsideItselfTerminates)
{
    auto root = Storage::CreateFile(m_job);
    PutStream(*root, "a", {1});
    auto sub = root->CreateStorage("sub");
    ASSERT_EQ(root->CopyTo(*sub), StorageError::None);
    auto flat = Flatten(*root);
    std::map<std::string, Bytes> expected{
        {"a", {1}}, {"sub/", {}}, {"sub/a", {1}}, {"sub/sub/", {}}};
    EXPECT_EQ(flat, expected);
}

// ---- streams ---------------------------------------------------------------------------------

TEST_F(StorageTest, StreamReadWriteSeekAndSize)
{
    auto root = Storage::CreateFile(m_job);
    auto s = root->CreateStream("s");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->Write("hello", 5), StorageError::None);
    EXPECT_EQ(s->Tell(), 5u);
    uint64_t pos = 0;
    ASSERT_EQ(s->Seek(3, SeekOrigin::Begin, &pos), StorageError::None);
    EXPECT_EQ(pos, 3u);
    // Writing 7 bytes at position 3 replaces \"lo\" and extends the stream from 5 to 10 bytes,
    // giving \"helLOWORLD\".
    ASSERT_EQ(s->Write("LOWORLD", 7), StorageError::None);  // overwrite and extend
    EXPECT_EQ(s->Size(), 10u);
    // The position is 10 after the write, so this moves to 6. The next seek counts from the end
    // instead: 10 - 2 = 8.
    ASSERT_EQ(s->Seek(-4, SeekOrigin::Current, &pos), StorageError::None);
    EXPECT_EQ(pos, 6u);
    ASSERT_EQ(s->Seek(-2, SeekOrigin::End, &pos), StorageError::None);
    EXPECT_EQ(pos, 8u);
    char buf[16] = {};
    EXPECT_EQ(s->Read(buf, sizeof buf), 2u);  // short at the end
    EXPECT_EQ(std::string(buf, 2), "LD");
    EXPECT_EQ(s->Read(buf, sizeof buf), 0u);

    // This would land at 10 - 11 = -1, before the start, so it is refused.
    EXPECT_EQ(s->Seek(-11, SeekOrigin::End), StorageError::InvalidFunction);
    EXPECT_EQ(s->Tell(), 10u);  // unchanged by the refused seek

    // A write past the end leaves zeros in the gap.
    ASSERT_EQ(s->Seek(12, SeekOrigin::Begin), StorageError::None);
    ASSERT_EQ(s->Write("!", 1), StorageError::None);
    Bytes all(s->Size());
    s->Seek(0);
    ASSERT_EQ(s->Read(all.data(), all.size()), 13u);
    // The explicit length is needed because the text contains zero bytes. Bytes 10 and 11 are the
    // gap and the mark at 12 makes 13.
    EXPECT_EQ(std::string(all.begin(), all.end()), std::string("helLOWORLD\0\0!", 13));

    ASSERT_EQ(s->SetSize(3), StorageError::None);
    EXPECT_EQ(s->Size(), 3u);
    // Cutting the stream leaves the position beyond its end, where a read returns nothing instead
    // of failing.
    EXPECT_EQ(s->Tell(), 13u);
    EXPECT_EQ(s->Read(buf, 1), 0u);
    // Growing again must give zeros in bytes 3 to 5. The \"LOW\" that stood there before the cut
    // must not come back.
    ASSERT_EQ(s->SetSize(6), StorageError::None);
    s->Seek(0);
    ASSERT_EQ(s->Read(buf, 6), 6u);
    EXPECT_EQ(std::string(buf, 6), std::string("hel\0\0\0", 6));

    ElementInfo info = s->Stat();
    EXPECT_EQ(info.name, "s");
    EXPECT_EQ(info.kind, ElementKind::Stream);
    EXPECT_EQ(info.size, 6u);
    EXPECT_EQ(s->Commit(), StorageError::None);
}

// Two handles opened under different spellings work on the same bytes but keep separate positions.
TEST_F(StorageTest, HandlesToOneStreamShareItsBytes)
{
    auto root = Storage::CreateFile(m_job);
    auto a = root->CreateStream("database");
    auto b = root->OpenStream("DATABASE");
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    ASSERT_EQ(a->Write("abcdef", 6), StorageError::None);
    EXPECT_EQ(b->Size(), 6u);
    EXPECT_EQ(b->Tell(), 0u);  // each handle has its own position
    char buf[3];
    ASSERT_EQ(b->Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "abc");
    // The read left this handle at position 3, so the content becomes \"abcXYf\", and the other
    // handle reads \"XYf\" from there.
    ASSERT_EQ(b->Write("XY", 2), StorageError::None);
    a->Seek(3);
    ASSERT_EQ(a->Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "XYf");
}

// Compound files order names by length first and then by their upper-case letters, not
// alphabetically or by creation. \"strings\" and \"surface\" have 7 letters and T sorts before U;
// \"database\" has 8 and \"Attributes\" 10, so it comes last despite its A.
TEST_F(StorageTest, EnumerateListsKindsAndSizesInCompoundFileOrder)
{
    auto root = Storage::CreateFile(m_job);
    PutStream(*root, "strings", Bytes(10));
    PutStream(*root, "database", Bytes(123));
    ASSERT_TRUE(root->CreateStorage("surface"));
    PutStream(*root, "Attributes", {});
    auto list = root->Enumerate();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, "strings");
    EXPECT_EQ(list[0].size, 10u);
    EXPECT_EQ(list[1].name, "surface");
    EXPECT_EQ(list[1].kind, ElementKind::Storage);
    EXPECT_EQ(list[2].name, "database");
    EXPECT_EQ(list[2].size, 123u);
    EXPECT_EQ(list[3].name, "Attributes");
    EXPECT_EQ(list[3].kind, ElementKind::Stream);
}

// Callers tell failures apart by class, so the mapping is pinned down here. A lock violation
// counts as a share violation, and the errors in the loop, a write fault among them, fall into
// Other, which the tests of interrupted commits rely on.
TEST(StorageErrors, FailureClasses)
{
    EXPECT_EQ(FailureClassOf(StorageError::None), FailureClass::None);
    EXPECT_EQ(FailureClassOf(StorageError::AccessDenied), FailureClass::AccessDenied);
    EXPECT_EQ(FailureClassOf(StorageError::ShareViolation), FailureClass::ShareViolation);
    EXPECT_EQ(FailureClassOf(StorageError::LockViolation), FailureClass::ShareViolation);
    for (StorageError e :
         {StorageError::NotFound, StorageError::FileExists, StorageError::InvalidName,
          StorageError::NotCompoundFile, StorageError::Damaged, StorageError::WriteFault,
          StorageError::Reverted, StorageError::Other}) {
        EXPECT_EQ(FailureClassOf(e), FailureClass::Other) << StorageErrorText(e);
    }
    EXPECT_STREQ(StorageErrorText(StorageError::ShareViolation), "share or lock violation");
    EXPECT_STREQ(StorageErrorText(StorageError::AccessDenied), "access denied");
}

}  // namespace storage_test
