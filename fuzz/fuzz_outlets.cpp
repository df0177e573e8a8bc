// Fuzz target of the outlet and stop streams: the bytes are read as one
// outlet's stream and as one stop's stream; what was read is written back
// and read again, and must come back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "hydrology/AllwayOutlet.h"
#include "hydrology/AllwayStop.h"
#include "platform/Prompt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::ScopedPrompt prompt;
    const std::span<const std::uint8_t> bytes(data, size);

    CAllwayOutlet outlet;
    if (outlet.LoadBytes(bytes)) {
        const auto written = outlet.SaveBytes();
        CAllwayOutlet again;
        if (!again.LoadBytes(written) || again.SaveBytes() != written) std::abort();
        again.UpdateNodes();
        double x, y;
        for (int i = 0; i < again.GetNodeCount(); ++i) again.GetLeftEdgePoint(i, x, y);
    }

    CAllwayStop stop;
    stop.LoadBytes(bytes);
    const auto written = stop.SaveBytes();
    CAllwayStop again;
    if (!again.LoadBytes(written) || again.SaveBytes() != written) std::abort();
    return 0;
}
