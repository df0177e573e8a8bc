// Importing a 1,000,000-line CSV of points into a new job: the file read and
// split, every point added, the four index columns rebuilt once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "document/BrantlowDoc.h"
#include "import/ImportReader.h"
#include "import/ImportWork.h"
#include "import/VariableAscii.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

namespace {

class FixedLayout : public import::VariableAsciiUi {
public:
    std::string ChooseFile(const std::string&, const std::string&) override { return ""; }
    bool RunWizard(const std::string&, const std::vector<std::string>&, import::VariableAsciiSettings& s) override {
        s.dataType = import::kDelimited;
        s.delimiter = import::kComma;
        s.fieldCount = 5;
        s.roles = {'1', '2', '3', '4', '5'};
        return true;
    }
    bool AskStartNumber(std::int32_t&) override { return false; }
    bool AskAllOrRange(int& choice, std::int32_t&, std::int32_t&) override {
        choice = 0;
        return true;
    }
};

std::string MakeFolder() {
    char pattern[] = "/tmp/brantlow-bench-import-XXXXXX";
    if (!::mkdtemp(pattern)) return "/tmp";
    return pattern;
}

const std::string& MillionLineCsv(const std::string& folder) {
    static const std::string path = [&] {
        const std::string p = folder + "/million.csv";
        std::FILE* f = std::fopen(p.c_str(), "wb");
        for (int i = 1; f && i <= 1000000; ++i)
            std::fprintf(f, "%d,%.3f,%.3f,%.3f,GND\n", i, 400000.0 + (i * 7919 % 1000) * 0.8,
                         6100000.0 + (i / 1000) * 0.5, 100.0 + (i % 97) * 0.01);
        if (f) std::fclose(f);
        return p;
    }();
    return path;
}

void BM_ImportMillionLineCsv(benchmark::State& state) {
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    platform::SetCurrentPrompt(std::make_shared<platform::ScriptedPrompt>());
    import::RegisterStandardReaders();
    const std::string folder = MakeFolder();
    const std::string& csv = MillionLineCsv(folder);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string job = folder + "/job" + std::to_string(round++) + ".qrvdat";
        auto doc = std::make_unique<CBrantlowDoc>();
        doc->OnOpenDocument(job);
        state.ResumeTiming();

        FixedLayout ui;
        platform::NullProgress progress;
        CImportWork work(doc.get());
        work.m_strFileName = csv;
        work.SetFlag(static_cast<int>(import::ReaderFlag::VariableAscii));
        const auto summary = work.RunFlagged(platform::CurrentPrompt(), progress, &ui);
        benchmark::DoNotOptimize(summary.pointsAdded);
        if (summary.pointsAdded != 1000000) state.SkipWithError("not every point was added");

        state.PauseTiming();
        doc->ReleaseStorages();
        doc.reset();
        std::error_code ec;
        std::filesystem::remove(job, ec);
        state.ResumeTiming();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace

BENCHMARK(BM_ImportMillionLineCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
