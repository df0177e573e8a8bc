// Fuzz target of the Topcon .gc3 reader: the bytes are decoded and imported
// into a job.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/TopconCivilFuzzJob.h"
#include "import/TopconCivilImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    import::ImportGC3Bytes(fuzzcivil::TheJob(), std::span<const std::uint8_t>(data, size),
                           "fuzz.gc3", fuzzcivil::Prompt(), fuzzcivil::Progress());
    return 0;
}
