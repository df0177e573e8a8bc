// A compound file that grows by whole storages in place (AppendableFile): what
// it keeps reads back whole through our reader, gsf and olefile; it reads and
// writes only what the new storage and the bookkeeping need; an append that
// fails or dies midway leaves the file as it was, and one that dies while it
// writes the header is finished by the next open.
#include "platform/Storage.h"

#include <gtest/gtest.h>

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
#include <string>
#include <vector>

namespace storage_append_test {

namespace fs = std::filesystem;
using namespace platform;
using Bytes = std::vector<uint8_t>;
using Tree = std::map<std::string, Bytes>;  // "a/b" -> bytes; "a/" for a storage

Bytes Pattern(size_t n, unsigned seed)
{
    Bytes b(n);
    std::mt19937 rng(seed);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void Put(Storage& s, const std::string& name, const Bytes& b)
{
    auto st = s.CreateStream(name);
    ASSERT_TRUE(st);
    ASSERT_EQ(st->Write(b.data(), b.size()), StorageError::None);
}

void FlattenInto(Storage& s, const std::string& prefix, Tree& out)
{
    for (const auto& e : s.Enumerate()) {
        if (e.kind == ElementKind::Storage) {
            out[prefix + e.name + "/"];
            auto child = s.OpenStorage(e.name);
            ASSERT_TRUE(child);
            FlattenInto(*child, prefix + e.name + "/", out);
        } else {
            auto st = s.OpenStream(e.name);
            ASSERT_TRUE(st);
            Bytes b(st->Size());
            st->Read(b.data(), b.size());
            out[prefix + e.name] = b;
        }
    }
}

Tree Flatten(Storage& s)
{
    Tree t;
    FlattenInto(s, "", t);
    return t;
}

// The file as our reader (over gsf) sees it, read from a copy (the file
// itself is locked while an AppendableFile has it open).
Tree Read(const std::string& path)
{
    const Bytes bytes = FileBytes(path);
    const std::string look = path + ".look";
    std::ofstream(look, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    auto root = Storage::OpenFile(look, OpenMode::ReadOnly);
    EXPECT_TRUE(root) << StorageErrorText(root.error);
    Tree tree = root ? Flatten(*root) : Tree{};
    root.handle.reset();
    unlink(look.c_str());
    return tree;
}

// The paths in which two trees differ, for a short message.
std::string Differences(const Tree& got, const Tree& want)
{
    std::string out;
    for (const auto& [path, bytes] : got) {
        auto it = want.find(path);
        if (it == want.end())
            out += "extra " + path + "\n";
        else if (it->second != bytes)
            out += "differs " + path + "\n";
    }
    for (const auto& [path, bytes] : want)
        if (!got.count(path)) out += "missing " + path + "\n";
    return out;
}

std::string RunCommand(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int rc = pclose(pipe);
    if (status) *status = rc;
    return out;
}

bool HaveOlefile()
{
    int status = 0;
    RunCommand("/usr/bin/python3 -c 'import olefile' >/dev/null 2>&1", &status);
    return status == 0;
}

// olefile, strict about defects, lists every stream with its size and the
// CRC-32 of its bytes: "path size crc" lines, sorted.
std::string OlefileListing(const std::string& path)
{
    return RunCommand("/usr/bin/python3 - '" + path +
                      "' <<'EOF'\n"
                      "import sys, zlib, olefile\n"
                      "o = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)\n"
                      "for e in sorted(o.listdir()):\n"
                      "    b = o.openstream(e).read()\n"
                      "    print('/'.join(e), len(b), zlib.crc32(b) & 0xffffffff)\n"
                      "EOF\n");
}

std::string ExpectedListing(const Tree& tree)
{
    std::vector<std::string> lines;
    for (const auto& [path, bytes] : tree) {
        if (!path.empty() && path.back() == '/') continue;
        char line[512];
        std::snprintf(line, sizeof line, "%s %zu %lu\n", path.c_str(), bytes.size(),
                      static_cast<unsigned long>([&] {
                          // zlib's CRC-32, computed here bit by bit.
                          uint32_t crc = 0xFFFFFFFFu;
                          for (uint8_t b : bytes) {
                              crc ^= b;
                              for (int k = 0; k < 8; ++k)
                                  crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
                          }
                          return crc ^ 0xFFFFFFFFu;
                      }()));
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l;
    return out;
}

// A job of streams of the sizes a compound file treats apart: empty, in
// mini sectors (below 4096 bytes, 64 at a time), and in whole sectors.
void BuildJob(Storage& job, unsigned seed, size_t points)
{
    Put(job, "database", Pattern(123 * points, seed));
    Put(job, "version", {4, 0, 0, 0, 2, 0, 51, 0});
    Put(job, "empty", {});
    Put(job, "strings", Pattern(4095, seed + 1));
    Put(job, "attributes", Pattern(4096, seed + 2));
    Put(job, "layers_new", Pattern(63, seed + 3));
    Put(job, "modes_shared", Pattern(64, seed + 4));
    auto surface = job.CreateStorage("surface");
    ASSERT_TRUE(surface);
    Put(*surface, "model1", Pattern(4097, seed + 5));
    Put(*surface, "contour1", Pattern(65, seed + 6));
    auto images = job.CreateStorage("Images");
    ASSERT_TRUE(images);
}

class StorageAppendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "storageappend.XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        m_archive = m_dir + "/job.qrvdat_archive";
        auto job = Storage::CreateFile(m_dir + "/job.qrvdat");
        ASSERT_TRUE(job);
        m_job = job.handle;
    }
    void TearDown() override
    {
        SetCommitFaultHookForTesting(nullptr);
        SetFileAccessHookForTesting(nullptr);
        SetAppendSectorLimitForTesting(0);
        m_job.reset();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Makes the job the seed's version and appends it as name, dropping the
    // oldest copies beyond keep; m_expected follows what the file should hold.
    StorageError AppendVersion(AppendableFile& file, const std::string& name, unsigned seed,
                               size_t keep, size_t points = 600)
    {
        for (const auto& e : m_job->Enumerate()) m_job->DestroyElement(e.name);
        BuildJob(*m_job, seed, points);
        std::vector<std::string> drop;
        while (m_order.size() + 1 > keep) {
            drop.push_back(m_order.front());
            m_order.erase(m_order.begin());
        }
        const StorageError e = file.Append(name, *m_job, drop);
        if (e == StorageError::None) {
            for (const auto& d : drop)
                for (auto it = m_expected.begin(); it != m_expected.end();)
                    it = it->first.rfind(d + "/", 0) == 0 ? m_expected.erase(it) : std::next(it);
            m_expected[name + "/"];
            for (const auto& [path, bytes] : Flatten(*m_job)) m_expected[name + "/" + path] = bytes;
            m_order.push_back(name);
        } else {
            m_order.insert(m_order.begin(), drop.begin(), drop.end());
        }
        return e;
    }

    std::string m_dir;
    std::string m_archive;
    std::shared_ptr<Storage> m_job;
    Tree m_expected;
    std::vector<std::string> m_order;
};

int InChild(const std::function<int()>& fn)
{
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

struct Access {
    uint64_t read = 0, written = 0;
};
Access g_access;
std::string g_watched;
void CountAccess(const std::string& path, FileAccess access, uint64_t, uint64_t bytes)
{
    if (path != g_watched) return;
    (access == FileAccess::Read ? g_access.read : g_access.written) += bytes;
}

}  // namespace storage_append_test

using namespace storage_append_test;

// Copies come and go in files of both sector sizes: an archive made here
// (4096-byte sectors) and one written by a commit (512-byte sectors, as
// archives were written before). After every append our reader, gsf and
// olefile (strict) read exactly the copies kept, and the file does not grow
// beyond what they hold.
TEST_F(StorageAppendTest, CopiesComeAndGoAndEveryReaderReadsWhatIsKept)
{
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "archive of 512-byte sectors" : "new archive");
        std::error_code ec;
        fs::remove(m_archive, ec);
        m_expected.clear();
        m_order.clear();
        if (older) {
            auto old = Storage::CreateFile(m_archive);
            ASSERT_TRUE(old);
            for (int k = 0; k < 3; ++k) {
                auto copy = old->CreateStorage("old" + std::to_string(k));
                BuildJob(*m_job, 50 + k, 400);
                ASSERT_EQ(m_job->CopyTo(*copy), StorageError::None);
                m_order.push_back("old" + std::to_string(k));
            }
            ASSERT_EQ(old->Commit(), StorageError::None);
            m_expected = Read(m_archive);
        }
        auto file = older ? AppendableFile::Open(m_archive) : AppendableFile::Create(m_archive);
        ASSERT_TRUE(file) << StorageErrorText(file.error);
        uint64_t largest = 0;
        for (int k = 0; k < 12; ++k) {
            const std::string name = "2024010203" + std::to_string(1000 + k) + "Saving";
            ASSERT_EQ(AppendVersion(*file, name, 100 + k, 4, 300 + 97 * (k % 5)),
                      StorageError::None)
                << k;
            EXPECT_EQ(Differences(Read(m_archive), m_expected), "") << "after append " << k;
            EXPECT_TRUE(file->SameContents(name, *m_job));
            if (k > 0) EXPECT_FALSE(file->SameContents(m_order.front(), *m_job));
            // Freed sectors are taken again: the file stays near four copies.
            largest = std::max<uint64_t>(largest, fs::file_size(m_archive));
        }
        EXPECT_LT(largest, 4 * (123 * 700 + 40000) + 64 * 1024u);
        std::vector<std::string> listed;
        for (const auto& e : file->Enumerate()) listed.push_back(e.name);
        EXPECT_EQ(listed, m_order);
        file.handle.reset();

        int status = 0;
        const std::string gsf = RunCommand("gsf list '" + m_archive + "' 2>&1", &status);
        if (status == 0 || gsf.find("Saving") != std::string::npos) {
            EXPECT_NE(gsf.find(m_order.back() + "/surface/model1"), std::string::npos) << gsf;
            EXPECT_EQ(gsf.find("old0"), std::string::npos) << gsf;
        }
        if (HaveOlefile()) EXPECT_EQ(OlefileListing(m_archive), ExpectedListing(m_expected));
    }
}

// An append reads the bookkeeping only, never a kept copy's bytes, and
// writes the new copy and the bookkeeping: with eight copies of about 1.2 MB
// kept, well under one copy either way beyond the new one.
TEST_F(StorageAppendTest, AnAppendReadsNoKeptCopyAndWritesOnlyTheNewOne)
{
    auto file = AppendableFile::Create(m_archive);
    ASSERT_TRUE(file);
    constexpr size_t kPoints = 10000;
    for (int k = 0; k < 8; ++k)
        ASSERT_EQ(AppendVersion(*file, "copy" + std::to_string(k), 7 + k, 8, kPoints),
                  StorageError::None);
    const uint64_t copyBytes = 123 * kPoints + 20000;
    g_watched = file->FilePath();
    g_access = {};
    SetFileAccessHookForTesting(CountAccess);
    ASSERT_EQ(AppendVersion(*file, "copy8", 99, 8, kPoints), StorageError::None);
    SetFileAccessHookForTesting(nullptr);
    EXPECT_LT(g_access.read, copyBytes / 20) << "bytes read";
    EXPECT_GE(g_access.written, 123 * kPoints);
    EXPECT_LT(g_access.written, copyBytes + copyBytes / 20) << "bytes written";
    EXPECT_EQ(Differences(Read(m_archive), m_expected), "");
}

// Every failure midway (while the streams are written, before the flush,
// before the header) leaves the file reading as it was, and the next append
// goes through.
TEST_F(StorageAppendTest, AFailedAppendLeavesTheFileAsItWas)
{
    auto file = AppendableFile::Create(m_archive);
    ASSERT_TRUE(file);
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(AppendVersion(*file, "copy" + std::to_string(k), 20 + k, 3), StorageError::None);
    struct Case {
        CommitStage stage;
        uint64_t after;
    } cases[] = {{CommitStage::Writing, 1},      {CommitStage::Writing, 40000},
                 {CommitStage::Writing, 75000},  {CommitStage::BeforeSync, 0},
                 {CommitStage::BeforeHeader, 0}, {CommitStage::Writing, 100000}};
    static Case current;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        current = c;
        SetCommitFaultHookForTesting([](CommitStage stage, uint64_t written) {
            return stage == current.stage && written >= current.after;
        });
        const Tree before = Read(m_archive);
        EXPECT_NE(AppendVersion(*file, "failed" + std::to_string(n++), 60, 3), StorageError::None);
        SetCommitFaultHookForTesting(nullptr);
        EXPECT_EQ(Differences(Read(m_archive), before), "");
        EXPECT_FALSE(fs::exists(m_dir + "/.job.qrvdat_archive.journal"));
    }
    ASSERT_EQ(AppendVersion(*file, "copy3", 70, 3), StorageError::None);
    EXPECT_EQ(Differences(Read(m_archive), m_expected), "");
}

