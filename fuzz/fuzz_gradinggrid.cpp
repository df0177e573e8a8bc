// The grading-grid stream reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "gridlp/GradingGrid.h"

// Reads the bytes as a grid and, only when that succeeds, asks for its columns and writes it back,
// discarding the results.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gridlp::CGrid grid;
    std::string message;
    if (grid.FromBytes(std::span<const std::uint8_t>(data, size), &message)) {
        grid.Columns();
        grid.ToBytes();
    }
    return 0;
}
