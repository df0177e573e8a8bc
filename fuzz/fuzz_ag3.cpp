// Fuzz target of the Topcon AG3 reader: the bytes are decoded and imported
// into a job (points, line work, surfaces, control points, master bench).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "fuzz/TopconCivilFuzzJob.h"
#include "import/TopconAG3Import.h"
#include "platform/Prompt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CBrantlowDoc& doc = fuzzcivil::TheJob();
    auto prompt = std::make_shared<platform::ScriptedPrompt>();
    // Both answers to the surfaces question get their turn.
    prompt->Script(size > 0 && (data[0] & 1) ? platform::Answer::Yes : platform::Answer::No);
    platform::SetCurrentPrompt(prompt);
    platform::NullProgress progress;
    import::ImportAG3Bytes(doc, std::span<const std::uint8_t>(data, size), "fuzz.ag3", *prompt,
                           progress);
    platform::SetCurrentPrompt(nullptr);
    return 0;
}