// A process that dies after the new bookkeeping is on disk and the header
// kept beside the file, while the header itself is written (here: torn to
// zeros): the next open, of either kind, puts the kept header in and reads
// the append whole. A process that dies while it writes the kept header
// leaves the old file, and the torn journal goes.
TEST_F(StorageAppendTest, AnAppendThatDiesWhileItWritesTheHeaderIsFinishedByTheNextOpen)
{
    {
        auto file = AppendableFile::Create(m_archive);
        ASSERT_TRUE(file);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(AppendVersion(*file, "copy" + std::to_string(k), 30 + k, 3),
                      StorageError::None);
    }
    const std::string journal = m_dir + "/.job.qrvdat_archive.journal";
    // Whoever comes next finishes it: an open of the file, or the tidying of
    // the files beside a job when the job is opened.
    const std::vector<std::pair<const char*, std::function<void()>>> finishers = {
        {"open",
         [&] {
             auto root = Storage::OpenFile(m_archive, OpenMode::ReadOnly);
             ASSERT_TRUE(root) << StorageErrorText(root.error);
         }},
        {"tidying", [&] { RemoveStaleCommitTemporaries(m_archive); }},
    };
    int copy = 3;
    for (const auto& [what, finish] : finishers) {
        SCOPED_TRACE(what);
        const Tree before = Read(m_archive);
        const std::string name = "copy" + std::to_string(copy);
        const int seed = 40 + copy;
        ASSERT_EQ(InChild([&] {
                      auto file = AppendableFile::Open(m_archive);
                      if (!file) return 1;
                      SetCommitFaultHookForTesting([](CommitStage stage, uint64_t) {
                          if (stage == CommitStage::BeforeHeader) _exit(42);
                          return false;
                      });
                      AppendVersion(*file, name, seed, 3);
                      return 2;
                  }),
                  42);
        ASSERT_TRUE(fs::exists(journal));
        // The old header still stands: a copy of the file (without the
        // journal) reads as before.
        EXPECT_EQ(Differences(Read(m_archive), before), "");
        // Torn: the header's sector is zeros.
        {
            std::fstream f(m_archive, std::ios::binary | std::ios::in | std::ios::out);
            const std::string zeros(512, '\0');
            f.write(zeros.data(), 512);
        }
        // The child's append: the new copy in, the oldest out.
        for (const auto& e : m_job->Enumerate()) m_job->DestroyElement(e.name);
        BuildJob(*m_job, seed, 600);
        Tree after = before;
        after[name + "/"];
        for (const auto& [path, bytes] : Flatten(*m_job)) after[name + "/" + path] = bytes;
        const std::string oldest = m_order.front() + "/";
        for (auto it = after.begin(); it != after.end();)
            it = it->first.rfind(oldest, 0) == 0 ? after.erase(it) : std::next(it);
        finish();
        EXPECT_FALSE(fs::exists(journal));
        EXPECT_EQ(Differences(Read(m_archive), after), "");
        if (HaveOlefile()) EXPECT_EQ(OlefileListing(m_archive), ExpectedListing(after));
        m_order.erase(m_order.begin());
        m_order.push_back(name);
        m_expected = after;
        ++copy;
    }

    // A journal cut short tells nothing: it goes, the file stays.
    const Bytes whole = FileBytes(m_archive);
    std::ofstream(journal, std::ios::binary).write("CFBHEAD1", 8);
    auto file = AppendableFile::Open(m_archive);
    ASSERT_TRUE(file);
    EXPECT_FALSE(fs::exists(journal));
    file.handle.reset();
    EXPECT_EQ(FileBytes(m_archive), whole);
}

