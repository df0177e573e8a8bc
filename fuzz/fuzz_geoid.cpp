// The "geoid" stream decoder (the job's georeference settings).
#include "coords/GeoidSettings.h"

using coords::DecodeGeoidSettings;
using coords::EncodeGeoidSettings;
using coords::GeoidSettings;
using coords::GeoidStatus;

// Decodes the bytes as settings and encodes them again only when the decoder reports Ok; the
// encoded result is dropped, not compared with the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GeoidSettings settings;
    if (DecodeGeoidSettings(std::span<const std::uint8_t>(data, size), settings) == GeoidStatus::Ok)
        (void)EncodeGeoidSettings(settings);
    return 0;
}
