// Fuzz target of the LAS point cloud reader: the bytes are read as a LAS
// file, header and point records, with every record a candidate and the
// window at the header's extents.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "import/LasReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    import::CLasReader reader;
    if (!reader.ReadHeader(import::LasBytes(std::span<const std::uint8_t>(data, size)))) return 0;
    reader.m_dSamplingDist = (size & 1) ? 0.0 : 2.0;
    (void)reader.EstimatePoints();
    std::vector<import::LasPoint> kept;
    reader.m_bRunning = true;
    reader.ReadPoints(kept);
    (void)reader.ProgressText();
    return 0;
}
