// Fuzz target of the Topcon AG3 reader: the bytes are decoded and imported
// into a job (points, line work, surfaces, control points, master bench).
// One job in a private temporary folder serves many inputs and is made anew
// now and then, so that it stays small.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "document/BrantlowDoc.h"
#include "import/TopconAG3Import.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "surface/SurfaceJobParts.h"

namespace {

struct Job {
    std::string folder;
    std::unique_ptr<CBrantlowDoc> doc;
    int uses = 0;

    Job() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brantlow-fuzz-ag3-XXXXXX").string();
        if (!mkdtemp(pattern.data())) abort();
        folder = pattern;
    }
    ~Job() {
        doc.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    CBrantlowDoc& Get() {
        if (doc && ++uses < 64) return *doc;
        doc.reset();
        std::error_code ignored;
        std::filesystem::remove(folder + "/job.qrvdat", ignored);
        doc = std::make_unique<CBrantlowDoc>();
        if (!doc->OnOpenDocument(folder + "/job.qrvdat")) abort();
        uses = 0;
        return *doc;
    }
};

Job& TheJob() {
    static bool once = [] {
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        surface::RegisterSurfaceJobParts();
        return true;
    }();
    (void)once;
    static Job job;
    return job;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CBrantlowDoc& doc = TheJob().Get();
    auto prompt = std::make_shared<platform::ScriptedPrompt>();
    // Both answers to the surfaces question get their turn.
    prompt->Script(size > 0 && (data[0] & 1) ? platform::Answer::Yes : platform::Answer::No);
    platform::SetCurrentPrompt(prompt);
    platform::NullProgress progress;
    import::ImportAG3Bytes(doc, std::span<const std::uint8_t>(data, size), "fuzz.ag3", *prompt, progress);
    platform::SetCurrentPrompt(nullptr);
    return 0;
}