// A file of 512-byte sectors that would pass 2 GB is written anew with
// 4096-byte sectors (here at a lower limit), its copies read from it a
// piece at a time; the file is then appended to in place again.
TEST_F(StorageAppendTest, ASmallSectorFileNearItsLimitIsWrittenAnewWithLargeSectors)
{
    {
        auto old = Storage::CreateFile(m_archive);
        ASSERT_TRUE(old);
        for (int k = 0; k < 3; ++k) {
            auto copy = old->CreateStorage("old" + std::to_string(k));
            BuildJob(*m_job, 80 + k, 900);
            ASSERT_EQ(m_job->CopyTo(*copy), StorageError::None);
            m_order.push_back("old" + std::to_string(k));
        }
        ASSERT_EQ(old->Commit(), StorageError::None);
    }
    m_expected = Read(m_archive);
    SetAppendSectorLimitForTesting(fs::file_size(m_archive) + 1000);
    auto file = AppendableFile::Open(m_archive);
    ASSERT_TRUE(file);
    ASSERT_EQ(AppendVersion(*file, "new0", 90, 3), StorageError::None);
    EXPECT_EQ(Differences(Read(m_archive), m_expected), "");
    const Bytes head = FileBytes(m_archive);
    ASSERT_GE(head.size(), 32u);
    EXPECT_EQ(head[26] | (head[27] << 8), 4);  // major version 4: 4096-byte sectors
    ASSERT_EQ(AppendVersion(*file, "new1", 91, 3), StorageError::None);
    EXPECT_EQ(Differences(Read(m_archive), m_expected), "");
    if (HaveOlefile()) EXPECT_EQ(OlefileListing(m_archive), ExpectedListing(m_expected));
}

