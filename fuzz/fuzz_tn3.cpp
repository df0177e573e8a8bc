// Fuzz target of the Topcon .tn3 reader: the bytes are decoded and imported
// into a job.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/TopconCivilFuzzJob.h"
#include "import/TopconCivilImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    import::ImportTN3Bytes(fuzzcivil::TheJob(), std::span<const std::uint8_t>(data, size),
                           "fuzz.tn3", size > 0 && (data[0] & 1), fuzzcivil::Prompt(),
                           fuzzcivil::Progress());
    return 0;
}
