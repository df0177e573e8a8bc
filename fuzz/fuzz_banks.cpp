// Fuzz target of the bank alignment stream: the bytes are read as one bank's
// stream; what was read is written back and read again, and must come back
// the same. The bank's geometry is then measured and crossed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "hydrology/BankAlignment.h"
#include "platform/Prompt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::ScopedPrompt prompt;
    CBankAlignment bank;
    bank.LoadBytes(std::span<const std::uint8_t>(data, size));
    const auto written = bank.SaveBytes();
    CBankAlignment again;
    if (!again.LoadBytes(written) || again.SaveBytes() != written) std::abort();
    again.GetLength();
    double x = 0, y = 0;
    again.FindStopCrossing(-1e6, -1e6, 1e6, 1e6, x, y);
    std::vector<double> xs, ys;
    again.CollectCrossings(-1e6, 1e6, 1e6, -1e6, xs, ys);
    return 0;
}
