// The job the Topcon (AG3 and civil) and .agd/.ags fuzz targets import into: one job in a private
// temporary folder serves many inputs and is made anew now and then, so that
// it stays small. Questions get their default answers and nothing is kept.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "document/BrantlowDoc.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Progress.h"
#include "platform/Settings.h"
#include "surface/SurfaceJobParts.h"

namespace fuzzcivil {

struct Job {
    std::string folder;
    std::unique_ptr<CBrantlowDoc> doc;
    int uses = 0;

    Job()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brantlow-fuzz-civil-XXXXXX").string();
        if (!mkdtemp(pattern.data())) abort();
        folder = pattern;
    }
    ~Job()
    {
        doc.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    CBrantlowDoc& Get()
    {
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

inline CBrantlowDoc& TheJob()
{
    static bool once = [] {
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        surface::RegisterSurfaceJobParts();
        fuzzsupport::InstallSilentPrompt();
        return true;
    }();
    (void)once;
    static Job job;
    return job.Get();
}

inline fuzzsupport::SilentPrompt& Prompt()
{
    static fuzzsupport::SilentPrompt prompt;
    return prompt;
}

inline platform::NullProgress& Progress()
{
    static platform::NullProgress progress;
    return progress;
}

}  // namespace fuzzcivil
