// Fuzz target of the grading field's job streams: the bytes are read as a
// "gradingfieldssmooth" stream and as an older "gradingfields" stream, and
// what was read is written back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "fields/Field.h"
#include "platform/Prompt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Messages about broken sections are recorded, never shown.
    platform::ScopedPrompt prompt;
    const std::span<const std::uint8_t> bytes(data, size);
    for (auto kind : {CField::StreamKind::Smooth, CField::StreamKind::Older}) {
        auto field = std::make_unique<CField>();
        field->LoadBytes(bytes, kind);
        const auto written = field->SaveBytes();
        CField again;
        again.LoadBytes(written, CField::StreamKind::Smooth);
    }
    return 0;
}