// A name already there is refused unless that copy goes in the same append;
// damaged bookkeeping is refused and the file left alone; another writer is
// kept out.
TEST_F(StorageAppendTest, RefusalsLeaveTheFileAlone)
{
    auto file = AppendableFile::Create(m_archive);
    ASSERT_TRUE(file);
    ASSERT_EQ(AppendVersion(*file, "copy", 1, 5), StorageError::None);
    const Bytes before = FileBytes(m_archive);
    EXPECT_EQ(file->Append("COPY", *m_job), StorageError::FileExists);
    EXPECT_EQ(file->Append("bad/name", *m_job), StorageError::InvalidName);
    EXPECT_EQ(FileBytes(m_archive), before);
    EXPECT_EQ(file->Append("copy", *m_job, {"Copy"}), StorageError::None);
    EXPECT_EQ(AppendableFile::Open(m_archive).error, StorageError::ShareViolation);
    EXPECT_EQ(Storage::OpenFile(m_archive).error, StorageError::ShareViolation);
    file.handle.reset();

    EXPECT_EQ(AppendableFile::Open(m_dir + "/missing").error, StorageError::NotFound);
    EXPECT_EQ(AppendableFile::Create(m_archive).error, StorageError::FileExists);
    // The directory's chain loops on itself.
    Bytes damaged = FileBytes(m_archive);
    const uint32_t dirSector = damaged[48] | (damaged[49] << 8) | (damaged[50] << 16) |
                               (static_cast<uint32_t>(damaged[51]) << 24);
    const uint32_t firstFat = damaged[76] | (damaged[77] << 8) | (damaged[78] << 16) |
                              (static_cast<uint32_t>(damaged[79]) << 24);
    const size_t entry = (firstFat + 1) * 4096u + dirSector * 4u;
    ASSERT_LT(entry + 4, damaged.size());
    for (int k = 0; k < 4; ++k) damaged[entry + k] = static_cast<uint8_t>(dirSector >> (8 * k));
    std::ofstream(m_archive, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(damaged.data()),
               static_cast<std::streamsize>(damaged.size()));
    EXPECT_EQ(AppendableFile::Open(m_archive).error, StorageError::Damaged);
    EXPECT_EQ(FileBytes(m_archive), damaged);
    std::ofstream(m_dir + "/text", std::ios::binary) << "not a compound file at all";
    EXPECT_EQ(AppendableFile::Open(m_dir + "/text").error, StorageError::NotCompoundFile);
}

