// Committing a job whose "database" stream holds 1,000,000 point records of
// 123 bytes, against writing the same bytes to a plain file. Both flush to
// disk, in the same folder, in the same run.
#include "platform/Storage.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr size_t kRecords = 1000000;
constexpr size_t kRecordSize = 123;

const std::vector<uint8_t>& Records()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(kRecords * kRecordSize);
        uint32_t x = 12345;
        for (auto& c : b) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<uint8_t>(x >> 24);
        }
        return b;
    }();
    return bytes;
}

struct TempFolder {
    std::string path;
    TempFolder()
    {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "storagebench.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path = tmpl;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void BM_CommitJob(benchmark::State& state)
{
    TempFolder dir;
    auto root = platform::Storage::CreateFile(dir.path + "/job.qrvdat");
    if (!root) {
        state.SkipWithError(platform::StorageErrorText(root.error));
        return;
    }
    auto db = root->CreateStream("database");
    // The point database writes record by record.
    const auto& bytes = Records();
    for (size_t i = 0; i < kRecords; ++i) db->Write(bytes.data() + i * kRecordSize, kRecordSize);
    uint8_t mark = 0;
    for (auto _ : state) {
        db->Seek(0);
        db->Write(&++mark, 1);  // a change, so every commit has news
        if (platform::StorageError e = root->Commit(); e != platform::StorageError::None) {
            state.SkipWithError(platform::StorageErrorText(e));
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_PlainFileWrite(benchmark::State& state)
{
    TempFolder dir;
    const std::string path = dir.path + "/plain.bin";
    const auto& bytes = Records();
    for (auto _ : state) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        size_t done = 0;
        while (fd >= 0 && done < bytes.size()) {
            ssize_t w =
                write(fd, bytes.data() + done, std::min<size_t>(bytes.size() - done, 1 << 20));
            if (w <= 0) break;
            done += static_cast<size_t>(w);
        }
        if (fd < 0 || done != bytes.size() || fsync(fd) != 0) {
            state.SkipWithError("plain write failed");
            if (fd >= 0) close(fd);
            break;
        }
        close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

BENCHMARK(BM_CommitJob)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PlainFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
