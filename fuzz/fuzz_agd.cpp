// Fuzz target of the Optisurface .agd and AMW .ags readers: the bytes are
// read as the text of either (the last bit of the size picks which) and
// imported into a job.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/TopconCivilFuzzJob.h"
#include "import/AgdImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto format = (size & 1) ? import::AgdFormat::AGS : import::AgdFormat::AGD;
    import::ImportAgdText(fuzzcivil::TheJob(), format,
                          std::string(reinterpret_cast<const char*>(data), size), "fuzz.agd",
                          fuzzcivil::Prompt(), fuzzcivil::Progress());
    return 0;
}