// Copies dropped on their own (the Restore dialog's delete) leave the file in
// place, in files of both sector sizes: the bookkeeping is read and written,
// none of the copies kept; names missing or in another case are taken as
// they come; every reader then sees exactly the copies kept, and the room
// freed serves the next append.
TEST_F(StorageAppendTest, CopiesDroppedAloneLeaveInPlaceAndWriteNoKeptCopy)
{
    constexpr size_t kPoints = 10000;
    const uint64_t copyBytes = 123 * kPoints + 20000;
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "archive of 512-byte sectors" : "new archive");
        std::error_code ec;
        fs::remove(m_archive, ec);
        m_order.clear();
        if (older) {
            auto old = Storage::CreateFile(m_archive);
            ASSERT_TRUE(old);
            for (int k = 0; k < 4; ++k) {
                auto copy = old->CreateStorage("copy" + std::to_string(k));
                BuildJob(*m_job, 110 + k, kPoints);
                ASSERT_EQ(m_job->CopyTo(*copy), StorageError::None);
            }
            ASSERT_EQ(old->Commit(), StorageError::None);
        } else {
            auto file = AppendableFile::Create(m_archive);
            ASSERT_TRUE(file);
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(AppendVersion(*file, "copy" + std::to_string(k), 110 + k, 8, kPoints),
                          StorageError::None);
        }
        m_expected = Read(m_archive);
        auto file = AppendableFile::Open(m_archive);
        ASSERT_TRUE(file) << StorageErrorText(file.error);
        const uint64_t size = fs::file_size(m_archive);

        g_watched = file->FilePath();
        g_access = {};
        SetFileAccessHookForTesting(CountAccess);
        ASSERT_EQ(file->Drop({"COPY1", "copy2", "never there"}), StorageError::None);
        SetFileAccessHookForTesting(nullptr);
        EXPECT_LT(g_access.read, copyBytes / 20) << "bytes read";
        EXPECT_LT(g_access.written, copyBytes / 20) << "bytes written";
        // The bookkeeping is written anew beside the old (so that a crash keeps
        // one whole), which may take a few sectors more; no copy's worth.
        EXPECT_LT(fs::file_size(m_archive), size + copyBytes / 20);
        for (const char* gone : {"copy1/", "copy2/"})
            for (auto it = m_expected.begin(); it != m_expected.end();)
                it = it->first.rfind(gone, 0) == 0 ? m_expected.erase(it) : std::next(it);
        EXPECT_EQ(Differences(Read(m_archive), m_expected), "");

        // Nothing named: nothing written.
        const Bytes before = FileBytes(m_archive);
        EXPECT_EQ(file->Drop({"copy1", "none"}), StorageError::None);
        EXPECT_EQ(FileBytes(m_archive), before);

        m_order = {"copy0", "copy3"};
        ASSERT_EQ(AppendVersion(*file, "copy4", 120, 8, kPoints), StorageError::None);
        EXPECT_LT(fs::file_size(m_archive), size + copyBytes / 10);
        file.handle.reset();
        EXPECT_EQ(Differences(Read(m_archive), m_expected), "");
        if (HaveOlefile()) EXPECT_EQ(OlefileListing(m_archive), ExpectedListing(m_expected));
    }
}

// A drop that fails midway leaves the file reading as it was.
TEST_F(StorageAppendTest, AFailedDropLeavesTheFileAsItWas)
{
    auto file = AppendableFile::Create(m_archive);
    ASSERT_TRUE(file);
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(AppendVersion(*file, "copy" + std::to_string(k), 20 + k, 3), StorageError::None);
    const Tree before = Read(m_archive);
    for (const CommitStage stage :
         {CommitStage::Writing, CommitStage::BeforeSync, CommitStage::BeforeHeader}) {
        static CommitStage current;
        current = stage;
        SetCommitFaultHookForTesting([](CommitStage s, uint64_t) { return s == current; });
        EXPECT_NE(file->Drop({"copy1"}), StorageError::None);
        SetCommitFaultHookForTesting(nullptr);
        EXPECT_EQ(Differences(Read(m_archive), before), "");
        EXPECT_FALSE(fs::exists(m_dir + "/.job.qrvdat_archive.journal"));
    }
    EXPECT_EQ(file->Drop({"copy1"}), StorageError::None);
}
