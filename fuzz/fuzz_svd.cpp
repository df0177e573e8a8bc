// Fuzz target of the Trimble .svl/.svd reader: the bytes are decoded and
// imported into a job, as an .svd (surface and line work blocks) or, when the
// first byte is odd, as an .svl.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/TopconCivilFuzzJob.h"
#include "import/TrimbleSurveyFiles.h"

using surface::kSurfaceDesign;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bool svl = size > 0 && (data[0] & 1);
    import::ImportTrimbleContainerBytes(fuzzcivil::TheJob(),
                                        std::span<const std::uint8_t>(data, size), "fuzz.svd", !svl,
                                        kSurfaceDesign, fuzzcivil::Prompt(), fuzzcivil::Progress());
    return 0;
}
