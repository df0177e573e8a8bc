// Fuzz target of the Trimble .ttm reader: the bytes are decoded and imported
// into a job as a natural or (first byte odd) design surface.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/TopconCivilFuzzJob.h"
#include "import/TrimbleSurveyFiles.h"

using surface::kSurfaceDesign;
using surface::kSurfaceNatural;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto kind = size > 0 && (data[0] & 1) ? kSurfaceDesign : kSurfaceNatural;
    import::ImportTtmBytes(fuzzcivil::TheJob(), std::span<const std::uint8_t>(data, size),
                           "fuzz.ttm", kind, fuzzcivil::Prompt(), fuzzcivil::Progress());
    return 0;
}
