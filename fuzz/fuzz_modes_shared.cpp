// The "modes_shared" stream decoder (angle format and length units).
#include "document/JobStreams.h"

using document::DecodeModesShared;
using document::ModesShared;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ModesShared modes;
    DecodeModesShared(std::span<const std::uint8_t>(data, size), modes);
    return 0;
}
