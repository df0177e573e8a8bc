// The "plotcontrolparameters" stream reader (the plot and display settings):
// the bytes are read over an object without a job, and what was read is
// stored again and read back, which must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "planview/PlotControlParams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    planview::CPlotControlParams params;
    (void)params.Load(std::span<const std::uint8_t>(data, size));
    const auto stored = params.Store();
    planview::CPlotControlParams again;
    if (again.Load(stored) != planview::CPlotControlParams::LoadResult::Read) std::abort();
    if (again.Store() != stored) std::abort();
    return 0;
}
