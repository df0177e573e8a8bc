// Fuzz target of the imagery service's metadata answers: the zoom level and
// the bounding box read from the bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "planview/AerialImagery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    planview::ReadZoom(bytes);
    planview::ReadBoundingBox(bytes);
    return 0;
}
