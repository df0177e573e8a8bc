// The "plot_brantlow" stream decoder (plot parameters).
#include "document/JobStreams.h"

using document::DecodePlotParameters;
using document::EncodePlotParameters;
using document::PlotParameters;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PlotParameters plot;
    // Only settings that decode are encoded again. The bytes made are dropped, so a crash is
    // caught but not a changed value.
    if (DecodePlotParameters(std::span<const std::uint8_t>(data, size), plot))
        (void)EncodePlotParameters(plot);
    return 0;
}
